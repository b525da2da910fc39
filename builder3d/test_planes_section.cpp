/*
 * Reads and writes the test planes together with the run options packed into the fixed columns of
 * their first line. read_test decodes the letters into the focus data and the options, then takes
 * the extra lines these letters call for, and last the planes. write_test must put out the same
 * columns and the same order of lines, as the letters alone tell the reader which lines follow. A
 * change to a letter or column therefore has to be made in both.
 */
#include "builder3d/test_planes_section.hpp"

#include <cmath>

namespace tyx::builder3d {

namespace {

constexpr const char* tests_eof_text = "Premature end-of-file reading the test planes.\nAre you using a 2D data file?";

[[noreturn]] void refuse(const FileLine& line, std::string reason) { throw UnreadableNumber{line, std::move(reason)}; }

bool next_line(LineCursor& cursor, FileLine& line, BuilderUi& ui) {
  if (cursor.next(line)) return true;
  ui.warning(tests_eof_text);
  return false;
}

// This is the inverse of the switch in read_test. Stepping comes before the automatic method, and
// maximising the current before the three measures. The ray currents change the letter for the
// mean and r.m.s. measures only.
char focus_letter(const focus_data& f) {
  if (f.method_step) return 's';
  if (!f.method_automatic) return ' ';
  if (f.maximise_current) return 'z';
  if (f.use_maximum) return 'i';
  if (f.use_mean) return f.use_ray_currents ? 'M' : 'm';
  if (f.use_rms) return f.use_ray_currents ? 'R' : 'r';
  return ' ';
}

}  // namespace

void test::clear_entry() { *this = test{}; }

bool stochastic_in_force(const TestLineOptions& o) { return o.scattering && o.stochastic; }

// Fields are set as the lines are read, so a reading that stops or throws leaves the earlier
// fields changed and the planes read so far in the list. Planes are appended to what the list
// already holds.
ReadResult test_class::read_test(LineCursor& cursor, focus_data& f, BuilderUi& ui) {
  FileLine first;
  if (!next_line(cursor, first, ui)) return ReadResult::stopped;
  const std::string& text = first.text;

  // The number of planes in columns 1 to 3.
  const int count = Numbers(first, 1, 3).integer();
  if (count < 0) refuse(first, "The number of test planes cannot be negative.");

  // The focus method and measure, column 6.
  f.method_none = true;
  f.method_step = f.method_automatic = false;
  f.use_maximum = f.use_mean = f.use_rms = false;
  f.use_ray_currents = false;
  f.maximise_current = false;
  // The capital letters fall through to the small ones: M sets the ray currents and then all that
  // m sets.
  switch (column(text, 6)) {
    case 'M': f.use_ray_currents = true; [[fallthrough]];
    case 'm': f.use_mean = true; f.method_automatic = true; break;
    case 'R': f.use_ray_currents = true; [[fallthrough]];
    case 'r': f.use_rms = true; f.method_automatic = true; break;
    case 'i': f.use_maximum = true; f.method_automatic = true; break;
    case 'z': f.maximise_current = true; f.method_automatic = true; break;
    case 's': f.method_step = true; break;
    default: break;
  }
  f.method_none = !f.method_step && !f.method_automatic;
  const bool multiple = column(text, 4) == 'm';

  TestLineOptions& o = options;
  o.phase_space = column(text, 8) == 'p';
  o.scattering = column(text, 9) == 'S';
  // The stochastic letters count only with the scattering option.
  const char c11 = column(text, 11);
  o.stochastic = o.scattering && (c11 == 's' || c11 == 'f');
  // S in column 9 with f in column 11 sets both stochastic flags; f without S sets neither.
  o.stochastic_fully = o.stochastic && c11 == 'f';
  o.stochastic_start.reset();
  o.combine_with_lens_action = false;
  o.after_global_iterations = false;
  if (o.stochastic) {
    // An unreadable start is no error for the run: it keeps no start.
    o.stochastic_start = Numbers(first, 20, 23).try_integer();
    // A start of 3 means after the global iterations, and 0 or -2 means combined with the lens
    // action; -1 sets neither. With the letter f neither choice is derived.
    if (o.stochastic_start && !o.stochastic_fully) {
      const int k = *o.stochastic_start;
      o.combine_with_lens_action = k == 0 || k < -1;
      o.after_global_iterations = k > 0;
    }
  }
  o.point_limit_given = column(text, 10) == 'l';
  // Without the letter l the columns are not read and point_limit keeps its former value.
  if (o.point_limit_given) o.point_limit = Numbers(first, 14, 19).integer();
  o.quantised = column(text, 12) == 'q';
  o.stop_at_plane = column(text, 13) == 's';

  FileLine line;
  // The radii line comes before the stop-plane line when both are present.
  if (f.maximise_current) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    Numbers numbers(line);
    f.first_radius = numbers.real();
    f.second_radius = numbers.real();
  }
  if (o.stop_at_plane) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    o.stop_plane = Numbers(line).integer();
  }

  // A file with no planes keeps none (the list stays empty).
  no_planes = count == 0;
  for (int k = 0; k < count; ++k) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    Numbers numbers(line);
    test plane;
    plane.a = numbers.real();
    plane.b = numbers.real();
    plane.c = numbers.real();
    plane.d = numbers.real();
    if (multiple) {
      // The number is read as a real, so 2.0 is taken as 2 while 2.5 is refused. The range is
      // checked before the cast because converting a double that does not fit an int is undefined.
      const double n = numbers.real();
      if (n != std::floor(n) || std::fabs(n) > 2147483647.0) {
        refuse(line, "The crossing number of a test plane must be a whole number.");
      }
      plane.n = static_cast<int>(n);
    }
    if (list.add(plane) == 0) return ReadResult::list_full;
  }
  return ReadResult::ok;
}

