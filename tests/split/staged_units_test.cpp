// A split done ahead of its turn writes under a staging prefix; a unit whose
// staged name one of the job's own files holds already, or whose name in the
// unit folder depends on what earlier jobs leave, is left to the job's turn
// and nothing it found is written over.
#include "split/result_codes.h"
#include "split/split_engine.h"
#include "tests/split/split_test_files.h"

#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {

using namespace vornel;
using namespace vornel::split_test;

struct StagedCase {
    const char* what;
    const char* source_name;
    const char* source_text;
    const char* in_unit_folder; // a file there ("" for none); "->" makes it a link
    int result;
    std::map<std::string, std::string> staged; // staged file and its whole text
};

TEST(StagedUnits, ClashesAreLeftToTheTurnAndNothingIsWrittenOver) {
    const std::vector<StagedCase> cases = {
        {"units of their own names",
         "prog.f90",
         "subroutine a\nend\nsubroutine b\nend\n",
         "",
         SPLIT_OK,
         {{"0-a.f90", "subroutine a\nend\n"}, {"0-b.f90", "subroutine b\nend\n"}}},
        {"an older file under a unit's name",
         "prog.f90",
         "subroutine a\nend\n",
         "a.f90",
         SPLIT_OK,
         {{"0-a.f90", "subroutine a\nend\n"}}},
        {"a second unit of the same name",
         "prog.f90",
         "subroutine s\nend\nsubroutine s\nx=1\nend\n",
         "",
         split::SPLIT_NEEDS_ITS_TURN,
         {{"0-s.f90", "subroutine s\nend\n"}}},
        {"a unit named as the job's log",
         "prog.log",
         "subroutine prog\nend\n",
         "",
         split::SPLIT_NEEDS_ITS_TURN,
         {}},
        {"a link under a unit's name",
         "prog.f90",
         "subroutine a\nend\n",
         "a.f90->",
         split::SPLIT_NEEDS_ITS_TURN,
         {}},
    };
    for (const StagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        const fs::path units = root.path() / "prog";
        const fs::path stage = root.path() / ".stage";
        fs::create_directories(units);
        fs::create_directories(stage);
        const std::string folder_file = c.in_unit_folder;
        if (!folder_file.empty() && folder_file.back() == '>') {
            write_file(root.path() / "elsewhere", "elsewhere\n");
            std::error_code error;
            fs::create_symlink(root.path() / "elsewhere",
                               units / folder_file.substr(0, folder_file.size() - 2), error);
            if (error) {
                continue; // a host without symbolic links (wine) has no such clash
            }
        } else if (!folder_file.empty()) {
            write_file(units / folder_file, "older\n");
        }
        const std::vector<std::string> unit_folder_before = file_names(units);
        write_file(root.path() / c.source_name, c.source_text);

        split::SplitSettings settings;
        settings.staging_prefix = (stage / "0-").string();
        split::SplitEngine engine(settings);
        EXPECT_EQ(engine.split_source_file((root.path() / c.source_name).string(),
                                           (units / "").string(), SourceForm::free),
                  c.result);

        // Nothing of the job's in the unit folder, no temporary in the stage.
        EXPECT_EQ(file_names(units), unit_folder_before);
        if (!folder_file.empty() && folder_file.back() != '>') {
            EXPECT_EQ(read_file(units / folder_file), "older\n");
        }
        for (const std::string& name : file_names(stage)) {
            EXPECT_EQ(name.find(".vornel-"), std::string::npos) << name;
        }
        for (const auto& [name, text] : c.staged) {
            EXPECT_EQ(read_file(stage / name), text) << name;
        }
        // The log the job keeps in its stage is never written over by a unit.
        const std::string log = "0-" + fs::path(c.source_name).stem().string() + ".log";
        if (fs::exists(stage / log)) {
            EXPECT_EQ(read_file(stage / log).find("subroutine"), std::string::npos);
        }
    }
}

#ifndef _WIN32
// Holds every file the process writes to `bytes` (a longer write fails with
// EFBIG instead of raising SIGXFSZ) while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before_);
        signal_before_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_before_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool set() const { return set_; }

private:
    rlimit before_{};
    void (*signal_before_)(int) = SIG_DFL;
    bool set_ = false;
};

// A staged unit file is made under its staged name at once: one whose write
// fails must not stay there, where it would look complete.
TEST(StagedUnits, AUnitFileThatFailsToBeWrittenIsNotLeftStaged) {
    TempFolder root;
    const fs::path units = root.path() / "prog";
    const fs::path stage = root.path() / ".stage";
    fs::create_directories(stage);
    const std::string big_line =
        "      x = 1" + std::string(100, ' ') + "! " + std::string(200, 'x') + "\n";
    std::string source = "subroutine small\nend\nsubroutine big\n";
    for (int i = 0; i < 20; ++i) {
        source += big_line;
    }
    source += "end\n";
    write_file(root.path() / "prog.f90", source);

    split::SplitSettings settings;
    settings.staging_prefix = (stage / "0-").string();
    split::SplitEngine engine(settings);
    int result = SPLIT_OK;
    {
        const FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.set());
        result = engine.split_source_file((root.path() / "prog.f90").string(),
                                          (units / "").string(), SourceForm::free);
    }
    EXPECT_EQ(result, SPLIT_UNIT_FILE_NOT_WRITTEN);
    EXPECT_EQ(file_names(stage), (std::vector<std::string>{"0-prog.log", "0-small.f90"}));
    EXPECT_EQ(engine.staged_files(), (std::vector<std::string>{"prog.log", "small.f90"}));
    const std::string log = read_file(stage / "0-prog.log");
    EXPECT_NE(log.find(" Problem writing file " + (units / "big.f90").string()), std::string::npos)
        << log;
}
#endif

} // namespace
