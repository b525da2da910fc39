// The header lines and the electrode section of the 2D input data file.
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string_view>

#include "builder2d/data_builder2d.hpp"
#include "builder3d/number_text.hpp"

namespace tyx::builder2d {

using builder3d::c_format;
using builder3d::column;
using builder3d::first_word;
using builder3d::lg;
using builder3d::lg_exact;
using builder3d::left_justified;
using builder3d::number_of_numbers;
using builder3d::Numbers;
using builder3d::put_line;
using builder3d::UnreadableNumber;

namespace {

// needed_line shows this text for an end of file among the header lines as well as among the
// electrodes.
constexpr const char* premature_electrodes_text =
    "Premature end-of-file reached reading electrodes.\nAre you using a 3D data file?";

// The title as written: its first letters follow the no-headers and commas
// options.
std::string written_title(const HeaderSettings& h) {
  // Works on a copy, so the title stored in the settings keeps its own first letters whatever is
  // written. An empty title passes the comparisons below without error.
  std::string t = h.data_title;
  const bool nh = t.compare(0, 2, "nh") == 0;
  if (h.commas) {
    if (t.compare(0, 3, "nhc") == 0) {
    } else if (nh) {
      // With commas chosen, "nh Gun" becomes "nhc Gun" and "Gun" becomes "nhcGun"; a title that
      // already begins with "nhc" is left alone.
      t.insert(2, 1, 'c');
    } else {
      t.insert(0, "nhc");
    }
  } else if (h.no_headers) {
    // A blank already standing third stays, so the title does not grow with
    // every save.
    if (nh) {
      if (t.size() > 2 && (t[2] == 'c' || t[2] == ' ')) t[2] = ' ';
      else t.insert(2, 1, ' ');
    } else {
      t.insert(0, "nh ");
    }
  } else if (nh) {
    t.erase(0, 2);
  }
  // The letters put in front can lengthen a title that was within the limit, and read_electrodes
  // refuses a title of more than 255 characters. Cutting here keeps the written file readable.
  if (t.size() > 255) t.resize(255);
  return t;
}

// The numbers of the electrode lines keep the digits they were given: eight
// ("%.8lg") where those are exact, else as many as they need (the run reads
// the file the builder writes).
std::string exact(double value) { return lg_exact(value, 8); }

// The words must bring their own leading blank, because nothing else parts them from the second
// number.
std::string pair_line(const std::array<double, 2>& p, const char* words) {
  std::string line = exact(p[0]);
  line += ' ';
  line += exact(p[1]);
  line += words;
  return line;
}

// A value of a users-equation line: six digits ("%lg") where they read back
// as the value once snapped to pi, else the digits the value needs.
std::string users_value(double value) {
  // For pi the six digits are "3.14159"; read back and snapped they give exactly pi, so the short
  // text is enough. The comparison is exact on purpose: a value that would come back changed is
  // written by lg_exact instead.
  const std::string text = lg(value);
  return snap_value_to_pi(std::strtod(text.c_str(), nullptr)) == value ? text : lg_exact(value, 6);
}

// The numbers of a stretched electrode's subdivision line, before its 'x' in
// column 12: the count in columns 1 to 4 and the type in 6 to 10, or, for a
// type that needs more room to keep its digits, the two together in columns
// 1 to 10; always a blank before the 'x'. Empty when they do not fit.
std::string stretch_numbers(const Electrode& e) {
  const std::string count = c_format("%u", e.subdivisions);
  const std::string type = builder3d::lg_exact_within(e.subdivision_type, 6, 5);
  // The widths 4, 1 and 6 add up to 11 columns, so the 'x' that write_electrodes appends lands in
  // column 12. A count of 20 and a type of 1.5 give "20", three blanks, "1.5" and three blanks.
  if (count.size() <= 4 && !type.empty()) return left_justified(count, 4) + ' ' + left_justified(type, 6);
  // The type needs at least a blank and one character after the count. The test also keeps the
  // unsigned subtraction below from wrapping round for a count of ten digits.
  if (count.size() + 2 > 10) return {};
  // A count of two digits leaves 10 - 2 - 1 = 7 characters for the type, in columns 4 to 10.
  const std::string wider = builder3d::lg_exact_within(e.subdivision_type, 6, 10 - count.size() - 1);
  if (wider.empty()) return {};
  return left_justified(count + ' ' + wider, 11);
}

// Unused parameters are written as a line whose first word is "0", and this test recognises that
// word again on reading. A name that begins with the digit 0 therefore counts as unused too.
bool parameter_unused(const std::string& name) { return name.empty() || name == " " || name[0] == '0'; }

// A text longer than `limit` refuses the file, naming the line.
void check_length(const FileLine& line, const std::string& text, std::size_t limit, const char* what) {
  // A text of exactly `limit` characters is accepted. The exception leaves read_electrodes at
  // once, with the settings and electrodes read so far already stored.
  if (text.size() > limit) {
    throw UnreadableNumber{line, c_format("The %s is longer than %zu characters.", what, limit)};
  }
}

// Gives the next line, or an empty one with `ended` set when there is none. Callers must test
// `ended` before they use the line. The flag also keeps the warning from being shown twice.
FileLine needed_line(LineCursor& cursor, BuilderUi& ui, bool& ended) {
  FileLine line;
  if (!cursor.next(line)) {
    if (!ended) ui.warning(premature_electrodes_text);
    ended = true;
  }
  return line;
}

void read_pair(const FileLine& line, std::array<double, 2>& p) {
  Numbers n(line);
  p[0] = n.real();
  p[1] = n.real();
}

// The comment symbols: the first run of three equal non-blank characters on
// the first type line (the writer puts them in columns 22 to 24). The
// column after the run, or 0 when there is none.
int find_comment_symbols(const std::string& text, char& symbol) {
  // Written as i + 2 < size, not as i < size - 2, because the unsigned difference would wrap round
  // for a text of fewer than two characters.
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const char c = text[i];
    if (c != ' ' && c != '\t' && text[i + 1] == c && text[i + 2] == c) {
      symbol = c;
      // The index counts from 0 and columns from 1: a run in columns 22 to 24 has i = 21, and the
      // result is 25, the column where the comment begins.
      return static_cast<int>(i) + 4;
    }
  }
  return 0;
}

// The comment of a type line: with comment symbols the text after them,
// else the text from column 20 without its leading blanks. A line that
// ends there has no comment, so that its first save adds no blank that the
// next save would take away again.
std::string type_line_comment(const std::string& text, int comment_column) {
  std::string comment;
  if (comment_column > 0) {
    // A line that ends with the symbols, or before them, gives an empty comment. Blanks that
    // follow the symbols belong to the comment and are kept.
    comment = text.size() >= static_cast<std::size_t>(comment_column) ? text.substr(comment_column - 1) : "";
  } else if (text.size() >= 20) {
    comment = text.substr(19);
    const std::size_t first = comment.find_first_not_of(' ');
    comment = first == std::string::npos ? std::string() : comment.substr(first);
  }
  // A comment that is too long is cut without a message, unlike names and equations, which refuse
  // the file through check_length.
  if (comment.size() > max_comment_length) comment.resize(max_comment_length);
  return comment;
}

// Reads the line with the two voltage numbers and, only when they differ, the gradient line after
// it, just as write_electrodes writes them. It can return with `ended` set and the electrode half
// filled, so the caller has to test the flag.
void read_two_voltages(LineCursor& cursor, Electrode& e, BuilderUi& ui, bool& ended) {
  const FileLine line = needed_line(cursor, ui, ended);
  if (ended) return;
  Numbers n(line);
  e.voltage_numbers[0] = n.uinteger();
  e.voltage_numbers[1] = n.uinteger();
  if (e.voltage_numbers[0] == e.voltage_numbers[1]) {
    e.voltages_differ = 0;
    e.along_r = 0;
    e.along_z = 0;
    return;
  }
  e.voltages_differ = 1;
  e.at_values = 1;
  const FileLine gradient = needed_line(cursor, ui, ended);
  if (ended) return;
  Numbers g(gradient);
  // The direction may be left out. "1 0.5 2.5" gives the direction r with points 0.5 and 2.5,
  // while "0.5 2.5" has only two numbers and keeps 2, the direction z. A direction other than 1
  // also means z.
  unsigned direction = 2;
  if (number_of_numbers(gradient.text) >= 3) direction = g.uinteger();
  e.application_points[0] = g.real();
  e.application_points[1] = g.real();
  const bool along_r = direction == 1;
  e.along_r = e.along_r_shown = along_r ? 1 : 0;
  e.along_z = e.along_z_shown = along_r ? 0 : 1;
}

}  // namespace

