// Reading and writing whole text files for the data builder.
#pragma once

#include <optional>
#include <string>

namespace tyx::builder3d {

// The whole content of `path` with "\r\n" taken as "\n" (text mode), or
// nothing, with the reason in `error`.
std::optional<std::string> load_text_file(const std::string& path, std::string& error);

// Writes `text` to `path`. With `keep_old_on_failure`, an existing file is
// replaced only once the new content is completely on disk (written to a
// temporary file beside it, then renamed over it, keeping its permissions),
// so a failed write leaves the old file as it was. Returns "" on success,
// else the reason.
std::string write_text_file(const std::string& path, const std::string& text, bool keep_old_on_failure);

bool file_exists(const std::string& path);

// Whether `path` exists and may not be written (no write permission bits,
// or not writable by this process).
bool is_read_only(const std::string& path);

}  // namespace tyx::builder3d
