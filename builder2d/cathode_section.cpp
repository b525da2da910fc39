/*
 * Turns a cathode ray source into its lines of the data file and back. read_cathode takes the
 * lines after the keyword line one by one into a cathode_source, and throws UnreadableNumber for a
 * line that the run would misread. write_cathode puts out the keyword lines and then the same
 * lines in the same order, with the layout chosen by the kind and its options. Reader and writer
 * share no description of the layout, so a change to one must be matched in the other.
 */
#include "builder2d/cathode_section.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "builder3d/cathode_section.hpp"
#include "common/count_limits.hpp"
#include "builder3d/number_text.hpp"

namespace tyx::builder2d {

using builder3d::c_format;
using builder3d::column;
using builder3d::FileLine;
using builder3d::LineCursor;
using builder3d::Numbers;
using builder3d::put_line;
using builder3d::ReadResult;
using builder3d::UnreadableNumber;

namespace {
namespace cathode_lines {

constexpr const char* eof_text = "Premature end-of-file reached reading ray sources.\nAre you using a 3D data file?";

// A Richardson law needs a work function and a Richardson constant of at
// least this much.
constexpr double richardson_threshold = 0.001;

// Never returns, so the code after a failed check can rely on the condition: a Richardson
// constant, for instance, is surely present once its test is passed. FILEOPEN catches the
// exception and refuses the file.
[[noreturn]] void refuse(const FileLine& line, std::string reason) { throw UnreadableNumber{line, std::move(reason)}; }

bool next_line(LineCursor& cursor, FileLine& line, builder3d::BuilderUi& ui) {
  if (cursor.next(line)) return true;
  ui.warning(eof_text);
  return false;
}

// The heads are padded to 24 characters, so the xm, xa or xs tail starts in column 25 in all eight
// forms. A changed head must keep that width.
std::string nano_keyword_line(const std::string& kind, const RaySourceSettings& s) {
  static constexpr const char* fie_heads[] = {"field emission cathode  ", "fie no iterations       ",
                                              "Pield emission cathode  ", "Pie no iterations       "};
  static constexpr const char* ext_heads[] = {"ext schottky cathode    ", "ext no iterations       ",
                                              "Pxt schottky cathode    ", "Pxt no iterations       "};
  // Index into the heads: pulsed adds 2 and no iterations adds 1, so a pulsed beam without
  // iterations takes entry 3.
  const int form = (s.pulsed_beam ? 2 : 0) + (s.no_iterations ? 1 : 0);
  if (kind == "ext") return std::string(ext_heads[form]) + c_format("xm %.8lg = distance moved", s.nano_value);
  // A distance moved takes precedence over an added energy, and with neither flag set the value is
  // written as a starting energy. The ext kind above has only the distance.
  const char* tail = s.nano_move ? "xm %.8lg = distance moved" : s.nano_add ? "xa %.8lg = added energy"
                                                                            : "xs %.8lg = starting energy";
  return std::string(fie_heads[form]) + c_format(tail, s.nano_value);
}

// The count's magnitude, formed without overflow for any count a dialog
// may have stored.
long long count_magnitude(int n) { return std::llabs(static_cast<long long>(n)); }

void write_count_line(std::string& out, const std::string& kind, const cathode_source& c) {
  // The sign carries the choice between electrodes and segments: a count of 5 is written as -5 for
  // electrodes. Taking the magnitude first makes the result independent of the sign c.n happens to
  // have.
  const long long n = c.by_electrodes ? -count_magnitude(c.n) : count_magnitude(c.n);
  const bool electrodes = c.by_electrodes != 0;
  // Only kinds that pass carries_particle_line may have four numbers here, because read_cathode
  // looks for a work function and Richardson constant only for them. The other kinds get the
  // two-number form whatever temperature_form says.
  if (carries_particle_line(kind) && c.temperature_form) {
    const char* pattern = electrodes ? (kind == "us1" ? "%lld %.8lg %.8lg %.8lg  -(nmbr electrodes), initial temp, work "
                                                        "fn, richardsons const (A/sq-cm)"
                                                      : "%lld %.8lg %.8lg %.8lg -(nmbr electrodes), initial temp, work "
                                                        "fn, richardsons const (A/sq-cm)")
                                     : "%lld %.8lg %.8lg %.8lg  nmbr segments, initial temp, work fn, richardsons const "
                                       "(A/sq-cm)";
    put_line(out, c_format(pattern, n, c.first_value, c.work_function, c.richardson_constant));
    return;
  }
  const char* what = "initial current density (mA/sq-mm)";
  if (kind == "fie" || kind == "ext") what = "work function(eV) ";
  if (kind == "zer") what = "current density";
  if (kind == "us2") what = "factor for starting distance";
  // The text after the numbers is needed: for the, us1 and zer, read_cathode refuses a count line
  // that ends after its second number.
  put_line(out, electrodes ? c_format("%lld %.8lg  -(number of electrodes), %s", n, c.first_value, what)
                           : c_format("%lld %.8lg   number of segments, %s", n, c.first_value, what));
}

}  // namespace cathode_lines
}  // namespace

// The nano forms come first because they replace the plain fie and ext lines, then zer, then the
// table. An unknown kind gives an empty string.
std::string cathode_keyword_line(const RaySourceSettings& s) {
  const std::string& kind = s.kind;
  if ((kind == "fie" || kind == "ext") && s.nano_option) return cathode_lines::nano_keyword_line(kind, s);
  if (kind == "zer") {
    // The run takes n in column 5 of any keyword line for no space-charge
    // iterations: a zer line that had it keeps it.
    if (s.no_iterations) {
      return s.pulsed_beam ? "Per no iterations -ie pulsed zero kinetic energy with no iterations"
                           : "zer no iterations -ie zero kinetic energy with no iterations";
    }
    return s.pulsed_beam ? "Pero initial kinetic energy from surface" : "zero initial kinetic energy from surface";
  }
  struct Forms {
    const char* kind;
    const char* lines[4];  // plain, no iterations, pulsed, pulsed no iterations
  };
  // Column 5 matters in these texts, since an n there switches the space-charge iterations off.
  // The forms with iterations have another character in that place, as in "Phe pulsed" against
  // "Phe no", so rewording must respect it. A leading P marks the pulsed forms.
  static constexpr Forms forms[] = {
      {"the",
       {"thermionic cathode", "the no iterations -ie thermionic with no iterations", "Phe pulsed thermionic cathode",
        "Phe no iterations -ie pulsed thermionic with no iterations"}},
      {"fie",
       {"field emission cathode", "fie no iterations -ie field em with no iteration", "Pield emission cathode",
        "Pie no iterations -ie pulsed FE no iteration"}},
      {"ext",
       {"ext schottky cathode", "ext no iterations -ie ext schottky with no iterations", "Pxt schottky cathode",
        "Pxt no iterations -ie ext schottky with no iterations"}},
      {"us1",
       {"us1 user-defined cathode, type 1", "us1 no iterations, type 1", "Ps1 user-defined cathode, type 1",
        "Ps1 no iterations, type 1"}},
      {"us2",
       {"us2 user-defined cathode, type 2", "us2 no iterations, type 2", "Ps2 user-defined cathode, type 2",
        "Ps2 no iterations, type 2"}},
  };
  const int form = (s.pulsed_beam ? 2 : 0) + (s.no_iterations ? 1 : 0);
  for (const Forms& f : forms) {
    if (kind == f.kind) return f.lines[form];
  }
  return "";
}

// An exact match on the unpulsed names: "Phe" is not a kind, because pulsing is held apart in
// pulsed_beam.
bool is_cathode_kind(const std::string& kind) {
  return kind == "the" || kind == "fie" || kind == "ext" || kind == "zer" || kind == "us1" || kind == "us2";
}

// Decides two things at once: whether a variable particle has its own line, and whether the count
// line may hold a work function and Richardson constant. Adding a kind here changes both.
bool carries_particle_line(const std::string& kind) { return kind == "the" || kind == "us1" || kind == "zer"; }

// Reads, in order, the particle line (some kinds, variable particles only), the count line, the
// reference point, the T line (not zer) and the depth line (the, us1 and zer). The file name line
// of us1 and us2 is not read here and must be consumed before the call. On an early end or a
// refusal, c keeps what was stored so far.
ReadResult read_cathode(LineCursor& cursor, const std::string& kind, cathode_source& c,
                        builder3d::particle_info& particle, builder3d::BuilderUi& ui) {
  using namespace cathode_lines;
  const bool thermionic = carries_particle_line(kind);
  FileLine line;
  if (thermionic && particle.variable) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    Numbers numbers(line);
    // Charge comes before mass, unlike the particle line of a beam.
    particle.charge = numbers.real();
    particle.mass = numbers.real();
  }