// Restores an exact multiple or fraction of pi that "%lg" wrote with six
// digits. Each value is snapped on its own (the tests of the two limits of
// one m do not depend on each other).
double snap_value_to_pi(double v) {
  constexpr double pi = std::numbers::pi;
  // The tolerance is about 0.00314, much wider than the rounding of six digits, so that 3.14 typed
  // by hand also becomes pi.
  constexpr double tolerance = 0.001 * pi;
  const double s = v >= 0 ? 1.0 : -1.0;
  // The tests use the magnitude given at the start, not the changed v, and the sign is put back
  // through s. Zero matches no test and stays zero.
  const double a = std::fabs(v);
  for (int m = 1; m <= 8; ++m) {
    // Multiples from pi to 8 pi: 6.28319 / 2 = 3.141595 lies within the tolerance, so m = 2 gives
    // 2 pi.
    if (std::fabs(a / m - pi) < tolerance) v = s * m * pi;
    // Fractions down to pi / 8: 1.0472 * 3 = 3.1416 lies within the tolerance, so m = 3 gives pi /
    // 3.
    if (std::fabs(m * a - pi) < tolerance) v = s * pi / m;
  }
  return v;
}

// Changes only the limits and parameter values of users equations. The coordinates of ends and
// centres are never snapped.
void snap_to_pi(Electrode& e) {
  for (double& v : e.variable_limits) v = snap_value_to_pi(v);
  for (double& v : e.parameter_values) v = snap_value_to_pi(v);
}

