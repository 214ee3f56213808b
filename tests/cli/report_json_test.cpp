// --report-json: the per-file results as a JSON document, written whole or
// not at all.
#include "cli/json_text.h"
#include "platform/version.h"
#include "tests/cli/piped_run.h"
#include "tests/cli/temp_folder.h"
#include "tests/cli/vornel_process.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace vornel::cli::test {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Label 20 stands before label 10 on purpose. New numbers follow the order of the lines, not the
// old values, so 20 becomes 100 and 10 becomes 110, and the tests below expect the report to list
// the pairs in that order.
const std::string kGood = "      PROGRAM A\n   20 CONTINUE\n      GO TO 20\n   10 FORMAT (I5)\n"
                          "      END\n";
const std::string kDuplicate = "   10 X=1\n   10 Y=2\n      END\n";

// Every result of the document in one run, byte for byte; the same when the
// files are renumbered side by side.
TEST(ReportJson, EveryResultOfARenumbering) {
    // Each pass gets a folder of its own. These runs have no --dest, so a backup left by the first
    // pass could get a file of the second pass refused, as kept.old does with kept.f.
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        TempFolder folder;
        WriteFile(folder / "good.f", kGood);
        WriteFile(folder / "dup.f", kDuplicate);
        WriteFile(folder / "kept.f", kGood);
        // The existing backup name gives a third kind of failure: its record has the result
        // "error" with a null code, where dup.f is "refused" with -3 and missing.f is an "error"
        // with -1.
        WriteFile(folder / "kept.old", "an earlier run's\n"); // the file is refused
        const VornelResult result =
            RunVornel({"renumber", "--jobs", jobs, "--report-json", "report.json", "good.f",
                       "dup.f", "missing.f", "kept.f"},
                      folder.path().string());
        // The status 3 is not the number of failures, though "errors" is also 3 here. The split
        // test below has two failing files and ends with 3 as well.
        EXPECT_EQ(result.exit_code, 3);
        EXPECT_EQ(ReadFile(folder / "report.json"),
                  R"({
  "program": "vornel",
  "version": ")" + std::string(kVornelVersion) +
                      R"json(",
  "command": "renumber",
  "run": {"end": "completed", "files": 4, "errors": 3, "exit_status": 3},
  "files": [
    {
      "path": "good.f",
      "result": "completed",
      "code": 0,
      "message": "",
      "diagnostics": [],
      "changed": true,
      "lines_cut": 0,
      "labels": [
        {"old": 20, "new": 100},
        {"old": 10, "new": 110}
      ]
    },
    {
      "path": "dup.f",
      "result": "refused",
      "code": -3,
      "message": "Error: <<dup.f>>\nAbort due to Duplicate Definition of Statement Label in Source Program.",
      "diagnostics": [
        {"line": 2, "column": 4, "id": "duplicate-label", "severity": "error", "text": "label 10 defined twice (first at line 1)"}
      ],
      "changed": null,
      "lines_cut": 0,
      "labels": []
    },
    {
      "path": "missing.f",
      "result": "error",
      "code": -1,
      "message": "Error: <<missing.f>>\nSource file cannot be opened.",
      "diagnostics": [
        {"line": null, "column": null, "id": "source-not-opened", "severity": "error", "text": "cannot open the source: No such file or directory"}
      ],
      "changed": null,
      "lines_cut": 0,
      "labels": []
    },
    {
      "path": "kept.f",
      "result": "error",
      "code": null,
      "message": "Error: <<kept.f>>\nkept.old exists: not renumbered (move it away first).",
      "diagnostics": [
        {"line": null, "column": null, "id": "backup-exists", "severity": "error", "text": "kept.old exists: not renumbered (move it away first)"}
      ],
      "changed": null,
      "lines_cut": 0,
      "labels": []
    }
  ]
}
)json");
        // A file turned away because of its backup name keeps its bytes, and no scratch file with
        // the $$ ending stays beside it.
        EXPECT_EQ(ReadFile(folder / "kept.f"), kGood);
        EXPECT_FALSE(fs::exists(folder / "kept.f$$"));
    }
}

