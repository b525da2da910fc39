/*
 * Turns the cathode lines of a data file into CathodeSettings and back. Reading takes one line
 * after another from the cursor, and the source kind decides which lines exist, so reader and
 * writer must agree on order and conditions. Running out of lines gives a warning and
 * ReadResult::stopped, while contents that the checks here refuse are thrown as UnreadableNumber.
 * The writer also puts out the keyword, pulse-length, colour and user-file lines, which the reader
 * expects its caller to have consumed. The thermal line has its own pair of functions, tied
 * together by fixed columns.
 */
#include "builder3d/cathode_section.hpp"

#include <cstdlib>

#include "builder3d/number_text.hpp"
#include "common/count_limits.hpp"

namespace tyx::builder3d {

namespace {

constexpr const char* sources_eof_text =
    "Premature end-of-file while reading ray sources.\nAre you using a 2D data file?";

// A Richardson law needs a work function and a Richardson constant of at
// least this much.
constexpr double richardson_threshold = 0.001;

// Never returns, so the code after a failed check may rely on the condition. The exception carries
// the offending line along with the reason.
[[noreturn]] void refuse(const FileLine& line, std::string reason) { throw UnreadableNumber{line, std::move(reason)}; }

// The warning is already shown when this returns false; callers just pass on ReadResult::stopped.
bool next_line(LineCursor& cursor, FileLine& line, BuilderUi& ui) {
  if (cursor.next(line)) return true;
  ui.warning(sources_eof_text);
  return false;
}

// Builds the default keyword line from the kind and its options. A pulsed source has P in place of
// the first letter, as in the and Phe, or us1 and Ps1.
std::string keyword_line(const SourceSettings& s) {
  const bool p = s.pulsed;
  const bool n = s.no_iterations;
  // Indexes the four-entry tables below, whose order must match: pulsed without iterations gives 2
  // + 1 = 3, the last entry.
  const int form = (p ? 2 : 0) + (n ? 1 : 0);  // plain, no iterations, pulsed, pulsed no iterations
  switch (s.kind) {
    case SourceKind::thermionic: {
      static constexpr const char* lines[] = {"thermionic cathode", "the no iterations -ie thermionic, with no iterations",
                                              "Phe pulsed thermionic cathode",
                                              "Phe no iterations -ie pulsed thermionic, with no iterations"};
      return lines[form];
    }
    case SourceKind::field_emission: {
      if (!s.nano_option) {
        static constexpr const char* lines[] = {"field emission cathode", "fie no iterations -ie field em with no iteration",
                                                "Pie  pulsed field emission cathode",
                                                "Pie no iterations -ie pulsed FE no iteration"};
        return lines[form];
      }
      // Each head is padded to 24 characters, so the x of the option stands in column 25 and its
      // letter in column 26 for all four forms. Keep that width when changing a text.
      static constexpr const char* heads[] = {"field emission cathode  ", "fie no iterations       ",
                                              "Pie  pulsed FE cathode  ", "Pie no itns pulsed FE   "};
      // A letter other than a or s is written as m, so the letter and its description always
      // agree.
      const char letter = s.nano_letter == 'a' || s.nano_letter == 's' ? s.nano_letter : 'm';
      const char* tail = letter == 'm' ? "distance moved" : letter == 'a' ? "added energy" : "starting energy";
      return std::string(heads[form]) + c_format("x%c %.8lg = %s", letter, s.nano_value, tail);
    }
    case SourceKind::schottky: {
      if (!s.nano_option) {
        static constexpr const char* lines[] = {"ext schottky cathode", "ext no iterations -ie ext schottky with no iterations",
                                                "Pxt pulsed ext schottky cathode",
                                                "Pxt no itns -ie pulsed ext schottky with no iterations"};
        return lines[form];
      }
      static constexpr const char* heads[] = {"ext schottky cathode    ", "ext no iterations       ",
                                              "Pxt pulsed ext schottky ", "Pxt no itns pulsed scht "};
      // Schottky emission has the distance form only: the letter is a fixed m and nano_letter is
      // not consulted.
      return std::string(heads[form]) + c_format("xm %.8lg = distance moved", s.nano_value);
    }
    case SourceKind::zero_energy:
      // The no-iterations flag has no wording for this kind and does not show in the line.
      return p ? "Per  pulsed zero initial kinetic energy from surface" : "zero initial kinetic energy from surface";
    case SourceKind::user_type1: {
      static constexpr const char* lines[] = {"us1 user-defined cathode, type 1", "us1 no iterations, type 1",
                                              "Ps1 pulsed user-defined cathode, type 1",
                                              "Ps1 no itns, pulsed user-defined cathode, type 1"};
      return lines[form];
    }
    // Serves user_type2, and as the default it also gives every other value of kind a returned
    // string.
    default: {
      static constexpr const char* lines[] = {"us2 user-defined cathode, type 2", "us2 no iterations",
                                              "Ps2 pulsed user-defined cathode, type 2",
                                              "Ps2 no itns, pulsed user-defined cathode, type 2"};
      return lines[form];
    }
  }
}

// Writes N with its sign taken from by_electrodes rather than from c.n. The reader stores a
// negative n for electrodes, so std::abs comes first: -3 with the flag set stays -3, and 3 with
// the flag set also becomes -3.
void write_count_line(std::string& out, SourceKind kind, const CathodeSettings& c) {
  const int n = c.by_electrodes ? -std::abs(c.n) : std::abs(c.n);
  const bool electrodes = c.by_electrodes != 0;
  const bool thermionic = is_thermionic_cathode(kind);
  // In the temperature form main_value is the temperature, and two more numbers follow it. They
  // are what makes the reader choose this form again.
  if (thermionic && c.temperature_form) {
    if (kind == SourceKind::user_type1) {
      put_line(out, c_format(electrodes ? "%d %.8lg %.8lg %.8lg -(nmbr electrodes), temperature, work fn, Richardsons "
                                          "const (A/sq-cm)"
                                        : "%d %.8lg %.8lg %.8lg  nmbr segments, temperature, work fn, Richardsons const "
                                          "(A/sq-cm)",
                             n, c.main_value, c.work_function, c.richardson_constant));
    } else {
      put_line(out, c_format(electrodes ? "%d %.8lg %.8lg %.8lg -(nmbr electrodes), temp, work fn, Richardsons const "
                                          "(A/sq-cm)"
                                        : "%d %.8lg %.8lg %.8lg  nmbr segments, temp, work fn, Richardsons const "
                                          "(A/sq-cm)",
                             n, c.main_value, c.work_function, c.richardson_constant));
    }
    return;
  }
  // The wording after the number is more than a label for thermionic kinds: read_cathode refuses
  // their count line if it ends after the second number. It also shows how the meaning of
  // main_value changes with the kind.
  const char* what = "initial current density (mA/sq-mm)";
  if (kind == SourceKind::field_emission || kind == SourceKind::schottky) what = "work function(eV) ";
  if (kind == SourceKind::zero_energy) what = "current density";
  if (kind == SourceKind::user_type2) what = "factor for starting distance";
  if (electrodes) {
    put_line(out, c_format("%d %.8lg  -(number of electrodes), %s", n, c.main_value, what));
  } else {
    put_line(out, c_format("%d %.8lg   number of segments, %s", n, c.main_value, what));
  }
}

}  // namespace

void write_cathode_thermal_line(std::string& out, const ThermalLine& t) {
  // The value takes columns 1 to 8 (fewer digits if need be), so that the
  // randomisation letter stands in column 10.
  const std::string value = left_justified(lg_within(t.t_or_kt, 6, 8), 8);
  if (t.same) {
    put_line(out, value + " s   T, or kT in eV; same random ");
  } else if (t.controlled) {
    put_line(out, value + c_format(" c  %.8lg   T, or kT in eV; controlled random ", t.seed));
  } else if (t.non_random) {
    // All the letter variants put one blank after the 8-character value. The arbitrary start below
    // leaves column 10 blank instead, which the reader takes as no letter.
    put_line(out, value + " n   T, or kT in eV; non-random ");
  } else {
    put_line(out, value + "    T, or kT in eV; arbitrary random start ");
  }
}

// The letter must be lower case and exactly in column 10; anything else there leaves all three
// flags false, meaning an arbitrary start. The seed stays 0 unless the letter is c.
ThermalLine read_cathode_thermal_line(const FileLine& line) {
  ThermalLine t;
  t.t_or_kt = Numbers(line, 1, 9).real();
  const char letter = column(line.text, 10);
  t.same = letter == 's';
  t.controlled = letter == 'c';
  t.non_random = letter == 'n';
  if (t.controlled) t.seed = Numbers(line, 11, 70).real();
  return t;
}

// Decides on both the particle line and the longer count line, in reading and in writing.
// zero_energy belongs here although it has no thermal line; user_type2 does not.
bool is_thermionic_cathode(SourceKind kind) {
  return kind == SourceKind::thermionic || kind == SourceKind::user_type1 || kind == SourceKind::zero_energy;
}

// Fields are stored as their lines are read, with no rollback: after a stop or an exception,
// cathode and particle may hold a mixture of new and earlier values. particle.variable must be set
// before the call, since it decides whether the first line is a particle line.
ReadResult read_cathode(LineCursor& cursor, SourceKind kind, CathodeSettings& c, particle_info& particle,
                        BuilderUi& ui) {
  const bool thermionic = is_thermionic_cathode(kind);
  FileLine line;
  if (thermionic && particle.variable) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    Numbers numbers(line);
    particle.charge = numbers.real();
    particle.mass = numbers.real();
  }