// Puts the entry back to a straight, unstretched electrode at one voltage. The names, equations,
// limits and parameter values of users equations are not reset here and keep their contents.
void Electrode::clear_entry() {
  first_end = centre = second_end = {0.0, 0.0};
  type_letter = 's';
  is_arc = 0;
  voltage_numbers = {0, 0};
  voltages_differ = 0;
  at_ends = 0;
  at_values = 1;
  subdivisions = 0;
  subdivision_type = 1.0;
  stretch_factor = 0;
  stretch_start = stretch_end = stretch_middle = {0.0, 0.0};
  stretched = 0;
  touches_previous = 0;
  application_points = {0.0, 0.0};
  along_r = along_z = along_r_shown = along_z_shown = 0;
  comment = "    ";
  inscribing = 1;
}

// Appends the header in the line order that read_electrodes expects. Much of each line is
// explanation: the reader takes only certain columns, the first word or the leading numbers, so
// those must stay in front.
void write_header(std::string& out, const DataBuilder2d& b) {
  const HeaderSettings& h = b.header;
  put_line(out, written_title(h));
  out += h.cylindrical ? "cylindrical symmetry   -cylindrical or planar symmetry? "
                       : "planar symmetry   -cylindrical or planar symmetry? ";
  out += '\n';
  put_line(out, h.processed_file_name + " name of hidden output file, for processed data ");
  put_line(out, h.ray_output_name + "  name of main output file, for ray data ");
  // The capital N exists only for level n; with another level the numbered setting has no effect
  // on the file.
  const char level = h.print_level == 'n' && h.numbered_print_level ? 'N' : h.print_level;
  if (!h.blank_comment_start) {
    // The reader takes the first non-blank character after column 1 as the cumulative option.
    // Without the option it meets the 'n' of "n/p/m/a", which is not 'c', so the explanation must
    // not begin with a c.
    put_line(out, h.cumulative_output
                      ? c_format("%c c       n/p/m/a for nearlyzero/partial/most/all print level, cumulative output file",
                                 level)
                      : c_format("%c         n/p/m/a for nearlyzero/partial/most/all printing level", level));
  } else {
    // The "bbb" has to stand in columns 5 to 7 in both formats, since the reader looks for it only
    // there.
    put_line(out, c_format(h.cumulative_output
                               ? "%c c bbb   n/p/m/a for print level, cumulative option, blank electrode comment start"
                               : "%c   bbb   n/p/m/a for print level, cumulative option, blank electrode comment start",
                           level));
  }
  // With cylindrical symmetry only the z=0 value is written, and the reader sets the other one to
  // 1 itself.
  if (h.cylindrical) {
    put_line(out, c_format("%1d   voltage reflection symmetries in z=0 plane", h.voltage_reflection[1]));
  } else {
    put_line(out, c_format("%1d %1d  voltage reflection symmetries in x=0,z=0 plane", h.voltage_reflection[0],
                           h.voltage_reflection[1]));
  }
  put_line(out, c_format("%-3d   number of different voltages", b.voltages.list.number()));
  put_line(out, lg(h.consistency_error, 8) + c_format("   %u   allowed consistency error, allow outside z's ",
                                                       h.allow_outside));
}

