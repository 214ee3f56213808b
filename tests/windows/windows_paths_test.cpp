// Windows paths: drive letters, backslashes, mixed separators and UNC names
// cut into their parts, "the same folder" under other spellings and letter
// cases, on disk and by spelling alone, and paths past MAX_PATH.
#include "platform/platform_path.h"
#include "platform/safe_files.h"
#include "tests/windows/windows_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace vornel::windows_test {
namespace {

// Checks the platform path functions directly, then runs vornel.exe on the same kinds of path. The
// direct tests compare results with tables of literal paths or with respellings of a real folder.
// The run tests write a small source whose label 10 becomes 100, start a command through
// run_vornel and compare the files left on disk. Where one test makes several runs, their order
// matters, since a run in place changes the source that the next one reads.
TEST(WindowsPaths, SplitByDriveAndEitherSeparator) {
    struct Case {
        const char* path;
        const char* drive;
        const char* directory;
        const char* base_name;
        const char* extension;
    };
    // The directory keeps its last separator, and a UNC server and share count as directory, not
    // drive. "D:orbit.f" has a drive but no directory. Only the last dot of the last component
    // starts an extension: the dot in "v1.2" starts none, and "prog.f.bak" gives "prog.f" and
    // ".bak".
    const Case cases[] = {
        {"C:\\src\\orbit.f", "C:", "\\src\\", "orbit", ".f"},
        {"c:/src/sub\\orbit.for", "c:", "/src/sub\\", "orbit", ".for"},
        {"D:orbit.f", "D:", "", "orbit", ".f"},
        {"C:\\", "C:", "\\", "", ""},
        {"\\\\server\\share\\lib\\tables.f90", "", "\\\\server\\share\\lib\\", "tables", ".f90"},
        {"//server/share/tables", "", "//server/share/", "tables", ""},
        {"C:\\v1.2\\prog", "C:", "\\v1.2\\", "prog", ""},
        {"sub\\prog.f.bak", "", "sub\\", "prog.f", ".bak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const platform::PathParts parts = platform::split_path(c.path);
        EXPECT_EQ(parts.drive, c.drive);
        EXPECT_EQ(parts.directory, c.directory);
        EXPECT_EQ(parts.base_name, c.base_name);
        EXPECT_EQ(parts.extension, c.extension);
        // Joined again, the parts must give the path exactly as typed, mixed separators included.
        EXPECT_EQ(parts.path(), c.path);
    }
    EXPECT_TRUE(platform::ends_with_separator("C:\\out\\"));
    EXPECT_TRUE(platform::ends_with_separator("C:\\out/"));
}

TEST(WindowsPaths, SameFolderUnderOtherSpellingsAndCase) {
    TempFolder folder("vornel-paths-");
    // Sub has to exist too: one spelling below goes down into it and back up, and it also serves
    // as the folder that must not match.
    fs::create_directories(folder / "Source" / "Sub");
    const std::string source = utf8(folder / "Source");
    std::string upper = source;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    std::string slashed = source;
    for (char& c : slashed)
        if (c == '\\')
            c = '/';
    // In turn: other letter case, forward slashes with one at the end, a doubled separator, a step
    // into Sub and back, and a "." component.
    const std::string spellings[] = {
        upper, slashed + "/", source + "\\\\", source + "\\Sub\\..", source + "\\.\\",
    };
    for (const std::string& other : spellings) {
        SCOPED_TRACE(other);
        EXPECT_TRUE(platform::same_directory(source, other));
        EXPECT_TRUE(platform::same_file(source, other));
    }
    EXPECT_FALSE(platform::same_directory(source, utf8(folder / "Source" / "Sub")));

    // Folders that do not exist: the same spelling by Windows rules.
    const std::string missing = utf8(folder / "Missing" / "Out");
    std::string missing_other = missing;
    for (char& c : missing_other)
        c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(platform::same_directory(missing, missing_other + "\\"));
    // Sharing a prefix is not enough: "Out2" is another folder than "Out".
    EXPECT_FALSE(platform::same_directory(missing, missing + "2"));
}

// A destination that is the source's own folder, spelt otherwise, is an
// in-place renumbering: the source keeps its name and gets its ".old".
TEST(WindowsPaths, DestinationSpeltOtherwiseIsTheSourceFolder) {
    TempFolder folder("vornel-paths-");
    write_file(folder / "prog.f", "      GO TO 10\n   10 CONTINUE\n      END\n");
    std::string destination = utf8(folder.path());
    // A folder such as C:\Temp\x is passed as C:/TEMP/X, so comparing the two strings as they
    // stand would not find them equal.
    for (char& c : destination)
        c = c == '\\' ? '/' : char(std::toupper(static_cast<unsigned char>(c)));
    const VornelRun run =
        run_vornel({"renumber", "--yes", "--dest", destination, "prog.f"}, folder.path());
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(read_file(folder / "prog.old"), "      GO TO 10\n   10 CONTINUE\n      END\n");
    EXPECT_EQ(read_file(folder / "prog.f"), "      GO TO 100\n  100 CONTINUE\n      END\n");
}

// A share named by VORNEL_TEST_UNC_SHARE (\\server\share, writable; the
// Windows test script maps one in its wine prefix): a file renumbered and
// split through its UNC name.
TEST(WindowsPaths, RenumberAndSplitThroughAUncName) {
    const char* share = std::getenv("VORNEL_TEST_UNC_SHARE");
    if (share == nullptr || *share == '\0')
        GTEST_SKIP() << "VORNEL_TEST_UNC_SHARE names no share";
    // No TempFolder looks after the share, so the process id keeps runs at the same time apart,
    // and the folder is removed at the end of the test.
    const std::string folder =
        std::string(share) + "\\unc-" + std::to_string(GetCurrentProcessId());
    ASSERT_EQ(platform::make_directory(folder), platform::MakeDirectoryResult::created);
    const std::string source = folder + "\\prog.f";
    ASSERT_TRUE(write_file(path_of(source), "      GO TO 10\n   10 CONTINUE\n      END\n"));

    // The program runs in an unrelated folder, so results found beside the source must have got
    // there through the UNC name.
    TempFolder current("vornel-paths-");
    const VornelRun renumbered = run_vornel({"renumber", "--yes", source}, current.path());
    EXPECT_EQ(renumbered.exit_code, 0) << renumbered.output << renumbered.error;
    EXPECT_EQ(read_file(path_of(source)), "      GO TO 100\n  100 CONTINUE\n      END\n");
    EXPECT_TRUE(platform::entry_exists(folder + "\\prog.old"));

    // Splits the file as the run above renumbered it. The source has no PROGRAM statement, so its
    // one unit gets the numbered name main0001.f.
    const VornelRun split = run_vornel({"split", "--yes", source}, current.path());
    EXPECT_EQ(split.exit_code, 0) << split.output << split.error;
    EXPECT_EQ(names_in(path_of(folder + "\\prog")),
              (std::vector<std::string>{"main0001.f", "prog.log"}));
    std::error_code error;
    // With an error_code, remove_all reports a failure there instead of throwing, so a failed
    // cleanup does not fail the test.
    fs::remove_all(path_of(folder), error);
}

// Past a folder path's limit a path reaches the wide API absolute and in the
// "\\?\" form, which takes it whole; shorter ones as they are.
TEST(WindowsPaths, LongPathsTakeTheLongFormForTheWideApi) {
    TempFolder current("vornel-paths-");
    const CurrentFolder here(current.path());
    // Read after the change of folder, because the relative cases below expect this folder in
    // front of their tail.
    const std::wstring folder = fs::current_path().wstring();
    const std::wstring part(100, L'a');
    // Three parts of 100, three separators and the six characters of "prog.f" make 309.
    const std::wstring tail = part + L"\\" + part + L"\\" + part + L"\\prog.f"; // 309
    std::wstring slashed = tail;
    std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
    // "C:\" and 244 letters make 247 characters, the longest path still passed on unchanged; one
    // more "b" makes 248 and brings the prefix. CreateDirectoryW sets this bound, lower than
    // MAX_PATH because it leaves room for an 8.3 file name.
    const std::wstring at_limit = L"C:\\" + std::wstring(244, L'b'); // 247: still short
    // Windows does not normalize a path that starts with "\\?\", so the long form must already
    // have backslashes only and its "." and ".." resolved. A UNC path swaps its two leading
    // backslashes for "\\?\UNC\", and a path that has the prefix stays as it is. Short paths are
    // not touched: "src/prog.f" keeps its slash and stays relative.
    const struct {
        std::wstring path;
        std::wstring wide;
    } cases[] = {
        {L"C:\\src\\prog.f", L"C:\\src\\prog.f"},
        {L"src/prog.f", L"src/prog.f"},
        {at_limit, at_limit},
        {at_limit + L"b", L"\\\\?\\" + at_limit + L"b"},
        {L"C:\\" + tail, L"\\\\?\\C:\\" + tail},
        {L"C:/" + slashed, L"\\\\?\\C:\\" + tail},
        {L"C:\\x\\..\\.\\" + tail, L"\\\\?\\C:\\" + tail},
        {tail, L"\\\\?\\" + folder + L"\\" + tail},
        {L".\\" + slashed, L"\\\\?\\" + folder + L"\\" + tail},
        {L"\\\\server\\share\\" + tail, L"\\\\?\\UNC\\server\\share\\" + tail},
        {L"//server/share/" + slashed, L"\\\\?\\UNC\\server\\share\\" + tail},
        {L"\\\\?\\C:\\" + tail, L"\\\\?\\C:\\" + tail},
        {L"\\\\?\\UNC\\server\\share\\" + tail, L"\\\\?\\UNC\\server\\share\\" + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.path));
        EXPECT_EQ(utf8(platform::long_path_form(c.path)), utf8(c.wide));
        // wide_path takes UTF-8 and must arrive at the same result as long_path_form does from
        // wide text.
        EXPECT_EQ(utf8(platform::wide_path(utf8(c.path))), utf8(c.wide));
    }
}

// A source whose path is over 300 characters, named absolute and relative:
// renumbered in place, into a destination as long, and split beside itself.
TEST(WindowsPaths, RenumberAndSplitASourceOfAPathOver300Characters) {
    TempFolder root("vornel-long-");
    const std::string part(100, 'p');
    // 302 characters, and 309 with "\prog.f", so the source's path is over the limit even when
    // named relative.
    const std::string relative_folder = part + "\\" + part + "\\" + part;
    const std::string folder = utf8(root.path()) + "\\" + relative_folder;
    const std::string dest = utf8(root.path()) + "\\" + part + "\\" + part + "\\dest-" + part;
    // Parents come before their children, because each call is expected to create just the last
    // folder of its path. The destination shares its first two levels with the source's folder.
    for (const std::string& level :
         {part, part + "\\" + part, relative_folder, part + "\\" + part + "\\dest-" + part}) {
        ASSERT_EQ(platform::make_directory(utf8(root.path()) + "\\" + level),
                  platform::MakeDirectoryResult::created)
            << level;
    }
    const std::string source = folder + "\\prog.f";
    const std::string relative = relative_folder + "\\prog.f";
    // Keeps the test honest: with shorter names the runs below would pass without meeting a long
    // path.
    ASSERT_GT(relative.size(), 300u);
    const std::string text = "      GO TO 10\n   10 CONTINUE\n      END\n";
    const std::string renumbered = "      GO TO 100\n  100 CONTINUE\n      END\n";
    ASSERT_TRUE(write_file(path_of(source), text));

    const VornelRun absolute = run_vornel({"renumber", "--yes", source}, root.path());
    EXPECT_EQ(absolute.exit_code, 0) << absolute.output << absolute.error;
    EXPECT_EQ(read_file(path_of(source)), renumbered);
    EXPECT_EQ(read_file(path_of(folder + "\\prog.old")), text);

    // The source is put back first. Already renumbered, it would match the expected text even if
    // the next run did nothing.
    ASSERT_TRUE(write_file(path_of(source), text));
    const VornelRun in_place =
        run_vornel({"renumber", "--yes", "--backup", "none", relative}, root.path());
    EXPECT_EQ(in_place.exit_code, 0) << in_place.output << in_place.error;
    EXPECT_EQ(read_file(path_of(source)), renumbered);

    ASSERT_TRUE(write_file(path_of(source), text));
    const VornelRun into_dest =
        run_vornel({"renumber", "--yes", "--dest", dest, relative}, root.path());
    EXPECT_EQ(into_dest.exit_code, 0) << into_dest.output << into_dest.error;
    EXPECT_EQ(read_file(path_of(dest + "\\prog.f")), renumbered);

    // The source needs no rewriting here: the run before wrote to dest and left it as it was, so
    // the single unit must equal the original text.
    const VornelRun split = run_vornel({"split", "--yes", relative}, root.path());
    EXPECT_EQ(split.exit_code, 0) << split.output << split.error;
    // (std::filesystem lists no folder of such a path under this C runtime.)
    EXPECT_EQ(read_file(path_of(folder + "\\prog\\main0001.f")), text);
    EXPECT_TRUE(platform::is_regular_file(folder + "\\prog\\prog.log"));
    // None of the runs may leave a prog.f$$ beside the source.
    EXPECT_FALSE(platform::entry_exists(folder + "\\prog.f$$"));
}

} // namespace
} // namespace vornel::windows_test
