// The safe file operations, on the entries an attacker or an accident puts
// in their way: FIFOs, devices, folders, hard and symbolic links.
#include "platform/output_registry.h"
#include "platform/platform_path.h"
#include "platform/safe_files.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace vornel::platform;

namespace {

class SafeFiles : public ::testing::Test {
protected:
    std::string path(const char* name) const { return (root_ / name).string(); }
    static void write(const std::string& file, const std::string& text) {
        vornel::test_support::write_file(file, text);
    }
    static std::string read(const std::string& file) {
        return vornel::test_support::read_file(file);
    }
    // Every entry of the folder, to see that no temporary file stays behind.
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(root_), {}));
    }
    // The mask keeps the permission bits along with set-user, set-group and sticky. Links are
    // followed, so for a link this is the mode of the file behind it.
    static unsigned mode_of(const std::string& file) {
        return static_cast<unsigned>(fs::status(file).permissions()) & 07777;
    }

    vornel::test_support::TempFolder temp_{"vornel-safe-"};
    const fs::path root_ = temp_.path();
};

#ifndef _WIN32
// Opening a FIFO for reading normally waits for a writer, so the test would hang if
// open_source_file() opened it the plain way.
TEST_F(SafeFiles, OnlyRegularFilesOpenAsSourcesAndNothingBlocks) {
    write(path("prog.f"), "      END\n");
    ASSERT_EQ(mkfifo(path("fifo.f").c_str(), 0600), 0);
    fs::create_directory(path("folder.f"));
    fs::create_symlink(path("prog.f"), path("link.f"));
    EXPECT_TRUE(open_source_file(path("prog.f")));
    EXPECT_TRUE(open_source_file(path("link.f"))); // a link to a regular file is that file
    for (const std::string& refused : {path("fifo.f"), path("folder.f"), path("missing.f"),
                                       std::string("/dev/null"), std::string("/dev/urandom")}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(open_source_file(refused));
    }
    EXPECT_TRUE(is_regular_file(path("link.f")));
    EXPECT_FALSE(is_regular_file(path("fifo.f")));
    // is_regular_file() looks through the link, but entry_kind() reports the entry itself, so
    // link.f is regular to one and a link to the other.
    EXPECT_EQ(entry_kind(path("link.f")), EntryKind::link);
    EXPECT_EQ(entry_kind(path("fifo.f")), EntryKind::other);
    EXPECT_FALSE(may_replace_entry(path("fifo.f")));
    EXPECT_FALSE(may_replace_entry(path("folder.f")));
}

TEST_F(SafeFiles, UniqueFilesAreNewFilesOfOurOwn) {
    const NewFile a = create_unique_file(root_.string() + "/", "prog.f", 0600);
    // The same folder and name are asked for twice, so the function has to vary the name itself.
    const NewFile b = create_unique_file(root_.string() + "/", "prog.f", 0600);
    ASSERT_TRUE(a.file && b.file);
    EXPECT_NE(a.path, b.path);
    EXPECT_EQ(fs::path(a.path).parent_path(), root_);
    EXPECT_EQ(fs::path(a.path).filename().string().rfind(".prog.f.vornel-", 0), 0u);
    EXPECT_EQ(mode_of(a.path), 0600u);
}

// Sets an environment variable for one test and puts it back afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        const char* was = std::getenv(name);
        had_ = was != nullptr;
        if (had_)
            was_ = was;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        if (had_)
            setenv(name_, was_.c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    bool had_ = false;
    std::string was_;
};

