#include "split/unit_files.h"

#include "fortran/statement_text.h"
#include "platform/path_text.h"
#include "platform/platform_path.h"
#include "platform/safe_files.h"
#include "split/text_operations.h"

#include <cstdio>
#include <memory>

namespace vornel::split {

using fortran::HeaderKind;
using fortran::trimmed_length;

namespace {

// Indexed by NameStem.
constexpr std::array<std::string_view, 4> NAME_STEMS = {"main0000", "bdta0000", "dupl0000",
                                                        "modl0000"};
static_assert(NAME_STEMS.size() == static_cast<std::size_t>(NameStem::count));
constexpr std::size_t UNIT_BLOCK_SIZE = 1 << 16;

#ifdef _WIN32
bool is_device_name(std::string_view name) {
    const std::string upper = [&] {
        std::string u(name);
        for (char& c : u) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return u;
    }();
    std::string_view stem = std::string_view(upper).substr(0, upper.find('.'));
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") {
        return true;
    }
    return stem.size() == 4 && (stem.substr(0, 3) == "COM" || stem.substr(0, 3) == "LPT") &&
           stem[3] >= '1' && stem[3] <= '9';
}
#endif

} // namespace

NameStem numbered_name_stem(HeaderKind header_kind) {
    switch (header_kind) {
    case HeaderKind::block_data:
        return NameStem::bdta;
    case HeaderKind::subroutine:
    case HeaderKind::function:
    case HeaderKind::module_procedure:
        return NameStem::dupl;
    case HeaderKind::module:
    case HeaderKind::submodule:
        return NameStem::modl;
    case HeaderKind::main_program:
        break;
    }
    return NameStem::main;
}

std::string NumberedNames::make_numbered_name(HeaderKind header_kind, std::string_view unit_folder,
                                              std::string_view extension, bool& exhausted) {
    const NameStem stem = numbered_name_stem(header_kind);
    int candidate = ++counter(stem);
    for (; candidate <= NUMBERED_NAME_LIMIT; ++candidate) {
        char digits[12];
        std::snprintf(digits, sizeof digits, "%04d", candidate);
        std::string name(NAME_STEMS[static_cast<std::size_t>(stem)].substr(0, 4));
        name += digits;
        std::string path(unit_folder);
        path += name;
        path += extension;
        if (!platform::entry_exists(path)) {
            exhausted = false;
            return name;
        }
    }
    exhausted = true;
    return {};
}

bool is_ordinary_file_name(std::string_view name) {
    if (name.empty() || name[0] == '.' || platform::is_path_separator(name[0])) {
        return false;
    }
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            return false;
        }
#ifdef _WIN32
        if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
            return false;
        }
#endif
    }
#ifdef _WIN32
    if (is_device_name(name)) {
        return false;
    }
#endif
    return true;
}

UnitFileNames::UnitFileNames(NumberedNames& numbered, std::string unit_folder,
                             std::string extension, std::string source_path, std::string log_path)
    : numbered_(numbered), folder_(std::move(unit_folder)), extension_(std::move(extension)),
      source_(platform::file_identity(source_path)), log_(platform::file_identity(log_path)) {}

std::string UnitFileNames::numbered_path(HeaderKind header_kind, bool& exhausted) const {
    std::string name = numbered_.make_numbered_name(header_kind, folder_, extension_, exhausted);
    return exhausted ? std::string() : folder_ + name + extension_;
}

bool UnitFileNames::taken(const std::string& path) const {
    const std::optional<platform::FileIdentity> id = platform::file_identity(path);
    if (!id) {
        return false; // nothing there: neither the source, the log nor an earlier unit
    }
    return id == source_ || id == log_ || written_.count(*id) != 0;
}

std::string UnitFileNames::make_unit_file_name(HeaderKind header_kind, std::string_view unit_name,
                                               bool& exhausted) {
    exhausted = false;
    const std::string_view name = unit_name.substr(0, trimmed_length(unit_name));
    std::string path;
    if (!name.empty() && is_ordinary_file_name(name)) {
        path = folder_;
        path += name;
        path += extension_;
    } else {
        path = numbered_path(header_kind, exhausted);
        if (exhausted) {
            return {};
        }
    }
    if (taken(path)) {
        path = numbered_path(HeaderKind::subroutine, exhausted);
    }
    return path;
}

void UnitFileNames::written(const std::string& path) {
    if (const std::optional<platform::FileIdentity> id = platform::file_identity(path)) {
        written_.insert(*id);
    }
}

bool copy_unit_file(const std::string& path, const UnitFileLines& lines,
                    const UnitFileLayout& layout, SplitLog& log) {
    // A new file of our own, which takes the unit's name only when it is
    // complete: an earlier file of that name, or a link there, is replaced
    // whole and never written through.
    platform::ReplacingFile unit;
    if (!unit.open(path)) {
        log.write("*** Unable to open final file ***");
        return false;
    }
    // The lines are gathered in blocks written in one call each, most units in
    // a single one; the stream itself then needs no buffer.
    std::setvbuf(unit.file(), nullptr, _IONBF, 0);
    std::string block(layout.lead_bytes);
    const auto write_block = [&block, &unit] {
        const bool written =
            std::fwrite(block.data(), 1, block.size(), unit.file()) == block.size();
        block.clear();
        return written;
    };
    TabCarry carry;
    const auto add = [&](std::string& line) {
        expand_tabs(line, layout.tab_mode, layout.form, carry);
        block += line;
        block += layout.line_end;
        return block.size() < UNIT_BLOCK_SIZE || write_block();
    };
    const auto add_all = [&](const std::vector<std::string>& fixed_lines) {
        for (std::string line : fixed_lines) {
            if (!add(line)) {
                return false;
            }
        }
        return true;
    };
    bool written = add_all(lines.head);
    std::string line;
    for (ScratchFile* scratch : {lines.body, lines.tail}) {
        while (written && scratch != nullptr) {
            const ScratchFile::Read read = scratch->read_line(line);
            if (read == ScratchFile::Read::end) {
                break;
            }
            if (read == ScratchFile::Read::failed) {
                log.write(" Problem reading scratch file");
                return false;
            }
            written = add(line);
        }
    }
    written = written && add_all(lines.foot);
    if (!written || (!block.empty() && !write_block()) || !unit.commit()) {
        log.write(" Problem writing file " + path);
        return false;
    }
    return true;
}

} // namespace vornel::split
