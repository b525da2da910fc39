/*
 * Reads and writes the space-charge section in two stages: first the switch line with its value
 * lines, then the cathode-iteration lines, the repeat elements and the closing line. Neither stage
 * is self-describing: how many lines follow, and how many numbers stand on them, depends on the
 * `SpaceChargeContext`, so it has to be filled from the rest of the data before either stage runs.
 * The readers take lines from the cursor in the order in which the writers put them out, so a
 * change to one side needs the same change on the other. Repeat elements pass through the list of
 * `space_charge_class`, while values common to them, such as the beam particle, stay in
 * `RepeatSettings`.
 */
#include "builder2d/space_charge_section.hpp"

#include <algorithm>

#include "builder3d/number_text.hpp"
#include "builder3d/space_charge_section.hpp"

namespace tyx::builder2d {

using builder3d::c_format;
using builder3d::column;
using builder3d::FileLine;
using builder3d::LineCursor;
using builder3d::Numbers;
using builder3d::put_line;
using builder3d::ReadResult;

namespace {
namespace space_charge_lines {

constexpr const char* sources_eof =
    "Premature end-of-file reached reading ray sources.\nAre you using a 3D data file?";
constexpr const char* repeat_set_eof =
    "Warning, premature end-of-file reached while\nreading a set of rays in repeat space charge options.";

// Does not return, so callers go straight on without a return value. The line travels with the
// reason in the exception.
[[noreturn]] void refuse(const FileLine& line, std::string reason) {
  throw builder3d::UnreadableNumber{line, std::move(reason)};
}

// Fetches a line that must exist. At end of file it warns and returns false, and the callers then
// return `stopped`, leaving the values read so far in place.
bool next_line(LineCursor& cursor, FileLine& line, builder3d::BuilderUi& ui, const char* eof_text = sources_eof) {
  if (cursor.next(line)) return true;
  ui.warning(eof_text);
  return false;
}

// Goes by `diameter_by_regions` alone; `diameter_by_fraction` is not consulted. Reader and writer
// both branch on this, which keeps their value lines in step.
bool fraction_mode(const SpaceChargeSwitches& s) { return !s.diameter_by_regions; }

// The clamp keeps the region index inside `new_diameters` and `new_averaging_radii`, which hold
// `max_step_regions` values. A negative count gives no lines.
int region_lines(const SpaceChargeContext& c) { return std::clamp(c.step_regions, 0, max_step_regions); }

// A meridional ray has 6 values, a non-meridional one 7 for vphi, and variable particles add
// charge and mass: at most 7 + 2 = 9, which fits the eleven places of a ray record.
int values_per_repeat_ray(bool nonmeridional, bool variable) { return (nonmeridional ? 7 : 6) + (variable ? 2 : 0); }

// The label of a repeat ray line, as the builder writes it.
std::string repeat_ray_label(const SpaceChargeContext& c) {
  std::string label = c.cylindrical ? "r,z,vr," : "x,z,vx,";
  if (c.nonmeridional_beam) label += "vphi,";
  label += c.constant_voltages ? "vz,eV,I " : "vz,eV,t0";
  if (c.variable_particles) label += ",q,m";
  return label;
}

// The first three letters are the keyword the reader matches, and "bea z=" puts the z in column 5,
// where the reader looks for a given starting plane. In "beam source of rays" column 5 is a blank.
std::string beam_heading(const SpaceChargeContext& c) {
  if (c.beam_start_given) {
    return c_format("%s z=%.8lg beam source of rays, starting z", c.pulsed_beam ? "Pea" : "bea", c.beam_start_z);
  }
  return c.pulsed_beam ? "Peam source of rays" : "beam source of rays";
}

}  // namespace space_charge_lines
}  // namespace

// Assigning a fresh record also drops the rays; the three beam values whose cleared state is set
// explicitly follow.
void space_charge_items::clear_entry() {
  *this = space_charge_items{};
  beam.window_count = 1;
  beam.pupil_count = 1;
  beam.energy = 1.0;
}

ReadResult read_space_charge_switches(LineCursor& cursor, SpaceChargeSwitches& s, bool& on,
                                      const SpaceChargeContext& c, builder3d::BuilderUi& ui) {
  using namespace space_charge_lines;
  FileLine line;
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  const char c1 = column(line.text, 1);
  s.no_surface_recalculation = c1 == 'D' || c1 == 'd';
  // Both cases count here; the case chooses the method further down, upper for tubes and lower for
  // a mesh. Any other letter means no space charge.
  on = c1 == 'Y' || c1 == 'y' || c1 == 'D' || c1 == 'd';
  // The run reads column 3 whether space charge is on or off.
  s.keep_low_current_rays = column(line.text, 3) == 'd';
  // Without space charge no value lines follow, so reading stops after this one line. Switches not
  // yet touched, such as `save_space_charges`, keep their former values.
  if (!on) {
    s.tube_method = false;
    return ReadResult::ok;
  }
  s.save_space_charges = column(line.text, 2) == 's';
  s.tube_method = c1 == 'Y' || c1 == 'D';
  s.tube_advanced = false;
  s.tube_parameters_enabled = false;
  // Columns 5 and 6 are looked at for tubes only. The advanced flags were cleared just above, so
  // they come on again only through a recognised letter v, u or w.
  if (s.tube_method && column(line.text, 5) == 'z') {
    const char mode = column(line.text, 6);
    if (mode == 'v' || mode == 'u') {
      s.tube_advanced = s.tube_parameters_enabled = true;
      s.diameter_by_fraction = true;
      s.diameter_by_regions = false;
      s.radius_mean_square = mode == 'v';
      s.radius_outer_ray = mode == 'u';
    } else if (mode == 'w') {
      s.tube_advanced = s.tube_parameters_enabled = true;
      s.diameter_by_regions = true;
      s.diameter_by_fraction = false;
    } else {
      ui.warning(
          "Error, this data file was created before April 2004.\nThe line that gives the z ranges and radii\nfor the "
          "space-charge tubes is not in the correct format.\nSo this option has been cancelled.\nPlease 'save' then "
          "use /databuilder\n/setting up rays/space-charge options/advanced option for tube params/\nto re-enter "
          "data, which will then be in the correct format.\nSee changing maximum step length in Help.\n");
    }
  }

  // The tube radius or mesh spacing; the run reads 80 columns, and a q in
  // column 12 would ask it for a density region, which the builder keeps not.
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  // The number is taken from columns 1 to 80 before column 12 is tested, so an unreadable value is
  // reported ahead of the q.
  s.tube_size = Numbers(line, 1, 80).real();
  if (column(line.text, 12) == 'q') {
    refuse(line, "The builder keeps no space-charge density output (q in column 12).");
  }
  // With the stochastic option the averaging radius follows for tubes and
  // cells alike, as the run reads it.
  if (c.stochastic) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    s.averaging_radius = Numbers(line).real();
  }
  if (s.tube_advanced) {
    // One fraction serves the whole beam, whereas new diameters are given per step region.
    if (fraction_mode(s)) {
      if (!next_line(cursor, line, ui)) return ReadResult::stopped;
      s.diameter_fraction = Numbers(line).real();
    } else if (c.two_region_form) {
      if (!next_line(cursor, line, ui)) return ReadResult::stopped;
      Numbers numbers(line);
      std::array<double, 6> values{};
      // The six numbers are read in order and two are kept: a line "1 2 3 4 5 6" gives the new
      // diameters 3 and 6.
      for (double& v : values) v = numbers.real();
      s.new_diameters[0] = values[2];
      s.new_diameters[1] = values[5];
    } else {
      for (int k = 0; k < region_lines(c); ++k) {
        if (!next_line(cursor, line, ui)) return ReadResult::stopped;
        s.new_diameters[static_cast<std::size_t>(k)] = Numbers(line).real();
      }
    }
    // The new averaging radii come after the diameter lines, and also after a fraction line, since
    // this test does not depend on the diameter mode.
    if (c.stochastic && c.two_region_form) {
      if (!next_line(cursor, line, ui)) return ReadResult::stopped;
      Numbers numbers(line);
      s.new_averaging_radii[0] = numbers.real();
      s.new_averaging_radii[1] = numbers.real();
    } else if (c.stochastic) {
      for (int k = 0; k < region_lines(c); ++k) {
        if (!next_line(cursor, line, ui)) return ReadResult::stopped;
        s.new_averaging_radii[static_cast<std::size_t>(k)] = Numbers(line).real();
      }
    }
  }
  return ReadResult::ok;
}

