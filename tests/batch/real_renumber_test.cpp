// The renumber batch over the real engine and real files.
#include "batch/renumber_batch.h"
#include "real_engine_fixture.h"
#include "support/fortran_compiler.h"

#include <algorithm>

namespace vornel::testing {
namespace {

// Label 10 closes a DO, 20 is the target of a GO TO and 30 names a FORMAT, so a reference left
// behind in any of these uses would break the renumbered program.
constexpr const char* kProgram = "      PROGRAM P\n"
                                 "      INTEGER I, K\n"
                                 "      K = 0\n"
                                 "      DO 10 I = 1, 3\n"
                                 "         K = K + I\n"
                                 "   10 CONTINUE\n"
                                 "      IF (K .GT. 5) GO TO 20\n"
                                 "      PRINT *, 'SMALL'\n"
                                 "   20 WRITE (6, 30) K\n"
                                 "   30 FORMAT (I5)\n"
                                 "      END\n";

// Puts one source, prog.f, into the src folder and lists it as the only item. No destination is
// set here, so a run is in place unless the test names a folder.
class RealRenumberTest : public RealEngineTest {
protected:
    void SetUp() override {
        // Has to come first: it makes the src folder, puts the real engines into the session and
        // moves to the temporary folder.
        RealEngineTest::SetUp();
        source = src + "prog.f";
        write_file(source, kProgram);
        host.items = {source};
        host.start = "1000";
        host.increment = "10";
    }
    std::string source;
};

// Follows the in-place run to its end: the old text under prog.old, the new one under the source's
// name, and a summary as the only message. Where gfortran is found, both texts are also compiled
// and compared.
TEST_F(RealRenumberTest, InPlaceRenamesTheSourceToOld) {
    outcome = RunRenumberBatch(host, session);
    ASSERT_EQ(host.messages.size(), 1u) << host.messages[0].text;
    EXPECT_EQ(host.messages[0].text, "1 Files Completed ! (Error on 0 files)");
    EXPECT_EQ(read_file(src + "prog.old"), kProgram);
    const std::string renumbered = read_file(source);
    EXPECT_NE(renumbered, kProgram);
    // Label 10 is the first one defined and takes the start value 1000, set to the right in the
    // five label columns with column 6 left blank.
    EXPECT_NE(renumbered.find(" 1000 CONTINUE"), std::string::npos) << renumbered;
    // The exact list also shows that no working file such as prog.f$$ is left over.
    EXPECT_EQ(entries(src), (std::vector<std::string>{"prog.f", "prog.old"}));
    // The log of an in-place run lies in the current directory.
    EXPECT_NE(read_file(path("$_ERROR_$.log")).find("*** Successfully Completed ***"),
              std::string::npos);

    // The checks above have already run by now; without a compiler only the comparison of the two
    // programs is dropped.
    if (test_support::gfortran_path().empty())
        GTEST_SKIP() << "gfortran not found";
    std::string error;
    // Both texts are passed with the name prog.f and the same form option, each with a folder of
    // its own, so the .old extension plays no part in the comparison.
    const auto before = test_support::normalised_tree_dump(src + "prog.old", root / "compiled1",
                                                           "prog.f", {"-ffixed-form"}, error);
    ASSERT_TRUE(before) << error;
    const auto after = test_support::normalised_tree_dump(source, root / "compiled2", "prog.f",
                                                          {"-ffixed-form"}, error);
    ASSERT_TRUE(after) << error;
    EXPECT_EQ(*before, *after);
}

// The second run finds prog.old: the file is refused before anything is
// written, and is not done.
TEST_F(RealRenumberTest, SecondInPlaceRunLeavesTheSourceAsItWas) {
    outcome = RunRenumberBatch(host, session);
    // The first run has already changed the source, so its result, not kProgram, is what the
    // second must leave alone.
    const std::string after_first = read_file(source);
    host.messages.clear();
    outcome = RunRenumberBatch(host, session);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text,
              "Error: <<prog.f>>\nprog.old exists: not renumbered (move it away first).");
    EXPECT_EQ(host.messages[1].text, "0 Files Completed ! (Error on 1 files)");
    EXPECT_EQ(read_file(source), after_first);
    // The backup must still hold the very first text; a second rename over it would have lost that
    // for good.
    EXPECT_EQ(read_file(src + "prog.old"), kProgram);
    EXPECT_EQ(entries(src), (std::vector<std::string>{"prog.f", "prog.old"}));
}

TEST_F(RealRenumberTest, PossibleConversionErrorLeavesTheNewTextBesideTheSource) {
    // The DO names a label that cannot be one.
    const std::string doubtful = "      PROGRAM P\n"
                                 "      K = 0\n"
                                 "      DO 0 I = 1\n"
                                 "     &, 3\n"
                                 "         K = K + I\n"
                                 "   10 CONTINUE\n"
                                 "      END\n";
    write_file(source, doubtful);
    outcome = RunRenumberBatch(host, session);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text, "Error: <<prog.f>>\n(Warning) Possible Statement Label "
                                     "Conversion Error\n Please check Destination File.");
    // A warning is shown like an error but not counted as one: 1 file processed less 0 errors.
    EXPECT_EQ(host.messages[1].text, "1 Files Completed ! (Error on 0 files)");
    EXPECT_EQ(read_file(source), doubtful);
    // The new text waits under prog.f$$ for the user to look at. As the source was not replaced,
    // it was not renamed either, and there is no prog.old.
    EXPECT_TRUE(std::filesystem::exists(src + "prog.f$$"));
    EXPECT_FALSE(std::filesystem::exists(src + "prog.old"));
}