TEST(ReportJson, TextPastColumn80IsARefusal) {
    TempFolder folder;
    // The statement fills columns 1 to 11 and the 70 blanks reach column 81, so Y stands in column
    // 82, past the limit of 80.
    WriteFile(folder / "long.f", "      X = 1" + std::string(70, ' ') + "Y\n      END\n");
    const VornelResult result =
        RunVornel({"renumber", "--report-json", "report.json", "long.f"}, folder.path().string());
    EXPECT_EQ(result.exit_code, 3);
    // The three fields are matched as one string, which pins their order and layout. The doubled
    // backslash before the n stands for the two characters of the JSON escape, not for a line
    // break in the report.
    EXPECT_NE(ReadFile(folder / "report.json")
                  .find("\"result\": \"refused\",\n      \"code\": -13,\n      \"message\": "
                        "\"Error: <<long.f>>\\ntext past column 80 on line 1: use "
                        "--fixed-line-length 132 or --columns-73-80 keep\""),
              std::string::npos)
        << ReadFile(folder / "report.json");
}

// The counts of a file: the lines that lost columns 73-80.
TEST(ReportJson, LinesCutAreCounted) {
    TempFolder folder;
    // The statement takes 11 columns and the 61 blanks fill up to column 72, so the eight
    // characters of SEQ00010 lie exactly in columns 73 to 80. The card is written twice, hence the
    // expected count of 2.
    const std::string card = "      X = 1" + std::string(61, ' ') + "SEQ00010\n";
    WriteFile(folder / "card.f", "   10 CONTINUE\n" + card + card + "      END\n");
    const VornelResult result =
        RunVornel({"renumber", "--report-json", "r.json", "card.f"}, folder.path().string());
    // Losing text in columns 73-80 is counted but is not an error: the run still ends with 0.
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const std::string report = ReadFile(folder / "r.json");
    EXPECT_TRUE(Contains(report, "\"changed\": true,\n      \"lines_cut\": 2,\n")) << report;
}

// A file refused after its text was written (an undefined label, a label
// past the largest) never takes its own name in the destination folder: an
// earlier file of that name stays, the text is left under the scratch name,
// and the log and the report say so.
TEST(ReportJson, RefusedTextIsLeftUnderTheScratchNameInTheDestination) {
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        TempFolder folder;
        fs::create_directories(folder / "out");
        WriteFile(folder / "undefined.f", "      GO TO 77\n      END\n");
        // With --start 90000 and --increment 9000 the three labels would become 90000, 99000 and
        // 108000. The last has six digits, more than a Fortran label may have, so this file fails
        // while good.f, with two labels, still fits.
        WriteFile(folder / "over.f90",
                  "program p\n10 continue\n20 continue\n30 continue\nend program\n");
        WriteFile(folder / "good.f", kGood);
        // This file shows that a failed renumbering does not replace an earlier result. over.f90
        // has no such forerunner, so there the test is that the name does not appear at all.
        WriteFile(folder / "out/undefined.f", "an earlier run's\n");
        const VornelResult result = RunVornel(
            {"renumber", "--jobs", jobs, "--start", "90000", "--increment", "9000", "--dest", "out",
             "--report-json", "report.json", "undefined.f", "over.f90", "good.f"},
            folder.path().string());
        EXPECT_EQ(result.exit_code, 3) << result.err;
        EXPECT_EQ(ReadFile(folder / "out/undefined.f"), "an earlier run's\n");
        EXPECT_FALSE(fs::exists(folder / "out/over.f90"));
        // Question marks stand where the number of the undefined label 77 would go. In the other
        // file asterisks mark the label that did not fit.
        EXPECT_TRUE(Contains(ReadFile(folder / "out/undefined.f$$"), "GO TO ?????"));
        // The scratch name of over.f90 is over.f$$: the ending is not simply appended to the full
        // source name as it seems to be for undefined.f.
        EXPECT_TRUE(Contains(ReadFile(folder / "out/over.f$$"), "!!! ***** continue !!!"));
        // Two failures in the run do not keep a good file from getting its proper name.
        EXPECT_TRUE(fs::exists(folder / "out/good.f"));
        const std::string log = ReadFile(folder / "out/$_ERROR_$.log");
        EXPECT_TRUE(Contains(
            log,
            "*** Not written as undefined.f: the renumbered text is left as undefined.f$$ ***"))
            << log;
        EXPECT_TRUE(Contains(
            log, "*** Not written as over.f90: the renumbered text is left as over.f$$ ***"))
            << log;
        const std::string report = ReadFile(folder / "report.json");
        // The report gives the path with the destination folder, while the log, which lies in that
        // folder, gives the bare name.
        EXPECT_TRUE(Contains(report, "\"left_as\": \"out/undefined.f$$\"")) << report;
        EXPECT_TRUE(Contains(report, "\"left_as\": \"out/over.f$$\"")) << report;
        // The search text has no closing quote, so it would match both out/good.f and
        // out/good.f$$. A file that got its own name must have no such entry.
        EXPECT_EQ(report.find("\"left_as\": \"out/good.f"), std::string::npos) << report;
    }
}

