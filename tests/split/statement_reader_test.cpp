/*
 * Feeds small sources to the statement reader and checks two results: the statements it delivers,
 * joined and without comments, and the physical lines that reach the scratch file. `read_all` runs
 * the whole path, from a source file on disk through the reader into the scratch file and back out
 * of it, and returns both in a `ReaderRun`. A table of cases covers the rules of fixed and free
 * form and is repeated with several window sizes, which must not change the outcome. The remaining
 * tests cover a source that ends too early, text beyond the length limits, and bytes that are not
 * text.
 */
#include "split/statement_reader.h"
#include "tests/split/split_test_files.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace vornel::split;
using namespace vornel::fortran;
using namespace vornel::split_test;
using vornel::SourceForm;
constexpr SourceForm FIXED_FORM = SourceForm::fixed;
constexpr SourceForm FREE_FORM = SourceForm::free;

struct Delivered {
    std::string text;
    // True for all statements of a line that holds several: "A = 1; B = 2" delivers two, both
    // marked. An empty statement between semicolons is not delivered.
    bool shares_line;
};

struct ReaderRun {
    std::vector<Delivered> statements;
    // The status that stopped the reading; `end` when the source was read to its end.
    ReadStatus last_status = ReadStatus::ok;
    std::vector<std::string> scratch_lines;
};

// Reads the source statement by statement, emitting each one as the
// classifiers do, and returns what was delivered and what the scratch file got.
ReaderRun read_all(const TempFolder& folder, const std::string& source_text, SourceForm form,
                   std::size_t window_bytes = DEFAULT_WINDOW_BYTES) {
    // The name stays source.f for free-form text as well, since the form is handed to the reader
    // as an argument.
    const fs::path source_path = folder.path() / "source.f";
    write_file(source_path, source_text);
    SourceLines source;
    // EXPECT is used throughout this function because gtest's ASSERT macros return without a
    // value, which a function returning a `ReaderRun` cannot do.
    EXPECT_TRUE(source.open(source_path.string()));
    ScratchFile scratch;
    EXPECT_TRUE(scratch.create(""));
    SplitLog log;
    EXPECT_TRUE(log.create((folder.path() / "source.log").string()));
    StatementReader reader(source, scratch, log, form, nullptr, window_bytes);

    ReaderRun run;
    Statement statement;
    // The assignment inside the condition keeps the status that ended the loop, so a caller can
    // tell the end of the source from another stop.
    while ((run.last_status = reader.next_statement(statement)) == ReadStatus::ok) {
        run.statements.push_back({statement.text, statement.shares_line});
        // Statements that share a line are emitted one by one too, yet the cases expect their line
        // once in the scratch file.
        EXPECT_TRUE(reader.emit_statement(statement));
    }
    // The scratch file has just been written, so it must go back to its start before its lines can
    // be read.
    EXPECT_TRUE(scratch.rewind());
    std::string line;
    while (scratch.read_line(line) == ScratchFile::Read::line) {
        run.scratch_lines.push_back(line);
    }
    return run;
}

struct ReaderCase {
    const char* name;
    std::string source;
    SourceForm form;
    std::vector<Delivered> statements;
    std::vector<std::string> scratch_lines; // empty: the source's lines as read
};