// Takes the switches by non-const reference because it clears `tube_advanced` for a mesh. It
// writes the section for space charge switched on; the letter for "off" is not among its choices.
void write_space_charge_switches(std::string& out, SpaceChargeSwitches& s, const SpaceChargeContext& c) {
  using namespace space_charge_lines;
  // A mesh line never carries the tube-diameter letters.
  if (!s.tube_method) s.tube_advanced = false;
  // The inverse of the reader's test: Y and D for tubes, y and d for a mesh, with D or d when the
  // surface charges are not recalculated.
  const char c1 = s.tube_method ? (s.no_surface_recalculation ? 'D' : 'Y') : (s.no_surface_recalculation ? 'd' : 'y');
  // The order settles the letter if several flags are set: regions before outer ray, and v when
  // neither is chosen.
  const char mode = !s.tube_advanced ? ' ' : s.diameter_by_regions ? 'w' : s.radius_outer_ray ? 'u' : 'v';
  put_line(out, builder3d::space_charge_line_text(c1, s.save_space_charges ? 's' : ' ', s.keep_low_current_rays, mode));
  // The number is padded to ten columns and three blanks follow, so the label starts at column 14
  // or later and can never put a q in column 12, which the reader refuses.
  put_line(out, c_format(s.tube_method ? "%-10lg   radius of space-charge tubes" : "%-10lg   mesh spacing for "
                                                                                     "space-charge cells",
                         s.tube_size));
  if (c.stochastic) put_line(out, c_format("%.8lg   averaging radius for space-charge density", s.averaging_radius));
  if (!s.tube_advanced) return;
  // The same clamped count as in the reader, so the spans stay within the arrays.
  const auto regions = static_cast<std::size_t>(region_lines(c));
  if (fraction_mode(s)) {
    put_line(out, c_format("%.8lg  fraction of beam diameter", s.diameter_fraction));
  } else {
    builder3d::write_region_value_lines(out, std::span<const double>(s.new_diameters.data(), regions),
                                        "new diameter of space-charge tubes");
  }
  if (c.stochastic) {
    builder3d::write_region_value_lines(out, std::span<const double>(s.new_averaging_radii.data(), regions),
                                        "new averaging radius for space-charge density");
  }
}