// Returns an empty text when the electrode can be written, else the first reason why not. `number`
// counts from 1, for the message.
std::string electrode_write_fault(const Electrode& e, int number) {
  const bool users = e.type_letter != 's' && e.type_letter != 'c';
  if (users) {
    const std::string& variable = e.names[0];
    // The reader takes the first word of this line as the name, so with a blank name it would take
    // the lower limit for it.
    if (variable.empty() || variable.find_first_not_of(' ') == std::string::npos) {
      return c_format("Electrode %d, defined by users equations, has no name for its variable.", number);
    }
  }
  if (!e.stretched) return {};
  if (e.subdivisions > 9999) {
    return c_format("Electrode %d has %u subdivisions: with the stretch option at most 9999 can be written.", number,
                    e.subdivisions);
  }
  // The same function builds the line in write_electrodes, so this check and the written columns
  // cannot disagree.
  if (stretch_numbers(e).empty()) {
    return c_format("Electrode %d: its type of subdivision %s cannot be written with all its digits in the columns "
                    "that the stretch option leaves it.",
                    number, lg_exact(e.subdivision_type, 6).c_str());
  }
  return {};
}

// Writes all electrodes even after a fault and returns the first fault found, so `out` is good for
// use only when the result is empty. The walk uses b.electrode as its work entry and moves the
// position in the list.
std::string write_electrodes(std::string& out, DataBuilder2d& b) {
  const bool cyl = b.header.cylindrical;
  const char* first_words = cyl ? " r and z of first end" : " x and z of first end";
  const char* second_words = cyl ? " r and z of second end" : " x and z of second end";
  const char* centre_words = cyl ? " r and z of centre of curvature" : " x and z of centre of curvature";
  std::string fault;
  auto& list = b.electrodes;
  Electrode& e = b.electrode;
  list.beginning();
  const int count = list.number();
  for (int k = 0; k < count; ++k) {
    list.current(e);
    list.next();
    if (fault.empty()) fault = electrode_write_fault(e, k + 1);
    const bool users = e.type_letter != 's' && e.type_letter != 'c';
    // Each of these texts is 21 characters long, which puts the comment symbols in columns 22 to
    // 24. The 'n' stands in column 15, where the reader tests it to clear `inscribing`.
    const char* type_word = e.type_letter == 's'   ? "straight electrode   "
                            : e.type_letter == 'c' ? (e.inscribing ? "circular arc         " : "circular arc  n      ")
                                                   : "users equns   n      ";
    out += type_word;
    out += b.header.comment_symbols;
    out += e.comment;
    out += '\n';
    if (!users) {
      // No first end is written here. The reader copies it from the second end of the electrode
      // before, so the order of the list matters.
      if (e.touches_previous) {
        put_line(out, "touching the previous electrode");
      } else {
        put_line(out, pair_line(e.first_end, first_words));
      }
      put_line(out, pair_line(e.second_end, second_words));
      if (e.type_letter == 'c') put_line(out, pair_line(e.centre, centre_words));
    } else {
      const std::string& variable = e.names[0];
      put_line(out, c_format("%-7.6s %s  %s     name of variable number 1 and its limits", variable.c_str(),
                             users_value(e.variable_limits[0]).c_str(), users_value(e.variable_limits[1]).c_str()));
      // names[0] is the variable, so parameter p has its name in names[p] but its value in
      // parameter_values[p - 1]. All four lines are written, used or not, because the reader
      // always takes four.
      for (int p = 1; p <= 4; ++p) {
        const std::string& name = e.names[p];
        if (parameter_unused(name)) {
          put_line(out, c_format("        0   name of parameter number %d and its fixed value", p));
        } else {
          put_line(out, c_format("%-7.6s %s   name of parameter number %d and its fixed value", name.c_str(),
                                 users_value(e.parameter_values[p - 1]).c_str(), p));
        }
      }
      put_line(out, e.equations[0]);
      put_line(out, e.equations[1]);
    }
    put_line(out, c_format("%u %u  numbers of 2 applied voltages (can be same, for equipotential electrode) ",
                           e.voltage_numbers[0], e.voltage_numbers[1]));
    if (e.voltage_numbers[0] != e.voltage_numbers[1]) {
      // The direction is always written, so the line has three numbers and the reader does not
      // fall back on its default.
      put_line(out, c_format("%u ", e.along_r ? 1u : 2u) + exact(e.application_points[0]) + ' ' +
                        exact(e.application_points[1]) + "   dir of voltage gradient,  r's or z's of application points");
    }
    if (!e.stretched) {
      put_line(out, c_format("%u ", e.subdivisions) + exact(e.subdivision_type) +
                        "  number of subdivisions, type of subdivision");
    } else {
      // The solver finds the stretch by the 'x' in column 12, with a blank
      // before it that parts it from the type.
      put_line(out, stretch_numbers(e) + "x number of subdivisions, type of subdivision");
      put_line(out, exact(e.stretch_factor) + "  stretching factor, triggered by the 'x' in 12th space in previous line");
      if (cyl) {
        put_line(out, pair_line(e.stretch_start, "  r and z of 1st end of vector that defines direction of stretch"));
        put_line(out, pair_line(e.stretch_end, "  r and z of 2nd end"));
        put_line(out, pair_line(e.stretch_middle, " r and z of middle point"));
      } else {
        put_line(out, pair_line(e.stretch_start, "  x and z of 1st end of vector that defines direction of stretch"));
        put_line(out, pair_line(e.stretch_end, "  x and z of 2nd end"));
        put_line(out, pair_line(e.stretch_middle, "  x and z of middle point"));
      }
    }
  }
  // The 'n' in column 1 is what ends the reading loop with ReadResult::ok.
  put_line(out, "no more electrode information");
  return fault;
}

