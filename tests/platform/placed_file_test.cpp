// A new file placed under its name once complete, by each placement, while
// an entry of every kind comes under that name meanwhile.
#include "platform/platform_path.h"
#include "platform/safe_files.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using namespace vornel::platform;

namespace {

// Each test gets its own folder. temp_ must be declared before root_, which is initialised from
// its path, and as a member it outlives the PlacedFile objects of the test body.
class PlacedFiles : public ::testing::Test {
protected:
    std::string path(const char* name) const { return (root_ / name).string(); }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(root_), {}));
    }

    vornel::test_support::TempFolder temp_{"vornel-placed-"};
    const fs::path root_ = temp_.path();
};

TEST_F(PlacedFiles, FreeNameRenameTellsATakenNameFromAFailure) {
    vornel::test_support::write_file(path("a"), "a");
    vornel::test_support::write_file(path("b"), "b");
    // This first call also finds out whether there is such a rename here at all; the later checks
    // have no meaning without it, hence the skip.
    const FreeNameRename taken = rename_to_free_name(path("a"), path("b"));
    if (taken == FreeNameRename::not_supported)
        GTEST_SKIP() << "no rename that replaces nothing here";
    EXPECT_EQ(taken, FreeNameRename::name_taken);
    EXPECT_EQ(vornel::test_support::read_file(path("b")), "b");
    // A missing source must not be reported as a taken name: c is free here, so only failed fits.
    EXPECT_EQ(rename_to_free_name(path("missing"), path("c")), FreeNameRename::failed);
    EXPECT_EQ(rename_to_free_name(path("a"), path("c")), FreeNameRename::renamed);
    EXPECT_EQ(vornel::test_support::read_file(path("c")), "a");
    EXPECT_FALSE(fs::exists(path("a")));
}

#ifndef _WIN32
// What comes under the target's name between open() and commit().
enum class Comer { nothing, file, link, folder, fifo };

struct PlacementCase {
    Placement placement;
    Comer comer;
    PlacedFile::Result result;
};

TEST_F(PlacedFiles, EachPlacementReplacesOnlyWhatItMayAndNeverWritesThrough) {
    // An ordinary file gives way under the three placements that may replace, while a folder or
    // FIFO makes their commit() fail. With free_name_only the file, link or folder in the way
    // gives name_taken instead, and stays.
    const PlacementCase cases[] = {
        {Placement::free_name_expected, Comer::nothing, PlacedFile::Result::placed},
        {Placement::free_name_expected, Comer::file, PlacedFile::Result::placed},
        {Placement::free_name_expected, Comer::link, PlacedFile::Result::placed},
        {Placement::free_name_expected, Comer::folder, PlacedFile::Result::failed},
        {Placement::free_name_expected, Comer::fifo, PlacedFile::Result::failed},
        {Placement::replace_existing, Comer::nothing, PlacedFile::Result::placed},
        {Placement::replace_existing, Comer::file, PlacedFile::Result::placed},
        {Placement::replace_existing, Comer::link, PlacedFile::Result::placed},
        {Placement::replace_existing, Comer::folder, PlacedFile::Result::failed},
        {Placement::replace_existing, Comer::fifo, PlacedFile::Result::failed},
        {Placement::check_first, Comer::file, PlacedFile::Result::placed},
        {Placement::check_first, Comer::fifo, PlacedFile::Result::failed},
        {Placement::free_name_only, Comer::nothing, PlacedFile::Result::placed},
        {Placement::free_name_only, Comer::file, PlacedFile::Result::name_taken},
        {Placement::free_name_only, Comer::link, PlacedFile::Result::name_taken},
        {Placement::free_name_only, Comer::folder, PlacedFile::Result::name_taken},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "placement " << static_cast<int>(c.placement)
                                        << ", comer " << static_cast<int>(c.comer));
        // The folder is removed and made anew for each row, because the entry counts below hold
        // only if nothing is left from the row before.
        fs::remove_all(root_);
        fs::create_directory(root_);
        vornel::test_support::write_file(path("victim"), "victim text");
        const std::string target = path("unit.f");

        PlacedFile unit;
        // open() comes before the comer, so even check_first finds a free name here and the clash
        // is met only at commit().
        ASSERT_TRUE(unit.open(target, c.placement));
        switch (c.comer) {
        case Comer::nothing:
            break;
        case Comer::file: // with a second name, as in a hard-linked snapshot
            vornel::test_support::write_file(target, "old unit");
            fs::create_hard_link(target, path("snapshot"));
            break;
        case Comer::link:
            fs::create_symlink(path("victim"), target);
            break;
        case Comer::folder:
            fs::create_directory(target);
            break;
        case Comer::fifo:
            ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
            break;
        }
        // Counted while the new file still lies under its temporary name. For Comer::file that is
        // victim, snapshot, unit.f and the temporary, 4 in all; afterwards 3 remain whether the
        // file was placed or refused.
        const std::size_t before = entries();
        ASSERT_TRUE(unit.write("new unit\n"));
        EXPECT_EQ(unit.commit(), c.result);

        // In the link case the target points at victim, so this text would change if commit()
        // wrote through the link.
        EXPECT_EQ(vornel::test_support::read_file(path("victim")), "victim text");
        if (c.comer == Comer::file) {
            // The second name still holds the old text because the target was replaced as an entry
            // and not overwritten; under free_name_only it was left alone.
            EXPECT_EQ(vornel::test_support::read_file(path("snapshot")), "old unit");
        }
        if (c.result == PlacedFile::Result::placed) {
            EXPECT_EQ(entry_kind(target), EntryKind::regular);
            EXPECT_EQ(vornel::test_support::read_file(target), "new unit\n");
        } else {
            // On refusal the comer must still be there as its own kind. The last branch stands for
            // Comer::file, since the rows with Comer::nothing all end as placed.
            EXPECT_EQ(entry_kind(target), c.comer == Comer::folder ? EntryKind::directory
                                          : c.comer == Comer::fifo ? EntryKind::other
                                          : c.comer == Comer::link ? EntryKind::link
                                                                   : EntryKind::regular);
        }
        // The new file has its name or is gone: no temporary stays, and
        // the new file stands in for an entry it replaced.
        EXPECT_EQ(entries(), c.comer == Comer::nothing ? before : before - 1);
    }
}