TEST_F(RealRenumberTest, SourceFolderUnderAnotherSpellingIsInPlace) {
    std::filesystem::create_directory_symlink(root / "src", root / "link");
    // All three lead to src: through a "." step, through the symbolic link, and through out/..
    // after a leading blank. Compared as plain text they would pass for other folders.
    for (const std::string& destination : {src + "./", path("link"), " " + path("out/../src")}) {
        SCOPED_TRACE(destination);
        // Each pass needs the first text back and prog.old gone, since a prog.old left from the
        // pass before would make the run refuse the file.
        write_file(source, kProgram);
        std::filesystem::remove(src + "prog.old");
        host.messages.clear();
        host.destination = destination;
        outcome = RunRenumberBatch(host, session);
        ASSERT_EQ(host.messages.size(), 1u) << host.messages[0].text;
        EXPECT_EQ(read_file(src + "prog.old"), kProgram);
        EXPECT_NE(read_file(source), kProgram);
        EXPECT_FALSE(std::filesystem::exists(src + "prog.f$$"));
    }
}

// With another folder as destination the source is only read: it keeps its text and gets no
// prog.old. The log goes to that folder too, not to the current directory.
TEST_F(RealRenumberTest, DestinationFolderReceivesTheFileAndTheLog) {
    host.destination = out;
    outcome = RunRenumberBatch(host, session);
    ASSERT_EQ(host.messages.size(), 1u) << host.messages[0].text;
    EXPECT_EQ(read_file(source), kProgram);
    EXPECT_EQ(entries(src), std::vector<std::string>{"prog.f"});
    EXPECT_EQ(entries(out), (std::vector<std::string>{"$_ERROR_$.log", "prog.f"}));
    EXPECT_NE(read_file(out + "prog.f"), kProgram);
}

// The log stays open in the session between its runs and goes on there; a
// run in a session of its own closes it, and the next such run starts it
// anew, as a new process does.
TEST_F(RealRenumberTest, TheSessionKeepsTheLogFromRunToRun) {
    host.destination = out;
    // Counts the headings in the log. Each run here handles one file, so the count tells how many
    // runs the present log covers.
    const auto sections = [this] {
        const std::string log = read_file(out + "$_ERROR_$.log");
        int found = 0;
        for (std::size_t at = log.find("Renumbering "); at != std::string::npos;
             at = log.find("Renumbering ", at + 1))
            ++found;
        return found;
    };
    for (int run = 1; run <= 2; ++run) {
        std::filesystem::remove(out + "prog.f");
        outcome = RunRenumberBatch(host, session);
        ASSERT_EQ(outcome.errors, 0);
        // The session still has the log open at this point, so a run must have passed its text on
        // to the file by the time it returns.
        EXPECT_EQ(sections(), run);
    }
    // The runs below write a log in the same folder, so the session first gives up its own.
    EXPECT_TRUE(session.renumbering_log.close());
    for (int run = 1; run <= 2; ++run) {
        std::filesystem::remove(out + "prog.f");
        // Without a session argument the count stays at 1 in both passes, where the shared session
        // reached 2.
        outcome = RunRenumberBatch(host);
        ASSERT_EQ(outcome.errors, 0);
        EXPECT_EQ(sections(), 1);
    }
}