// Labels in text the source includes refuse it; the message names the
// included file, found in an --include-path folder, and both lines.
TEST(ReportJson, LabelsInIncludedTextAreARefusal) {
    TempFolder folder;
    fs::create_directories(folder / "inc");
    // The jump to 99 is in the included text, while the label is defined in a.f. Giving 99 a new
    // number in a.f alone would leave this jump pointing at a label that no longer exists.
    WriteFile(folder / "inc/jump.inc", "      GO TO 99\n");
    WriteFile(folder / "a.f",
              "      PROGRAM P\n      INCLUDE 'jump.inc'\n   99 CONTINUE\n      END\n");
    // Not found without the folder: noted in the log, the file renumbered.
    fs::create_directories(folder / "out");
    // The result goes to out, so a.f keeps its label 99 and the second run below starts from the
    // same source.
    const VornelResult without =
        RunVornel({"renumber", "--dest", "out", "--yes", "a.f"}, folder.path().string());
    EXPECT_EQ(without.exit_code, 0) << without.err;
    EXPECT_TRUE(Contains(ReadFile(folder / "out/$_ERROR_$.log"),
                         "*** Note: Included File jump.inc of Source Line (    2) not found"));
    // The folder elsewhere is never created. The file must still be found in inc, so a search
    // folder that does not exist must not end the search.
    const VornelResult result =
        RunVornel({"renumber", "--include-path", "elsewhere", "--include-path", "inc",
                   "--report-json", "report.json", "a.f"},
                  folder.path().string());
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_NE(ReadFile(folder / "report.json")
                  .find("\"result\": \"refused\",\n      \"code\": -14,\n      \"message\": "
                        "\"Error: <<a.f>>\\nincluded text references label 99: jump.inc line 1, "
                        "included on line 2: not renumbered (an included file is shared by the "
                        "files that include it).\""),
              std::string::npos)
        << ReadFile(folder / "report.json");
    // The refusal comes before the source is moved to its backup name; this run has no --dest and
    // would otherwise work on a.f itself.
    EXPECT_FALSE(fs::exists(folder / "a.old"));

    // The filter looks where the text's name puts it, not beside its copy.
    const VornelResult filtered = RunVornelWithInput(
        {"renumber", "--stdin-name", "inc/b.f", "-"}, folder.path().string(),
        "      PROGRAM P\n      INCLUDE 'jump.inc'\n   99 CONTINUE\n      END\n");
    // The name inc/b.f places the text in inc, where jump.inc lies, so the include is found
    // without --include-path. No file inc/b.f exists; the name alone decides.
    EXPECT_EQ(filtered.exit_code, 3);
    EXPECT_TRUE(Contains(filtered.err, "included text references label 99: jump.inc line 1"))
        << filtered.err;
}

