// The strongest check of a split: its unit files, compiled one by one in the
// order written (modules first, all in one folder for the module files),
// define the same global symbols and compile every procedure to the same tree
// as the source compiled whole.
#include "support/fortran_compiler.h"
#include "tests/split/split_test_files.h"
#include "verify/normalise_dump.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vornel;
using namespace vornel::split_test;

struct Program {
    std::set<std::string> symbols;                 // "type name" of each defined global
    std::map<std::string, int> definitions;        // objects defining each, commons aside
    std::map<std::string, std::string> procedures; // signature line -> normalised body
};

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// What differs only because units are compiled apart: the compiler declares
// a module variable of another file "extern", and, compiling a whole file,
// lists the members of a common block of one unit among the declarations of
// others ("static integer(kind=4) j [value-expr: blk.j];").  These lines are
// dropped; the verifier's normaliser then sets aside the compiler's own names
// (dt_parm.3, D.1234, labels), which it numbers per function, and the path of
// the file compiled.
std::string compiled_apart(const std::string& body, const fs::path& compiled_path) {
    std::string kept;
    std::istringstream lines(body);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find_first_not_of(' ') == std::string::npos) {
            continue; // blank lines follow the declarations dropped here
        }
        if ((line.compare(line.find_first_not_of(' '), 7, "extern ") == 0 ||
             line.find(" [value-expr: ") != std::string::npos)) {
            continue;
        }
        kept += line + "\n";
    }
    return verify::normalise_dump(kept, compiled_path.string());
}

// Compiles `file` inside `folder` and adds what it defines to `program`.
// `flags` go to the compiler as they stand.
bool compile_into(const fs::path& folder, const std::string& file, Program& program,
                  std::string& error, const std::vector<std::string>& flags = {}) {
    std::vector<std::string> all_flags{"-w"};
    all_flags.insert(all_flags.end(), flags.begin(), flags.end());
    const test_support::FortranCompilation compiled =
        test_support::compile_fortran(folder, file, all_flags);
    if (!compiled.ok) {
        error = file + ":\n" + compiled.messages;
        return false;
    }
    const std::string object = fs::path(file).stem().string() + ".o";
    const fs::path symbols = folder / (file + ".symbols");
    if (!test_support::run_tool({"nm", "--defined-only", "-g", (folder / object).string()}, symbols,
                                error)) {
        return false;
    }
    std::istringstream nm_lines(read_file(symbols));
    std::string address, type, name;
    while (nm_lines >> address >> type >> name) {
        program.symbols.insert(type + " " + name);
        if (type != "C") {
            ++program.definitions[name];
        }
    }

    std::istringstream lines(compiled.dump);
    std::string line, signature, body;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (!inside && line == "{") {
            inside = true;
            body = line + "\n";
        } else if (inside) {
            body += line + "\n";
            if (line == "}") {
                inside = false;
                program.procedures[signature] = compiled_apart(body, compiled.compiled_path);
            }
        } else if (!line.empty()) {
            signature = line;
        }
    }
    return true;
}

// A common block is defined by one object (block data) and only declared
// ("C") by the others; linked, that is one definition.
std::set<std::string> linked(const std::set<std::string>& symbols) {
    std::set<std::string> defined;
    for (const std::string& s : symbols) {
        if (s[0] != 'C') {
            defined.insert(s.substr(2));
        }
    }
    std::set<std::string> result;
    for (const std::string& s : symbols) {
        if (s[0] != 'C' || defined.count(s.substr(2)) == 0) {
            result.insert(s);
        }
    }
    return result;
}

std::vector<std::string> unit_files_from_log(const std::string& log, const std::string& folder) {
    std::vector<std::string> files;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(" " + folder, 0) == 0) {
            files.push_back(line.substr(1 + folder.size()));
        }
    }
    return files;
}

struct EquivalenceCase {
    const char* fixture; // in the fixtures folder, or the example
    bool example;
    int form;
    bool crlf;
    std::size_t units;
    bool preprocessed = false; // compiled with -cpp
    const char* include = "";  // a header beside the fixture that it includes
    int result = SPLIT_OK;
};

void PrintTo(const EquivalenceCase& c, std::ostream* out) {
    *out << c.fixture << (c.crlf ? " (CR LF)" : "");
}

class GfortranEquivalence : public ::testing::TestWithParam<EquivalenceCase> {};