  // The count line.
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  {
    Numbers numbers(line);
    c.n = numbers.integer();
    if (c.n < -most_cathode_count_2d || c.n > most_cathode_count_2d) refuse(line, cathode_count_limit_text_2d);
    c.first_value = numbers.real();
    // A negative count means electrodes; zero counts as segments.
    c.by_electrodes = c.n < 0 ? 1 : 0;
    c.by_segments = c.n < 0 ? 0 : 1;
    // Start from the current-density form with no Richardson values, so that a shorter count line
    // does not keep those of an earlier cathode.
    c.work_function = 0;
    c.richardson_constant = 0;
    c.temperature_form = 0;
    c.current_density_form = 1;
    if (thermionic) {
      // The run reads four values here; comment text after the first value
      // ends its read (current-density form), a line that ends there would
      // make it read on into the next line.
      if (numbers.at_end()) {
        refuse(line, "The count line of this cathode ends after its second number: the run would read on into the "
                     "next line.");
      }
      const std::optional<double> work_function = numbers.try_real();
      if (work_function) {
        const std::optional<double> richardson = numbers.try_real();
        if (!richardson) {
          refuse(line, "A work function needs a Richardson constant after it on the count line of the cathode.");
        }
        // Both values must reach 0.001. A pair of 4.5 and 120 selects the temperature form; 4.5
        // and 0 stays with the current density, and both fields remain 0.
        if (*work_function >= richardson_threshold && *richardson >= richardson_threshold) {
          c.temperature_form = 1;
          c.current_density_form = 0;
          c.work_function = *work_function;
          c.richardson_constant = *richardson;
        }
      }
    }
  }

