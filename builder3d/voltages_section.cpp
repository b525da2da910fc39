/*
 * Reads voltage lines into a list of records and writes the list back as lines, along with the
 * item that names the time-data file. `read_voltage_lines` passes each line through one reused
 * working record and then adds that record to the list. The first line of a time-dependent section
 * settles its mode, and later lines are held against it. A wrong count, mixed forms or a line of a
 * later section give a warning and set `lines_misread`, while an unreadable number throws. On
 * writing, the form flags of each record choose the layout of its line.
 */
#include "builder3d/voltages_section.hpp"

#include <cctype>
#include <cmath>
#include <string_view>

#include "builder3d/number_text.hpp"

namespace tyx::builder3d {

namespace {

// Below this a period or an amplitude (ms, V) counts as zero.
constexpr double zero_threshold = 1e-10;
// The period given to a wave form of zero period and zero amplitude (ms).
constexpr double no_period = 1e9;

constexpr const char* short_list_text =
    "Warning, the number of entries in the list of applied voltages\nis smaller than the specified number of "
    "voltages.\nThis can occur with incorrect manual editing.\nAre you using a 2D data file?";

constexpr const char* count_text =
    "The number of applied voltages on a line must be either:"
    "\n (1) 1, for constant voltages, or"
    "\n (2) 4, for sinusoidal wave form, or"
    "\n (3) 11, for line-section wave form, or"
    "\n (4) 1, for user-supplied time-dependence."
    "\nThese conditions are violated.\n"
    "\nDoes the voltage comment start with a number?"
    "\n-if so the number might be confused with a time parameter."
    "\n-did you use databuilder to add the number and then"
    "\n forget to remove it -in which case manual editing is needed."
    "\nOr are you combining time dependence with related voltages,"
    "\nwhich is not allowed.\n";

constexpr const char* zero_period_text = "The period of a time-dependent voltage is zero\n but the amplitude is non-zero.";

constexpr const char* mixed_form_text =
    "Applied voltages must be either:"
    "\n (1) all constant, independent of time, or"
    "\n (2) all either sinusoidal or line-section form, or"
    "\n (3) all user-supplied time-dependence."
    "\nThese conditions are violated.\n";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The column at which the builder writes the comment of a constant voltage.
constexpr std::size_t comment_column = 21;

// Sets the four flags together so that none is left over from the line before in the reused
// record. Callers pass a single 1.
void set_form(voltages& v, int constant, int sinusoidal, int line_section, int user_defined) {
  v.constant = constant;
  v.sinusoidal = sinusoidal;
  v.line_section = line_section;
  v.user_defined = user_defined;
}

}  // namespace

void voltages::clear_entry() {
  values.fill(0.0);
  comment.assign(1, ' ');
}

// Reads a voltage line of a time-dependent file: the numbers before the
// comment (at most 11) and the comment, which starts at the word holding
// the first letter other than the exponent letters e and E. False when the
// line holds a number of values that no form has.
bool read_time_dependent_voltage_line(const FileLine& line, voltages& v, TimeDependence mode, BuilderUi& ui) {
  // The record still holds the previous line's numbers; without this, a shorter line would keep
  // its tail.
  v.values.fill(0.0);
  std::string_view s = line.text;
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);