// Contrasts two moments of refusal for the same folder and FIFO: check_first at open(),
// free_name_expected at commit(). The same PlacedFile is opened again after its refused open(), so
// a refusal must leave it usable.
TEST_F(PlacedFiles, CheckFirstRefusesWhatMayNotBeReplacedBeforeWritingAndDropIsClean) {
    fs::create_directory(path("folder.f"));
    ASSERT_EQ(mkfifo(path("fifo.f").c_str(), 0600), 0);
    for (const char* refused : {"folder.f", "fifo.f"}) {
        SCOPED_TRACE(refused);
        PlacedFile unit;
        EXPECT_FALSE(unit.open(path(refused), Placement::check_first));
        EXPECT_FALSE(unit.is_open());
        // Without the check the file is made; the refusal comes at commit().
        ASSERT_TRUE(unit.open(path(refused), Placement::free_name_expected));
        EXPECT_EQ(unit.commit(), PlacedFile::Result::failed);
    }
    {
        PlacedFile dropped;
        ASSERT_TRUE(dropped.open(path("unit.f"), Placement::free_name_expected));
        ASSERT_TRUE(dropped.write("half"));
    }
    EXPECT_FALSE(fs::exists(path("unit.f")));
    // Only the folder and the FIFO are left, so neither the refused commits nor the dropped file
    // kept a temporary.
    EXPECT_EQ(entries(), 2u);
}

// Under created_at_name the name is taken at open(), so a clash shows there and not at commit().
TEST_F(PlacedFiles, CreatedAtNameTakesOnlyAFreeNameAndIsGoneUnlessCommitted) {
    vornel::test_support::write_file(path("victim"), "victim text");
    vornel::test_support::write_file(path("file.f"), "old unit");
    fs::create_symlink(path("victim"), path("link.f"));
    fs::create_symlink(path("nowhere"), path("dangling.f"));
    fs::create_directory(path("folder.f"));
    // The dangling link counts as taken although its target is absent, and nowhere must not come
    // into being: open() may not follow the link.
    for (const char* taken : {"file.f", "link.f", "dangling.f", "folder.f"}) {
        SCOPED_TRACE(taken);
        PlacedFile unit;
        EXPECT_FALSE(unit.open(path(taken), Placement::created_at_name));
        EXPECT_TRUE(unit.name_taken());
    }
    EXPECT_EQ(vornel::test_support::read_file(path("file.f")), "old unit");
    EXPECT_EQ(vornel::test_support::read_file(path("victim")), "victim text");
    EXPECT_FALSE(fs::exists(path("nowhere")));
    const std::size_t before = entries();

    PlacedFile refused;
    // A missing folder also makes open() fail, but name_taken() stays false, which lets a caller
    // tell the two apart.
    EXPECT_FALSE(refused.open(path("missing/unit.f"), Placement::created_at_name));
    EXPECT_FALSE(refused.name_taken());
    {
        PlacedFile dropped;
        ASSERT_TRUE(dropped.open(path("unit.f"), Placement::created_at_name));
        ASSERT_TRUE(dropped.write("half"));
    }
    // Leaving the block without commit() removes the file, so the name is free again for the next
    // open().
    EXPECT_EQ(entries(), before);
    PlacedFile unit;
    ASSERT_TRUE(unit.open(path("unit.f"), Placement::created_at_name));
    ASSERT_TRUE(unit.write("new unit\n"));
    EXPECT_EQ(unit.commit(), PlacedFile::Result::placed);
    EXPECT_EQ(vornel::test_support::read_file(path("unit.f")), "new unit\n");
    EXPECT_EQ(entries(), before + 1);
}
#endif

} // namespace
