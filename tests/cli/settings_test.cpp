// The settings files .vornel.toml through the real program: a tree of nested
// files, the nearest of which holds for each source, beneath the command
// line; errors located by file, line and column; `vornel config --show`.
#include "tests/cli/piped_run.h"
#include "tests/cli/temp_folder.h"
#include "tests/cli/vornel_process.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

namespace vornel::cli::test {
namespace {

namespace fs = std::filesystem;

// Runs the built program on a small tree of copies of one source and reads the settings that held
// from the labels it wrote. The fixture lays out the tree before each test, and tests that need
// other settings write further .vornel.toml files over or beside it. Run starts the program in the
// temporary folder, so relative paths resolve there; the tests then check exit code, messages, log
// and output files. The later tests cover messages for faulty settings, the report of config
// --show and the section of modernize.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Labels 20 and 10, defined in that order.
const std::string kProgram = "      PROGRAM P\n"
                             "   20 I = 1\n"
                             "      IF (I .LT. 3) GO TO 20\n"
                             "      WRITE (6, 10) I\n"
                             "   10 FORMAT (I5)\n"
                             "      END\n";

// The new labels of a renumbered kProgram, "first,second".
std::string NewLabels(const std::string& path) {
    // The text and the pattern are named locals because the iterator below keeps references into
    // both; temporaries would be gone before the first step.
    const std::string text = ReadFile(path);
    // Takes a number only where nothing but blanks stands between it and the line break before it.
    // In kProgram that finds 20 and 10 at their definitions and passes over the 20 in GO TO 20 and
    // the 10 in WRITE (6, 10). A label on the very first line would not be found, as no line break
    // precedes it.
    const std::regex label(R"(\n *(\d+) )");
    std::string labels;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), label);
         match != std::sregex_iterator(); ++match)
        labels += (labels.empty() ? "" : ",") + (*match)[1].str();
    return labels;
}

// proj/.vornel.toml         start 200, [renumber] increment 5, [split] form free
// proj/sub/.vornel.toml     start 1000 (the nearest: proj's increment does not hold)
// proj/sub/deep/            no file of its own: sub's holds
// proj/other/               proj's holds
class SettingsTest : public ::testing::Test {
protected:
    // Runs before each test, on a new temporary folder. The line and column numbers that the
    // config --show test expects are counted in the text written here, so adding or moving a line
    // changes them.
    void SetUp() override {
        for (const char* dir : {"proj/sub/deep", "proj/other", "out"})
            fs::create_directories(folder.path() / dir);
        // The keys start and form stand before any section and so hold for every command that has
        // them; increment and exclude belong to renumber alone.
        WriteFile(folder / "proj/.vornel.toml",
                  "# the project's settings\nstart = 200\nform = \"fixed\"\n\n[renumber]\n"
                  "increment = 5\nexclude = [\"skip*\"]\n");
        // Sets start and nothing else. The increment for files below sub is then the built-in 10,
        // not the 5 of the folder above, which gives 1000,1010.
        WriteFile(folder / "proj/sub/.vornel.toml", "start = 1000\n");
        // All five files hold the same program, so a difference in their new labels can come only
        // from the settings. skip.f would be renumbered like the others if the exclude pattern did
        // not hold.
        for (const char* file :
             {"proj/a.f", "proj/sub/b.f", "proj/sub/deep/c.f", "proj/other/d.f", "proj/skip.f"})
            WriteFile(folder / file, kProgram);
    }

    VornelResult Run(std::vector<std::string> arguments) {
        return RunVornel(arguments, folder.path().string());
    }

    TempFolder folder;
};

