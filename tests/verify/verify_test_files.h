// Files and fixtures shared by the verification and preview tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace verify_test {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A text as one word for the shell, quotes inside it kept.
inline std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// "DO10I = 1.5" assigns to the variable DO10I; a label scanner takes it for
// "DO 10 I = ..." and rewrites it into an assignment to another variable.
inline const char* const kDo10iSource = R"(      PROGRAM P
      DO10I = 1.5
      GO TO 10
   10 PRINT *, DO10I
      END
)";

// "GO TO 1" continued by "0" is GO TO 10; a label scanner that reads each
// line alone rewrites the 1 and leaves the 0, so that the renumbered file
// jumps to a label nobody defined.
inline const char* const kSplitLabelSource = R"(      PROGRAM P
      GO TO 1
     &0
    1 PRINT *, 1
   10 PRINT *, 10
      END
)";

} // namespace verify_test
