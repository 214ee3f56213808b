// Files and fixtures shared by the verification and preview tests.
#pragma once

#include "support/files.h"

#include <filesystem>
#include <string>
#include <vector>

namespace verify_test {

inline std::string ReadFile(const std::filesystem::path& path) {
    return vornel::test_support::read_file(path);
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    vornel::test_support::write_file(path, text);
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

// The words of a command line written with Quoted: split at blanks outside
// quotes, quotes removed, a backslash outside quotes taking the next character.
inline std::vector<std::string> ShellWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\'') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '\'') {
            quoted = true;
            in_word = true;
        } else if (c == '\\' && i + 1 < text.size()) {
            word += text[++i];
            in_word = true;
        } else if (c == ' ' || c == '\t') {
            if (in_word) {
                words.push_back(word);
            }
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) {
        words.push_back(word);
    }
    return words;
}

// "DO10I = 1.5" assigns to the variable DO10I; a label scanner takes it for
// "DO 10 I = ..." and rewrites it into an assignment to another variable.
inline const char* const kDo10iSource = R"(      PROGRAM P
      DO10I = 1.5
      GO TO 10
   10 PRINT *, DO10I
      END
)";

// A debug line that jumps to label 10: renumbered with debug lines read as
// comments (--start 10 --increment 10 swaps 20 and 10) it keeps its number,
// so that a build reading debug lines as code (-fd-lines-as-code) jumps to
// the other PRINT.
inline const char* const kDebugJumpSource = R"(      PROGRAM P
D     GO TO 10
   20 PRINT *, 1
   10 PRINT *, 2
      END
)";

} // namespace verify_test