TEST_F(SettingsTest, NearestFileHoldsBeneathTheCommandLine) {
    const struct {
        const char* name;
        std::vector<std::string> options;
        // One pair of labels for each source, in the order in which the sources are passed. With
        // start 200 and increment 5, label 20 becomes 200 and label 10 becomes 205, since numbers
        // go by place in the text and not by the old values.
        std::vector<std::string> expected; // a.f b.f c.f d.f
    } cases[] = {
        {"nearest file", {}, {"200,205", "1000,1010", "1000,1010", "200,205"}},
        {"command line wins",
         {"--increment", "7"},
         {"200,207", "1000,1007", "1000,1007", "200,207"}},
        {"--no-config", {"--no-config"}, {"100,110", "100,110", "100,110", "100,110"}},
        {"--config",
         {"--config", "proj/sub/.vornel.toml"},
         {"1000,1010", "1000,1010", "1000,1010", "1000,1010"}},
    };
    // The cases share the folder out. For each file the expected labels differ from those of the
    // case before, so an output left over from an earlier case cannot pass for a new one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"renumber", "--dest", "out"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        // The order matters: a.f and d.f share proj's settings but are parted by the two files of
        // sub, so the run has to change settings and change back.
        arguments.insert(arguments.end(),
                         {"proj/a.f", "proj/sub/b.f", "proj/sub/deep/c.f", "proj/other/d.f"});
        const VornelResult result = Run(arguments);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        // Three runs of settings (proj, sub, proj) make one summary and one log.
        EXPECT_TRUE(Contains(result.err, "Vornel: 4 Files Completed ! (Error on 0 files)\n"))
            << result.err;
        // A summary for each group of settings would report one file for a.f and again for d.f.
        EXPECT_FALSE(Contains(result.err, "Vornel: 1 Files Completed")) << result.err;
        const std::vector<std::string> names = {"a.f", "b.f", "c.f", "d.f"};
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(NewLabels(folder / ("out/" + names[i])), c.expected[i]) << names[i];
        // With --dest the log lies in the destination folder, and it names the source by the path
        // given on the command line.
        EXPECT_TRUE(Contains(ReadFile(folder / "out/$_ERROR_$.log"), "Renumbering proj/other/d.f"));
    }
}

// -r takes the tree's exclude from its settings; the filter takes the
// settings of --stdin-name's folder.
TEST_F(SettingsTest, TreesAndTheFilter) {
    // Exit code 1 is the answer of --check when files would change. The tree holds c.f, which must
    // be reported, and skip.f, which must not.
    const VornelResult tree = Run({"renumber", "--check", "-r", "proj"});
    EXPECT_EQ(tree.exit_code, 1) << tree.err;
    EXPECT_TRUE(Contains(tree.err, "would renumber proj/sub/deep/c.f\n")) << tree.err;
    EXPECT_FALSE(Contains(tree.err, "skip.f")) << tree.err;

    // No file new.f exists: the name only tells where to look for settings, and the text comes
    // from standard input. The start of 1000 from sub shows in the label field, columns 1 to 5, as
    // " 1000".
    const VornelResult filtered = RunVornelWithInput(
        {"renumber", "--stdin-name", "proj/sub/new.f", "-"}, folder.path().string(), kProgram);
    EXPECT_EQ(filtered.exit_code, 0) << filtered.err;
    EXPECT_TRUE(Contains(filtered.out, " 1000 I = 1\n")) << filtered.out;
}

// include-path in a settings file: a relative folder is the settings file's
// own; the folders of the command line are looked in as well.
TEST_F(SettingsTest, IncludePathIsTheProjectsOwn) {
    fs::create_directories(folder.path() / "proj/inc");
    WriteFile(folder / "proj/inc/jump.inc", "      GO TO 20\n");
    // This file is now the nearest for proj/other. Taken from its own folder, ../inc is proj/inc;
    // taken from the working folder of the run, it would lie outside the temporary tree.
    WriteFile(folder / "proj/other/.vornel.toml", "[renumber]\ninclude-path = [\"../inc\"]\n");
    WriteFile(folder / "proj/other/i.f", "      PROGRAM P\n      INCLUDE 'jump.inc'\n"
                                         "   20 CONTINUE\n      END\n");
    // Finding the included file shows as a refusal: its GO TO 20 refers to a label of the
    // including program, and the run ends with 3.
    const VornelResult found = Run({"renumber", "--dest", "out", "proj/other/i.f"});
    EXPECT_EQ(found.exit_code, 3) << found.err;
    EXPECT_TRUE(Contains(found.err, "included text references label 20: jump.inc line 1"))
        << found.err;
    // Without the settings the include is not found, its reference to label 20 stays unnoticed,
    // and the run succeeds.
    const VornelResult not_found =
        Run({"renumber", "--no-config", "--dest", "out", "proj/other/i.f"});
    EXPECT_EQ(not_found.exit_code, 0) << not_found.err;
    // On the command line the folder is relative to the working folder, hence proj/inc and not
    // ../inc.
    const VornelResult by_option = Run({"renumber", "--no-config", "--include-path", "proj/inc",
                                        "--dest", "out", "proj/other/i.f"});
    EXPECT_EQ(by_option.exit_code, 3) << by_option.err;
}