// Builds the lines of one element without the heading and closing line of a ray set, which
// `write_space_charge` adds. A cleared record, whose type is three blanks, gives no lines.
std::vector<std::string> element_lines(const space_charge_items& e, const RepeatSettings& settings,
                                       const SpaceChargeContext& c) {
  using namespace space_charge_lines;
  std::vector<std::string> lines;
  if (e.type == "ray") {
    const int count = values_per_repeat_ray(c.nonmeridional_beam, c.variable_particles);
    // The blanks between the values and the label, as the four forms have them.
    const char* gap = c.nonmeridional_beam ? (c.variable_particles ? "   " : "      ")
                                           : (c.variable_particles ? "    " : "     ");
    const std::string label = gap + repeat_ray_label(c);
    lines.reserve(e.rays.size());
    std::string line;
    for (const auto& ray : e.rays) {
      line.clear();
      // Writes the leading `count` values of the eleven, the same count the reader fills.
      for (int k = 0; k < count; ++k) {
        if (k > 0) line += ' ';
        builder3d::append_lg(line, ray[static_cast<std::size_t>(k)], 8);
      }
      line += label;
      // Trimming removes the blank that ends the label "vz,eV,I " when no ",q,m" follows it.
      lines.push_back(builder3d::trim_right(line));
    }
  } else if (e.type == "rep") {
    lines.push_back("repeat space charge option");
    lines.push_back(c_format("%.8lg  = factor to multiply ORIGINAL currents", e.factor));
  } else if (e.type == "bea") {
    lines.push_back(beam_heading(c));
    // The pulse length comes from the ray source, not from the element, which stores none.
    if (c.pulsed_beam) lines.push_back(c_format("%.8lg pulse length (ms)", c.pulse_length));
    std::string window_and_pupil;
    write_beam_window_and_pupil(window_and_pupil, e.beam);
    // The helper's text is two lines, each ending in a newline, and has to be split into separate
    // entries. For "ab\ncd\n" the cut is 2 and the size 6, so the second piece has 6 - 2 - 2 = 2
    // characters, "cd", without its newline.
    const std::size_t cut = window_and_pupil.find('\n');
    lines.push_back(window_and_pupil.substr(0, cut));
    lines.push_back(window_and_pupil.substr(cut + 1, window_and_pupil.size() - cut - 2));
    lines.push_back(c_format("%d %d %.8lg %.8lg   n's for disc and pupil, eV, mA", e.beam.window_count,
                             e.beam.pupil_count, e.beam.energy, e.beam.current));
    // Mass and charge number are held once in the settings, so every beam element is written with
    // the same pair.
    if (c.variable_particles) {
      lines.push_back(c_format("%.8lg %.8lg   particle atomic mass and charge number", settings.repeat_beam_mass,
                               settings.repeat_beam_charge));
    }
  }
  return lines;
}

