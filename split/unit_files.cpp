#include "split/unit_files.h"

#include "fortran/statement_text.h"
#include "platform/path_text.h"
#include "platform/platform_path.h"
#include "platform/safe_files.h"
#include "split/text_operations.h"

#include <algorithm>
#include <cstdio>

namespace vornel::split {

using fortran::HeaderKind;
using fortran::trimmed_length;

namespace {

// Indexed by NameStem.
constexpr std::array<std::string_view, 4> NAME_STEMS = {"main0000", "bdta0000", "dupl0000",
                                                        "modl0000"};
static_assert(NAME_STEMS.size() == static_cast<std::size_t>(NameStem::count));
// A unit file of up to this size is written in one call; a longer one in
// blocks of about this size.
constexpr std::size_t UNIT_BLOCK_LIMIT = std::size_t(1) << 22;
// A staged unit file of a longer file name, or a longer path, is made as a
// hidden temporary first (see UnitFileNames::staged_placement): well below
// the limits of the hosts' file systems less the temporary's additions.
constexpr std::size_t STAGED_NAME_LIMIT = 100;
constexpr std::size_t STAGED_PATH_LIMIT = 2048;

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

bool holds_tab(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (line.find('\t') != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The unit file's size before trailing blanks are cut and TABs widened.
std::size_t estimated_size(const UnitFileLines& lines, const UnitFileLayout& layout) {
    std::size_t size = layout.lead_bytes.size();
    std::size_t count = lines.head.size() + lines.foot.size();
    for (const std::vector<std::string>* fixed_lines : {&lines.head, &lines.foot}) {
        for (const std::string& line : *fixed_lines) {
            size += line.size();
        }
    }
    for (const ScratchFile* scratch : {lines.body, lines.tail}) {
        if (scratch != nullptr) {
            // Each line there ends with '\n'.
            size += static_cast<std::size_t>(scratch->size());
        }
    }
    return size + count * layout.line_end.size() + (layout.line_end.size() > 1 ? size / 16 : 0);
}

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
    return make_numbered_name(header_kind, unit_folder, extension, exhausted,
                              [](const std::string& path) { return platform::entry_exists(path); });
}

std::string
NumberedNames::make_numbered_name(HeaderKind header_kind, std::string_view unit_folder,
                                  std::string_view extension, bool& exhausted,
                                  const std::function<bool(const std::string&)>& taken) {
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
        if (!taken(path)) {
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
                             std::string extension,
                             std::optional<platform::FileIdentity> source_identity,
                             std::string log_path, std::string staging_prefix, bool folder_absent)
    : numbered_(numbered), folder_(std::move(unit_folder)),
      staging_prefix_(std::move(staging_prefix)), extension_(std::move(extension)),
      folder_absent_(folder_absent), source_(source_identity), log_path_(std::move(log_path)) {}

std::string UnitFileNames::write_path(const std::string& path) const {
    if (staging_prefix_.empty() || path.compare(0, folder_.size(), folder_) != 0) {
        return path;
    }
    return staging_prefix_ + path.substr(folder_.size());
}

std::string UnitFileNames::numbered_path(HeaderKind header_kind, bool& exhausted) const {
    if (!staging_prefix_.empty()) {
        throw NeedsItsTurn{};
    }
    std::string name =
        in_memory_ ? numbered_.make_numbered_name(
                         header_kind, folder_, extension_, exhausted,
                         [this](const std::string& path) { return taken_in_memory(path); })
                   : numbered_.make_numbered_name(header_kind, folder_, extension_, exhausted);
    return exhausted ? std::string() : folder_ + name + extension_;
}

bool UnitFileNames::taken_in_memory(const std::string& path) const {
    return path == log_path_ || written_in_memory_.count(path) != 0;
}

bool UnitFileNames::taken(const std::string& path, platform::Placement& placement) {
    if (in_memory_) {
        placement = platform::Placement::free_name_expected;
        return taken_in_memory(path);
    }
    if (!staging_prefix_.empty()) {
        placement = staged_placement(path);
        if (folder_absent_) {
            // No unit folder, so nothing under any unit's name in it.
            return false;
        }
        // What stands under the unit's name in the unit folder may be the
        // source, or a link that may lead to a unit an earlier job writes.
        // Under the staged name only this job's own files can stand: the
        // unit file takes that name only while it is free.
        const platform::EntryFacts there = platform::entry_facts(path, /*follow_links=*/false);
        if (there.kind == platform::EntryKind::link) {
            throw NeedsItsTurn{};
        }
        return there.kind != platform::EntryKind::none && there.identity == source_;
    }
    // What stands there may be the source, the log or an earlier unit.
    const platform::EntryFacts there = platform::entry_facts(path, /*follow_links=*/true);
    if (there.kind == platform::EntryKind::none) {
        placement = platform::Placement::free_name_expected;
        return false;
    }
    placement = there.kind == platform::EntryKind::regular ? platform::Placement::replace_existing
                                                           : platform::Placement::check_first;
    if (!log_looked_up_) {
        log_ = platform::file_identity(log_path_);
        log_looked_up_ = true;
    }
    return there.identity == source_ || there.identity == log_ || is_written(there.identity);
}

platform::Placement UnitFileNames::staged_placement(const std::string& path) const {
    // No one else writes or reads the job's own folder before its turn, and
    // the turn takes only a finished job's files: a unit file there is made
    // under its staged name at once.  A very long name keeps the hidden
    // temporary the same unit gets at its turn, so that where that
    // temporary's name is too long the job fails as it would at its turn.
    const std::size_t name_size = path.size() - folder_.size();
    const bool long_name =
        name_size > STAGED_NAME_LIMIT || staging_prefix_.size() + name_size > STAGED_PATH_LIMIT;
    return long_name ? platform::Placement::free_name_only : platform::Placement::created_at_name;
}

bool UnitFileNames::is_written(const platform::FileIdentity& id) {
    for (const std::string& path : unidentified_) {
        if (const std::optional<platform::FileIdentity> unit = platform::file_identity(path)) {
            written_.insert(*unit);
        }
    }
    unidentified_.clear();
    return written_.count(id) != 0;
}

UnitFileNames::UnitFileName UnitFileNames::make_unit_file_name(HeaderKind header_kind,
                                                               std::string_view unit_name,
                                                               bool& exhausted) {
    exhausted = false;
    const std::string_view name = unit_name.substr(0, trimmed_length(unit_name));
    UnitFileName unit;
    if (!name.empty() && is_ordinary_file_name(name)) {
        unit.path = folder_;
        unit.path += name;
        unit.path += extension_;
        if (!taken(unit.path, unit.placement)) {
            return unit;
        }
        unit.taken_path = std::move(unit.path);
        header_kind = HeaderKind::subroutine;
    }
    // A numbered name is one under which nothing stands.
    unit.path = numbered_path(header_kind, exhausted);
    unit.placement = platform::Placement::free_name_expected;
    return unit;
}

void UnitFileNames::written(const std::string& path) {
    if (in_memory_) {
        written_in_memory_.insert(path);
        return;
    }
    // A staged unit needs no identity: no other unit takes its staged name
    // while it holds it.
    if (staging_prefix_.empty()) {
        unidentified_.push_back(path);
    }
}

namespace {

enum class Gathered { written, read_failed, write_failed };

// Gathers the unit file's bytes and hands them to `write` in one piece where
// they fit in a block, else in blocks: the one way a unit file's bytes are
// made, whether they go to a file or stay in memory.
template <typename Write>
Gathered gather_unit_file(const UnitFileLines& lines, const UnitFileLayout& layout, Write write) {
    std::string block(layout.lead_bytes);
    block.reserve(std::min(UNIT_BLOCK_LIMIT, estimated_size(lines, layout)));
    const auto write_block = [&block, &write] {
        const bool written = write(std::string_view(block));
        block.clear();
        return written;
    };
    // TABs are widened only in a unit that holds one; a line of any other
    // unit needs no more than its trailing blanks cut.
    const bool widen_tabs = holds_tab(lines.head) || (lines.body && lines.body->holds_tab()) ||
                            (lines.tail && lines.tail->holds_tab()) || holds_tab(lines.foot);
    TabCarry carry;
    std::string widened;
    const auto add = [&](std::string_view line) {
        if (widen_tabs) {
            widened.assign(line.data(), line.size());
            expand_tabs(widened, layout.tab_mode, layout.form, carry);
            block += widened;
        } else {
            block.append(line.data(), trimmed_length(line));
        }
        block += layout.line_end;
        return block.size() < UNIT_BLOCK_LIMIT || write_block();
    };
    const auto add_all = [&](const std::vector<std::string>& fixed_lines) {
        for (const std::string& line : fixed_lines) {
            if (!add(line)) {
                return false;
            }
        }
        return true;
    };
    bool written = add_all(lines.head);
    std::string_view line;
    for (ScratchFile* scratch : {lines.body, lines.tail}) {
        if (written && scratch != nullptr && !widen_tabs && layout.line_end == "\n" &&
            scratch->lines_trimmed()) {
            // Lines that need no change, each ended as the unit file ends it,
            // are taken whole: straight from the scratch file's memory when
            // nothing comes before or after them.
            const std::string_view text = scratch->text_in_memory();
            if (text.size() == static_cast<std::size_t>(scratch->size())) {
                const bool last = lines.foot.empty() && (scratch == lines.tail || !lines.tail);
                if (block.empty() && last) {
                    written = write(text);
                } else {
                    block.append(text);
                    written = block.size() < UNIT_BLOCK_LIMIT || write_block();
                }
                continue;
            }
        }
        while (written && scratch != nullptr) {
            const ScratchFile::Read read = scratch->read_line(line);
            if (read == ScratchFile::Read::end) {
                break;
            }
            if (read == ScratchFile::Read::failed) {
                return Gathered::read_failed;
            }
            written = add(line);
        }
    }
    written = written && add_all(lines.foot);
    return written && (block.empty() || write_block()) ? Gathered::written : Gathered::write_failed;
}

constexpr std::string_view SCRATCH_READ_PROBLEM = " Problem reading scratch file";

} // namespace

bool copy_unit_file(const std::string& path, platform::Placement placement,
                    const UnitFileLines& lines, const UnitFileLayout& layout, SplitLog& log,
                    std::string_view shown_path) {
    // A new file of our own, which takes the unit's name only when it is
    // complete: an earlier file of that name, or a link there, is replaced
    // whole and never written through.  A staged one made under its name
    // is removed unless it is complete.
    platform::PlacedFile unit;
    if (!unit.open(path, placement)) {
        if (unit.name_taken()) {
            throw NeedsItsTurn{};
        }
        log.write("*** Unable to open final file ***");
        return false;
    }
    const Gathered gathered = gather_unit_file(
        lines, layout, [&unit](std::string_view bytes) { return unit.write(bytes); });
    if (gathered == Gathered::read_failed) {
        log.write(SCRATCH_READ_PROBLEM);
        return false;
    }
    const platform::PlacedFile::Result placed =
        gathered == Gathered::written ? unit.commit() : platform::PlacedFile::Result::failed;
    if (placed == platform::PlacedFile::Result::name_taken) {
        throw NeedsItsTurn{};
    }
    if (placed != platform::PlacedFile::Result::placed) {
        log.write(" Problem writing file " + std::string(shown_path.empty() ? path : shown_path));
        return false;
    }
    return true;
}

bool unit_file_text(const UnitFileLines& lines, const UnitFileLayout& layout, SplitLog& log,
                    std::string& text) {
    text.clear();
    const Gathered gathered = gather_unit_file(lines, layout, [&text](std::string_view bytes) {
        text.append(bytes.data(), bytes.size());
        return true;
    });
    if (gathered == Gathered::read_failed) {
        log.write(SCRATCH_READ_PROBLEM);
        return false;
    }
    return true;
}

} // namespace vornel::split
