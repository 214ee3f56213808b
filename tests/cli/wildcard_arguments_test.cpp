// The wildcard rules of Windows names and the expansion of file arguments,
// over a folder listing the test makes up (they hold no call of Windows, so
// they run on every host; tests/windows runs vornel.exe on real folders).
#include "cli/wildcard_arguments.h"

#include <gtest/gtest.h>
#include <map>

namespace vornel::cli::test {
namespace {

TEST(WildcardMatches, WindowsNameRules) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.f", "orbit.f", true},
        {"*.f", "orbit.f90", false},
        {"*.f", ".f", true}, // no hidden-name convention on Windows
        {"*.F", "orbit.f", true},
        {"ORBIT.f", "orbit.F", true},
        {"?.f", "a.f", true},
        {"?.f", "ab.f", false},
        {"?.f", ".f", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYc.d", false},
        {"*", "anything.at.all", true},
        {"**", "", true},
        {"[ab].f", "[ab].f", true}, // brackets are characters of a Windows name
        {"[ab].f", "a.f", false},
        // "?" takes one character, not one byte of its UTF-8 form.
        {"r?sum\xC3\xA9.f", "r\xC3\xA9sum\xC3\xA9.f", true},
        {"??.f", "\xC3\xA9.f", false},
        // Letters outside ASCII match in either case too.
        {"\xC3\x89T\xC3\x89.f", "\xC3\xA9t\xC3\xA9.f", true}, // ÉTÉ, été
        {"\xC5\x81\xC3\x93"
         "D\xC5\xB9.f",
         "\xC5\x82\xC3\xB3"
         "d\xC5\xBA.f",
         true},                                            // ŁÓDŹ, łódź
        {"\xD0\x9F*", "\xD0\xBF\xD1\x80\xD0\xB8.f", true}, // П*, при.f
        {"\xCE\xA3*", "\xCF\x82.f", true},                 // Σ*, ς.f
        {"\xC3\xB7.f", "\xC3\xB7.f", true},
        {"\xC3\xB7.f", "\xC3\x97.f", false}, // ÷ and × are no pair
        // Bytes that are no UTF-8 still match themselves.
        {"\xFF?.f", "\xFF\xFE.f", true},
        {"\xFF.f", "\xFE.f", false},
        // "*.*" takes every name, "NAME.*" the name alone as well.
        {"*.*", "Makefile", true},
        {"*.*", "orbit.f", true},
        {"orbit.*", "orbit", true},
        {"orbit.*", "orbital", false},
        // A final "." takes the names without an extension only.
        {"*.", "README", true},
        {"*.", "orbit.f", false},
        {"orb*.", "orbit", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatches(c.pattern, c.name), c.matches)
            << "pattern " << c.pattern << ", name " << c.name;
}

TEST(WildcardMatches, OnlyTheLastComponentCounts) {
    for (const char* pattern : {"*.f", "src\\*.f", "src/a?.f", "C:*.f", "..\\x*", "a\\b\\*"})
        EXPECT_TRUE(HasWildcard(pattern)) << pattern;
    for (const char* plain : {"orbit.f", "-", "", "src*\\a.f", "a?/b.f", "C:\\x", "\\\\?\\C:\\a.f"})
        EXPECT_FALSE(HasWildcard(plain)) << plain;
}

// A made-up file system: each folder prefix with its entries.
class FakeFolders {
public:
    explicit FakeFolders(std::map<std::string, std::vector<FolderEntry>> folders)
        : folders_(std::move(folders)) {}

    FolderLister Lister() {
        return [this](const std::string& prefix) {
            asked.push_back(prefix);
            const auto found = folders_.find(prefix);
            return found == folders_.end() ? std::vector<FolderEntry>{} : found->second;
        };
    }

    std::vector<std::string> asked;

private:
    std::map<std::string, std::vector<FolderEntry>> folders_;
};

TEST(ExpandWildcards, PatternsBecomeTheirSortedMatchesInPlace) {
    FakeFolders folders({
        {"", {{"b.f"}, {"A.f"}, {"c.F"}, {"notes.txt"}, {"lib.f", true}, {"a2.f"}}},
        {"src\\", {{"Zeta.f90"}, {"alpha.f90"}, {"mid.F90"}}},
        {"C:", {{"drive.f"}}},
    });
    const ExpandedArguments expanded =
        ExpandWildcards({"first.f", "*.f", "src\\*.f90", "C:*.f", "-", "missing*.f", "src*\\x.f"},
                        false, folders.Lister());
    const std::vector<std::string> files{
        "first.f",      "A.f",           "a2.f",      "b.f", "c.F",      "src\\alpha.f90",
        "src\\mid.F90", "src\\Zeta.f90", "C:drive.f", "-",   "src*\\x.f"};
    EXPECT_EQ(expanded.files, files); // the folder lib.f is no file
    EXPECT_EQ(expanded.unmatched, std::vector<std::string>{"missing*.f"});
    EXPECT_EQ(folders.asked, (std::vector<std::string>{"", "src\\", "C:", ""}));
}

TEST(ExpandWildcards, FoldersOnlyWhenAskedForAndUnmatchedPatternsNamed) {
    FakeFolders folders({{"..\\", {{"src", true}, {"srcdoc.txt"}, {"sr.f"}}}});
    const ExpandedArguments with_folders =
        ExpandWildcards({"..\\src*", "..\\*.f90"}, true, folders.Lister());
    EXPECT_EQ(with_folders.files, (std::vector<std::string>{"..\\src", "..\\srcdoc.txt"}));
    EXPECT_EQ(with_folders.unmatched, std::vector<std::string>{"..\\*.f90"});

    const ExpandedArguments files_only =
        ExpandWildcards({"..\\src", "..\\src?"}, false, folders.Lister());
    EXPECT_EQ(files_only.files, std::vector<std::string>{"..\\src"}); // named, not a pattern
    EXPECT_EQ(files_only.unmatched, std::vector<std::string>{"..\\src?"});
}

TEST(ExpandFileArguments, LeftToTheShellOutsideWindows) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows expands them itself (tests/windows)";
#else
    const std::vector<std::string> arguments{"*.f", "a?.f90"};
    const ExpandedArguments expanded = ExpandFileArguments(arguments, false);
    EXPECT_EQ(expanded.files, arguments);
    EXPECT_TRUE(expanded.unmatched.empty());
#endif
}

} // namespace
} // namespace vornel::cli::test