// Clears the list and the switches first, then handles one keyword line per pass until a closing
// line, a blank line after the iteration lines, or the end of the file. On an early return or an
// exception the elements added so far stay in the list, but `number` is not updated.
ReadResult space_charge_class::read_space_charge(LineCursor& cursor, RepeatSettings& s, const SpaceChargeContext& c,
                                                 builder3d::BuilderUi& ui, bool& symmetries_follow) {
  using namespace space_charge_lines;
  s.cathode_iteration = s.iteration_enabled = s.iteration_parameters_enabled = false;
  s.repeat_elements = s.repeat_enabled = false;
  symmetries_follow = false;
  list.clear();
  // For these three kinds the iteration line has no final value, only damping and count;
  // `write_space_charge` makes the same distinction.
  const bool two_numbers = c.kind == "fie" || c.kind == "us2" || c.kind == "ext";
  FileLine line;
  for (;;) {
    // The end of the file between elements ends the section normally, unlike the end of the file
    // inside an element, which stops the reading.
    if (!cursor.next(line)) break;
    const char c1 = column(line.text, 1);
    // A blank line after the iteration lines ends the section; it belongs
    // to the footnote.
    if ((c1 == '\0' || c1 == ' ') && s.cathode_iteration) {
      cursor.unread();
      break;
    }
    const std::string keyword = line.text.substr(0, 3);
    // A line starting with f closes the section. Once elements have been read only the
    // space-charge wording is accepted; before that, another f line ends the section with no
    // symmetries line to follow.
    if (c1 == 'f') {
      if (line.text.rfind("finish of space-charge iterations", 0) == 0) {
        s.repeat_elements = s.repeat_enabled = true;
        symmetries_follow = true;
      } else if (list.number() > 0) {
        refuse(line, "Repeat elements end with \"finish of space-charge iterations\".");
      }
      break;
    }
    // A new record on each pass keeps rays of one set from running into the next.
    space_charge_items e;
    e.clear_entry();
    // A pulsed set has its first letter replaced by P: "set" becomes "Pet" and "non" becomes
    // "Pon".
    if (keyword == "set" || keyword == "Pet" || keyword == "non" || keyword == "Pon") {
      const bool nonmeridional = keyword == "non" || keyword == "Pon";
      if (nonmeridional != c.nonmeridional_beam) {
        refuse(line, c.nonmeridional_beam ? "The repeat sets of non-meridional rays are sets \"non\"."
                                          : "The repeat sets of meridional rays are sets \"set\".");
      }
      if (keyword[0] == 'P') {
        if (!c.pulsed_beam) refuse(line, "A pulsed repeat set needs a pulsed ray source.");
        if (!next_line(cursor, line, ui)) return ReadResult::stopped;
        // The pulse length must be readable but is not kept, as the writer takes it from the
        // context.
        Numbers(line).real();
      } else if (c.pulsed_beam) {
        refuse(line, "The repeat sets of a pulsed ray source are pulsed (\"Pet\" or \"Pon\").");
      }
      s.repeat_elements = s.repeat_enabled = true;
      e.type = "ray";
      const int count = values_per_repeat_ray(nonmeridional, c.variable_particles);
      for (;;) {
        if (!next_line(cursor, line, ui, repeat_set_eof)) return ReadResult::stopped;
        // The set runs until a line beginning "las"; up to there each line is read as a ray, and a
        // set without rays still becomes an element.
        if (line.text.compare(0, 3, "las") == 0) break;
        Numbers numbers(line);
        std::array<double, 11>& ray = e.rays.emplace_back();
        for (int k = 0; k < count; ++k) ray[static_cast<std::size_t>(k)] = numbers.real();
      }
    } else if (keyword == "rep") {
      s.repeat_elements = s.repeat_enabled = true;
      e.type = "rep";
      if (!next_line(cursor, line, ui)) return ReadResult::stopped;
      e.factor = Numbers(line).real();
    } else if (keyword == "bea" || keyword == "Pea") {
      // The element stores neither its pulsed form nor its starting plane, and `beam_heading`
      // rebuilds both from the context, so a beam that differs in either could not be written
      // back. Only the presence of the z is compared, not its value.
      if ((column(line.text, 5) == 'z') != c.beam_start_given || (keyword == "Pea") != c.pulsed_beam) {
        refuse(line, "A beam repeat element starts as the beam of the ray source does (its pulsed form and its "
                     "starting plane).");
      }
      s.repeat_elements = s.repeat_enabled = true;
      e.type = "bea";
      if (keyword == "Pea") {
        if (!next_line(cursor, line, ui)) return ReadResult::stopped;
        Numbers(line).real();
      }
      if (!next_line(cursor, line, ui)) return ReadResult::stopped;
      {
        Numbers numbers(line);
        for (double& v : e.beam.window) v = numbers.real();
      }
      if (!next_line(cursor, line, ui)) return ReadResult::stopped;
      {
        Numbers numbers(line);
        for (double& v : e.beam.pupil) v = numbers.real();
      }
      if (!next_line(cursor, line, ui)) return ReadResult::stopped;
      {
        Numbers numbers(line);
        e.beam.window_count = numbers.integer();
        e.beam.pupil_count = numbers.integer();
        e.beam.energy = numbers.real();
        e.beam.current = numbers.real();
      }
      if (c.variable_particles) {
        if (!next_line(cursor, line, ui)) return ReadResult::stopped;
        Numbers numbers(line);
        // Shared by the beam elements: with several beams the pair read last remains.
        s.repeat_beam_mass = numbers.real();
        s.repeat_beam_charge = numbers.real();
      }
    } else if (keyword == "ite") {
      if (list.number() > 0) refuse(line, "\"iterate previous cathode rays\" comes before the repeat elements.");
      s.cathode_iteration = s.iteration_enabled = s.iteration_parameters_enabled = true;
      s.repeat_elements = s.repeat_enabled = false;
      if (!next_line(cursor, line, ui)) return ReadResult::stopped;
      Numbers numbers(line);
      // "0.001 0.5 10" gives final value 0.001, damping 0.5 and 10 iterations. With the two-number
      // kinds the line "0.5 10" starts at the damping, and `final_value` keeps its former value.
      if (!two_numbers) s.final_value = numbers.real();
      s.damping = numbers.real();
      s.iterations = numbers.integer();
      // The iteration lines are no element, so the pass must not reach the `add` below.
      continue;
    } else {
      static constexpr std::array<const char*, 9> other_items{"coe", "the", "fie", "ext", "zer",
                                                              "us1", "us2", "own", "***"};
      // Keywords of known ray sources are refused rather than passed over, since their value lines
      // would otherwise be taken for further keyword lines.
      if (c1 == 'P' || std::find(other_items.begin(), other_items.end(), keyword) != other_items.end()) {
        refuse(line, "A ray source of this kind cannot be a repeat element of the space-charge section.");
      }
      // Passed over, as the run passes over it; the builder does not write
      // it again.
      if (line.text.find_first_not_of(" \t") != std::string::npos) {
        cursor.note_misread(line, "The line begins no repeat element of the space-charge section, so the\n"
                                  "data builder passes over it.");
      }
      continue;
    }
    // `add` returning 0 means the list is full, and the reading ends there.
    if (list.add(e) == 0) return ReadResult::list_full;
  }
  number = list.number();
  return ReadResult::ok;
}

