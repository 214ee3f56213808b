// Folders whose paths run past MAX_PATH: listed, walked by -r, searched by
// a wildcard and cleaned up by the emergency stop as themselves, never as
// the current folder (which the C runtime's std::filesystem lists for such
// a path).
#include "platform/folder_listing.h"
#include "platform/platform_path.h"
#include "verify/emergency_stop.h"
#include "windows_test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <utility>

namespace vornel::windows_test {
namespace {

constexpr const char* kSource = "      GO TO 10\n   10 CONTINUE\n      END\n";
constexpr const char* kRenumbered = "      GO TO 100\n  100 CONTINUE\n      END\n";

// A folder of over 300 characters, three levels below `root`, holding
// a.f and sub\b.f; and beside it a current folder "here" that holds a
// decoy.f and a folder decoy of its own.
struct LongTree {
    explicit LongTree(const fs::path& root) : root_text(utf8(root)) {
        const std::string part(100, 'p');
        std::string level = root_text;
        for (int i = 0; i < 3; ++i) {
            level += "\\" + part;
            EXPECT_EQ(platform::make_directory(level), platform::MakeDirectoryResult::created);
        }
        folder = level;
        EXPECT_GT(folder.size(), 300u);
        EXPECT_EQ(platform::make_directory(folder + "\\sub"),
                  platform::MakeDirectoryResult::created);
        EXPECT_TRUE(write_file(path_of(folder + "\\a.f"), kSource));
        EXPECT_TRUE(write_file(path_of(folder + "\\sub\\b.f"), kSource));
        here = root / "here";
        fs::create_directories(here / "decoy");
        EXPECT_TRUE(write_file(here / "decoy.f", kSource));
        EXPECT_TRUE(write_file(here / "decoy" / "c.f", kSource));
    }
    // The long folders go before the test's own folder, whose removal
    // would not reach them.
    ~LongTree() { platform::remove_tree(root_text + "\\" + std::string(100, 'p')); }

    void expect_decoys_untouched() const {
        // (A run's error log goes to its current folder.)
        std::vector<std::string> names = names_in(here);
        names.erase(std::remove(names.begin(), names.end(), "$_ERROR_$.log"), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"decoy", "decoy.f"}));
        EXPECT_EQ(names_in(here / "decoy"), (std::vector<std::string>{"c.f"}));
        EXPECT_EQ(read_file(here / "decoy.f"), kSource);
    }

    std::string root_text;
    std::string folder;
    fs::path here;
};

std::vector<std::string> progress_paths(const std::string& output) {
    std::vector<std::string> paths;
    const std::regex line(R"(\[\d+/\d+\] ([^\r\n]*))");
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
        paths.push_back((*it)[1]);
    return paths;
}

TEST(WindowsLongFolders, ListedAsThemselvesAndRemovedWhole) {
    TempFolder root("vornel-long-list-");
    const LongTree tree(root.path());
    const CurrentFolder current(tree.here);
    const std::string relative = ".." + tree.folder.substr(tree.root_text.size());
    for (const std::string& folder : {tree.folder, tree.folder + "\\", relative}) {
        SCOPED_TRACE(folder);
        const platform::FolderListing listing = platform::list_folder(folder);
        ASSERT_TRUE(listing.listed) << listing.failure;
        std::vector<std::pair<std::string, platform::EntryKind>> entries;
        for (const platform::ListedEntry& entry : listing.entries)
            entries.emplace_back(entry.name, entry.kind);
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::pair<std::string, platform::EntryKind>>{
                               {"a.f", platform::EntryKind::regular},
                               {"sub", platform::EntryKind::directory}}));
    }
    EXPECT_FALSE(platform::list_folder(tree.folder + "\\missing").listed);

    EXPECT_TRUE(platform::remove_tree(tree.folder));
    EXPECT_FALSE(platform::entry_exists(tree.folder));
    tree.expect_decoys_untouched();
}