// With --per-unit each label names its unit; --check and the filter report too.
TEST(ReportJson, PerUnitCheckAndFilter) {
    TempFolder folder;
    // Both units define label 10, which Fortran allows because a label belongs to its program
    // unit. The report must therefore say which unit a pair comes from.
    WriteFile(folder / "units.f",
              "      SUBROUTINE S\n   10 CONTINUE\n      END\n      PROGRAM M\n   10 CONTINUE\n"
              "      END\n");
    const VornelResult per_unit =
        RunVornel({"renumber", "--per-unit", "--check", "--report-json", "r.json", "units.f"},
                  folder.path().string());
    // With --check, status 1 means that renumbering would change the file. It is not a failure,
    // and the report is written all the same.
    EXPECT_EQ(per_unit.exit_code, 1) << per_unit.err;
    const std::string report = ReadFile(folder / "r.json");
    // The pattern stops after the "unit" key, so the test asks for the key but leaves its value
    // open.
    EXPECT_TRUE(Contains(report, R"({"old": 10, "new": 100, "unit": )")) << report;
    EXPECT_TRUE(Contains(report, "\"changed\": true")) << report;
    EXPECT_FALSE(fs::exists(folder / "units.old"));

    // The folder src does not exist. The name given with --stdin-name serves as the path in the
    // report and need not lead to a file.
    const VornelResult filtered = RunVornelWithInput(
        {"renumber", "--report-json", "f.json", "--stdin-name", "src/prog.f", "-"},
        folder.path().string(), kGood);
    EXPECT_EQ(filtered.exit_code, 0) << filtered.err;
    const std::string filter_report = ReadFile(folder / "f.json");
    EXPECT_TRUE(Contains(filter_report, "\"path\": \"src/prog.f\"")) << filter_report;
    EXPECT_TRUE(Contains(filter_report, R"({"old": 10, "new": 110})")) << filter_report;
}

TEST(ReportJson, SplitResults) {
    TempFolder folder;
    WriteFile(folder / "two.f90", "subroutine s\nend subroutine s\nprogram m\nend program m\n");
    // UTF-16 with its byte order mark: the engine's own cause, not "Conversion Error." alone.
    WriteFile(folder / "wide.f90", std::string("\xff\xfe"
                                               "e\0n\0d\0\n\0",
                                               10));
    const VornelResult result =
        RunVornel({"split", "--report-json", "s.json", "two.f90", "missing.f", "wide.f90"},
                  folder.path().string());
    EXPECT_EQ(result.exit_code, 3);
    const std::string report = ReadFile(folder / "s.json");
    EXPECT_TRUE(Contains(report, "\"command\": \"split\"")) << report;
    // No comma follows the diagnostics, so they are the last field: a split record has none of the
    // "changed", "lines_cut" and "labels" fields of a renumbering.
    EXPECT_TRUE(Contains(report, "\"path\": \"two.f90\",\n      \"result\": \"completed\",\n"
                                 "      \"code\": 0,\n      \"message\": \"\",\n"
                                 "      \"diagnostics\": []\n"))
        << report;
    EXPECT_TRUE(Contains(report, "\"result\": \"error\",\n      \"code\": -1,\n")) << report;
    EXPECT_TRUE(Contains(report, "\"result\": \"refused\",\n      \"code\": -8,\n      "
                                 "\"message\": \"Error: wide.f90 :\\nConversion Error.\",\n"))
        << report;
    EXPECT_TRUE(Contains(report, "\"id\": \"not-single-byte-text\"")) << report;
    EXPECT_FALSE(Contains(report, "labels"));
}