TEST_F(SafeFiles, FolderForTemporariesIsTmpdirElseTmp) {
    const struct {
        const char* tmpdir;
        const char* folder;
    } cases[] = {{nullptr, "/tmp/"}, {"", "/tmp/"}, {"/var/x", "/var/x/"}, {"/var/x/", "/var/x/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpdir == nullptr ? "unset" : c.tmpdir);
        const ScopedVariable tmpdir("TMPDIR", c.tmpdir);
        EXPECT_EQ(folder_for_temporaries(), c.folder);
    }
}

// A scratch file is made in TMPDIR, or in the fallback folder where TMPDIR
// cannot take it, and has no name left in either: nothing stays behind even
// when the process is killed.
TEST_F(SafeFiles, ScratchFileInTheFolderForTemporariesElseTheFallbackAndNamedNowhere) {
    const fs::path temporaries = root_ / "tmp";
    const fs::path fallback = root_ / "units";
    fs::create_directory(temporaries);
    fs::create_directory(fallback);
    const struct {
        fs::path tmpdir;
        fs::path expected;
    } cases[] = {{temporaries, temporaries}, {root_ / "missing", fallback}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpdir.string());
        const ScopedVariable tmpdir("TMPDIR", c.tmpdir.c_str());
        const FilePointer file(open_scratch_file(fallback.string() + "/"));
        ASSERT_TRUE(file);
        char target[4096] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fileno(file.get()));
        ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
        const std::string opened(target);
        EXPECT_EQ(opened.rfind((c.expected / ".vornel-scratch.vornel-").string(), 0), 0u) << opened;
        EXPECT_NE(opened.find(" (deleted)"), std::string::npos) << opened;
        EXPECT_TRUE(fs::is_empty(temporaries));
        EXPECT_TRUE(fs::is_empty(fallback));
        ASSERT_GE(std::fputs("line\n", file.get()), 0);
        std::rewind(file.get());
        char text[8] = {};
        ASSERT_NE(std::fgets(text, sizeof text, file.get()), nullptr);
        EXPECT_STREQ(text, "line\n");
    }
    const ScopedVariable tmpdir("TMPDIR", (root_ / "missing").c_str());
    EXPECT_FALSE(FilePointer(open_scratch_file((root_ / "gone/").string())));
}

// The three targets are a file with a second name, a link to another file and a free name; in each
// case a new regular file must take the name.
TEST_F(SafeFiles, ReplacingFileReplacesLinksInsteadOfWritingThroughThem) {
    write(path("victim"), "victim text");
    write(path("out.f"), "old output");
    fs::create_hard_link(path("out.f"), path("snapshot.f"));
    fs::create_symlink(path("victim"), path("linked.f"));
    for (const char* target : {"out.f", "linked.f", "new.f"}) {
        SCOPED_TRACE(target);
        ReplacingFile output;
        ASSERT_TRUE(output.open(path(target)));
        std::fputs("new text", output.file());
        ASSERT_TRUE(output.commit());
        EXPECT_EQ(read(path(target)), "new text");
        EXPECT_EQ(entry_kind(path(target)), EntryKind::regular);
    }
    EXPECT_EQ(read(path("snapshot.f")), "old output");
    EXPECT_EQ(read(path("victim")), "victim text");
    // The five are victim, out.f, snapshot.f, linked.f and new.f.
    EXPECT_EQ(entries(), 5u); // no temporary file left
}

TEST_F(SafeFiles, ReplacingFileLeavesTheTargetUntilCommitted) {
    write(path("out.f"), "old output");
    {
        ReplacingFile output;
        ASSERT_TRUE(output.open(path("out.f")));
        // The text goes to a separate new file, so a reader of out.f sees the old output until
        // commit().
        std::fputs("half", output.file());
        EXPECT_EQ(read(path("out.f")), "old output");
    } // dropped without commit
    EXPECT_EQ(read(path("out.f")), "old output");
    EXPECT_EQ(entries(), 1u);

    ASSERT_EQ(mkfifo(path("fifo.f").c_str(), 0600), 0);
    ReplacingFile refused;
    // A FIFO is refused at open(), before anything is written, and stays in place.
    EXPECT_FALSE(refused.open(path("fifo.f")));
    EXPECT_EQ(entry_kind(path("fifo.f")), EntryKind::other);
}

// A file begun where its name was free takes the name at once; what came
// under the name meanwhile is looked at, replaced only when it may be.
TEST_F(SafeFiles, ReplacingFileBegunAtAFreeNameLooksAgainAtWhatCameMeanwhile) {
    enum class Meanwhile { nothing, file, fifo };
    for (const Meanwhile meanwhile : {Meanwhile::nothing, Meanwhile::file, Meanwhile::fifo}) {
        SCOPED_TRACE(static_cast<int>(meanwhile));
        ReplacingFile output;
        ASSERT_TRUE(output.open(path("new.f")));
        std::fputs("new output", output.file());
        if (meanwhile == Meanwhile::file) {
            write(path("new.f"), "came meanwhile");
        } else if (meanwhile == Meanwhile::fifo) {
            ASSERT_EQ(mkfifo(path("new.f").c_str(), 0600), 0);
        }
        if (meanwhile == Meanwhile::fifo) {
            EXPECT_FALSE(output.commit());
            EXPECT_EQ(entry_kind(path("new.f")), EntryKind::other);
        } else {
            EXPECT_TRUE(output.commit());
            EXPECT_EQ(read(path("new.f")), "new output");
        }
        EXPECT_EQ(entries(), 1u); // no temporary left behind
        fs::remove(path("new.f"));
    }
}

