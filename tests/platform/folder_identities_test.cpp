// A run's folder lookups, made once per folder, answer as the lookups made
// afresh each time do.
#include "platform/folder_identities.h"
#include "platform/platform_path.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;
using namespace vornel::platform;

namespace {

// Holds the stored lookups and the free function same_directory to the same rows, so that the two
// cannot drift apart unnoticed.
TEST(FolderIdentities, AnswerAsSameDirectoryDoes) {
    vornel::test_support::TempFolder temp{"vornel-folders-"};
    const fs::path root = temp.path();
    fs::create_directories(root / "sub");
    fs::create_directory_symlink(root / "sub", root / "link");
    vornel::test_support::write_file(root / "file", "text");
    const std::string sub = (root / "sub").string();
    const std::string missing = (root / "missing").string();
    // Folders match by identity on disk, so a trailing slash, a dot or a link makes no difference.
    // Where there is no identity, as for the plain file, the spelling decides, but a trailing
    // slash is still ignored. The empty path matches itself and not the current folder.
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {sub + "/", sub, true},
        {sub + "/", (root / "sub" / ".").string() + "/", true},
        {sub + "/", (root / "link").string() + "/", true},
        {sub + "/", root.string() + "/", false},
        {sub + "/", missing + "/", false},
        {missing + "/", missing, true}, // no folder: compared as spelled
        {(root / "file").string(), (root / "file").string() + "/", true},
        {".", fs::current_path().string() + "/", true},
        {"", "", true},
        {"", ".", false},
    };
    // One object serves both rounds; with a fresh one per round the repeat would test nothing new.
    FolderIdentities folders;
    for (int round = 0; round < 2; ++round) { // the second round from what was looked up
        for (const auto& c : cases) {
            SCOPED_TRACE(c.a + " | " + c.b);
            EXPECT_EQ(same_directory(c.a, c.b), c.same);
            EXPECT_EQ(folders.same_directory(c.a, c.b), c.same);
        }
    }
    EXPECT_EQ(folders.of(sub), directory_identity((root / "link").string()));
    // A plain file and a missing path give an empty identity, which is why their rows above fall
    // back to spelling.
    EXPECT_FALSE(folders.of((root / "file").string()));
    EXPECT_FALSE(folders.of(missing));
}

} // namespace