  // The reference point: the first non-blank character i or o.
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  {
    const int first = builder3d::first_nonblank_column(line.text);
    const char letter = column(line.text, first);
    if (letter != 'i' && letter != 'o') {
      refuse(line, "The reference point of a cathode must begin with i (inside) or o (outside).");
    }
    c.inside = letter == 'i' ? 1 : 0;
    c.outside = letter == 'o' ? 1 : 0;
    // Starts just past the letter, which may itself be indented: with i in column 3 the
    // coordinates are read from column 4.
    Numbers numbers(line, first + 1);
    c.reference_r = numbers.real();
    c.reference_z = numbers.real();
  }

  // The T line, which a line of two numbers (the depth line of the and us1)
  // replaces, as the run tells them apart.
  bool kept_line = false;
  if (kind != "zer") {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    // Two leading numbers, as in "0.5 11", mark a depth line; a T line has one number and then a
    // letter. The kinds without a depth line refuse such a line.
    if (builder3d::count_leading_numbers(builder3d::columns(line.text, 1, 80)) >= 2) {
      if (kind != "the" && kind != "us1") {
        refuse(line, "The T line of this cathode holds its value and the randomisation letter in column 10 (a line "
                     "of two numbers is no T line).");
      }
      // The line already read is kept for the depth step below, and the missing T line is replaced
      // by a value of 0 with completely random directions.
      kept_line = true;
      c.t = 0;
      c.same = c.controlled = c.non_random = 0;
      c.completely_random = 1;
    } else {
      Numbers probe(line);
      // A separate reader tests the line, so the thermal reader below still gets it from its
      // start. Only a value with nothing after it is refused.
      if (probe.try_real() && probe.at_end()) {
        refuse(line, "The T line ends after its value: the run would read on into the next line.");
      }
      const builder3d::ThermalLine t = builder3d::read_cathode_thermal_line(line);
      c.t = t.t_or_kt;
      c.same = t.same ? 1 : 0;
      c.controlled = t.controlled ? 1 : 0;
      c.non_random = t.non_random ? 1 : 0;
      c.completely_random = (c.same || c.controlled || c.non_random) ? 0 : 1;
      // Without a controlled sequence the line has no seed, and c.seed keeps its former value.
      if (t.controlled) c.seed = t.seed;
    }
  }