// The folder check lets an existing file through, so the failure comes from the engine as a
// message about prog.f, followed by the summary, and the file named as destination keeps its
// content.
TEST_F(RealRenumberTest, DestinationThatIsAFileIsLeftToTheEngine) {
    write_file(path("plain"), "not a folder");
    host.destination = path("plain");
    outcome = RunRenumberBatch(host, session);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].caption, std::optional<std::string>("Renumber Error"));
    // Only the beginning is compared; the engine's reason after it is left open.
    EXPECT_EQ(host.messages[0].text.rfind("Error: <<prog.f>>\n", 0), 0u) << host.messages[0].text;
    EXPECT_EQ(host.messages[1].text, "0 Files Completed ! (Error on 1 files)");
    EXPECT_EQ(read_file(source), kProgram);
    EXPECT_EQ(read_file(path("plain")), "not a folder");
}

TEST_F(RealRenumberTest, EngineResultsReachTheUser) {
    // The program defines three labels, one more than allowed.
    host.max_labels = 2;
    // The missing file comes first, to show that the run goes on to the next item after an error.
    host.items = {src + "missing.f", source};
    host.destination = out;
    outcome = RunRenumberBatch(host, session);
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[0].text, "Error: <<missing.f>>\nSource file cannot be opened.");
    EXPECT_EQ(host.messages[1].text, "Error: <<prog.f>>\nAbort due to excess of Statement Labels "
                                     "over Max. Allowable Number (2).");
    EXPECT_EQ(host.messages[2].text, "0 Files Completed ! (Error on 2 files)");
    EXPECT_EQ(read_file(source), kProgram);
}

// Takes the same two sources through runs without a hint, with a hint and with per-unit numbering.
// Label 10 in both A and B is a duplicate only while the file is numbered as a whole; 10 twice
// within one subroutine stays a duplicate either way.
TEST_F(RealRenumberTest, PerUnitOptionAndTheHintAfterADuplicateLabel) {
    // Two subroutines with a label 10 each; a subroutine with 10 twice.
    const std::string reused = src + "reused.f";
    const std::string reused_text = "      SUBROUTINE A\n   10 CONTINUE\n      END\n"
                                    "      SUBROUTINE B\n   10 CONTINUE\n      END\n";
    write_file(reused, reused_text);
    const std::string twice = src + "twice.f";
    write_file(twice, "      SUBROUTINE A\n   10 CONTINUE\n   10 CONTINUE\n      END\n");
    const std::string refused = "\nAbort due to Duplicate Definition of Statement Label in "
                                "Source Program.";
    host.items = {reused, twice};
    host.destination = out;

    // A host without a hint: the messages as they always were.
    outcome = RunRenumberBatch(host, session);
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[0].text, "Error: <<reused.f>>" + refused);
    EXPECT_EQ(host.messages[1].text, "Error: <<twice.f>>" + refused);

    // With one: only the file that per-unit numbering would accept gets it.
    host.messages.clear();
    host.per_unit_hint = "Try per unit.";
    outcome = RunRenumberBatch(host, session);
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[0].text, "Error: <<reused.f>>" + refused + "\nTry per unit.");
    EXPECT_EQ(host.messages[1].text, "Error: <<twice.f>>" + refused);
    // A refused file leaves no output behind, only its entry in the log.
    EXPECT_EQ(entries(out), (std::vector<std::string>{"$_ERROR_$.log"}));

    // The probe reads the file as the run does: with columns 73-80 kept, a
    // line with text past column 80 does not hide the hint.
    const std::string wide = src + "wide.f";
    // The statement ends in column 11 and 61 blanks fill up to column 72, so the ten characters of
    // SEQUENCE01 take columns 73 to 82, two of them past column 80.
    write_file(wide, reused_text + "      X = 1" + std::string(61, ' ') + "SEQUENCE01\n");
    host.messages.clear();
    host.items = {wide};
    host.truncate_73_80 = false;
    outcome = RunRenumberBatch(host, session);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text, "Error: <<wide.f>>" + refused + "\nTry per unit.");
    // Back to the first two files and to cutting columns 73-80, so that the last run differs from
    // the earlier ones only in the per-unit option.
    host.items = {reused, twice};
    host.truncate_73_80 = true;

    // With the option the reused labels are renumbered, each unit from the start.
    host.messages.clear();
    host.per_unit = true;
    outcome = RunRenumberBatch(host, session);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text, "Error: <<twice.f>>" + refused);
    // Of 2 files processed, twice.f still fails, which leaves 1 completed.
    EXPECT_EQ(host.messages[1].text, "1 Files Completed ! (Error on 1 files)");
    // Numbering starts again at 1000 in the second unit; the label there is not 1010.
    EXPECT_EQ(read_file(out + "reused.f"), "      SUBROUTINE A\n 1000 CONTINUE\n      END\n"
                                           "      SUBROUTINE B\n 1000 CONTINUE\n      END\n");
    EXPECT_EQ(read_file(reused), reused_text);
}

} // namespace
} // namespace vornel::testing