// The comparison table comes from the job, whatever else the run does after
// it: with --verify and one job as with several.
TEST(ReportJson, LabelsWithVerification) {
    // The shell returns a nonzero status when the compiler is not there, and the test is then
    // skipped instead of failing on a machine without it.
    if (std::system("gfortran --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "gfortran is not installed";
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        TempFolder folder;
        WriteFile(folder / "good.f", kGood);
        WriteFile(folder / "also.f", kGood);
        const VornelResult result = RunVornel(
            {"renumber", "--verify", "--jobs", jobs, "--report-json", "r.json", "good.f", "also.f"},
            folder.path().string());
        EXPECT_EQ(result.exit_code, 0) << result.err;
        const std::string report = ReadFile(folder / "r.json");
        EXPECT_TRUE(Contains(report, "\"path\": \"good.f\",\n      \"result\": \"completed\""))
            << report;
        // The comma after the closing brace ties the match to a record that is not the last one,
        // which is good.f when the records keep the order of the command line.
        EXPECT_TRUE(Contains(report, "\"labels\": [\n        {\"old\": 20, \"new\": 100},\n"
                                     "        {\"old\": 10, \"new\": 110}\n      ]\n    },\n"))
            << report;
    }
}

// Names and messages with quotes, backslashes, control characters and bytes
// that are not UTF-8 still give valid JSON, and give the name back.
TEST(ReportJson, AwkwardNamesGiveValidJson) {
    if (std::system("python3 -c pass > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed to read the document";
    TempFolder folder;
    // The name holds a lone byte E9, which is not valid UTF-8, followed by C3 A9, which is the
    // valid UTF-8 form of the same letter. Both are read back as U+00E9, so the Python comparison
    // below expects that character twice.
    const std::string name = "q\"b\\s\tn\x01l\xe9\xc3\xa9.f";
    WriteFile(folder / name, kDuplicate);
    const VornelResult result =
        RunVornel({"renumber", "--report-json", "r.json", name}, folder.path().string());
    EXPECT_EQ(result.exit_code, 3);
    // The script stands in single quotes for the shell, so it uses double quotes throughout, and
    // its backslashes are doubled once for C++ and once more for Python. A document that does not
    // parse raises an exception and gives a nonzero status, just as a wrong path or result does.
    const std::string check = "cd '" + folder.path().string() +
                              "' && python3 -c 'import json,sys; d=json.load(open(\"r.json\", "
                              "encoding=\"utf-8\")); f=d[\"files\"][0]; "
                              "sys.exit(0 if f[\"path\"]==\"q\\\"b\\\\s\\tn\\x01l\\xe9\\xe9.f\" "
                              "and f[\"result\"]==\"refused\" else 1)'";
    EXPECT_EQ(std::system(check.c_str()), 0) << ReadFile(folder / "r.json");
}

TEST(ReportJson, WrittenWholeOrNotAtAll) {
    TempFolder folder;
    WriteFile(folder / "good.f", kGood);
    WriteFile(folder / "r.json", "previous report\n");
    // A mode unlike the usual default shows whether replacing the report keeps the permissions of
    // the file that was there.
    fs::permissions(folder.path() / "r.json", fs::perms(0640));
    fs::create_directory(folder.path() / "out");
    const VornelResult replaced = RunVornel(
        {"renumber", "--dest", "out", "--report-json", "r.json", "good.f"}, folder.path().string());
    EXPECT_EQ(replaced.exit_code, 0) << replaced.err;
    EXPECT_TRUE(Contains(ReadFile(folder / "r.json"), "\"result\": \"completed\""));
    EXPECT_EQ(fs::status(folder.path() / "r.json").permissions() & fs::perms::all, fs::perms(0640));

    // A folder that does not exist takes no report: the run has happened,
    // its account is missing.
    const VornelResult into_nowhere =
        RunVornel({"renumber", "--dest", "out", "--report-json", "missing/r.json", "good.f"},
                  folder.path().string());
    // The renumbering itself succeeds as in the run before, so the status 3 comes from the report
    // alone.
    EXPECT_EQ(into_nowhere.exit_code, 3);
    EXPECT_TRUE(Contains(into_nowhere.err, "the report cannot be written")) << into_nowhere.err;

    const VornelResult over_source = RunVornel(
        {"renumber", "--dest", "out", "--report-json", "good.f", "good.f"}, folder.path().string());
    // A report name that is also a source is a usage error, status 2 and not 3, and the source
    // must keep its bytes.
    EXPECT_EQ(over_source.exit_code, 2);
    EXPECT_EQ(ReadFile(folder / "good.f"), kGood);

    // The dot after .json makes the check pass over r.json itself and catch names that carry a
    // further ending.
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_FALSE(Contains(entry.path().filename().string(), ".json."))
            << "no temporary file left: " << entry.path();
}

TEST(JsonString, Escapes) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", R"("plain")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"line\nfeed\r\ttab", R"("line\nfeed\r\ttab")"},
        {std::string("nul\0bell\x07"
                     "del\x7f",
                     13),
         R"("nul\u0000bell\u0007del\u007f")"},
        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "\"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
        {"latin1 \xe9t\xe9", R"("latin1 \u00e9t\u00e9")"},
        {"cut \xe2\x82", R"("cut \u00e2\u0082")"},
        {"overlong \xc0\xaf surrogate \xed\xa0\x80",
         R"("overlong \u00c0\u00af surrogate \u00ed\u00a0\u0080")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(JsonString(c.text), c.json);
    }
}

} // namespace
} // namespace vornel::cli::test