  // The count line.
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  {
    Numbers numbers(line);
    const int n = numbers.integer();
    // Checked before anything goes into c, and on both sides, because a negative count is valid
    // and means electrodes.
    if (n < -most_cathode_count || n > most_cathode_count) refuse(line, cathode_count_limit_text);
    // What this number means depends on the kind: for field emission and Schottky it is the work
    // function itself, and c.work_function then stays 0.
    c.main_value = numbers.real();
    // The sign alone selects the mode: -3 means the first 3 electrodes, 3 the first 3 segments,
    // and 0 counts as segments. c.n keeps the sign.
    c.by_electrodes = n < 0 ? 1 : 0;
    c.by_segments = n < 0 ? 0 : 1;
    c.n = n;
    // Cleared for every kind, as c may still hold a previous source. Other than for thermionic
    // kinds both form flags remain 0.
    c.work_function = 0;
    c.richardson_constant = 0;
    c.temperature_form = 0;
    c.current_density_form = 0;
    if (thermionic) {
      // The tracer reads four values here; a comment after the main value
      // ends its read (current-density form), a line that ends there would
      // make it read on into the next line.
      if (numbers.at_end()) {
        refuse(line, "The count line of a thermionic cathode ends after its second number: the ray tracer would read "
                     "on into the next line.");
      }
      // Words after the main value are no number, so try_real comes back empty and the main value
      // is a current density.
      const std::optional<double> work_function = numbers.try_real();
      if (!work_function) {
        c.current_density_form = 1;
      } else {
        const std::optional<double> richardson = numbers.try_real();
        if (!richardson) {
          refuse(line, "A work function needs a Richardson constant after it on the count line of the cathode.");
        }
        // Both values must reach the threshold. For example, 4.5 and 120 select the temperature
        // form, whereas 4.5 and 0 select current density; the two numbers are then dropped and
        // will not be written back.
        if (*work_function < richardson_threshold || *richardson < richardson_threshold) {
          c.current_density_form = 1;
        } else {
          c.temperature_form = 1;
          c.work_function = *work_function;
          c.richardson_constant = *richardson;
        }
      }
    }
  }