// Gives the lines without their LF. A last line with no LF counts, while a closing LF adds no
// empty line: "a\n\nb" and "a\n\nb\n" both give "a", "" and "b". A CR stays in the line, which is
// why the CR CR LF case lists its scratch lines itself.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(StatementReader, StatementsAndScratchLines) {
    // Statement text leaves out comments, while the scratch lines keep them. A fixed-form
    // continuation adds its text from column 7 on: "      X = 1 +", "  2" and "  + 3" join to "
    // X = 1 +  2  + 3", and the comment line between them does not break the statement. In the
    // column 72 case, 6 blanks, END and 63 blanks fill exactly 72 columns, so ABCD0010 starts in
    // column 73 and is not read.
    const ReaderCase cases[] = {
        {"CR CR LF line ends",
         "      X = 1\r\r\n      END\r\n",
         FIXED_FORM,
         {{"      X = 1", false}, {"      END", false}},
         {"      X = 1", "      END"}},
        {"comment after a statement goes with the line",
         "      X = 1 ! note\n",
         FIXED_FORM,
         {{"      X = 1", false}},
         {}},
        {"! inside a string", "S = 'a!b'\n", FREE_FORM, {{"S = 'a!b'", false}}, {}},
        {"END with comment", "END ! of solve\n", FREE_FORM, {{"END", false}}, {}},
        {"free-form continuation",
         "CALL F(A, &\n& B)\n",
         FREE_FORM,
         {{"CALL F(A,   B)", false}},
         {}},
        {"& before a comment continues",
         "X = 1 + & ! more\n  2\n",
         FREE_FORM,
         {{"X = 1 +  2", false}},
         {}},
        {"two statements on a line",
         "      A = 1; B = 2\n",
         FREE_FORM,
         {{"      A = 1", true}, {"      B = 2", true}},
         {}},
        {"; inside a string", "S = 'x;y'\n", FREE_FORM, {{"S = 'x;y'", false}}, {}},
        {"; between strings",
         "X = 'A'; Y = 'B'\n",
         FREE_FORM,
         {{"X = 'A'", true}, {"Y = 'B'", true}},
         {}},
        {"empty statements are skipped",
         "X = 1;; Y = 2; ;\n",
         FREE_FORM,
         {{"X = 1", true}, {"Y = 2", true}},
         {}},
        {"the comment of a shared line stays with its last statement",
         "x = 1; y = 2 ! two\n",
         FREE_FORM,
         {{"x = 1", true}, {"y = 2", true}},
         {}},
        {"fixed form: later statements start in column 7",
         "10    X = 1; Y = 2\n",
         FIXED_FORM,
         {{"10    X = 1", true}, {"Y = 2", true}},
         {}},
        {"fixed form TAB line: statements in the columns a compiler reads",
         "\tX = 1; Y = 2\n",
         FIXED_FORM,
         {{"      X = 1", true}, {"      Y = 2", true}},
         {}},
        {"fixed-form comment lines",
         "C one\nc two\n* three\n      X = 1\n",
         FIXED_FORM,
         {{"      X = 1", false}},
         {}},
        {"free form: C is a statement", "C = 1\n", FREE_FORM, {{"C = 1", false}}, {}},
        {"$ and # lines", "$set x\n  #define Y\nX = 1\n", FREE_FORM, {{"X = 1", false}}, {}},
        {"fixed-form continuation lines join their statement",
         "      X = 1 +\n     &  2\nC note\n     1  + 3\n      END\n",
         FIXED_FORM,
         {{"      X = 1 +  2  + 3", false}, {"      END", false}},
         {}},
        {"fixed form: columns after 72 are not read",
         "      END" + std::string(63, ' ') + "ABCD0010\n",
         FIXED_FORM,
         {{"      END", false}},
         {}},
        {"fixed form: a string continued over a line holds its ;",
         "      PRINT *, 'A\n     &; B'\n",
         FIXED_FORM,
         {{"      PRINT *, 'A; B'", false}},
         {}},
        {"no ; in a Hollerith field",
         "      WRITE (6, 10)\n   10 FORMAT (4H A;B, 2X)\n",
         FIXED_FORM,
         {{"      WRITE (6, 10)", false}, {"   10 FORMAT (4H A;B, 2X)", false}},
         {}},
        {"a preprocessor line continued by \\ is no statement",
         "#define TWICE(x) x = x + 1; \\\n  x = x + 1\ny = 1\n",
         FREE_FORM,
         {{"y = 1", false}},
         {}},
        {"a joined line holding ; is written once, as read",
         "a = 1; b = &\n   2\nend\n",
         FREE_FORM,
         {{"a = 1", true}, {"b =   2", true}, {"end", false}},
         {}},
        {"blank and TAB-only lines are copied",
         "\n \t \nX = 1\n",
         FREE_FORM,
         {{"X = 1", false}},
         {"", " \t", "X = 1"}},
    };
    // Read whole, and in windows so small that every statement meets a
    // window's end: the same statements and lines.
    for (const ReaderCase& c : cases) {
        for (std::size_t window :
             {DEFAULT_WINDOW_BYTES, std::size_t(1), std::size_t(7), std::size_t(40)}) {
            SCOPED_TRACE(std::string(c.name) + ", window " + std::to_string(window));
            TempFolder folder;
            ReaderRun run = read_all(folder, c.source, c.form, window);
            EXPECT_EQ(run.last_status, ReadStatus::end);
            // This must stop the test on a mismatch, because the loop below indexes both lists by
            // the expected count.
            ASSERT_EQ(run.statements.size(), c.statements.size());
            for (std::size_t i = 0; i < c.statements.size(); ++i) {
                EXPECT_EQ(run.statements[i].text, c.statements[i].text) << i;
                EXPECT_EQ(run.statements[i].shares_line, c.statements[i].shares_line) << i;
            }
            // The fallback suits sources whose lines are copied unchanged. The case with blank
            // lines has to list its own, as " \t " loses its last blank and keeps the TAB.
            EXPECT_EQ(run.scratch_lines,
                      c.scratch_lines.empty() ? lines_of(c.source) : c.scratch_lines);
        }
    }
}

