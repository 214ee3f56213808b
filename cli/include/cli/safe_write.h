// Writing a whole file so that a reader finds the previous text or the new
// one, never half of it: the text goes into a fresh file beside the target,
// created exclusively, and that file is renamed over the target.
#pragma once

#include <string>
#include <string_view>

namespace vornel::cli {

// Writes `text` to `path`, replacing a regular file of that name.  False with
// `error` set when the folder cannot take the file, a write fails or `path`
// names a folder; the target is then left as it was.
bool WriteFileReplacing(const std::string& path, std::string_view text, std::string& error);

// Why `path` cannot take a report or a log, or "" when it can: an empty name,
// a folder, a block device or a socket.  Checked before the run begins.
std::string ReportTargetProblem(const std::string& path);

// Writes a report or a log to `path`.  A character device or a FIFO (named
// as such or through a link) is written to as a stream: never replaced,
// never truncated, and a FIFO without a reader is an error rather than a
// wait.  Anything else is replaced whole by WriteFileReplacing.
bool WriteReportTarget(const std::string& path, std::string_view text, std::string& error);

} // namespace vornel::cli
