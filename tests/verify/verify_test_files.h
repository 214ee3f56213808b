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