// The CALL is never finished, so it is not delivered and `read_all` never emits it. Its lines must
// reach the scratch file all the same, or the end of the source would be lost from the copy.
TEST(StatementReader, SourceEndingInsideAContinuedStatement) {
    TempFolder folder;
    ReaderRun run = read_all(folder, "X = 1\nCALL F(A, &\n  B, &\n", FREE_FORM);
    ASSERT_EQ(run.statements.size(), 1u);
    EXPECT_EQ(run.last_status, ReadStatus::end);
    EXPECT_EQ(run.scratch_lines, (std::vector<std::string>{"X = 1", "CALL F(A, &", "  B, &"}));
}

TEST(StatementReader, LongLinesAreAnalysedIn132ColumnsAndCopiedWhole) {
    TempFolder folder;
    // A megabyte line: the statement is its first 132 columns, the scratch file gets it all.
    const std::string huge = "X = 1 + " + std::string(1 << 20, 'A');
    ReaderRun run = read_all(folder, huge + "\nEND\n", FREE_FORM);
    ASSERT_EQ(run.statements.size(), 2u);
    EXPECT_EQ(run.statements[0].text.size(), PHYSICAL_LINE_LENGTH);
    EXPECT_EQ(run.scratch_lines, (std::vector<std::string>{huge, "END"}));

    // 60 full lines joined by "&": the statement stops at its capacity, every
    // physical line reaches the scratch file intact.
    std::string joined;
    std::vector<std::string> joined_lines;
    for (int i = 0; i < 60; ++i) {
        // 102 columns, so no single line is cut at 132. The 60 lines carry 6000 letters, and only
        // the capacity of the joined statement can shorten it.
        joined_lines.push_back(std::string(100, 'B') + " &");
        joined += joined_lines.back() + "\n";
    }
    // Has no "&" and so ends the statement; the whole source is one statement of 61 lines.
    joined_lines.push_back("C");
    joined += "C\n";
    TempFolder second;
    ReaderRun long_run = read_all(second, joined, FREE_FORM);
    ASSERT_EQ(long_run.statements.size(), 1u);
    EXPECT_EQ(long_run.statements[0].text.size(), LOGICAL_LINE_LENGTH);
    EXPECT_EQ(long_run.scratch_lines, joined_lines);
}

TEST(StatementReader, NulBytesAndBinaryTextPassThrough) {
    TempFolder folder;
    // The length is given because a string built from the bare literal would stop at the first
    // NUL, leaving just "X = 1".
    std::string binary("X = 1\0\x01\xff\n", 10);
    binary += std::string("\x7f\x80\0\0\n", 5);
    ReaderRun run = read_all(folder, binary, FREE_FORM);
    // What the reader makes of such bytes as statements is left unchecked; the copy must match
    // byte for byte. `lines_of` splits at LF alone, so NUL bytes stay inside the expected lines.
    EXPECT_EQ(run.scratch_lines, lines_of(binary));
}

} // namespace
