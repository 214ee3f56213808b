// A log file that several runs, in other processes, may write into at once:
// each run appends whole sections under a lock, so that sections never
// interleave and none is lost.  A run that finds no other run using the log
// starts it afresh (a new empty file of our own takes the name, replacing a
// regular file or a link there, never writing through it); a run that finds
// another one using it continues it.  The locks are advisory byte-range
// locks far beyond the end of the file (open-file-description locks on
// Linux, LockFileEx on Windows), so the text itself stays free to read.
#pragma once

#include "platform/platform_path.h"
#include "platform/safe_files.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace vornel::platform {

class SharedLog {
public:
    SharedLog() = default;
    ~SharedLog() { close(); }
    SharedLog(const SharedLog&) = delete;
    SharedLog& operator=(const SharedLog&) = delete;

    enum class Opened { fresh, continued, failed };
    // Opens the log at `path`, closing one open before.  Fails when the name
    // holds a folder, a FIFO or a device, or no file can be made there.
    Opened open(std::string_view path);
    bool is_open() const { return file_ != nullptr; }
    // The identity of the open file; nothing when none is open.
    std::optional<FileIdentity> identity() const;

    // Writes `text` at the end of the log and hands it to the system.  The
    // first write of a section waits for the section lock, which is kept
    // until end_section(), so that the lines written in between follow each
    // other.  False when a write or the flush failed.
    bool append(std::string_view text);
    // Lets the other runs write again.
    void end_section();
    // Ends the section and closes the file; false when the close failed.
    bool close();

private:
    bool lock_section();

    FilePointer file_;
    std::string name_; // the name it was opened under
    bool in_section_ = false;
};

} // namespace vornel::platform
