/*
 * Loads and saves whole files through POSIX calls and reports a failure as the system's text for
 * errno. Saving either overwrites the file in place or builds a temporary file and renames it over
 * the old one; both ways share write_all.
 */
#include "builder3d/text_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tyx::builder3d {

namespace {

// Call this straight after the failing call, before another one can change errno.
std::string reason() { return std::strerror(errno); }

// Writes all of `text` to the open descriptor; with `sync`, also flushes it
// to the disk.
bool write_all(int fd, const std::string& text, bool sync) {
  std::size_t done = 0;
  // A write may take only part of the data, so the loop goes on from `done`; a write interrupted
  // by a signal is tried again.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // fsync gives EINVAL for descriptors that do not support syncing, which is not counted as a
  // failure.
  return !sync || ::fsync(fd) == 0 || errno == EINVAL;
}

std::string write_directly(const std::string& path, const std::string& text) {
  // O_TRUNC empties an existing file at once, so a write that fails later has already lost the old
  // content.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return reason();
  const bool written = write_all(fd, text, false);
  std::string error = written ? std::string() : reason();
  // close can report a write error that was delayed; an earlier error takes precedence.
  if (::close(fd) != 0 && error.empty()) error = reason();
  return error;
}

}  // namespace

std::optional<std::string> load_text_file(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = reason();
    return std::nullopt;
  }
  struct stat st {};
  // A directory can be opened for reading, so it is refused here with its own reason.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    error = std::strerror(EISDIR);
    return std::nullopt;
  }
  std::string raw;
  std::vector<char> block(65536);
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = reason();
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    raw.append(block.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Only a "\r" directly before "\n" is dropped; a lone one stays, and "\r\r\n" becomes "\r\n".
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text.push_back(raw[i]);
  }
  return text;
}

std::string write_text_file(const std::string& path, const std::string& text, bool keep_old_on_failure) {
  struct stat st {};
  // lstat does not follow a symbolic link, so a link is written through directly; a rename would
  // replace the link itself.
  const bool replace = keep_old_on_failure && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (!replace) return write_directly(path, text);

  // The temporary file is in the same directory because rename cannot cross file systems.
  std::string temporary = path + ".tyx-XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return reason();
  temporary.assign(name.data());
  // mkstemp creates the file with access for its owner only, so the old permissions are copied.
  // The sync has to come before the rename, so that the new name never stands for content not yet
  // flushed.
  bool ok = write_all(fd, text, true) && ::fchmod(fd, st.st_mode & 07777) == 0;
  std::string error = ok ? std::string() : reason();
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = reason();
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = reason();
  }
  if (!ok) ::unlink(temporary.c_str());
  return error;
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool is_read_only(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // The bits are tested first because access reports a file as writable to root even when no write
  // bit is set.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::access(path.c_str(), W_OK) != 0;
}

}  // namespace tyx::builder3d