// Fills the header settings and then adds electrodes to the list until a line beginning with 'n'.
// An end of file gives `stopped`, a refused add gives `list_full`, and a text that is too long
// throws.
ReadResult read_electrodes(LineCursor& cursor, DataBuilder2d& b) {
  HeaderSettings& h = b.header;
  BuilderUi& ui = b.ui;
  bool ended = false;
  // The header.
  FileLine line = needed_line(cursor, ui, ended);
  if (ended) return ReadResult::stopped;
  // The title is stored with its option letters; written_title adjusts them when the file is
  // saved.
  h.data_title = line.text;
  check_length(line, h.data_title, 255, "title");
  if (h.data_title.compare(0, 2, "nh") == 0) {
    h.no_headers = true;
    h.commas_enabled = true;
    if (h.data_title.compare(0, 3, "nhc") == 0) h.commas = true;
  }
  line = needed_line(cursor, ui, ended);
  if (ended) return ReadResult::stopped;
  h.cylindrical = column(line.text, 1) == 'c';
  if (!h.cylindrical && column(line.text, 1) != 'p') {
    cursor.note_misread(line, "The letter for the symmetry is c or p in column 1; the data builder\n"
                              "takes planar symmetry.");
  }
  for (std::string* name : {&h.processed_file_name, &h.ray_output_name}) {
    line = needed_line(cursor, ui, ended);
    if (ended) return ReadResult::stopped;
    *name = first_word(line.text);
    if (name->empty()) throw UnreadableNumber{line, "A file name is expected."};
    check_length(line, *name, max_header_name_length, "file name");
  }
  line = needed_line(cursor, ui, ended);
  if (ended) return ReadResult::stopped;
  {
    const char letter = column(line.text, 1);
    h.print_level = (letter == 'n' || letter == 'N')   ? 'n'
                    : (letter == 'p' || letter == 'P') ? 'p'
                    : (letter == 'm' || letter == 'M') ? 'm'
                                                       : 'a';
    h.numbered_print_level = letter == 'N';
    // The run takes n, N, p, m or a; the builder would write another letter
    // as one of these.
    if (std::string_view("nNpma").find(letter) == std::string_view::npos) {
      cursor.note_misread(line, "The printing level is n, N, p, m or a in column 1; the data builder\nwould write " +
                                    std::string(1, h.print_level) + ".");
    }
    // The search starts at index 1 to step over the level letter. In "n c bbb" it finds the 'c',
    // in "n   bbb" the first 'b', which means no cumulative output.
    const std::size_t option = line.text.find_first_not_of(' ', 1);
    h.cumulative_output = option != std::string::npos && line.text[option] == 'c';
    h.blank_comment_start = builder3d::columns(line.text, 5, 7) == "bbb";
  }
  line = needed_line(cursor, ui, ended);
  if (ended) return ReadResult::stopped;
  {
    bool misread = false;
    // Replaces a value outside -1 to 1 by 0 and remembers that it did, so that one note covers the
    // line even when both values are wrong.
    const auto choice = [&misread](int v) {
      if (v >= -1 && v <= 1) return v;
      misread = true;
      return 0;
    };
    Numbers n(line);
    if (h.cylindrical) {
      h.voltage_reflection = {1, choice(n.integer())};
    } else {
      const int x = n.integer();
      h.voltage_reflection = {choice(x), choice(n.integer())};
    }
    if (misread) {
      cursor.note_misread(line, "A voltage reflection symmetry is 0, 1 or -1; the data builder would write 0.");
    }
  }
  line = needed_line(cursor, ui, ended);
  if (ended) return ReadResult::stopped;
  b.voltages.voltage_count = Numbers(line).count();
  line = needed_line(cursor, ui, ended);
  if (ended) return ReadResult::stopped;
  {
    Numbers n(line);
    h.consistency_error = n.real();
    h.allow_outside = number_of_numbers(line.text) == 1 ? 0 : n.uinteger();
  }

  // The electrodes.
  auto& list = b.electrodes;
  list.beginning();
  // One work entry serves all electrodes. Fields that an electrode's lines do not set, such as the
  // centre of a straight one, keep what an earlier electrode left there.
  Electrode& e = b.electrode;
  bool first_done = false;
  int comment_column = 0;
  // Kept apart from the work entry because a touching electrode reads its own second end into
  // e.second_end before its first end is filled in.
  std::array<double, 2> previous_second = e.second_end;
  for (;;) {
    line = needed_line(cursor, ui, ended);
    // No electrode has been begun here, so nothing is added. Further down an end of file breaks
    // out of the loop instead, and the unfinished electrode is added after it.
    if (ended) return ReadResult::stopped;
    const char letter = column(line.text, 1);
    if (letter == 'n') return ReadResult::ok;
    if (letter != 's' && letter != 'c' && letter != 'u') {
      // The run stops at such a line; the builder passes over it.
      cursor.note_misread(line, "The line does not begin an electrode (s, c, u or n in column 1),\n"
                                "so the data builder passes over it.");
      continue;
    }
    // The comment column and symbols come from the first electrode alone and hold for all later
    // type lines.
    if (!first_done) {
      char symbol = ' ';
      comment_column = find_comment_symbols(line.text, symbol);
      h.comment_symbols = comment_column > 0 ? std::string(3, symbol) : std::string(3, ' ');
    }
    e.type_letter = letter;
    e.inscribing = column(line.text, 15) == 'n' ? 0 : 1;
    e.comment = type_line_comment(line.text, comment_column);
    if (letter != 'u') {
      e.regular = 1;
      e.users_equations = 0;
      FileLine ends = needed_line(cursor, ui, ended);
      if (ended) break;
      const char first = column(ends.text, 1);
      if (first == 't') {
        e.touches_previous = 1;
        ends = needed_line(cursor, ui, ended);
        if (ended) break;
        read_pair(ends, e.second_end);
        e.first_end = previous_second;
      } else {
        e.touches_previous = 0;
        // A line beginning with 'n' in place of the first end is passed over, and the two ends are
        // read from the lines after it.
        if (first == 'n') {
          ends = needed_line(cursor, ui, ended);
          if (ended) break;
        }
        read_pair(ends, e.first_end);
        ends = needed_line(cursor, ui, ended);
        if (ended) break;
        read_pair(ends, e.second_end);
      }
      e.is_arc = letter == 'c' ? 1 : 0;
      if (e.is_arc) {
        ends = needed_line(cursor, ui, ended);
        if (ended) break;
        read_pair(ends, e.centre);
      }
    } else {
      e.regular = 0;
      e.users_equations = 1;
      FileLine names = needed_line(cursor, ui, ended);
      if (ended) break;
      {
        Numbers n(names);
        e.names[0] = first_word(names.text);
        check_length(names, e.names[0], max_name_length, "name of the variable");
        // The name must be stepped over first, or the reading of the limits would begin at the
        // name.
        n.skip_word();
        e.variable_limits[0] = n.real();
        e.variable_limits[1] = n.real();
      }
      for (int p = 1; p <= 4; ++p) {
        names = needed_line(cursor, ui, ended);
        if (ended) break;
        std::string name = first_word(names.text);
        if (parameter_unused(name)) {
          // The single blank is one of the marks parameter_unused knows, so the parameter is
          // written as unused again.
          e.names[p] = " ";
          e.parameter_values[p - 1] = 0;
        } else {
          check_length(names, name, max_name_length, "name of the parameter");
          Numbers n(names);
          n.skip_word();
          e.names[p] = name;
          e.parameter_values[p - 1] = n.real();
        }
      }
      // The break inside the loop over the parameters leaves only that loop; this second test
      // leaves the loop over the electrodes. The equations and the stretch points below need the
      // same pair of tests.
      if (ended) break;
      for (std::string& equation : e.equations) {
        names = needed_line(cursor, ui, ended);
        if (ended) break;
        const std::size_t start = names.text.find_first_not_of(' ');
        // Leading blanks are dropped before the length is checked, so they do not count towards
        // the limit. A blank line gives an empty equation.
        equation = start == std::string::npos ? std::string() : names.text.substr(start);
        check_length(names, equation, max_equation_length, "equation");
      }
      if (ended) break;
      snap_to_pi(e);
    }
    read_two_voltages(cursor, e, ui, ended);
    if (ended) break;
    const FileLine subdivision = needed_line(cursor, ui, ended);
    if (ended) break;
    e.stretched = column(subdivision.text, 12) == 'x' ? 1 : 0;
    {
      // Before a stretch 'x' the numbers end in column 11.
      Numbers n = e.stretched ? Numbers(subdivision, 1, 11) : Numbers(subdivision);
      e.subdivisions = n.uinteger();
      e.subdivision_type = n.real();
    }
    if (e.stretched) {
      FileLine s = needed_line(cursor, ui, ended);
      if (ended) break;
      e.stretch_factor = Numbers(s).real();
      for (auto* point : {&e.stretch_start, &e.stretch_end, &e.stretch_middle}) {
        s = needed_line(cursor, ui, ended);
        if (ended) break;
        read_pair(s, *point);
      }
      if (ended) break;
    }
    // The electrode is added only when all its lines have been read. When the list is full, the
    // electrodes added before stay in it.
    if (list.add(e) == 0) return ReadResult::list_full;
    previous_second = e.second_end;
    first_done = true;
  }
  // The end of the file cut the electrode short: what was read is kept.
  if (list.add(e) == 0) return ReadResult::list_full;
  return ReadResult::stopped;
}

}  // namespace tyx::builder2d