#ifdef __linux__
// Where the folder takes unnamed files, a file begun at a free name shows
// under no name until it is complete; one closed for the caller to move
// gets a hidden name then.
TEST_F(SafeFiles, ReplacingFileAtAFreeNameIsSeenNowhereUntilComplete) {
    const int probe = ::open(root_.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0)
        GTEST_SKIP() << "no unnamed files in this folder";
    ::close(probe);
    {
        ReplacingFile output;
        ASSERT_TRUE(output.open(path("new.f")));
        std::fputs("new output", output.file());
        EXPECT_EQ(entries(), 0u);
        EXPECT_TRUE(output.commit());
        EXPECT_EQ(read(path("new.f")), "new output");
        EXPECT_EQ(entries(), 1u);
    }
    {
        ReplacingFile dropped;
        ASSERT_TRUE(dropped.open(path("dropped.f")));
        std::fputs("half", dropped.file());
    }
    EXPECT_EQ(entries(), 1u);
    ReplacingFile moved;
    ASSERT_TRUE(moved.open(path("moved.f"), path("new.f")));
    std::fputs("to move", moved.file());
    ASSERT_TRUE(moved.close());
    ASSERT_FALSE(moved.temporary_path().empty());
    EXPECT_EQ(read(moved.temporary_path()), "to move");
    EXPECT_EQ(mode_of(moved.temporary_path()), mode_of(path("new.f")));
    moved.discard();
    EXPECT_EQ(entries(), 1u);
}
#endif

TEST_F(SafeFiles, ReplacingFileTakesTheModeOfTheFileItIsLike) {
    for (unsigned mode : {0600u, 0444u, 0750u}) {
        SCOPED_TRACE(mode);
        write(path("prog.f"), "source");
        fs::permissions(path("prog.f"), static_cast<fs::perms>(mode));
        ReplacingFile output;
        // The second path names the file whose mode is taken over, so with 0444 the output too
        // must end up read-only.
        ASSERT_TRUE(output.open(path("prog.f$$"), path("prog.f")));
        ASSERT_TRUE(output.commit());
        EXPECT_EQ(mode_of(path("prog.f$$")), mode);
        fs::permissions(path("prog.f"), fs::perms::owner_all);
        // Both files are removed so that the next round starts from a new source and not from one
        // that carries the last mode.
        fs::remove(path("prog.f"));
        fs::remove(path("prog.f$$"));
    }
}