int test_class::write_test(std::string& out, const focus_data& f) const {
  const int count = no_planes ? 0 : list.number();
  bool multiple = false;
  // One crossing number other than 1 makes every plane carry its number. If all are 1 they can be
  // left out, since a plane read without one keeps the default 1.
  for (int k = 0; k < count; ++k) multiple = multiple || list[k].n != 1;
  const TestLineOptions& o = options;

  // Columns 1-3 the count, then the letters of columns 4, 6 and 8 to 13.
  std::string line = count < 100 ? c_format("%-2d ", count) : c_format("%3d", count);
  // The count fills three characters (5 gives "5  ", 120 gives "120"), so the first letter lands
  // in column 4. An option that is off must still write its blank, or the later letters would
  // shift.
  line += c_format("%c %c %c%c%c%c%c%c", multiple ? 'm' : ' ', focus_letter(f), o.phase_space ? 'p' : ' ',
                   o.scattering ? 'S' : ' ', o.point_limit_given ? 'l' : ' ',
                   o.stochastic ? (o.stochastic_fully ? 'f' : 's') : ' ', o.quantised ? 'q' : ' ',
                   o.stop_at_plane ? 's' : ' ');
  // The start iteration is read from columns 20 to 23: a number of three
  // characters stands from column 21, a wider one from column 20.
  const std::string start = o.stochastic_start ? c_format("%d", *o.stochastic_start) : std::string();
  const std::string start_field = c_format("%-4s", start.c_str());
  const bool wide_start = start.size() > 3;
  if (!o.point_limit_given && o.stochastic) {
    // The text so far ends in column 13. For a start of 12, seven blanks fill columns 14 to 20 and
    // the digits stand in 21 and 22; for 1000, six blanks put it in 20 to 23. With no start the
    // field stays blank and reads back as none.
    line += (wide_start ? "      " : "       ") + start_field;
    line += "nr test planes,mult cross,iter foc,phase spc,scatt,stoch,quant,stp_tst,start itn";
  } else if (!o.point_limit_given) {
    line += " nr test planes,mult cross,iter foc,phase spc,scatt,quant,stp_tst";
  } else if (o.stochastic) {
    // Here the limit, padded to six characters, takes columns 14 to 19 in place of the blanks.
    line += c_format("%-6d", o.point_limit) + (wide_start ? "" : " ") + start_field + " ";
    line += "nr test planes,mult cross,iter foc,phase spc,scatt,quant,stp_tst,beam pts,stoch,start itn";
  } else {
    line += c_format("%-6d ", o.point_limit);
    line += "nr test planes,mult cross,iter foc,phase spc,scatt,quant,stp_tst,beam pts";
  }
  put_line(out, line);

  if (f.method_automatic && f.maximise_current) {
    put_line(out, c_format(" %.8lg %.8lg  limiting radii for maximise current option", f.first_radius,
                           f.second_radius));
  }
  if (o.stop_at_plane) put_line(out, c_format("%-2d  number of test plane at which rays are stopped", o.stop_plane));
  for (int k = 0; k < count; ++k) {
    const test& p = list[k];
    // Eight significant digits are kept, so 0.123456789 is written as 0.12345679.
    std::string plane = c_format("%.8lg %.8lg %.8lg %.8lg ", p.a, p.b, p.c, p.d);
    // The crossing number must follow d directly, as read_test takes it as the fifth number of the
    // line.
    if (multiple) plane += c_format("%d ", p.n);
    plane += "     a,b,c,d of test plane defined by a*x+b*y+c*z=d";
    put_line(out, plane);
  }
  return 1;
}

}  // namespace tyx::builder3d