  // The reference point: the first non-blank character i or o.
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  {
    const std::string_view text = squeezed(line.text);
    // A blank line yields a space here and is refused by the check below, without calling front()
    // on an empty view.
    const char letter = text.empty() ? ' ' : text.front();
    if (letter != 'i' && letter != 'o') {
      refuse(line, "The reference point of a cathode must begin with i (inside) or o (outside).");
    }
    c.inside = letter == 'i' ? 1 : 0;
    c.outside = letter == 'o' ? 1 : 0;
    // Starts just behind the letter, so that i or o is not taken as part of the x coordinate.
    Numbers numbers(line, first_nonblank_column(line.text) + 1);
    for (double& p : c.reference_point) p = numbers.real();
  }

  // The thermal line: the value in columns 1-9, the letter in column 10.
  if (kind != SourceKind::zero_energy) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    const ThermalLine t = read_cathode_thermal_line(line);
    c.t_or_kt = t.t_or_kt;
    c.same = t.same ? 1 : 0;
    c.controlled = t.controlled ? 1 : 0;
    c.non_random = t.non_random ? 1 : 0;
    // The three flags come from a single letter, so exactly one of the four ends up as 1.
    c.completely_random = (c.same || c.controlled || c.non_random) ? 0 : 1;
    // Without the letter c an earlier seed is left in place.
    if (c.controlled) c.seed = t.seed;
  }

  // Field emission, Schottky and user_type2 have no distance line; depth and interpolation_points
  // then keep their earlier values.
  if (kind == SourceKind::thermionic || kind == SourceKind::user_type1) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    Numbers numbers(line);
    c.depth = numbers.real();
    c.interpolation_points = numbers.integer();
  } else if (kind == SourceKind::zero_energy) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    // The same field holds the starting distance for this kind, not the depth of a cathode region.
    c.depth = Numbers(line).real();
  }
  return ReadResult::ok;
}