TEST_F(SafeFiles, ExchangeAndCopyKeepEveryNameWhole) {
    write(path("a"), "text a");
    write(path("b"), "text b");
    // The exchange is not available everywhere, so its absence is only logged. The later checks
    // compare with what a holds now and work either way.
    if (exchange_names(path("a"), path("b"))) {
        EXPECT_EQ(read(path("a")), "text b");
        EXPECT_EQ(read(path("b")), "text a");
    } else {
        GTEST_LOG_(INFO) << "no exchange rename here";
    }
    // Sets a known mode, 0600, which the copy is then expected to carry.
    fs::permissions(path("a"), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(copy_to_new_file(path("a"), path("copy")));
    EXPECT_EQ(read(path("copy")), read(path("a")));
    EXPECT_EQ(mode_of(path("copy")), 0600u);
    // b and copy differ in text, so the check after this would show a replaced copy.
    EXPECT_FALSE(copy_to_new_file(path("b"), path("copy"))) << "never replaces";
    EXPECT_EQ(read(path("copy")), read(path("a")));
}

// A new file beside a target whose name is as long as a name may be: the
// hidden temporary's name is shortened, not refused.  (The target exists, so
// that the new file is a named one.)
TEST_F(SafeFiles, NewFilesBesideTheLongestNames) {
    const std::string target = (root_ / std::string(kMaxNameBytes, 'n')).string();
    write(target, "old");
    ReplacingFile output;
    ASSERT_TRUE(output.open(target));
    EXPECT_LE(fs::path(output.temporary_path()).filename().string().size(), kMaxNameBytes);
    ASSERT_GE(std::fputs("new", output.file()), 0);
    ASSERT_TRUE(output.commit());
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(entries(), 1u);
}
#endif

// A lock keeps a second locker off, and no one from reading the file or
// replacing it by a rename (the in-place swap does both while it holds it).
// Folders are locked alike; nothing is left behind.
TEST_F(SafeFiles, SecondLockOnAFileFailsAtOnce) {
    write(path("prog.f"), "source");
    write(path("new.f"), "renumbered");
    fs::create_directory(path("work"));
    FileLock first;
    FileLock second;
    EXPECT_EQ(first.lock(path("prog.f")), FileLock::Result::locked);
    EXPECT_EQ(second.lock(path("prog.f")), FileLock::Result::held_elsewhere);
    EXPECT_EQ(read(path("prog.f")), "source");
    EXPECT_TRUE(rename_replacing(path("new.f"), path("prog.f")));
    EXPECT_EQ(read(path("prog.f")), "renumbered");
    first.release();
    EXPECT_EQ(second.lock(path("prog.f")), FileLock::Result::locked);
    EXPECT_EQ(first.lock(path("missing.f")), FileLock::Result::failed);
    FileLock folder;
    EXPECT_EQ(folder.lock(path("work")), FileLock::Result::locked);
    EXPECT_EQ(first.lock(path("work")), FileLock::Result::held_elsewhere);
    folder.release();
    second.release();
    EXPECT_EQ(entries(), 2u);
}

// A claim holds its name against another holder until it is let go; other
// names of the folder stay free.  The claim file goes when no one holds a
// claim in it; one left behind by a run that was killed is taken over.
TEST_F(SafeFiles, ClaimsHoldANameAndTakeOverALeftFile) {
    const std::string folder = root_.string() + "/";
    {
        NameClaims first;
        NameClaims second;
        EXPECT_EQ(first.claim(folder, "t"), NameClaims::Result::claimed);
        EXPECT_EQ(second.claim(folder, "t"), NameClaims::Result::held_elsewhere);
        EXPECT_EQ(second.claim(folder, "u"), NameClaims::Result::claimed);
        first.release(folder, "t");
        EXPECT_EQ(second.claim(folder, "t"), NameClaims::Result::claimed);
        EXPECT_EQ(first.claim(folder, "t"), NameClaims::Result::held_elsewhere);
        EXPECT_EQ(first.claim(folder + "missing/", "t"), NameClaims::Result::failed);
    }
    EXPECT_EQ(entries(), 0u);
    write(path(".vornel-claims"), ""); // left behind by a run that was killed
    {
        NameClaims third;
        EXPECT_EQ(third.claim(folder, "t"), NameClaims::Result::claimed);
    }
    EXPECT_EQ(entries(), 0u);
}

// Outputs are compared by the folder on disk and the name in it, so the path through link with an
// added dot is the same x.f and its claim is refused. x/ and x count as one name, although x.f and
// x do not.
TEST_F(SafeFiles, RegistryKnowsAnOutputByItsFolderOnDisk) {
    fs::create_directory(path("out"));
    fs::create_directory_symlink(path("out"), path("link"));
    OutputRegistry registry;
    EXPECT_TRUE(registry.claim(path("out") + "/x.f"));
    EXPECT_FALSE(registry.claim(path("out") + "/x.f"));
    EXPECT_FALSE(registry.claim(path("link") + "/./x.f"));
    EXPECT_TRUE(registry.claim(path("out") + "/y.f"));
    EXPECT_TRUE(registry.claim(path("out") + "/x/")); // a unit folder
    EXPECT_FALSE(registry.claim(path("out") + "/x"));
    // After clear() the earlier claims no longer count, so x.f can be claimed again.
    registry.clear();
    EXPECT_TRUE(registry.claim(path("out") + "/x.f"));
}

} // namespace
