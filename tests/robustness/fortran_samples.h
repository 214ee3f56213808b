// Small Fortran programs made on the fly for the robustness tests: labels
// defined and referenced in the usual ways, several program units per file.
#pragma once

#include <string>

namespace vornel::robustness {

// The whole file is one numbering space: unit u uses the labels 100u + 10 to
// 100u + 60.
inline std::string UnitLabel(int unit, int label) {
    return std::to_string(100 * unit + label);
}

// Fixed form: `units` subroutines with labels (DO loops, GO TO, arithmetic
// IF, FORMAT, WRITE with ERR=), preceded by a main program.
inline std::string FixedFormProgram(int units) {
    std::string text = "C     GENERATED TEST PROGRAM\n"
                       "      PROGRAM MAIN\n"
                       "      CALL S1(3)\n"
                       "      END\n";
    for (int u = 1; u <= units; ++u) {
        const auto label = [u](int n) {
            std::string field = UnitLabel(u, n);
            return std::string(5 - field.size(), ' ') + field;
        };
        const auto ref = [u](int n) { return UnitLabel(u, n); };
        const std::string n = std::to_string(u);
        text += "C     UNIT " + n + "\n";
        text += "      SUBROUTINE S" + n + "(K)\n";
        text += "      INTEGER I, K\n";
        text += "      DO " + ref(10) + " I = 1, K\n";
        text += "         IF (I - 2) " + ref(20) + ", " + ref(30) + ", " + ref(30) + "\n";
        text += label(20) + "    WRITE (6, " + ref(40) + ", ERR=" + ref(50) + ") I\n";
        text += label(30) + "    CONTINUE\n";
        text += label(10) + " CONTINUE\n";
        text += "      GO TO " + ref(60) + "\n";
        text += label(40) + " FORMAT (1X, I5)\n";
        text += label(50) + " CONTINUE\n";
        text += label(60) + " RETURN\n";
        text += "      END\n";
    }
    return text;
}

// Free form: the same shape.
inline std::string FreeFormProgram(int units) {
    std::string text = "! generated test program\n"
                       "program main\n"
                       "  call s1(3)\n"
                       "end program main\n";
    for (int u = 1; u <= units; ++u) {
        const auto ref = [u](int n) { return UnitLabel(u, n); };
        const std::string n = std::to_string(u);
        text += "subroutine s" + n + "(k)\n";
        text += "  integer :: i, k\n";
        text += "  do " + ref(10) + " i = 1, k\n";
        text += "    if (i > 2) go to " + ref(20) + "\n";
        text += "    write (6, " + ref(40) + ", err=" + ref(50) + ") i\n";
        text += ref(20) + "  continue\n";
        text += ref(10) + " continue\n";
        text += "  go to " + ref(60) + "\n";
        text += ref(40) + " format (1x, i5)\n";
        text += ref(50) + " continue\n";
        text += ref(60) + " return\n";
        text += "end subroutine s" + n + "\n";
    }
    return text;
}

} // namespace vornel::robustness
