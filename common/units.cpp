// The channel table: sequential formatted files, direct-access files of
// 8-byte reals, and sinks, by unit number.
//
// Sequential files are read and written through the unit's own buffers, at a
// byte offset `pos` that is always the start of the next record. The first
// write after a read, a REWIND or a BACKSPACE cuts the file at `pos`, so the
// record written becomes the last one, as in Fortran.
#include "common/units.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tyx::fio {

namespace {

constexpr std::size_t kWriteBuffer = 1 << 16;  // bytes kept before they go to the file
constexpr std::size_t kReadBlock = 1 << 16;    // bytes read from the file at a time

bool write_all(int fd, const char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

// Reads up to `size` bytes at `offset`; returns the count read (short only at
// the end of the file), or -1 on an error.
ssize_t read_at(int fd, char* data, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

class Unit : public RecordSource {
 public:
  enum class Kind { closed, sink, sequential, direct };

  ~Unit() override { close(CloseStatus::keep); }

  Kind kind = Kind::closed;
  std::string path;  // "" for a scratch file or a sink
  std::function<void(std::string_view)> sink;

  IoStat open(const std::string& file, const OpenOptions& options) {
    close(CloseStatus::keep);
    if (options.access == Access::direct && options.record_length < 8) return IoStat::bad_value;
    if (options.status == OpenStatus::scratch) {
      fd_ = make_scratch();
    } else {
      if (file.empty()) return IoStat::bad_value;
      int flags = O_RDWR | O_CLOEXEC;
      switch (options.status) {
        case OpenStatus::old: break;
        case OpenStatus::new_: flags |= O_CREAT | O_EXCL; break;
        case OpenStatus::unknown: flags |= O_CREAT; break;
        case OpenStatus::replace: flags |= O_CREAT | O_TRUNC; break;
        case OpenStatus::scratch: break;
      }
      fd_ = ::open(file.c_str(), flags, 0666);
      writable_ = true;
      if (fd_ < 0 && (errno == EACCES || errno == EROFS) && options.status != OpenStatus::new_ &&
          options.status != OpenStatus::replace) {
        // An existing file we may only read (an input data file on a
        // read-only medium): open it for reading; a write then fails.
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        writable_ = false;
      }
    }
    if (fd_ < 0) return IoStat::bad_value;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      return IoStat::bad_value;
    }
    path = options.status == OpenStatus::scratch ? std::string() : file;
    kind = options.access == Access::direct ? Kind::direct : Kind::sequential;
    record_length_ = options.record_length;
    pos_ = options.position == Position::append && kind == Kind::sequential ? st.st_size : 0;
    return IoStat::ok;
  }

  void attach(std::function<void(std::string_view)> target) {
    close(CloseStatus::keep);
    kind = Kind::sink;
    sink = std::move(target);
  }

  void close(CloseStatus status) {
    if (kind == Kind::sequential || kind == Kind::direct) {
      flush();
      ::close(fd_);
      if (status == CloseStatus::del && !path.empty()) ::unlink(path.c_str());
    }
    kind = Kind::closed;
    path.clear();
    sink = nullptr;
    fd_ = -1;
    pos_ = 0;
    writing_ = false;
    at_endfile_ = false;
    failed_ = false;
    writable_ = true;
    wbuf_.clear();
    rbuf_.clear();
    rbuf_off_ = 0;
  }

  // Writes the buffered bytes to the file.
  bool flush() {
    if (!wbuf_.empty()) {
      if (!write_all(fd_, wbuf_.data(), wbuf_.size(), wbuf_off_)) failed_ = true;
      wbuf_off_ += static_cast<off_t>(wbuf_.size());
      wbuf_.clear();
    }
    return !failed_;
  }

  // ---- sequential files ----

  // Prepares a record write at pos_: the first write after reading cuts the
  // file there. Returns false when the unit cannot be written.
  bool begin_write() {
    if (kind != Kind::sequential || !writable_) return false;
    if (!writing_) {
      rbuf_.clear();
      if (::ftruncate(fd_, pos_) != 0) return false;
      writing_ = true;
      at_endfile_ = false;
      wbuf_off_ = pos_;
      // A last line without its line end still ends a record.
      char last = '\n';
      if (pos_ > 0 && read_at(fd_, &last, 1, pos_ - 1) == 1 && last != '\n') {
        wbuf_.push_back('\n');
        ++pos_;
      }
    }
    return true;
  }
  // Ends the records appended to the write buffer since `size_before`.
  IoStat end_write(std::size_t size_before) {
    wbuf_.push_back('\n');
    pos_ += static_cast<off_t>(wbuf_.size() - size_before);
    if (wbuf_.size() >= kWriteBuffer) flush();
    return failed_ ? IoStat::bad_value : IoStat::ok;
  }

  IoStat write_records(std::string_view records) {
    if (kind == Kind::sink) {
      if (!sink) return IoStat::ok;
      std::size_t start = 0;
      for (;;) {
        const std::size_t end = records.find('\n', start);
        sink(records.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return IoStat::ok;
        start = end + 1;
      }
    }
    if (!begin_write()) return IoStat::bad_value;
    const std::size_t before = wbuf_.size();
    wbuf_.append(records);
    return end_write(before);
  }

  IoStat write_formatted(const Format& format, const OutList& values) {
    if (kind == Kind::sink) {
      scratch_.clear();
      write_append(format, values.items(), scratch_);
      return write_records(scratch_);
    }
    if (!begin_write()) return IoStat::bad_value;
    const std::size_t before = wbuf_.size();
    write_append(format, values.items(), wbuf_);
    return end_write(before);
  }

  // Stops writing before the unit is read or positioned.
  void end_writing() {
    if (writing_) {
      flush();
      writing_ = false;
    }
  }

  IoStat next_record(std::string& record) override {
    if (kind != Kind::sequential) return IoStat::bad_value;
    end_writing();
    if (at_endfile_) return IoStat::end_of_file;
    record.clear();
    bool any = false;
    for (;;) {
      if (!(pos_ >= rbuf_off_ && pos_ < rbuf_off_ + static_cast<off_t>(rbuf_.size()))) {
        rbuf_.resize(kReadBlock);
        const ssize_t n = read_at(fd_, rbuf_.data(), kReadBlock, pos_);
        if (n < 0) {
          rbuf_.clear();
          return IoStat::bad_value;
        }
        rbuf_.resize(static_cast<std::size_t>(n));
        rbuf_off_ = pos_;
        if (n == 0) {
          if (any) break;  // a last line without its line end
          at_endfile_ = true;
          return IoStat::end_of_file;
        }
      }
      any = true;
      const std::size_t from = static_cast<std::size_t>(pos_ - rbuf_off_);
      const void* nl = std::memchr(rbuf_.data() + from, '\n', rbuf_.size() - from);
      if (nl != nullptr) {
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(nl) - rbuf_.data());
        record.append(rbuf_, from, at - from);
        pos_ = rbuf_off_ + static_cast<off_t>(at) + 1;
        break;
      }
      record.append(rbuf_, from, std::string::npos);
      pos_ = rbuf_off_ + static_cast<off_t>(rbuf_.size());
    }
    if (!record.empty() && record.back() == '\r') record.pop_back();
    return IoStat::ok;
  }

  IoStat backspace() {
    if (kind != Kind::sequential) return IoStat::bad_value;
    end_writing();
    if (at_endfile_) {  // back before the end of the file: the next read finds it again
      at_endfile_ = false;
      return IoStat::ok;
    }
    if (pos_ == 0) return IoStat::ok;
    // The record before pos_ starts after the last '\n' before pos_ - 1.
    off_t end = pos_ - 1;
    char block[4096];
    while (end > 0) {
      const off_t start = end > static_cast<off_t>(sizeof block) ? end - static_cast<off_t>(sizeof block) : 0;
      const ssize_t n = read_at(fd_, block, static_cast<std::size_t>(end - start), start);
      if (n != end - start) return IoStat::bad_value;
      const void* nl = ::memrchr(block, '\n', static_cast<std::size_t>(n));
      if (nl != nullptr) {
        pos_ = start + (static_cast<const char*>(nl) - block) + 1;
        return IoStat::ok;
      }
      end = start;
    }
    pos_ = 0;
    return IoStat::ok;
  }

  IoStat rewind() {
    if (kind != Kind::sequential) return kind == Kind::direct ? IoStat::ok : IoStat::bad_value;
    end_writing();
    pos_ = 0;
    at_endfile_ = false;
    return IoStat::ok;
  }

  // ---- direct-access files ----

  IoStat write_real(long long record, double value) {
    if (kind != Kind::direct || !writable_ || record < 1) return IoStat::bad_value;
    const off_t offset = static_cast<off_t>(record - 1) * record_length_;
    char bytes[8];
    std::memcpy(bytes, &value, sizeof bytes);
    if (wbuf_.empty() || offset != wbuf_off_ + static_cast<off_t>(wbuf_.size()) || wbuf_.size() >= kWriteBuffer) {
      flush();
      wbuf_off_ = offset;
    }
    wbuf_.append(bytes, sizeof bytes);
    wbuf_.append(static_cast<std::size_t>(record_length_) - sizeof bytes, '\0');
    // Keep the read cache in step with the records written.
    if (offset >= rbuf_off_ && offset + 8 <= rbuf_off_ + static_cast<off_t>(rbuf_.size())) {
      std::memcpy(rbuf_.data() + (offset - rbuf_off_), bytes, sizeof bytes);
    }
    return failed_ ? IoStat::bad_value : IoStat::ok;
  }

  IoStat read_real(long long record, double& value) {
    if (kind != Kind::direct || record < 1) return IoStat::bad_value;
    const off_t offset = static_cast<off_t>(record - 1) * record_length_;
    if (!wbuf_.empty() && offset >= wbuf_off_ && offset + 8 <= wbuf_off_ + static_cast<off_t>(wbuf_.size())) {
      std::memcpy(&value, wbuf_.data() + (offset - wbuf_off_), sizeof value);
      return IoStat::ok;
    }
    if (!(offset >= rbuf_off_ && offset + 8 <= rbuf_off_ + static_cast<off_t>(rbuf_.size()))) {
      if (!flush()) return IoStat::bad_value;
      rbuf_.resize(kReadBlock);
      const ssize_t n = read_at(fd_, rbuf_.data(), kReadBlock, offset);
      rbuf_.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
      rbuf_off_ = offset;
      if (n < 0) return IoStat::bad_value;
      if (n < 8) return IoStat::end_of_file;  // beyond the last record written
    }
    std::memcpy(&value, rbuf_.data() + (offset - rbuf_off_), sizeof value);
    return IoStat::ok;
  }

 private:
  static int make_scratch() {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/tyx-scratch-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());  // deleted when closed
    return fd;
  }

  int fd_ = -1;
  bool writable_ = true;
  int record_length_ = 8;
  off_t pos_ = 0;           // sequential: start of the next record
  bool writing_ = false;    // the last operation was a write
  bool at_endfile_ = false; // a read found the end of the file
  bool failed_ = false;     // a write to the file system failed
  std::string wbuf_;        // bytes not yet written, for the file at wbuf_off_
  off_t wbuf_off_ = 0;
  std::string rbuf_;        // bytes of the file from rbuf_off_
  off_t rbuf_off_ = 0;
  std::string scratch_;     // formatted records for a sink
};

Units::Units() = default;
Units::~Units() { close_all(); }

Unit& Units::unit(int number) {
  auto& slot = units_[number];
  if (!slot) slot = std::make_unique<Unit>();
  return *slot;
}

const Unit* Units::find(int number) const {
  const auto it = units_.find(number);
  return it == units_.end() ? nullptr : it->second.get();
}

IoStat Units::open(int number, const std::string& path, const OpenOptions& options) {
  // The same file open on another unit: let this one see what that one wrote.
  for (auto& entry : units_) {
    Unit& other = *entry.second;
    if (entry.first != number && !path.empty() && other.path == path &&
        (other.kind == Unit::Kind::sequential || other.kind == Unit::Kind::direct)) {
      other.flush();
    }
  }
  return unit(number).open(path, options);
}

bool Units::is_open(int number) const {
  const Unit* u = find(number);
  return u != nullptr && u->kind != Unit::Kind::closed;
}

std::string Units::name(int number) const {
  const Unit* u = find(number);
  return u == nullptr ? std::string() : u->path;
}

void Units::close(int number, CloseStatus status) {
  const auto it = units_.find(number);
  if (it != units_.end()) it->second->close(status);
}

void Units::close_all() {
  for (auto& entry : units_) {
    if (entry.second->kind != Unit::Kind::sink) entry.second->close(CloseStatus::keep);
  }
}

IoStat Units::write(int number, std::string_view records) { return unit(number).write_records(records); }

IoStat Units::write(int number, const Format& format, const OutList& values) {
  return unit(number).write_formatted(format, values);
}

IoStat Units::read_record(int number, std::string& record) { return unit(number).next_record(record); }

RecordSource& Units::source(int number) { return unit(number); }

IoStat Units::backspace(int number) { return unit(number).backspace(); }

IoStat Units::rewind(int number) { return unit(number).rewind(); }

IoStat Units::flush(int number) {
  const auto it = units_.find(number);
  if (it != units_.end()) {
    Unit& u = *it->second;
    if ((u.kind == Unit::Kind::sequential || u.kind == Unit::Kind::direct) && !u.flush()) return IoStat::bad_value;
  }
  return IoStat::ok;
}

IoStat Units::write_real(int number, long long record, double value) {
  return unit(number).write_real(record, value);
}

IoStat Units::read_real(int number, long long record, double& value) {
  return unit(number).read_real(record, value);
}

void Units::attach_sink(int number, std::function<void(std::string_view record)> sink) {
  unit(number).attach(std::move(sink));
}

void Units::detach_sink(int number) {
  const auto it = units_.find(number);
  if (it != units_.end() && it->second->kind == Unit::Kind::sink) it->second->close(CloseStatus::keep);
}

bool file_exists(const std::string& path) { return !path.empty() && ::access(path.c_str(), F_OK) == 0; }

}  // namespace tyx::fio