  if (kind == "the" || kind == "us1") {
    // With a kept line the test stops before next_line is called, so the depth is taken from the
    // line in hand. Reading another one would lose the depth and shift all that follows.
    if (!kept_line && !next_line(cursor, line, ui)) return ReadResult::stopped;
    Numbers numbers(line);
    c.depth = numbers.real();
    c.interpolation_points = numbers.integer();
  } else if (kind == "zer") {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    c.depth = Numbers(line).real();
  }
  return ReadResult::ok;
}

// c is not const because its count is reduced to its magnitude once the count line is out;
// by_electrodes goes on holding the choice that the sign expressed in the file.
void write_cathode(std::string& out, const RaySourceSettings& s, cathode_source& c,
                   const builder3d::particle_info& particle) {
  using namespace cathode_lines;
  const std::string& kind = s.kind;
  write_keyword_lines(out, s, cathode_keyword_line(s),
                      kind == "fie" && !s.no_iterations ? "%.8lg  pulse length (ms)" : "%.8lg pulse length (ms)");
  // Stands between the keyword lines and the particle line, where read_cathode begins.
  if (kind == "us1" || kind == "us2") put_line(out, s.user_cathode_file + " name of Users cathode data file");
  if (carries_particle_line(kind) && particle.variable) {
    put_line(out, c_format("%.8lg %.8lg      particle charge and atomic mass", particle.charge, particle.mass));
  }
  write_count_line(out, kind, c);
  // Done after the count line is written. The cap matters for the lowest int, whose magnitude
  // 2147483648 does not fit and is held as 2147483647.
  c.n = static_cast<int>(std::min<long long>(count_magnitude(c.n), INT_MAX));
  put_line(out, c_format(c.inside ? "i  %.8lg %.8lg  i for inside, and r,z of reference point"
                                  : "o  %.8lg %.8lg  o for outside, and r,z of reference point",
                         c.reference_r, c.reference_z));
  if (kind != "zer") {
    // The value is written as held, with a Richardson law too: the run takes
    // kT from the temperature then, but reads the sign first (a negative
    // value gives Lambertian directions of fixed energy).
    builder3d::write_cathode_thermal_line(out, {c.t, c.same != 0, c.controlled != 0, c.non_random != 0, c.seed});
  }
  // The kinds fie, ext and us2 end with the T line. The zer kind has a depth but no interpolation
  // points, which matches what read_cathode expects.
  if (kind == "the" || kind == "us1") {
    put_line(out, c_format("%.8lg %d  depth of cathode region, number of interpolation points", c.depth,
                           c.interpolation_points));
  } else if (kind == "zer") {
    put_line(out, c_format("%.8lg     distance from electrode for starting rays", c.depth));
  }
}

}  // namespace tyx::builder2d
