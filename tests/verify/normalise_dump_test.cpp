/*
 * Pins down the two steps that make tree dumps of separate compilations comparable. normalise_dump
 * replaces the names and numbers that depend on label numbering, and set_aside_unjumped_labels
 * drops label lines that no jump refers to. The dumps are short literals, so the tests need no
 * compiled program. Two tests expect exact texts; the one between them checks the opposite danger,
 * that dumps of different programs become equal.
 */
#include "verify/normalise_dump.h"

#include <gtest/gtest.h>

namespace vornel::verify {
namespace {

struct NormaliseCase {
    const char* name;
    const char* dump;
    const char* expected;
};

// Numbers are given per function and per kind of name, by first appearance: in the first row label
// 000200 is met first, in the goto, and becomes #1, although 000100 is defined before it. The rows
// that expect their input back mark the limits, such as `L.5` inside a string or a plain variable
// called `line`.
TEST(NormaliseDump, RenamesCompilerNamesAndBlanksLineNumbers) {
    const NormaliseCase cases[] = {
        {"labels renamed by first appearance",
         "void p ()\n{\n  goto __label_000200;\n  __label_000100:;\n  __label_000200:;\n}\n",
         "void p ()\n{\n  goto __label_#1;\n  __label_#2:;\n  __label_#1:;\n}\n"},
        {"each function counts afresh",
         "void p ()\n{\n  __label_000010:;\n  L.4:;\n}\nvoid q ()\n{\n  __label_000020:;\n  "
         "L.9:;\n}\n",
         "void p ()\n{\n  __label_#1:;\n  L.#1:;\n}\nvoid q ()\n{\n  __label_#1:;\n  L.#1:;\n}\n"},
        {"temporaries counted by kind",
         "  D.4218 = i > 3;\n  dt_parm.2.common.unit = 6;\n  if (D.4218) goto L.2;\n  D.4300 = "
         "D.4218;\n",
         "  D.#1 = i > 3;\n  dt_parm.#1.common.unit = 6;\n  if (D.#1) goto L.#1;\n  D.#2 = "
         "D.#1;\n"},
        {"angle names", "  <D.77> = 1;\n  goto <L5>;\n  x = a < b;\n",
         "  <D.#1> = 1;\n  goto <L#1>;\n  x = a < b;\n"},
        {"source line of an i/o statement", "    dt_parm.0.common.line = 125;\n",
         "    dt_parm.#1.common.line = <n>;\n"},
        {"file name and run-time error line",
         "  f = &\"/tmp/x/1/a.f\"[1];\n  e (&\"At line 14 of file /tmp/x/1/a.f\"[1]);\n",
         "  f = &\"<file>\"[1];\n  e (&\"At line <n> of file <file>\"[1]);\n"},
        // A format "(F10.2)" must stay as written: F10.2 and F10.3 are different programs.
        {"string contents are not names", "  f = &\"(F10.2, L.5)\"[1];\n",
         "  f = &\"(F10.2, L.5)\"[1];\n"},
        {"numbers are not names", "  x = 1.5e+0;\n  y = 2.0;\n  line = 7;\n",
         "  x = 1.5e+0;\n  y = 2.0;\n  line = 7;\n"},
        {"user names stay", "  do10i = 1.5e+0;\n  label_000010 = 1;\n",
         "  do10i = 1.5e+0;\n  label_000010 = 1;\n"},
    };
    for (const NormaliseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(normalise_dump(c.dump, "/tmp/x/1/a.f"), c.expected);
    }
}

// In the second pair the labels come out as #1, #1, #2 for the jump to the first label and as #1,
// #2, #1 for the jump to the second, so the order of the numbers still shows where control goes.
TEST(NormaliseDump, DifferentProgramsStayDifferent) {
    // Label numbers renamed alike, but the variable assigned differs.
    EXPECT_NE(normalise_dump("  do10i = 1.5e+0;\n  goto __label_000010;\n", ""),
              normalise_dump("  do100i = 1.5e+0;\n  goto __label_000100;\n", ""));
    // The same labels in another order are another control flow.
    EXPECT_NE(
        normalise_dump("  goto __label_000010;\n  __label_000010:;\n  __label_000020:;\n", ""),
        normalise_dump("  goto __label_000020;\n  __label_000010:;\n  __label_000020:;\n", ""));
}

// Which labels go is decided per function and on the whole name: p loses its label although q
// jumps to the same number, and a jump to 0000100 does not keep 000010. Labels that stay keep
// their numbers, since renaming belongs to normalise_dump.
TEST(NormaliseDump, SetsAsideOnlyTheLabelsNoJumpNames) {
    const NormaliseCase cases[] = {
        {"a label no jump names goes, a jumped-to one stays",
         "void p ()\n{\n  goto __label_000010;\n  __label_000010:;\n  __label_000020:;\n}\n",
         "void p ()\n{\n  goto __label_000010;\n  __label_000010:;\n}\n"},
        {"a jump in another function does not keep it",
         "void p ()\n{\n  __label_000010:;\n}\nvoid q ()\n{\n  goto __label_000010;\n  "
         "__label_000010:;\n}\n",
         "void p ()\n{\n}\nvoid q ()\n{\n  goto __label_000010;\n  __label_000010:;\n}\n"},
        {"an assigned label is named",
         "  k = (integer(kind=8)) &__label_000030;\n  __label_000030:;\n",
         "  k = (integer(kind=8)) &__label_000030;\n  __label_000030:;\n"},
        {"a longer label is another name", "  goto __label_0000100;\n  __label_000010:;\n",
         "  goto __label_0000100;\n"},
        {"compiler labels stay", "  L.4:;\n  x = 1;\n", "  L.4:;\n  x = 1;\n"},
        {"empty statements go", "  __label_000010:;\n  (void) 0;\n  x = 1;\n", "  x = 1;\n"},
    };
    for (const NormaliseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(set_aside_unjumped_labels(c.dump), c.expected);
    }
}

} // namespace
} // namespace vornel::verify
