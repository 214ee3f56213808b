// Naming and writing the unit files of a split job.  A named unit goes to
// unit folder + name + the source's extension; an unnamed one (or one whose
// name is no ordinary file name on the host) gets a numbered name made of a
// four-letter stem and four digits, such as main0001.  A unit whose path is
// already taken by an earlier unit of the job, or is the source itself, is
// written under a "dupl" numbered name.
#pragma once

#include "fortran/source_form.h"
#include "fortran/unit_classifiers.h"
#include "platform/platform_path.h"
#include "platform/safe_files.h"
#include "split/scratch_file.h"
#include "split/split_log.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vornel::split {

inline constexpr int NUMBERED_NAME_LIMIT = 9999;

// The stems of numbered names; `count` is the number of stems.
enum class NameStem { main, bdta, dupl, modl, count };

// The stem of a header kind.
NameStem numbered_name_stem(fortran::HeaderKind header_kind);

// The numbered-name counters of a job, one per stem: each job counts from the
// first name its unit folder leaves free, so that a source splits the same
// alone or after others, and the limit applies per folder.
struct NumberedNames {
    std::array<int, static_cast<std::size_t>(NameStem::count)> counters{};

    int& counter(NameStem stem) { return counters[static_cast<std::size_t>(stem)]; }

    // Next free numbered name (eight characters) of the kind's stem: no file
    // of that name plus `extension` exists in `unit_folder`.  Sets
    // `exhausted` and returns "" when numbers up to 9999 are used up.
    std::string make_numbered_name(fortran::HeaderKind header_kind, std::string_view unit_folder,
                                   std::string_view extension, bool& exhausted);
    // The same where `taken` tells whether a path is held.
    std::string make_numbered_name(fortran::HeaderKind header_kind, std::string_view unit_folder,
                                   std::string_view extension, bool& exhausted,
                                   const std::function<bool(const std::string&)>& taken);
};

// True when a unit's name can be used as a file name on the host: it does not
// begin with a dot or a path separator and holds no control character; on
// Windows it also holds none of <>:"/\|?* and is no device name.
bool is_ordinary_file_name(std::string_view name);

// Thrown by a job done ahead of its turn (see UnitFileNames) when the name of
// a unit depends on what the jobs before it leave: the job is to be done at
// its turn instead.
struct NeedsItsTurn {};

// The unit file paths of one job.  A job done ahead of its turn writes under
// a staging prefix (a folder and the start of a file name) instead of into
// the unit folder: the paths it gives and logs are those in the unit folder,
// write_path() tells where the file goes meanwhile.
// Such a job takes no numbered name (their counters go on from the jobs
// before it), no name held by a link in the unit folder (which may lead to
// a unit an earlier job writes) and no staged name that one of its own files
// holds already (see copy_unit_file); it throws NeedsItsTurn instead.
class UnitFileNames {
public:
    // `source_identity` is that of the source file opened; `log_path` is
    // where the log is written (under the staging prefix when there is one).
    // `folder_absent` says that, when the job started, no folder stood under
    // the unit folder's name, so that a job under a staging prefix need not
    // look at unit names there.
    UnitFileNames(NumberedNames& numbered, std::string unit_folder, std::string extension,
                  std::optional<platform::FileIdentity> source_identity, std::string log_path,
                  std::string staging_prefix = {}, bool folder_absent = false);

    // The path for a unit of that kind and name, and how the unit's file
    // takes it, from what stood under it; `exhausted` is set when a numbered
    // name was needed and none was free.
    struct UnitFileName {
        std::string path;
        platform::Placement placement = platform::Placement::free_name_expected;
        // The path the unit's name gave, when it was taken and the unit got
        // a numbered name instead.
        std::string taken_path;
    };
    UnitFileName make_unit_file_name(fortran::HeaderKind header_kind, std::string_view unit_name,
                                     bool& exhausted);

    // Where the unit of that path is written.
    std::string write_path(const std::string& path) const;

    // Records a unit file written by this job.
    void written(const std::string& path);

    // For a job whose units stay in memory: the unit folder is a name only,
    // nothing on disk is looked at, and a path is taken when it is the log's
    // or an earlier unit's, as in a folder that held nothing before the job.
    void keep_in_memory() { in_memory_ = true; }

private:
    struct IdentityHash {
        std::size_t operator()(const platform::FileIdentity& id) const {
            return std::hash<std::uint64_t>()(id.index ^ (id.device << 32));
        }
    };

    bool taken(const std::string& path, platform::Placement& placement);
    bool taken_in_memory(const std::string& path) const;
    platform::Placement staged_placement(const std::string& path) const;
    bool is_written(const platform::FileIdentity& id);
    std::string numbered_path(fortran::HeaderKind header_kind, bool& exhausted) const;

    NumberedNames& numbered_;
    std::string folder_;
    std::string staging_prefix_;
    std::string extension_;
    // The files no unit may be written over: the source, the log and every
    // unit file written so far, by their identity on disk, so that another
    // spelling of one of them (letter case on a file system that ignores it,
    // a link) is recognised too.  The log's and the units' identities are
    // looked up only once a unit's name is found to hold a file: a unit
    // written into a fresh folder needs none.
    bool folder_absent_ = false;
    std::optional<platform::FileIdentity> source_;
    std::string log_path_;
    bool log_looked_up_ = false;
    std::optional<platform::FileIdentity> log_;
    std::unordered_set<platform::FileIdentity, IdentityHash> written_;
    std::vector<std::string> unidentified_; // units written, not looked up yet
    bool in_memory_ = false;
    std::unordered_set<std::string> written_in_memory_;
};

// How a unit file is written: its lines' form, TAB convention and line end,
// and the bytes it begins with (the source's byte-order mark, for the first
// unit file of a source that has one).
struct UnitFileLayout {
    SourceForm form = SourceForm::free;
    int tab_mode = 1;
    std::string_view line_end = "\n";
    std::string_view lead_bytes;
};

// What goes into a unit file, in this order: lines put in front of the
// unit's own (preprocessor lines that make it preprocess as it did in its
// source), the unit's lines, the lines that followed its END when they go
// with it, and lines put after them.
struct UnitFileLines {
    std::vector<std::string> head;
    ScratchFile* body = nullptr; // rewound by the caller
    ScratchFile* tail = nullptr; // rewound by the caller; none when null
    std::vector<std::string> foot;
};

// Writes the lines to the unit file with their trailing blanks removed and
// their TABs widened under `tab_mode`, each ended with `line_end`, in one
// write where they fit in a block.  The file takes its name as `placement`
// says; one that finds the name taken under `free_name_only` or
// `created_at_name` throws NeedsItsTurn.  Logs its own failure lines, which name the file as
// `shown_path` (the path in the unit folder when the file is written
// elsewhere first; `path` when empty).
bool copy_unit_file(const std::string& path, platform::Placement placement,
                    const UnitFileLines& lines, const UnitFileLayout& layout, SplitLog& log,
                    std::string_view shown_path = {});

// Makes the same bytes copy_unit_file writes, as `text`.  False (and logged)
// when a scratch file could not be read.
bool unit_file_text(const UnitFileLines& lines, const UnitFileLayout& layout, SplitLog& log,
                    std::string& text);

} // namespace vornel::split
