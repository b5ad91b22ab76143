// Whole-file reads and atomic replacement of a file, for settings that must never be lost: a reader
// sees either the old file or the new one, never a part, whatever moment the writer is killed at.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sarvento {

enum class ReadOutcome { kRead, kMissing, kFailed };

// Reads the file at path into text. mode, when given, receives its permission bits.
ReadOutcome ReadWholeFile(const std::filesystem::path& path, std::string& text, mode_t* mode);

// The file that a write replaces: the file at path itself, or the file its symbolic link points to
// (settings kept under version control are often linked in), so that the link stays a link.
std::filesystem::path ResolveLinks(std::filesystem::path path);

// Replaces the file at target with text: through a temporary file in the same directory, written,
// flushed to disk and renamed over the old file, then the directory flushed. The temporary file
// carries the writer's process id, and those of writers that were killed are removed first. mode, when
// given, becomes the new file's permission bits. While it writes, SIGXFSZ is held off in this thread
// so a file-size limit fails the write instead of ending the process. False when any step fails: then
// the old file is as it was and no temporary file is left behind.
bool ReplaceFile(const std::filesystem::path& target, std::string_view text, std::optional<mode_t> mode);

}  // namespace sarvento