// Writes the iteration lines if they are switched on, then either the elements or the short
// closing line. The return value tells the caller whether to write the ray-symmetries line,
// matching `symmetries_follow` in the reader.
bool space_charge_class::write_space_charge(std::string& out, const RepeatSettings& s, const SpaceChargeContext& c) {
  number = list.number();
  if (s.cathode_iteration) {
    put_line(out, "iterate previous cathode rays");
    if (c.kind == "fie" || c.kind == "us2" || c.kind == "ext") {
      put_line(out, c_format("%.8lg %d    damping factor, nmbr of iterations", s.damping, s.iterations));
    } else {
      put_line(out, c_format(c.cathode_current_density
                                 ? "%.8lg %.8lg %d    final max current density, damping factor, nmbr of iterations"
                                 : "%.8lg %.8lg %d    final Richardsons const, damping factor, nmbr of iterations",
                             s.final_value, s.damping, s.iterations));
    }
  }
  // The switch decides, not the list: with it off, elements still held in the list are not
  // written.
  if (!s.repeat_elements) {
    put_line(out, "finish of trajectories, no iterations");
    return false;
  }
  // The closing line of a ray set is held back until the next element starts or the loop ends. For
  // the elements ray, rep it therefore comes just before the repeat heading, and a final ray set
  // is closed after the loop.
  bool previous_ray = false;
  for (int k = 0; k < number; ++k) {
    const space_charge_items& e = list[k];
    const bool ray = e.type == "ray";
    if (previous_ray) put_line(out, "last of this set of rays");
    if (ray) {
      if (c.pulsed_beam) {
        // The reader knows these headings by their first three letters, so those must stay as they
        // are while the rest is free text.
        put_line(out, c.nonmeridional_beam ? "Pon-meridional set of single rays" : "Pet pulsed set of single rays");
        put_line(out, c_format("%.8lg pulse length (ms)", c.pulse_length));
      } else {
        put_line(out, c.nonmeridional_beam ? "non-meridional set of single rays" : "set of single rays");
      }
    }
    for (const std::string& line : element_lines(e, s, c)) put_line(out, line);
    previous_ray = ray;
  }
  if (previous_ray) put_line(out, "last of this set of rays");
  // The reader compares this wording from column 1 and refuses a list of elements that ends
  // otherwise.
  put_line(out, "finish of space-charge iterations");
  return true;
}

}  // namespace tyx::builder2d