  // Without a letter the comment is empty and the whole line is read as numbers.
  std::size_t comment_start = s.size();
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isalpha(c) && c < 128 && c != 'e' && c != 'E') {
      std::size_t w = i;
      while (w > 0 && !is_blank(s[w - 1])) --w;
      // Goes back to the start of the word, so that a digit in front of the letter stays in the
      // comment: "5 2nd gate" gives the value 5 and the comment "2nd gate", not two values.
      comment_start = w;
      break;
    }
  }
  std::string_view comment = s.substr(comment_start);
  for (std::size_t i = 0; i + 2 < comment.size(); ++i) {
    if (comment[i] == '-' && ((comment[i + 1] == 's' && comment[i + 2] == 'e') ||
                              (comment[i + 1] == 'n' && comment[i + 2] == 'o'))) {
      // Blanks before the note reference stay: "5 gate -no 3" leaves "gate" and one blank.
      comment = comment.substr(0, i);
      break;
    }
  }
  v.comment = std::string(comment);

  std::string_view numbers = s.substr(0, comment_start);
  bool misread = false;
  int count = 0;
  // The limit is the size of `values`. Whatever stands after the eleventh number is not looked at,
  // so it is neither counted nor refused.
  while (count < 11) {
    while (!numbers.empty() && (is_blank(numbers.front()) || numbers.front() == ',')) numbers.remove_prefix(1);
    if (numbers.empty()) break;
    std::size_t j = 0;
    while (j < numbers.size() && !is_blank(numbers[j]) && numbers[j] != ',') ++j;
    const auto value = parse_real(numbers.substr(0, j));
    if (!value) throw UnreadableNumber{line};
    v.values[count++] = *value;
    numbers.remove_prefix(j);
  }
  // An empty line, or one that starts with its comment, has no voltage to give.
  if (count == 0) throw UnreadableNumber{line};

  if (count == 1 || count == 2) {
    // One number alone cannot tell a constant from a user-defined voltage, so the mode of the
    // section decides.
    if (mode == TimeDependence::user_defined) set_form(v, 0, 0, 0, 1);
    else set_form(v, 1, 0, 0, 0);
  } else if (count == 4) {
    set_form(v, 0, 1, 0, 0);
  } else if (count == 11) {
    set_form(v, 0, 0, 1, 0);
  } else {
    ui.warning(count_text);
    misread = true;
  }

  // The period is a divisor in the wave form, so zero cannot stand. "1 0 0 0" has no amplitude and
  // gets 1e9, which leaves the voltage at V0; with an amplitude the period stays as read and only
  // the warning is given.
  if (v.sinusoidal && std::fabs(v.values[2]) < zero_threshold) {
    if (std::fabs(v.values[1]) >= zero_threshold) ui.warning(zero_period_text);
    else v.values[2] = no_period;
  } else if (v.line_section && std::fabs(v.values[9]) < zero_threshold) {
    bool amplitude = false;
    // Entries 1 to 4 are the voltage steps and entry 9 the period; one step above the threshold is
    // enough to count as an amplitude.
    for (int k = 1; k <= 4; ++k) amplitude = amplitude || std::fabs(v.values[k]) >= zero_threshold;
    if (amplitude) ui.warning(zero_period_text);
    else v.values[9] = no_period;
  }
  return !misread;
}

ReadResult read_voltage_lines(LineCursor& cursor, VoltageLines target, BuilderUi& ui, const VoltageLineTexts& texts) {
  // This refers to the caller's flag, so a result from an earlier reading is dropped first.
  target.lines_misread = false;
  for (int k = 0; k < target.count; ++k) {
    FileLine line;
    if (!cursor.next(line)) {
      if (texts.premature_end != nullptr) ui.warning(texts.premature_end);
      // Voltages read before the end of the file remain in the list.
      return ReadResult::stopped;
    }
    // Only the character in column 1 is tested, without skipping blanks. The line is then read as
    // a voltage all the same; with the letters given by `read_voltages` its first word is no
    // number and throws, so the warning and the flag come before the exception.
    if (!line.text.empty() && std::string_view(texts.later_section_letters).find(line.text[0]) != std::string_view::npos) {
      ui.warning(texts.short_list);
      target.lines_misread = true;
    }

    voltages& v = target.shown;
    TimeDependence& mode = target.mode;
    // The mode is tested again for each line. If the first line of a section not marked
    // user-defined has one number, the mode turns constant, and the remaining lines come through
    // here, where only their first number is read.
    if (mode == TimeDependence::constant) {
      set_form(v, 1, 0, 0, 0);
      v.comment = constant_voltage_comment(line.text);
      Numbers numbers(line);
      v.values[0] = numbers.real();
    } else {
      if (!read_time_dependent_voltage_line(line, v, mode, ui)) target.lines_misread = true;
      if (v.comment.empty() && texts.blank_missing_comment) v.comment.assign(1, ' ');
      const bool constant_form = v.constant != 0;
      const bool wave_form = v.sinusoidal != 0 || v.line_section != 0;
      if (k == 0) {
        if (constant_form) mode = TimeDependence::constant;
        else if (wave_form) mode = TimeDependence::sinusoidal_or_line_section;
        else mode = TimeDependence::user_defined;
      } else {
        // After a first line with four numbers, "5 gate" is marked constant and so counts as
        // mixed. It is still added to the list, which keeps the records in step with the lines.
        const bool mixed = (constant_form && mode != TimeDependence::constant) ||
                           (wave_form && mode != TimeDependence::sinusoidal_or_line_section) ||
                           (v.user_defined != 0 && mode != TimeDependence::user_defined);
        if (mixed) {
          ui.warning(mixed_form_text);
          target.lines_misread = true;
        }
      }
    }
    if (target.list.add(v) == 0) return ReadResult::list_full;
  }
  return ReadResult::ok;
}

