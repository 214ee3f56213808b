// The preview's faults that hide changes or forge them: a diff that could not
// be written or made is a failure, and no file name can pass for a header.
#include "batch/diff_preview.h"
#include "batch/diff_preview_host.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "tests/batch/recording_host.h"
#include "tests/verify/verify_test_files.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace vornel {
namespace {
using namespace verify_test;

// Labels 10 and 20, both renumbered with the default options.
const char* const kProgram = "      PROGRAM T\n      GO TO 20\n   10 CONTINUE\n"
                             "   20 CONTINUE\n      END\n";

class DiffPreviewFaultsTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(root_ / "tree"); }

    // Applies the diff with patch -p1 in the tree; true when patch succeeds.
    bool Patch(const std::string& diff) {
        WriteFile(root_ / "change.diff", diff);
        // The command runs inside the tree, and -p1 drops the first part of each name, so
        // a/src/prog.f patches src/prog.f. The diff file itself lies outside the tree.
        const std::string command = "patch -s -p1 -d " + Quoted(root_ / "tree") + " -i " +
                                    Quoted(root_ / "change.diff") + " > /dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    test_support::TempFolder temp_{"vornel-diff-faults-"};
    // Must stay below temp_, since members are initialised in the order they are declared and this
    // one reads the path from it.
    const fs::path root_ = temp_.path();
};