// vornel renumber -r on the long folder and on a wildcard in it, run from
// a current folder with sources of its own: exactly the long folder's
// files are renumbered.
TEST(WindowsLongFolders, RecursiveRunAndWildcardFindExactlyTheFolderOwnFiles) {
    TempFolder root("vornel-long-walk-");
    const LongTree tree(root.path());

    const VornelRun walked = run_vornel({"renumber", "--yes", "-v", "-r", tree.folder}, tree.here);
    ASSERT_EQ(walked.error, "");
    EXPECT_EQ(walked.exit_code, 0) << walked.output;
    EXPECT_EQ(progress_paths(walked.output),
              (std::vector<std::string>{tree.folder + "/a.f", tree.folder + "/sub/b.f"}))
        << walked.output;
    EXPECT_EQ(read_file(path_of(tree.folder + "\\a.f")), kRenumbered);
    EXPECT_EQ(read_file(path_of(tree.folder + "\\sub\\b.f")), kRenumbered);
    tree.expect_decoys_untouched();

    // Named by a short path, the long folders lie below it.
    const std::string top = tree.root_text + "\\" + std::string(100, 'p');
    std::string below = tree.folder.substr(top.size() + 1);
    std::replace(below.begin(), below.end(), '\\', '/');
    for (const char* name : {"\\a.f", "\\sub\\b.f"})
        ASSERT_TRUE(write_file(path_of(tree.folder + name), kSource));
    const VornelRun from_top =
        run_vornel({"renumber", "--yes", "-v", "--backup", "none", "-r", top}, tree.here);
    ASSERT_EQ(from_top.error, "");
    EXPECT_EQ(from_top.exit_code, 0) << from_top.output;
    EXPECT_EQ(
        progress_paths(from_top.output),
        (std::vector<std::string>{top + "/" + below + "/a.f", top + "/" + below + "/sub/b.f"}))
        << from_top.output;
    EXPECT_EQ(read_file(path_of(tree.folder + "\\sub\\b.f")), kRenumbered);
    tree.expect_decoys_untouched();

    ASSERT_TRUE(write_file(path_of(tree.folder + "\\a.f"), kSource));
    const VornelRun matched = run_vornel(
        {"renumber", "--yes", "-v", "--backup", "none", tree.folder + "\\*.f"}, tree.here);
    ASSERT_EQ(matched.error, "");
    EXPECT_EQ(matched.exit_code, 0) << matched.output;
    EXPECT_EQ(progress_paths(matched.output), (std::vector<std::string>{tree.folder + "\\a.f"}))
        << matched.output;
    EXPECT_EQ(read_file(path_of(tree.folder + "\\a.f")), kRenumbered);
    tree.expect_decoys_untouched();
}

// The emergency stop removes a work folder and the hidden temporaries of a
// file past MAX_PATH, and nothing of the current folder.
TEST(WindowsLongFolders, EmergencyStopRemovesTheLongWorkPaths) {
    // The child that EXPECT_EXIT starts runs the test again from its start:
    // it finds the parent's folder in the environment.
    std::optional<TempFolder> temp;
    std::optional<LongTree> tree;
    const char* given = std::getenv("VORNEL_LONG_STOP_FOLDER");
    std::string folder;
    if (given == nullptr || *given == '\0') {
        temp.emplace("vornel-long-stop-");
        tree.emplace(temp->path());
        folder = tree->folder;
        _putenv_s("VORNEL_LONG_STOP_FOLDER", folder.c_str());
    } else {
        folder = given;
    }
    const std::string work = folder + "\\.vornel-0123-0";
    const std::string temporary = folder + "\\.a.f.vornel-a1B2c3";
    EXPECT_EXIT(
        {
            // The current folder "here" beside the three long levels.
            const CurrentFolder current(
                path_of(folder.substr(0, folder.size() - 3 * 101) + "\\here"));
            verify::record_work_folder((work + "\\").c_str()); // as the run names them
            platform::make_directory(work);
            platform::make_directory(work + "\\7");
            write_file(path_of(work + "\\7\\a.f90"), kSource);
            write_file(path_of(temporary), kSource);
            verify::record_work_temporaries((folder + "\\a.f").c_str());
            verify::stop_programs_and_remove_temp_folders_now();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    _putenv_s("VORNEL_LONG_STOP_FOLDER", "");
    EXPECT_FALSE(platform::entry_exists(work));
    EXPECT_FALSE(platform::entry_exists(temporary));
    EXPECT_EQ(read_file(path_of(folder + "\\a.f")), kSource);
    tree->expect_decoys_untouched();
}

} // namespace
} // namespace vornel::windows_test