ReadResult voltage_class::read_voltages(LineCursor& cursor, BuilderUi& ui) {
  static constexpr VoltageLineTexts texts{"Premature end-of-file while reading voltages.\nAre you using a 2D data file?",
                                          short_list_text, "nuhsldagixyo", false};
  // The list, record, mode and flag go in as references, so the reading changes this object
  // directly; the count is a copy.
  return read_voltage_lines(cursor, VoltageLines{list, shown, mode, header_count, lines_misread}, ui, texts);
}

std::string voltage_line(const voltages& v) {
  const auto& x = v.values;
  const char* comment = v.comment.c_str();
  // Seven decimals where they give the value, so that the run reads the
  // voltage the file holds.
  if (v.constant) return constant_voltage_line(exponent_exact(x[0], 7), v.comment);
  // Eight significant digits are written, so 0.123456789 becomes 0.12345679.
  if (v.sinusoidal) return c_format("%.8lg %.8lg %.8lg %.8lg  %s", x[0], x[1], x[2], x[3], comment);
  if (v.line_section) {
    return c_format("%.8lg %.8lg %.8lg %.8lg %.8lg %.8lg %.8lg %.8lg %.8lg %.8lg %.8lg %s", x[0], x[1], x[2], x[3],
                    x[4], x[5], x[6], x[7], x[8], x[9], x[10], comment);
  }
  return c_format("%-8.8lg                %s", x[0], comment);
}

std::string constant_voltage_line(const std::string& value_text, const std::string& comment) {
  // A value of 19 characters still leaves one blank before column 21. One of 20 would touch the
  // comment, so it gets a blank of its own and the comment starts in column 22.
  if (value_text.size() < comment_column - 1) return left_justified(value_text, comment_column - 1) + comment;
  return value_text + " " + comment;
}

std::string constant_voltage_comment(std::string_view line) {
  std::size_t value_end = 0;
  while (value_end < line.size() && is_blank(line[value_end])) ++value_end;
  while (value_end < line.size() && !is_blank(line[value_end])) ++value_end;
  std::size_t word = value_end;
  while (word < line.size() && is_blank(line[word])) ++word;
  const std::size_t column_21 = comment_column - 1;
  std::size_t start = column_21;
  // Indexes count from 0, so column 21 is index 20. "5 gate" has its word at index 2 and gives
  // "gate". With the word at index 23 after a short value, the comment starts at index 20 and
  // keeps its three leading blanks. A value of 20 characters ends at index 20, and starting at the
  // word skips the separating blank.
  if (word < column_21 || value_end >= column_21) start = word;
  return start < line.size() ? std::string(line.substr(start)) : std::string();
}

void voltage_class::write_voltages(std::string& out, bool electrodes_present, BuilderUi& ui) {
  header_count = list.number();
  list.beginning();
  for (int k = 0; k < header_count; ++k) {
    // `shown` serves as the buffer, so its earlier content is replaced and it ends up holding the
    // last voltage written.
    list.current(shown);
    list.next();
    put_line(out, voltage_line(shown));
  }
  if (header_count == 0 && electrodes_present) {
    ui.warning("Warning, the number of voltages is zero\nand there are electrodes.\nAre you using a 2D data file?");
  }
}

void read_timedata_filename(LineCursor& cursor, voltage_class& v) {
  FileLine line;
  if (!cursor.next(line)) {
    v.timedata_file = default_timedata_file;
    return;
  }
  // The z line is used up together with the name line after it. A blank name line gives the
  // default name; if the file ends right after the z line, the name stays as it was.
  if (column(line.text, 1) == 'z') {
    FileLine name;
    if (cursor.next(name)) {
      const std::string word = first_word(name.text);
      v.timedata_file = word.empty() ? default_timedata_file : word;
    }
    return;
  }
  v.timedata_file = default_timedata_file;
  // Works only because no other `next` has come between: the cursor can give back just the line it
  // read last.
  cursor.unread();
}

void write_timedata_filename(std::string& out, const voltage_class& v) {
  put_line(out, "z user-defined time dependence");
  // The name must come first on its line, since the reader takes the first word and ignores the
  // rest; a name with a blank in it would be cut there.
  put_line(out, c_format("%s name of data file for user-defined time dependence", v.timedata_file.c_str()));
}

}  // namespace tyx::builder3d
