/*
 * Converts the first eight lines of the input data file to and from the header settings, the
 * symmetries, the voltage count and the colouring mode. Reader and writer go through the lines in
 * the same fixed order, and several letters count only in a given column, so the writer's formats
 * and the reader's column tests must change together. The colouring mode travels through the
 * shared settings word, which the reader fills and the writer consults. The title carries the
 * output-form prefix, which is matched to the flags just before it is written.
 */
#include "builder3d/header_section.hpp"

#include <string_view>

namespace tyx::builder3d {

namespace {

bool begins_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

constexpr const char* electrodes_eof_text =
    "Premature end-of-file while reading electrodes.\nAre you using a 2D data file?";

}  // namespace

// The commas flag is tested first, so it wins over no_headers. A title that already has the wanted
// prefix is left alone, so repeated writing does not stack prefixes: with commas set, "beam"
// becomes "nhcbeam" and "nh beam" becomes "nhc beam", and both then stay as they are.
void apply_title_prefix(header_info& h) {
  std::string& t = h.title;
  if (h.commas) {
    if (begins_with(t, "nhc")) {
    } else if (begins_with(t, "nh")) {
      t = "nhc" + t.substr(2);
    } else {
      t = "nhc" + t;
    }
  } else if (h.no_headers) {
    if (!begins_with(t, "nh")) {
      t = "nh " + t;
    } else if (t.size() > 2 && t[2] == 'c') {
      // Only the comma mark is blanked: any other third character is part
      // of the title.
      t[2] = ' ';
    }
  } else if (begins_with(t, "nh")) {
    t.erase(0, 2);
  }
}

void write_header(std::string& out, header_info& h, symmetry_info& symmetry, const voltage_class& voltages,
                  BuilderSettings& settings) {
  apply_title_prefix(h);
  put_line(out, h.title);
  put_line(out, c_format("%s name of hidden output file, for processed data", h.processed_file.c_str()));
  put_line(out, c_format("%s  name of main ray output file, for ray data", h.ray_file.c_str()));

  // The letter a stands when no level flag is set. N needs level_numbered together with
  // level_nearly_zero; level_numbered alone has no effect.
  char level = 'a';
  if (h.level_nearly_zero) level = h.level_numbered ? 'N' : 'n';
  else if (h.level_partial) level = 'p';
  else if (h.level_most) level = 'm';
  const int mode = settings.word[colouring_mode_word];
  // The settings word overrides the mode held in the header, and a value other than 1 or 2 is
  // written as i.
  h.colouring_mode = mode;
  const char letter = mode == 1 ? 'v' : mode == 2 ? 'e' : 'i';
  // The spacing is part of the format: the level falls in column 1, the cumulative letter or a
  // blank in column 3 and the colour letter in column 8, where the reader looks for it.
  put_line(out, c_format("%c %c    %c  n/p/m/a for print level, cumulative, colour electrodes", level,
                         h.cumulative ? 'c' : ' ', letter));

  write_symmetry_line(out, symmetry);

  const int count = voltages.list.number();
  // The count is padded to three characters so that s or t falls in column 6, as the reader
  // expects. The constant form leaves that column blank, for counts up to 999.
  switch (voltages.mode) {
    case TimeDependence::constant:
      put_line(out, c_format("%-3d   number of different voltages (time-independent)", count));
      break;
    case TimeDependence::sinusoidal_or_line_section:
      put_line(out, c_format("%-3d  s   number of different voltages, time dependence", count));
      break;
    case TimeDependence::user_defined:
      put_line(out, c_format("%-3d  t User-defined time dependence, through custom3d.dll", count));
      break;
  }

  // Three numbers are written even when the last is 0, so reading the line back takes the
  // three-number branch.
  put_line(out, c_format("%.8lg  %.8lg    %u   allowed consistency error, side/length ratio check, allow outside zs",
                         h.consistency_error, h.side_length_ratio, h.allow_outside));
  char inscribe = 'a';
  if (h.inscribe_always) inscribe = 'a';
  else if (h.inscribe_sometimes) inscribe = 's';
  else if (h.inscribe_never) inscribe = 'n';
  put_line(out, c_format("%c  apply inscribing correction (a/s/n=always/sometimes/never)", inscribe));
}

// A stop part-way leaves the values of the lines already read in place; nothing is rolled back.
ReadResult read_header(LineCursor& cursor, header_info& h, symmetry_info& symmetry, voltage_class& voltages,
                       BuilderSettings& settings, BuilderUi& ui) {
  FileLine line;
  auto next = [&]() {
    if (cursor.next(line)) return true;
    ui.warning(electrodes_eof_text);
    return false;
  };

  // Line 1: the title and its output-form prefix.
  if (!next()) return ReadResult::stopped;
  h.title = line.text;
  if (begins_with(h.title, "nh")) {
    // The title keeps its prefix here; the flags only record it. For "nhc" both no_headers and
    // commas become true.
    h.no_headers = true;
    h.commas_enabled = true;
    if (column(h.title, 3) == 'c') h.commas = true;
  }

  // Lines 2 and 3: the names are the first words.
  if (!next()) return ReadResult::stopped;
  // A line without a word leaves the earlier or default file name.
  if (std::string word = first_word(line.text); !word.empty()) h.processed_file = word;
  if (!next()) return ReadResult::stopped;
  if (std::string word = first_word(line.text); !word.empty()) h.ray_file = word;

  // Line 4: printing level, cumulative letter, colour letter in column 8.
  if (!next()) return ReadResult::stopped;
  {
    const std::string& t = line.text;
    const char level = t.empty() ? '\0' : t[0];
    char cumulative = '\0';
    if (t.size() > 1) {
      // The cumulative letter is the first non-blank after column 1, wherever it stands. In "p
      // i" that is the colour letter i, which is not c, so cumulative becomes false.
      const std::size_t at = t.find_first_not_of(' ', 1);
      if (at != std::string::npos) cumulative = t[at];
    }
    h.cumulative = cumulative == 'c';
    h.level_nearly_zero = h.level_partial = h.level_most = h.level_all = false;
    if (level == 'n' || level == 'N') h.level_nearly_zero = true;
    else if (level == 'p') h.level_partial = true;
    else if (level == 'm') h.level_most = true;
    else h.level_all = true;
    h.level_numbered = level == 'N';
    // The run takes n, N, p, m or a; the builder would write another letter
    // as a.
    if (level == '\0' || std::string_view("nNpma").find(level) == std::string_view::npos) {
      cursor.note_misread(line, "The printing level is n, N, p, m or a in column 1; the data builder\nwould write a.");
    }
    const char colour = column(t, 8);
    // Mode 1 is also the result for a missing or unknown letter; this flag tells that case from a
    // real v.
    h.colour_letter_read = colour == 'v' || colour == 'e' || colour == 'i';
    h.colouring_mode = colour == 'e' ? 2 : colour == 'i' ? 3 : 1;
    settings.word[colouring_mode_word] = h.colouring_mode;
  }

  // Line 5: the reflection symmetries.
  if (!next()) return ReadResult::stopped;
  read_symmetry_line(line, symmetry);
  for (const int value : symmetry.plane_value) {
    if (value < -1 || value > 1) {
      cursor.note_misread(line, "A voltage reflection symmetry is 0, 1 or -1; the data builder would write 0.");
      break;
    }
  }

  // Line 6: the number of voltages and the time-dependence letter.
  if (!next()) return ReadResult::stopped;
  {
    Numbers numbers(line);
    // The count goes to header_count, whereas the writer takes its count from the list.
    voltages.header_count = numbers.count();
    const char letter = column(line.text, 6);
    if (letter == 's' || letter == 'S') voltages.mode = TimeDependence::sinusoidal_or_line_section;
    else if (letter == 't' || letter == 'T') voltages.mode = TimeDependence::user_defined;
    else voltages.mode = TimeDependence::constant;
  }

  // Line 7: consistency error, side/length ratio and, unless the line holds
  // exactly two numbers, the allow-outside number.
  if (!next()) return ReadResult::stopped;
  {
    Numbers numbers(line);
    // With "0.001 20 allowed error" there are two leading numbers, so allow_outside is set to 0
    // instead of being sought in the text.
    if (count_leading_numbers(line.text) == 2) {
      h.consistency_error = numbers.real();
      h.side_length_ratio = numbers.real();
      h.allow_outside = 0;
    } else {
      h.consistency_error = numbers.real();
      h.side_length_ratio = numbers.real();
      h.allow_outside = numbers.uinteger();
    }
  }

  // Line 8: the inscribing letter.
  if (!next()) return ReadResult::stopped;
  {
    const char letter = column(line.text, 1);
    // Another letter leaves all three flags false, which the writer turns into a.
    h.inscribe_always = letter == 'a';
    h.inscribe_sometimes = letter == 's';
    h.inscribe_never = letter == 'n';
  }
  return ReadResult::ok;
}

}  // namespace tyx::builder3d
