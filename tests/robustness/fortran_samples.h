// Small Fortran programs made on the fly for the robustness tests: labels
// defined and referenced in the usual ways, several program units per file.
#pragma once

#include <string>

namespace vornel::robustness {

// Fixed form: `units` subroutines with labels 10, 20, ... (DO loops, GO TO,
// arithmetic IF, FORMAT, WRITE with ERR=), preceded by a main program.
inline std::string FixedFormProgram(int units) {
    std::string text = "C     GENERATED TEST PROGRAM\n"
                       "      PROGRAM MAIN\n"
                       "      CALL S1(3)\n"
                       "      END\n";
    for (int u = 1; u <= units; ++u) {
        const std::string n = std::to_string(u);
        text += "C     UNIT " + n +
                "\n"
                "      SUBROUTINE S" +
                n +
                "(K)\n"
                "      INTEGER I, K\n"
                "      DO 10 I = 1, K\n"
                "         IF (I - 2) 20, 30, 30\n"
                "   20    WRITE (6, 40, ERR=50) I\n"
                "   30    CONTINUE\n"
                "   10 CONTINUE\n"
                "      GO TO 60\n"
                "   40 FORMAT (1X, I5)\n"
                "   50 CONTINUE\n"
                "   60 RETURN\n"
                "      END\n";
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
        const std::string n = std::to_string(u);
        text += "subroutine s" + n +
                "(k)\n"
                "  integer :: i, k\n"
                "  do 10 i = 1, k\n"
                "    if (i > 2) go to 20\n"
                "    write (6, 40, err=50) i\n"
                "20  continue\n"
                "10 continue\n"
                "  go to 60\n"
                "40 format (1x, i5)\n"
                "50 continue\n"
                "60 return\n"
                "end subroutine s" +
                n + "\n";
    }
    return text;
}

} // namespace vornel::robustness