// A flag the settings turn on is turned off again on the command line.
TEST_F(SettingsTest, FlagTurnedOffOverTheSettings) {
    WriteFile(folder / "proj/other/.vornel.toml", "[renumber]\nper-unit = true\n");
    // Label 10 is defined once in each subroutine. That is valid when each unit is numbered by
    // itself, and a duplicate when the file is taken as a whole, so the exit code tells which way
    // the flag stood.
    WriteFile(folder / "proj/other/units.f", "      SUBROUTINE A\n   10 CONTINUE\n      END\n"
                                             "      SUBROUTINE B\n   10 CONTINUE\n      END\n");
    const VornelResult per_unit = Run({"renumber", "--dest", "out", "proj/other/units.f"});
    EXPECT_EQ(per_unit.exit_code, 0) << per_unit.err;
    const VornelResult whole =
        Run({"renumber", "--no-per-unit", "--dest", "out", "proj/other/units.f"});
    EXPECT_EQ(whole.exit_code, 3) << whole.err;
    EXPECT_TRUE(Contains(whole.err, "Abort due to Duplicate Definition")) << whole.err;
}

TEST_F(SettingsTest, ErrorsNameFileLineAndColumnAndTouchNothing) {
    const struct {
        const char* text;
        // Begins with the line and column, both counted from 1. A wrong value is located at the
        // value: in increment = 9001 it starts at column 13. An unknown key is located at the key,
        // and an unknown section at its name, one column after the bracket.
        const char* message;
    } cases[] = {
        {"start = \"150\"\n", ":1:9: start: must be a whole number, not a string"},
        {"[renumber]\nstrat = 5\n", ":2:1: unknown key 'strat' in [renumber]"},
        {"[split]\nstart = 5\n", ":2:1: unknown key 'start' in [split]"},
        {"[format]\n", ":1:2: unknown section [format]"},
        {"increment = 9001\n", ":1:13: increment: 9001 is not a whole number from 1 to 9000"},
        {"form = \"fixd\"\n", ":1:8: form: 'fixd' is not one of auto, fixed, free"},
        {"per-unit = \"yes\"\n", ":1:12: per-unit: must be true or false, not a string"},
        {"exclude = \"x\"\n", ":1:11: exclude: must be an array of strings, not a string"},
        {"jobs = 2\n", ":1:1: 'jobs' is an option of the command line only"},
        {"start = 1.5\n", ":1:9: start: must be a whole number, not a floating-point number"},
        {"start = [\n", ":1:11: Error while parsing array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile(folder / "proj/sub/.vornel.toml", c.text);
        // a.f comes first and its own settings are valid; only those of b.f are broken. That a.f
        // is still left alone shows that the settings of all sources are read before the first
        // file is changed.
        const VornelResult result = Run({"renumber", "proj/a.f", "proj/sub/b.f"});
        EXPECT_EQ(result.exit_code, 2);
        // The message gives the absolute path although the sources were named by relative ones.
        EXPECT_TRUE(Contains(result.err, "vornel: " + fs::absolute(folder / "proj/sub").string() +
                                             "/.vornel.toml" + c.message))
            << result.err;
        // Renumbering in place, without --dest, would have left the former text of a.f as a.old.
        EXPECT_FALSE(fs::exists(folder / "proj/a.old")) << "no file is touched";
    }
}

TEST_F(SettingsTest, ConfigShowTellsWhereEachSettingComesFrom) {
    // The file asked about need not exist; its folder decides which settings hold.
    const VornelResult shown = Run({"config", "--show", "proj/other/new.f"});
    EXPECT_EQ(shown.exit_code, 0) << shown.err;
    const std::string file = fs::absolute(folder / "proj").string() + "/.vornel.toml";
    const std::vector<std::string> lines = {"# settings file: " + file + "\n",
                                            "\n[renumber]\nstart = 200 ",
                                            "# " + file + ":2:9\n",
                                            "increment = 5 ",
                                            "# " + file + ":6:13\n",
                                            "max-labels = 1000 ",
                                            "exclude = [\"skip*\"] ",
                                            "\n[split]\nform = \"fixed\" ",
                                            "# " + file + ":3:8\n"};
    for (const std::string& line : lines) {
        EXPECT_TRUE(Contains(shown.out, line)) << line << " missing in\n" << shown.out;
    }
    // The blanks are part of the check: the remark starts in the same column here and for start =
    // 100 below.
    EXPECT_TRUE(Contains(shown.out, "max-labels = 1000               # default\n")) << shown.out;

    const VornelResult none = Run({"config", "--show", "--no-config", "proj/a.f"});
    EXPECT_TRUE(Contains(none.out, "# settings file: none\n")) << none.out;
    EXPECT_TRUE(Contains(none.out, "start = 100                     # default\n")) << none.out;
}

// [modernize] holds for modernize alone, beneath the command line; the
// top-level keys hold for it as for the others.
TEST_F(SettingsTest, ModernizeSection) {
    // The folder mod lies beside proj, so the settings of proj do not reach it.
    fs::create_directories(folder / "mod");
    // Two values of start compete: the top-level 500 must hold for modernize, and the 700 of
    // [renumber] must not.
    WriteFile(folder / "mod/.vornel.toml",
              "start = 500\n\n[modernize]\nrenumber = true\nverify = false\n\n[renumber]\n"
              "start = 700\n");
    // Label 10 only ends the loop and goes when END DO takes its place. Label 20 is still the
    // target of a jump, so it is the one label left to renumber and becomes 500, in the GO TO as
    // well as at its definition.
    const std::string loop = "      PROGRAM P\n"
                             "      DO 10 I = 1, 2\n"
                             "      IF (I .EQ. 2) GO TO 20\n"
                             "   10 CONTINUE\n"
                             "   20 CONTINUE\n"
                             "      END\n";
    WriteFile(folder / "mod/p.f", loop);
    const VornelResult run = Run({"modernize", "--yes", "mod/p.f"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(ReadFile(folder / "mod/p.f"), "      PROGRAM P\n"
                                            "      DO I = 1, 2\n"
                                            "      IF (I .EQ. 2) GO TO 500\n"
                                            "      END DO\n"
                                            "  500 CONTINUE\n"
                                            "      END\n");
    // With verify = false the log must not speak of verification at all.
    EXPECT_FALSE(Contains(ReadFile(folder / "$_ERROR_$.log"), "Verif"));
    // A new copy is needed, as the run above has rewritten p.f in place.
    WriteFile(folder / "mod/q.f", loop);
    const VornelResult plain = Run({"modernize", "--yes", "--no-renumber", "mod/q.f"});
    EXPECT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_TRUE(Contains(ReadFile(folder / "mod/q.f"), "   20 CONTINUE\n"));

    // The report shows both values side by side: 500 under [modernize], inherited from the top
    // level, and 700 under [renumber].
    const VornelResult shown = Run({"config", "--show", "mod/p.f"});
    const std::string file = fs::absolute(folder / "mod").string() + "/.vornel.toml";
    for (const std::string& line : std::vector<std::string>{
             "\n[modernize]\nstart = 500 ", "renumber = true ", "# " + file + ":4:12\n",
             "columns-73-80 = \"keep\"          # default\n", "do-loops = true ",
             "\n[renumber]\nstart = 700 "})
        EXPECT_TRUE(Contains(shown.out, line)) << line << " missing in\n" << shown.out;
    // The key max-labels is known to renumber, but a section takes only the keys of its own
    // command.
    WriteFile(folder / "mod/.vornel.toml", "[modernize]\nmax-labels = 10\n");
    const VornelResult wrong = Run({"modernize", "mod/p.f"});
    EXPECT_EQ(wrong.exit_code, 2);
    EXPECT_TRUE(Contains(wrong.err, "unknown key 'max-labels' in [modernize]")) << wrong.err;
}

} // namespace
} // namespace vornel::cli::test