TEST_F(DiffPreviewFaultsTest, HeaderNames) {
    // A plain name stays bare, and so do bytes above ASCII. A space adds a tab at the end, which
    // marks where the name stops. Control characters, quotes and backslashes put the name in
    // quotes with C escapes, so the byte 0x1b becomes \033 and a line end becomes \n, which keeps
    // the header on one line.
    const struct {
        const char* path;
        const char* header;
    } cases[] = {
        {"src/prog.f", "a/src/prog.f"},
        {"my prog.f", "a/my prog.f\t"},
        {"x\n--- a/other.f", "\"a/x\\n--- a/other.f\""},
        {"tab\there.f", "\"a/tab\\there.f\""},
        {"q\"uote\\.f", "\"a/q\\\"uote\\\\.f\""},
        {"bell\x07\x1b.f", "\"a/bell\\a\\033.f\""},
        {"caf\xc3\xa9.f", "a/caf\xc3\xa9.f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DiffHeaderName("a/", c.path), c.header);
    }
}

// A name that holds a line end followed by header lines of another file
// patches only the file of that name.
// A destination the real run would refuse stays, so that the preview fails
// as that run does; only a run into the preview's folder keeps its texts in
// memory, where nothing may be found written in its place.
TEST_F(DiffPreviewFaultsTest, OnlyARunIntoThePreviewFolderKeepsItsTextsInMemory) {
    const std::string preview = (root_ / "preview").string();
    const std::string missing = (root_ / "missing").string();
    const std::string existing = (root_ / "tree").string();
    const struct {
        const char* name;
        std::string destination;
        bool in_memory;
        std::string run_destination;
        bool keeps_texts_in_memory;
    } cases[] = {
        {"beside the sources", "", true, preview, true},
        {"into a folder", " " + existing + " ", true, preview, true},
        {"into a missing folder", missing, true, missing, false},
        {"through files", existing, false, preview, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunSettings settings;
        settings.destination = c.destination;
        const RunSettings run =
            PreviewRunSettings(settings, {preview, DiffColor::never, c.in_memory});
        EXPECT_EQ(run.destination, c.run_destination);
        EXPECT_EQ(run.keeps_texts_in_memory, c.keeps_texts_in_memory);
        EXPECT_FALSE(run.keeps_outputs);
    }
}

// A name that holds a line end followed by header lines of another file
// patches only the file of that name.
TEST_F(DiffPreviewFaultsTest, PatchChangesOnlyTheNamedFile) {
    const std::string forged = "x\n--- a/other.f\n+++ b/other.f\n@@ -1 +1 @@\n-A\n+B\n.f";
    for (const std::string& name : {forged, std::string("my prog.f"), std::string("q\"\\.f")}) {
        SCOPED_TRACE(name);
        // The forged name contains slashes, so on disk it is a path through folders whose names
        // hold line ends, and these must exist before the file is written.
        fs::create_directories((root_ / "tree" / name).parent_path());
        WriteFile(root_ / "tree" / name, "A\n");
        // Holds the very line the forged hunk would replace. If patch took the name's lines for
        // headers, this file would turn from A to B, while the real diff writes C into the named
        // file.
        WriteFile(root_ / "tree" / "other.f", "A\n");
        ASSERT_TRUE(Patch(UnifiedDiff("A\n", "C\n", name)));
        EXPECT_EQ(ReadFile(root_ / "tree" / name), "C\n");
        EXPECT_EQ(ReadFile(root_ / "tree" / "other.f"), "A\n");
        fs::remove_all(root_ / "tree");
        fs::create_directories(root_ / "tree");
    }
}

// A stream that accepts nothing, as a full disk does.
class RefusingBuffer : public std::streambuf {
protected:
    // Both ways into the buffer are closed, since a stream may pass single characters through
    // overflow and whole blocks through xsputn. Either refusal puts the stream into a failed
    // state.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST_F(DiffPreviewFaultsTest, PreviewReportsWhatItCouldNotReadOrWrite) {
    const fs::path source = root_ / "tree" / "prog.f";
    const fs::path renumbered = root_ / "prog.f";
    WriteFile(source, "A\n");
    WriteFile(renumbered, "B\n");

    testing::RecordingHost front_end;
    std::ostringstream out;
    DiffPreviewSink preview({root_.string(), DiffColor::never}, front_end, out);
    preview.FileRenumbered(source.string(), (root_ / "missing.f").string(), 0);
    EXPECT_TRUE(preview.read_failed());
    ASSERT_EQ(front_end.messages.size(), 1u);
    EXPECT_EQ(front_end.last_message().text,
              "Error: <<prog.f>>\nThe renumbered text cannot be read.");
    EXPECT_EQ(front_end.last_message().icon, MessageIcon::Error);
    preview.FileRenumbered((root_ / "gone.f").string(), renumbered.string(), 0);
    EXPECT_EQ(front_end.last_message().text, "Error: <<gone.f>>\nSource file cannot be read.");
    EXPECT_EQ(out.str(), "");
    preview.FileRenumbered(source.string(), renumbered.string(), 0);
    EXPECT_NE(out.str().find("-A\n+B\n"), std::string::npos) << out.str();
    EXPECT_FALSE(preview.output_failed());

    RefusingBuffer refusing;
    std::ostream full(&refusing);
    DiffPreviewSink to_full({root_.string(), DiffColor::never}, front_end, full);
    to_full.FileRenumbered(source.string(), renumbered.string(), 0);
    EXPECT_TRUE(to_full.output_failed());
    EXPECT_FALSE(to_full.read_failed());
}

#ifdef VORNEL_EXECUTABLE
struct VornelRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs vornel in `folder` with `arguments` written as for the shell (Quoted),
// its standard output into the file `output` (also written so).
VornelRun Vornel(const fs::path& folder, const std::string& arguments, const std::string& output) {
    test_support::ProcessOptions options;
    options.working_folder = folder;
    // No shell handles this word, so its quoting is undone here. at(0) throws if the text holds no
    // word.
    options.standard_output = ShellWords(output).at(0);
    const test_support::ProcessResult result =
        test_support::run_vornel(ShellWords(arguments), options);
    VornelRun run;
    run.status = result.exit_status;
    // When the run itself reports an error, that text takes the place of standard error, so a
    // failed check prints the cause.
    run.err = result.error.empty() ? result.err : result.error;
    return run;
}

TEST_F(DiffPreviewFaultsTest, DiffThatCannotBeWrittenFailsTheRun) {
    WriteFile(root_ / "tree" / "prog.f", kProgram);
    const VornelRun run = Vornel(root_ / "tree", "renumber --diff --yes prog.f", "/dev/full");
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("vornel: the diff could not be written to standard output"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFile(root_ / "tree" / "prog.f"), kProgram);
}

TEST_F(DiffPreviewFaultsTest, ForgedNameInARunPatchesOnlyItsFile) {
    const std::string forged = "x\n--- a/other.f\n+++ b/other.f\n@@ -1 +1 @@\n-A\n+B\n.f";
    fs::create_directories((root_ / "tree" / forged).parent_path());
    WriteFile(root_ / "tree" / forged, kProgram);
    WriteFile(root_ / "tree" / "other.f", "A\n");
    const fs::path diff = root_ / "preview.diff";
    const VornelRun run =
        Vornel(root_ / "tree", "renumber --diff --yes " + Quoted(forged), Quoted(diff));
    ASSERT_EQ(run.status, 0) << run.err;
    // The patch applies only if the run left the source as it was. It is therefore the patch, not
    // the run, that changes the forged file checked below.
    ASSERT_TRUE(Patch(ReadFile(diff))) << ReadFile(diff);
    EXPECT_EQ(ReadFile(root_ / "tree" / "other.f"), "A\n");
    EXPECT_NE(ReadFile(root_ / "tree" / forged), kProgram);
}
#endif

} // namespace
} // namespace vornel