TEST_P(GfortranEquivalence, UnitFilesCompileToTheSourcesProgram) {
    if (test_support::gfortran_path().empty()) {
        GTEST_SKIP() << "gfortran not installed";
    }
    const EquivalenceCase& c = GetParam();
    TempFolder root;
    const fs::path whole = root.path() / "whole";
    const fs::path units = root.path() / "units";
    fs::create_directories(whole);
    fs::create_directories(units);

    std::string text =
        read_file(fs::path(c.example ? SPLIT_EXAMPLE_DIR : SPLIT_FIXTURES_DIR) / c.fixture);
    ASSERT_FALSE(text.empty());
    if (c.crlf) {
        replace_all(text, "\n", "\r\n");
    }
    write_file(whole / c.fixture, text);
    std::vector<std::string> flags;
    if (c.preprocessed) {
        flags = {"-cpp"};
    }
    flags.push_back("-I" + whole.string());
    if (*c.include != '\0') {
        write_file(whole / c.include, read_file(fs::path(SPLIT_FIXTURES_DIR) / c.include));
    }

    const std::string unit_folder = (units / "").string();
    ASSERT_EQ(split_file((whole / c.fixture).string(), unit_folder, c.form), c.result);
    const std::string log = read_file(units / (fs::path(c.fixture).stem().string() + ".log"));
    const std::vector<std::string> files = unit_files_from_log(log, unit_folder);
    ASSERT_EQ(files.size(), c.units) << log;
    EXPECT_EQ(log.substr(log.size() - 31), " *** Sucessfully Completed ***\n");

    Program source_program;
    std::string error;
    ASSERT_TRUE(compile_into(whole, c.fixture, source_program, error, flags)) << error;
    Program split_program;
    for (const std::string& file : files) {
        if (c.crlf) {
            EXPECT_NE(read_file(units / file).find("\r\n"), std::string::npos) << file;
        }
        ASSERT_TRUE(compile_into(units, file, split_program, error, flags)) << error;
    }
    EXPECT_EQ(linked(split_program.symbols), linked(source_program.symbols));
    // Nothing is defined twice, as a routine of an included file repeated
    // in several unit files would be.
    for (const auto& [name, count] : split_program.definitions) {
        EXPECT_EQ(count, 1) << name;
    }
    ASSERT_EQ(split_program.procedures.size(), source_program.procedures.size());
    for (const auto& [signature, body] : source_program.procedures) {
        SCOPED_TRACE(signature);
        auto found = split_program.procedures.find(signature);
        ASSERT_NE(found, split_program.procedures.end());
        EXPECT_EQ(found->second, body);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, GfortranEquivalence,
    ::testing::Values(
        EquivalenceCase{"library.f90", true, FREE_FORM, false, 5},
        EquivalenceCase{"modules.f90", false, FREE_FORM, false, 8},
        EquivalenceCase{"modules.f90", false, FREE_FORM, true, 8},
        EquivalenceCase{"legacy.f", false, FIXED_FORM, false, 5},
        EquivalenceCase{"legacy.f", false, FIXED_FORM, true, 5},
        EquivalenceCase{"tabbed.f90", false, FREE_FORM, false, 2},
        // A main program without PROGRAM that opens with INTERFACE,
        // ABSTRACT INTERFACE or CONTAINS.
        EquivalenceCase{"f1_interface.f90", false, FREE_FORM, false, 2},
        EquivalenceCase{"f1_abstract.f90", false, FREE_FORM, false, 2},
        EquivalenceCase{"f1_contains.f90", false, FREE_FORM, false, 2},
        // Separate module procedures and submodules.
        EquivalenceCase{"submodules.f90", false, FREE_FORM, false, 3},
        // Names that begin with a keyword; names longer than 31.
        EquivalenceCase{"keyword_names.f90", false, FREE_FORM, false, 3},
        // Lines holding ";" kept whole: macros, strings, Hollerith.
        EquivalenceCase{"macro_semicolons.F90", false, FREE_FORM, false, 2, true},
        EquivalenceCase{"semicolons.f", false, FIXED_FORM, false, 2},
        // Preprocessor conditionals around several units.
        EquivalenceCase{"preprocessed.F90", false, FREE_FORM, false, 5, true, "defs.h"},
        EquivalenceCase{"preprocessed_fixed.F", false, FIXED_FORM, false, 2, true},
        // ENDs with sequence numbers, with blanks, right after a unit.
        EquivalenceCase{"ends.f", false, FIXED_FORM, false, 4},
        // A header named on its continuation line.
        EquivalenceCase{"names.f", false, FIXED_FORM, false, 2},
        // A unit boundary inside a continued line holding ";".
        EquivalenceCase{"continued_semicolon.f90", false, FREE_FORM, false, 2},
        // #include lines: macros carried from inside a unit, continuation
        // lines in a header, code before the first unit.
        EquivalenceCase{"include_carried.F90", false, FREE_FORM, false, 2, true, "nval.h"},
        EquivalenceCase{"include_header.F", false, FIXED_FORM, false, 2, true, "args.h"},
        EquivalenceCase{"include_code.F90", false, FREE_FORM, false, 2, true, "util.inc"},
        // Conditionals that hold a unit's END.
        EquivalenceCase{"conditional_end.F90", false, FREE_FORM, false, 2, true},
        // A source of directives only; an INCLUDE after the last unit.
        EquivalenceCase{"no_unit.F90", false, FREE_FORM, false, 1, true, "code.inc",
                        SPLIT_NO_UNIT_FOUND},
        EquivalenceCase{"trailing_include.f", false, FIXED_FORM, false, 1, false, "extra.f"},
        // Fixed-form headers with blanks inside names and over lines.
        EquivalenceCase{"blank_names.f", false, FIXED_FORM, false, 4}),
    [](const ::testing::TestParamInfo<EquivalenceCase>& info) {
        std::string name =
            fs::path(info.param.fixture).stem().string() + (info.param.crlf ? "_crlf" : "");
        return name;
    });

} // namespace
