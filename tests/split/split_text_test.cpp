// The split of a source in memory: the unit files and the log it yields are
// those a split of the same text into an empty folder writes, byte for byte,
// and it needs no file to do it.
#include "split/scratch_file.h"
#include "split/split_engine.h"
#include "tests/split/split_test_files.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vornel;
using namespace vornel::split;
using namespace vornel::split_test;

using Units = std::vector<std::pair<std::string, std::string>>;

// Turns the result into plain name and text pairs that compare with one check. The order of
// `result.units` is kept, so a caller that does not sort the pairs checks the order too.
Units units_of(const SplitTextResult& result) {
    Units units;
    for (const UnitText& unit : result.units) {
        units.emplace_back(unit.name, unit.text);
    }
    return units;
}

// Uses a new engine per call, so nothing carries over from an earlier split. The braces give name,
// text, unit folder and include folder in that order; all four are strings, so two of them swapped
// would still compile.
SplitTextResult split_in_memory(const std::string& name, const std::string& text, SourceForm form,
                                const std::string& unit_folder = {},
                                const std::string& include_folder = {}) {
    return SplitEngine().split_text({name, text, unit_folder, include_folder}, form);
}

TEST(SplitText, UnitsAndLogOfAStringInMemory) {
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* name;
        const char* file;
        SourceForm form;
        std::string text;
        int result;
        // In the order the units stand in the source, not by name: the first case has s.f90 before
        // dupl0001.f90.
        Units units;
        std::string log;
    } cases[] = {
        {"named and numbered units; a name taken goes to a dupl name",
         "prog.f90",
         SourceForm::free,
         "x = 1\nend\nsubroutine s\nend\nsubroutine s\nend\nprogram\nend\n",
         SPLIT_OK,
         {{"main0001.f90", "x = 1\nend\n"},
          {"s.f90", "subroutine s\nend\n"},
          {"dupl0001.f90", "subroutine s\nend\n"},
          {"main0002.f90", "program\nend\n"}},
         " units/main0001.f90\n units/s.f90\n *** units/dupl0001.f90 : unit s (units/s.f90 is"
         " taken) ***\n units/dupl0001.f90\n units/main0002.f90\n"
         " *** Sucessfully Completed ***\n"},
        {"a unit named as the log is no unit file over it",
         "prog.log",
         SourceForm::free,
         "subroutine prog\nend\n",
         SPLIT_OK,
         {{"dupl0001.log", "subroutine prog\nend\n"}},
         " *** units/dupl0001.log : unit prog (units/prog.log is taken) ***\n"
         " units/dupl0001.log\n *** Sucessfully Completed ***\n"},
        {"CR LF kept, byte-order mark in the first unit only, trailing comments kept",
         "prog.f",
         SourceForm::fixed,
         bom + "      subroutine a  \r\n      end\r\n      subroutine b\r\n      end\r\nC tail\r\n",
         SPLIT_OK,
         {{"a.f", bom + "      subroutine a\r\n      end\r\n"},
          {"b.f", "      subroutine b\r\n      end\r\nC tail\r\n"}},
         " units/a.f\n units/b.f\n *** Trailing comments kept with the last unit ***\n"
         " *** Sucessfully Completed ***\n"},
        {"missing END",
         "prog.f90",
         SourceForm::free,
         "subroutine a\nx = 1\n",
         SPLIT_UNITS_INCOMPLETE,
         {{"a.f90", "subroutine a\nx = 1\n"}},
         " *** units/a.f90 : Missing END statement ***\n units/a.f90\n"
         " *** Sucessfully Completed ***\n"},
        {"no unit: all lines in one file",
         "prog.f90",
         SourceForm::free,
         "! only\n! comments\n",
         SPLIT_NO_UNIT_FOUND,
         {{"main0001.f90", "! only\n! comments\n"}},
         " *** No program unit found: all lines kept in units/main0001.f90 ***\n"
         " units/main0001.f90\n *** Sucessfully Completed ***\n"},
        {"an #include with no folder to look in is kept where it stands",
         "prog.F90",
         SourceForm::free,
         "#include \"defs.h\"\nsubroutine a\nend\nsubroutine b\nend\n",
         SPLIT_OK,
         {{"a.F90", "#include \"defs.h\"\nsubroutine a\nend\n"}, {"b.F90", "subroutine b\nend\n"}},
         " *** #include defs.h not found beside the source: kept with the first unit only"
         " ***\n units/a.F90\n units/b.F90\n *** Sucessfully Completed ***\n"},
        {"wide text is refused",
         "prog.f90",
         SourceForm::free,
         std::string("\xFF\xFE", 2) + std::string("e\0n\0d\0\n\0", 8),
         SPLIT_SOURCE_NOT_TEXT,
         {},
         " *** prog.f90 : not single-byte text (UTF-16 or UTF-32); nothing split ***\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The test makes no folder "units/". The text shows up as the prefix of the paths in the
        // log, as in " units/s.f90", while the unit's own name stays "s.f90". No include folder is
        // passed, which the #include case depends on.
        const SplitTextResult result = split_in_memory(c.file, c.text, c.form, "units/");
        EXPECT_EQ(result.result, c.result);
        EXPECT_EQ(units_of(result), c.units);
        // The expected logs are written with LF, so the log's line ends are brought to LF first.
        // The unit texts above are compared untouched, or the CR LF case would prove nothing.
        EXPECT_EQ(test_support::lf_line_ends(result.log_text), c.log);
        EXPECT_EQ(result.unlogged_text, "");
    }
}