// Every condition from the particle line on repeats one in read_cathode. Changing a line or its
// condition in only one of them makes the reader take a line for the wrong item.
void write_cathode(std::string& out, const SourceSettings& s, const CathodeSettings& c, const particle_info& particle) {
  put_line(out, s.keyword_line_or(keyword_line(s)));
  if (s.pulsed) put_line(out, c_format("%.8lg pulse length (ms)", s.pulse_length));
  if (s.colour_line) put_line(out, *s.colour_line);
  if (s.kind == SourceKind::user_type1 || s.kind == SourceKind::user_type2) {
    put_line(out, s.user_cathode_file + " name of Users cathode data file");
  }
  if (is_thermionic_cathode(s.kind) && particle.variable) {
    put_line(out, c_format("%.8lg %.8lg      particle charge and atomic mass", particle.charge, particle.mass));
  }
  write_count_line(out, s.kind, c);
  // Only inside is consulted: with both flags 0 the line says o.
  if (c.inside) {
    put_line(out, c_format("i  %.8lg %.8lg %.8lg  i for inside, and xyz of reference point", c.reference_point[0],
                           c.reference_point[1], c.reference_point[2]));
  } else {
    put_line(out, c_format("o  %.8lg %.8lg %.8lg  o for outside, and xyz of reference point", c.reference_point[0],
                           c.reference_point[1], c.reference_point[2]));
  }
  if (s.kind != SourceKind::zero_energy) {
    // The values are matched to ThermalLine by position. Reordering its three bool members would
    // still compile but write the wrong letter.
    write_cathode_thermal_line(out, {c.t_or_kt, c.same != 0, c.controlled != 0, c.non_random != 0, c.seed});
  }
  if (s.kind == SourceKind::thermionic || s.kind == SourceKind::user_type1) {
    put_line(out, c_format("%.8lg %d  distance for cathode region, number of interpolation points", c.depth,
                           c.interpolation_points));
  } else if (s.kind == SourceKind::zero_energy) {
    put_line(out, c_format("%.8lg     distance from electrode for starting rays", c.depth));
  }
}

}  // namespace tyx::builder3d
