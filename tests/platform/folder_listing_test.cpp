#include "platform/folder_listing.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace vornel::platform;
using vornel::test_support::TempFolder;
using vornel::test_support::write_file;

namespace {

using NamedKinds = std::vector<std::pair<std::string, EntryKind>>;

NamedKinds sorted_entries(const FolderListing& listing) {
    NamedKinds entries;
    for (const ListedEntry& entry : listing.entries) {
        entries.emplace_back(entry.name, entry.kind);
        EXPECT_FALSE(entry.hidden) << entry.name; // a Windows attribute only
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A symbolic link, where the host makes them (wine gives std::filesystem
// none); false where it does not.
bool made_link(const fs::path& target, const fs::path& link) {
    std::error_code error;
    if (fs::is_directory(target))
        fs::create_directory_symlink(target, link, error);
    else
        fs::create_symlink(target, link, error);
    return !error;
}

// A folder with a file, a folder and links to each and to nothing: each
// listed by what it is itself, "." and ".." left out; a link to a folder
// lists that folder.
TEST(ListFolder, NamesEachEntryWithItsOwnKind) {
    TempFolder folder;
    ASSERT_TRUE(write_file(folder / "prog.f", "      END\n"));
    fs::create_directory(folder / "sub");
    ASSERT_TRUE(write_file(folder / "sub" / "inner.f", "      END\n"));
    const bool links = made_link(folder / "sub", folder / "to-sub") &&
                       made_link(folder / "prog.f", folder / "to-prog") &&
                       made_link(folder / "gone", folder / "dangling");

    const FolderListing listing = list_folder(folder.path().string());
    ASSERT_TRUE(listing.listed) << listing.failure;
    EXPECT_EQ(listing.failure, "");
    NamedKinds expected{{"prog.f", EntryKind::regular}, {"sub", EntryKind::directory}};
    if (links)
        expected.insert(expected.end(), {{"dangling", EntryKind::link},
                                         {"to-prog", EntryKind::link},
                                         {"to-sub", EntryKind::link}});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted_entries(listing), expected);

    const fs::path inner = links ? folder / "to-sub" : folder / "sub";
    const FolderListing through_link = list_folder(inner.string());
    ASSERT_TRUE(through_link.listed) << through_link.failure;
    EXPECT_EQ(sorted_entries(through_link), (NamedKinds{{"inner.f", EntryKind::regular}}));

    fs::create_directory(folder / "empty");
    const FolderListing empty = list_folder((folder / "empty").string() + kPathSeparator);
    EXPECT_TRUE(empty.listed) << empty.failure;
    EXPECT_TRUE(empty.entries.empty());
}

TEST(ListFolder, EmptyNameIsTheCurrentFolder) {
    TempFolder folder;
    ASSERT_TRUE(write_file(folder / "here.f", "      END\n"));
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    const FolderListing listing = list_folder("");
    fs::current_path(before);
    EXPECT_EQ(sorted_entries(listing), (NamedKinds{{"here.f", EntryKind::regular}}));
}

// What is no folder is not listed, with the system's reason, never as an
// empty folder or as some other folder.
TEST(ListFolder, WhatIsNoFolderFailsWithTheReason) {
    TempFolder folder;
    ASSERT_TRUE(write_file(folder / "prog.f", "      END\n"));
    const bool link = made_link(folder / "gone", folder / "dangling");
    const struct {
        std::string path;
        std::string failure; // the POSIX text; Windows words its own
    } cases[] = {
        {(folder / "missing").string(), "No such file or directory"},
        {(folder / "missing" / "deeper").string(), "No such file or directory"},
        {(folder / (link ? "dangling" : "missing")).string(), "No such file or directory"},
        {(folder / "prog.f").string(), "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const FolderListing listing = list_folder(c.path);
        EXPECT_FALSE(listing.listed);
#ifdef _WIN32
        EXPECT_NE(listing.failure, "");
#else
        EXPECT_EQ(listing.failure, c.failure);
#endif
        EXPECT_TRUE(listing.entries.empty());
    }
}

TEST(PathInFolder, JoinsWithOneSeparator) {
    const std::string separator(1, kPathSeparator);
    const struct {
        std::string folder;
        const char* name;
        std::string path;
    } cases[] = {
        {"", "prog.f", "prog.f"},
        {"src", "prog.f", "src" + separator + "prog.f"},
        {"src" + separator, "prog.f", "src" + separator + "prog.f"},
        {separator, "tmp", separator + "tmp"},
#ifdef _WIN32
        {"C:", "prog.f", "C:prog.f"},
        {"src/", "prog.f", "src/prog.f"},
#endif
    };
    for (const auto& c : cases)
        EXPECT_EQ(path_in_folder(c.folder, c.name), c.path) << c.folder;
}

// A folder goes with all it holds, its links as links: what a link leads
// to, outside or inside, stays.
TEST(RemoveTree, RemovesTheFolderButNothingALinkLeadsTo) {
    TempFolder folder;
    fs::create_directories(folder / "outside");
    ASSERT_TRUE(write_file(folder / "outside" / "keep.f", "      END\n"));
    fs::create_directories(folder / "work" / "a" / "b");
    ASSERT_TRUE(write_file(folder / "work" / "a" / "b" / "deep.f", "      END\n"));
    ASSERT_TRUE(write_file(folder / "work" / "top.f", "      END\n"));
    const bool links = made_link(folder / "outside", folder / "work" / "a" / "to-outside") &&
                       made_link(folder / "outside" / "keep.f", folder / "work" / "to-keep");

    EXPECT_TRUE(remove_tree((folder / "work").string()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "work")));
    EXPECT_EQ(vornel::test_support::read_file(folder / "outside" / "keep.f"), "      END\n");

    // Nothing there: nothing left to remove.
    EXPECT_TRUE(remove_tree((folder / "work").string()));
    if (!links)
        return;
    // A link named itself goes, not what it leads to.
    ASSERT_TRUE(made_link(folder / "outside", folder / "link"));
    EXPECT_TRUE(remove_tree((folder / "link").string()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "link")));
    EXPECT_TRUE(fs::exists(folder / "outside" / "keep.f"));
}

} // namespace
