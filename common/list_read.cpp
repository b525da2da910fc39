// List-directed ("free format") input, with gfortran's rules: values are
// separated by blanks, a comma or semicolon (with any blanks around it) or a
// record end;
// two commas in a row give a null value that leaves its target unchanged;
// r*c is r copies of c and r* is r null values; a slash ends the read; quoted
// texts may hold blanks, commas and slashes; the rest of the last record read
// is ignored.
#include <climits>

#include "common/read_values.hpp"

namespace tyx::fio {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// gfortran takes a semicolon as a comma, also with the decimal point.
bool is_comma(char c) { return c == ',' || c == ';'; }
bool ends_item(char c) { return is_blank(c) || is_comma(c) || c == '/'; }

class ListReader {
 public:
  ListReader(RecordSource& source, std::span<const InTarget> targets) : source_(source), targets_(targets) {}

  IoStat run() {
    IoStat status = source_.next_record(record_);
    if (status != IoStat::ok) return status;
    bool after_value = false;  // a comma now is the separator after a value
    while (next_ < targets_.size()) {
      while (pos_ < record_.size() && is_blank(record_[pos_])) ++pos_;
      if (pos_ >= record_.size()) {
        if ((status = source_.next_record(record_)) != IoStat::ok) return status;
        pos_ = 0;
        continue;
      }
      const char c = record_[pos_];
      if (is_comma(c)) {
        ++pos_;
        if (after_value) after_value = false;
        else ++next_;  // null value
        continue;
      }
      if (c == '/') return IoStat::ok;
      if ((status = item()) != IoStat::ok) return status;
      after_value = true;
    }
    return IoStat::ok;
  }

 private:
  // One item at pos_: a constant, r*constant, or r* (r null values).
  IoStat item() {
    long long repeat = 1;
    std::size_t p = pos_;
    while (p < record_.size() && record_[p] >= '0' && record_[p] <= '9') ++p;
    if (p > pos_ && p < record_.size() && record_[p] == '*') {
      repeat = 0;
      for (std::size_t i = pos_; i < p; ++i) {
        repeat = repeat * 10 + (record_[i] - '0');
        if (repeat > INT_MAX) repeat = INT_MAX;
      }
      if (repeat == 0) return IoStat::bad_value;
      pos_ = p + 1;
      if (pos_ >= record_.size() || ends_item(record_[pos_])) {
        skip(repeat);
        return IoStat::ok;
      }
    }
    std::string_view token;
    bool quoted = false;
    if (record_[pos_] == '\'' || record_[pos_] == '"') {
      IoStat status = quoted_text();
      if (status != IoStat::ok) return status;
      token = text_;
      quoted = true;
    } else {
      const std::size_t start = pos_;
      while (pos_ < record_.size() && !ends_item(record_[pos_])) ++pos_;
      token = std::string_view(record_).substr(start, pos_ - start);
    }
    for (long long r = 0; r < repeat && next_ < targets_.size(); ++r) {
      IoStat status = store(targets_[next_++], token, quoted);
      if (status != IoStat::ok) return status;
    }
    return IoStat::ok;
  }

  void skip(long long count) {
    const std::size_t left = targets_.size() - next_;
    next_ += count < static_cast<long long>(left) ? static_cast<std::size_t>(count) : left;
  }

  // A text in quotes (a doubled quote stands for one); it may go on over
  // record ends, which are not part of it.
  IoStat quoted_text() {
    const char quote = record_[pos_++];
    text_.clear();
    for (;;) {
      if (pos_ >= record_.size()) {
        if (source_.next_record(record_) != IoStat::ok) return IoStat::end_of_file;
        pos_ = 0;
        continue;
      }
      const char c = record_[pos_++];
      if (c != quote) {
        text_.push_back(c);
      } else if (pos_ < record_.size() && record_[pos_] == quote) {
        text_.push_back(quote);
        ++pos_;
      } else {
        break;
      }
    }
    if (pos_ < record_.size() && !ends_item(record_[pos_])) return IoStat::bad_value;
    return IoStat::ok;
  }

  IoStat store(const InTarget& target, std::string_view token, bool quoted) {
    switch (kind_of(target)) {
      case TargetKind::text:
        return store_text(target, token);
      case TargetKind::integer: {
        long long v = 0;
        if (quoted || !parse_integer_text(token, v)) return IoStat::bad_value;
        return store_integer(target, v);
      }
      case TargetKind::real:
        if (quoted || !parse_real_text(token, 0, 0, work_)) return IoStat::bad_value;
        return store_real(target, work_);
      case TargetKind::logical: {
        bool v = false;
        if (quoted || !parse_logical_text(token, v)) return IoStat::bad_value;
        return store_logical(target, v);
      }
    }
    return IoStat::bad_value;
  }

  RecordSource& source_;
  std::span<const InTarget> targets_;
  std::size_t next_ = 0;  // index of the next target
  std::string record_;
  std::size_t pos_ = 0;
  std::string text_;  // a quoted text
  std::string work_;
};

}  // namespace

IoStat read_list(RecordSource& source, std::span<const InTarget> targets) {
  return ListReader(source, targets).run();
}

IoStat read_list(std::string_view record, std::span<const InTarget> targets) {
  OneRecord source(record);
  return read_list(source, targets);
}

}  // namespace tyx::fio
