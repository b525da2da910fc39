// Formatted input: fields read by columns under a compiled format.
//
// A record shorter than the format asks for is padded with blanks (gfortran's
// default for formatted input). Blanks inside a numeric field are ignored, and
// an all-blank numeric field reads as zero.
#include "common/format_program.hpp"
#include "common/read_values.hpp"

namespace tyx::fio {

namespace {

// Holds a reference to the record, so when the caller refills that string the reader sees the new
// one and only pos needs resetting. The views that take and squeezed return point into field_ and
// last until the next call.
class FieldReader {
 public:
  explicit FieldReader(const std::string& record) : record_(record) {}

  std::size_t pos = 0;  // column (from 0) of the next field

  // The next `w` columns, blank-padded past the end of the record.
  std::string_view take(std::size_t w) {
    field_.clear();
    // assign throws when pos is past the end, which T and X can cause, so such a field is left
    // empty and filled with blanks below.
    if (pos < record_.size()) field_.assign(record_, pos, w);
    if (field_.size() < w) field_.append(w - field_.size(), ' ');
    pos += w;
    return field_;
  }
  std::size_t remaining() const { return pos < record_.size() ? record_.size() - pos : 0; }

  // A numeric field without its blanks (they are ignored). A comma ends the
  // field early, and the next field starts after it ("1,2" read with 2I5).
  std::string_view squeezed(std::size_t w) {
    // Kept because take moves pos on by w. With "1,2" and 2I5 the first field ends at the comma at
    // index 1, so pos goes back from 5 to 2 and the second field starts at the 2.
    const std::size_t start = pos;
    take(w);
    const std::size_t comma = field_.find(',');
    if (comma != std::string::npos) {
      field_.resize(comma);
      pos = start + comma + 1;
    }
    std::size_t n = 0;
    for (char c : field_) {
      if (c != ' ' && c != '\t') field_[n++] = c;
    }
    field_.resize(n);
    return field_;
  }