// The file form's result for a source: its code, the log and the unit files
// in the folder it was split into.
struct FileSplit {
    int result;
    std::string log;
    Units units;
};

// Appending "" to the folder's path makes it end with the separator, the way the engine takes a
// destination.
FileSplit split_into_folder(const fs::path& source, const fs::path& units, SourceForm form) {
    fs::create_directories(units);
    FileSplit split;
    split.result = SplitEngine().split_source_file(source.string(), (units / "").string(), form);
    // The log lies among the unit files and is named after the source: long.f90 gives long.log. It
    // has to be kept out of the units, as the split in memory returns it apart from them.
    const std::string log_name = source.stem().string() + ".log";
    split.log = read_file(units / log_name);
    for (const std::string& name : file_names(units)) {
        if (name != log_name) {
            split.units.emplace_back(name, read_file(units / name));
        }
    }
    return split;
}

// `units` must be a new folder for each call, because any file already there would be listed as a
// unit of this split. Both forms are given the same folder, since its path is part of the log text
// being compared.
void expect_same_split(const fs::path& source, const std::string& text, const fs::path& units,
                       SourceForm form) {
    const FileSplit on_disk = split_into_folder(source, units, form);
    // The source's own folder is passed for its includes, so that the split in memory finds the
    // same files beside the source as the file form does.
    const SplitTextResult in_memory =
        split_in_memory(source.filename().string(), text, form, (units / "").string(),
                        (source.parent_path() / "").string());
    EXPECT_EQ(in_memory.result, on_disk.result);
    EXPECT_EQ(in_memory.log_text, on_disk.log);
    // The units in memory come in source order and are sorted to match the folder's listing by
    // name. The order is still checked through the log, which names the units one after another.
    Units sorted = units_of(in_memory);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, on_disk.units);
}

TEST(SplitText, GivesWhatTheFileFormWritesForEveryFixtureAndExample) {
    std::vector<fs::path> sources;
    for (const char* folder : {SPLIT_FIXTURES_DIR, SPLIT_EXAMPLE_DIR}) {
        for (const std::string& name : file_names(folder)) {
            const std::string extension = fs::path(name).extension().string();
            if (extension == ".f" || extension == ".F" || extension == ".f90" ||
                extension == ".F90") {
                sources.push_back(fs::path(folder) / name);
            }
        }
    }
    // Without this check, folders with no matching sources would let the test pass with nothing
    // compared.
    ASSERT_GT(sources.size(), 20u);
    TempFolder root;
    int run = 0;
    for (const fs::path& source : sources) {
        const std::string text = read_file(source);
        // Each LF gets a CR before it, so a source that has CR LF already ends its lines in CR CR
        // LF.
        std::string crlf;
        for (char c : text) {
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
        // Both forms are tried whatever the extension says. A source read in the wrong form may
        // split oddly, but the two ways must still agree on it.
        for (const SourceForm form : {SourceForm::fixed, SourceForm::free}) {
            SCOPED_TRACE(source.string() + (form == SourceForm::fixed ? " fixed" : " free"));
            // The fixture in its own folder, beside the files it includes.
            expect_same_split(source, text, root.path() / std::to_string(run++), form);
            // Line ends other than the host's, in a copy beside no include.
            const fs::path copy = root.path() / std::to_string(run++) / source.filename();
            fs::create_directories(copy.parent_path());
            write_file(copy, crlf);
            SCOPED_TRACE("CR LF");
            // The units go into a folder below the copy's; beside the copy, the source itself
            // would be listed as a unit.
            expect_same_split(copy, crlf, copy.parent_path() / "units", form);
        }
    }
}

TEST(SplitText, LongUnitsNeedNoScratchFile) {
    // Units far longer than what a scratch file keeps in memory, with TABs
    // to widen and without.
    std::string text = "subroutine plain\n";
    std::string tabbed = "subroutine tabbed\n";
    // The loop measures `text` alone, which grows 15 bytes a round while `tabbed` grows 11. When
    // `text` reaches three times the limit, `tabbed` is therefore past twice the limit.
    while (text.size() < 3 * SCRATCH_MEMORY_LIMIT) {
        text += "  x = x + 1   \n";
        tabbed += "\ty = y + 1\n";
    }
    text += "end\n" + tabbed + "end\n";
    TempFolder root;
    write_file(root.path() / "long.f90", text);
    expect_same_split(root.path() / "long.f90", text, root.path() / "units", SourceForm::free);
#ifndef _WIN32
    // With no folder for temporary files (the file form falls back to the
    // unit folder; the split in memory uses none).
    const char* old = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer getenv returned. The optional
    // keeps a variable that was not set apart from one set to an empty text.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("TMPDIR", (root.path() / "missing").string().c_str(), 1);
    // expect_same_split uses EXPECT checks, which do not leave the test, so a mismatch here still
    // reaches the code that restores TMPDIR.
    expect_same_split(root.path() / "long.f90", text, root.path() / "again", SourceForm::free);
    if (saved) {
        setenv("TMPDIR", saved->c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
#endif
}

} // namespace