 private:
  const std::string& record_;
  std::string field_;
};

IoStat read_integer_field(FieldReader& in, int w, const InTarget& target) {
  const std::string_view s = in.squeezed(static_cast<std::size_t>(w));
  long long v = 0;
  if (!s.empty() && !parse_integer_text(s, v)) return IoStat::bad_value;
  return store_integer(target, v);
}

IoStat read_real_field(FieldReader& in, int w, int d, int scale, const InTarget& target, std::string& work) {
  const std::string_view s = in.squeezed(static_cast<std::size_t>(w));
  if (s.empty()) {
    work.assign(1, '0');
  } else if (!parse_real_text(s, d, scale, work)) {
    return IoStat::bad_value;
  }
  return store_real(target, work);
}

IoStat read_logical_field(FieldReader& in, int w, const InTarget& target) {
  std::string_view s = in.squeezed(static_cast<std::size_t>(w));
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  bool v = false;
  if (!parse_logical_text(s, v)) return IoStat::bad_value;
  return store_logical(target, v);
}

IoStat read_text_field(FieldReader& in, const EditItem& it, const InTarget& target) {
  const std::size_t w = it.has_w ? static_cast<std::size_t>(it.w) : in.remaining();
  return store_text(target, in.take(w));
}

IoStat read_field(FieldReader& in, const EditItem& it, int scale, const InTarget& target, std::string& work) {
  EditOp op = it.op;
  // G has no form of its own on input: the kind of the target picks it, so one repeated G item can
  // read an integer and then a text.
  if (op == EditOp::G) {
    switch (kind_of(target)) {
      case TargetKind::integer: op = EditOp::I; break;
      case TargetKind::real: op = EditOp::F; break;
      case TargetKind::logical: op = EditOp::L; break;
      case TargetKind::text: op = EditOp::A; break;
    }
  }
  switch (op) {
    case EditOp::I:
      return read_integer_field(in, it.w, target);
    case EditOp::F:
    case EditOp::E:
    case EditOp::ES:
      if (kind_of(target) != TargetKind::real) {
        in.take(static_cast<std::size_t>(it.w));
        return IoStat::bad_value;
      }
      return read_real_field(in, it.w, it.d, scale, target, work);
    case EditOp::L:
      return read_logical_field(in, it.w, target);
    default:  // A
      return read_text_field(in, it, target);
  }
}

// Walks the flat items with i, using counts as a stack of the repeats left for the open groups.
// "2(I5)" with three targets reads one field, jumps back once for the second, then reaches the end
// and takes the third from a new record.
IoStat read_formatted(const Format& format, RecordSource& source, std::span<const InTarget> targets) {
  const Format::Impl& f = format.impl();
  std::string record;
  IoStat status = source.next_record(record);
  if (status != IoStat::ok) return status;
  FieldReader in(record);
  std::string work;
  const std::size_t n_items = f.items.size();
  std::size_t next_target = 0;
  int scale = 0;
  int counts[kMaxGroupDepth + 1];
  int depth = 0;
  std::size_t i = 0;
  const auto next_record = [&]() {
    IoStat s = source.next_record(record);
    in.pos = 0;
    // Failures on later records come back as end_of_file; the status of the first record is passed
    // on as it is.
    return s == IoStat::ok ? s : IoStat::end_of_file;
  };
  for (;;) {
    if (i == n_items) {
      if (next_target >= targets.size()) return IoStat::ok;
      if (!f.reversion_has_data) return IoStat::bad_value;  // targets left that no field can fill
      if ((status = next_record()) != IoStat::ok) return status;
      // The scale factor is not reset here, so one set before the reused group stays in force.
      i = static_cast<std::size_t>(f.reversion);
      depth = 0;
      continue;
    }
    const EditItem& it = f.items[i];
    switch (it.op) {
      case EditOp::group_begin:
        counts[depth++] = it.repeat;
        ++i;
        break;
      case EditOp::group_end:
        if (--counts[depth - 1] > 0) {
          // Goes to the item after group_begin, since passing through it again would push a fresh
          // count.
          i = static_cast<std::size_t>(it.n) + 1;
        } else {
          --depth;
          ++i;
        }
        break;
      case EditOp::slash:
        // Runs even when no target is left, so "I5/" needs a second record unless a colon stops
        // the read first.
        for (int r = 0; r < it.repeat; ++r) {
          if ((status = next_record()) != IoStat::ok) return status;
        }
        ++i;
        break;
      case EditOp::colon:
        if (next_target >= targets.size()) return IoStat::ok;
        ++i;
        break;
      case EditOp::literal:  // skipped on input
        in.pos += static_cast<std::size_t>(it.text_size);
        ++i;
        break;
      case EditOp::scale:
        scale = it.n;
        ++i;
        break;
      case EditOp::X:
      case EditOp::TR:
        in.pos += static_cast<std::size_t>(it.n);
        ++i;
        break;
      case EditOp::TL:
        // The columns are unsigned, so a TL longer than the current position is held at 0 instead
        // of wrapping.
        in.pos = in.pos > static_cast<std::size_t>(it.n) ? in.pos - static_cast<std::size_t>(it.n) : 0;
        ++i;
        break;
      case EditOp::T:
        in.pos = static_cast<std::size_t>(it.n - 1);
        ++i;
        break;
      default:
        for (int r = 0; r < it.repeat; ++r) {
          // Tested for each repeat, so 5I3 with two targets ends with ok after two fields. Targets
          // filled before a failing field keep their values.
          if (next_target >= targets.size()) return IoStat::ok;
          if ((status = read_field(in, it, scale, targets[next_target++], work)) != IoStat::ok) return status;
        }
        ++i;
        break;
    }
  }
}

}  // namespace

IoStat read(const Format& format, RecordSource& source, std::span<const InTarget> targets) {
  return read_formatted(format, source, targets);
}

IoStat read(const Format& format, std::string_view record, std::span<const InTarget> targets) {
  // Wraps the text as a source so that both forms of read share the same walk.
  OneRecord source(record);
  return read_formatted(format, source, targets);
}

}  // namespace tyx::fio
