// The space-charge line after the first ray set, and the checks of the
// first pass: which option combinations cannot be used with space charge,
// which requested inaccuracies are finer than a space-charge run can use,
// and whether the rays of a set of single rays lie in the minimum sector of
// the reflection symmetries (the space charge they make is reflected in
// every symmetry plane, so rays outside it would count twice).
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/run_loop_internal.hpp"

namespace tyx {

namespace {

// The information box is written to without an open test, whereas every write to `unit7` in these
// functions is guarded by `is_open`, because a run may go without that output file.
constexpr int unit2 = channel::info_box;
constexpr int unit7 = channel::ray_output;

// The line last read from `unit`, read again after one step back (after
// the end of the file, its last line).
std::string last_line(Session& session, int unit, fio::IoStat status) {
  std::string record;
  // A unit that is not open gives an empty string, so an error message can still be put together.
  if (!session.units.is_open(unit)) return record;
  // A read that met the end of the file has moved past the last line, so one extra step back is
  // needed. Without it the step below would only return to the end and the re-read would fail.
  if (status == fio::IoStat::end_of_file) session.units.backspace(unit);
  session.units.backspace(unit);
  // A failed second read clears the record, so that no partial text is quoted as the faulty line.
  if (session.units.read_record(unit, record) != fio::IoStat::ok) record.clear();
  return fixed_text(record, 80);
}

// A warning with its percentage: the information box always, the ray
// output file (with headings) and the warning box when `shown`.
void inaccuracy_warning(Session& session, Run3DState& state, const std::string& text, bool shown) {
  // The text reaches the information box before `shown` is looked at, so a warning suppressed by
  // the print level still leaves a trace there.
  session.units.write(unit2, text);
  if (!shown) return;
  if (state.general.output_headers != 0 && session.units.is_open(unit7)) session.units.write(unit7, text);
  MessageLines& lines = state.values.message_lines;
  // `message_lines` is shared by the messages of the run, so it is emptied first; otherwise lines
  // of an earlier, longer message could remain below this one.
  CLEAR_S(lines);
  lines.set_records(1, text);
  PAUSE_MESSAGE(session, lines);
}

// Common ending of both messages in `check_minimum_sector`, which put their own reason in front of
// it.
constexpr const char* duplication_lines =
    "The space-charge distribution created by the rays \n"
    "is reflected in all the symmetry planes\n"
    "-so the rays in the minimum sector effectively cover all sectors.\n"
    "If the rays are not all in the minimum sector then\n"
    "there will be some unwanted duplication of space-charge.";

// Works in two stages on the start points in `ray_source_table`: first the signs of x, y and z
// against the three coordinate planes, then, if the fourth symmetry is in use, the side of the
// plane x = y. The first ray that breaks a rule is enough to stop the run.
void check_minimum_sector(Session& session, Run3DState& state) {
  const RayPassState& p = state.pass;
  const SymmetryArray& e = state.values.reflection_symmetry;
  const int n = p.set_ray_count;
  for (int i = 1; i <= n; ++i) {
    for (int k = 0; k < 3; ++k) {
      // Symmetry k (from 0) belongs to coordinate k + 1 of the table, so `e[0]` tests x. A ray
      // exactly on the plane, with coordinate 0.0, is accepted, and a coordinate whose symmetry is
      // 0 may have either sign.
      if (e[static_cast<std::size_t>(k)] != 0 && p.ray_source_table(k + 1, i) < 0.0) {
        stop_with_message(session, state,
                          std::string("You are using a set of rays with space-charge,\n"
                                      "but all the rays of the set are not in the minimum sector\n"
                                      "(the minimum sector has x,y,z > 0, depending on\n"
                                      "which symmetry planes are in use).\n") +
                              duplication_lines);
      }
    }
  }
  if (e[3] == 0) return;
  // The x = y plane: all rays on one side of it, the side set by the first
  // ray clear of both axes.
  enum class Side { undecided, x_above_y, x_not_above_y } side = Side::undecided;
  // A ray this close to an axis is not used to choose the side. With a reference length of 200 the
  // limit is 0.0002, and both x and y must exceed it.
  const double clear = 1.0e-6 * state.values.general_reference_length;
  bool failed = false;
  for (int i = 1; i <= n && !failed; ++i) {
    const double x = p.ray_source_table(1, i);
    const double y = p.ray_source_table(2, i);
    // The plane x = y brings its own sign rule: a negative x or y fails here even when `e[0]` and
    // `e[1]` are 0.
    if (x < 0.0 || y < 0.0) failed = true;
    // The side is chosen once and then holds for the rays that follow. If the first clear ray is
    // at (2, 1) the side is `x_above_y`; a later ray at (3, 3) passes, since the comparisons are
    // strict, and one at (1, 2) fails.
    if (side == Side::undecided && x > clear && y > clear) side = y < x ? Side::x_above_y : Side::x_not_above_y;
    if (side == Side::x_above_y && y > x) failed = true;
    if (side == Side::x_not_above_y && y < x) failed = true;
  }
  if (failed) {
    stop_with_message(session, state,
                      std::string("You are using a set of rays with space-charge,\n"
                                  "and you are using the symmetry plane x = y.\n"
                                  "Therefore all the rays should have x > y or all should have x < y.\n"
                                  "This is not true for the present set.\n") +
                          duplication_lines);
  }
}

// Space charge keeps the charge matrix for the surface charges of its
// passes, whether or not the segment options asked for it with 'x' in
// column 18 of the charge-inaccuracy line, so that a file run as it stands
// gives what the same file with the letter gives. The charge solution is
// over: a matrix it did not keep is formed at the first recomputation of
// the surface charges (none with 'd' or 'D').
void keep_charge_matrix(Run3DState& state) {
  // Must be called after `no_charge_recalculation` has been set from the same line, because the
  // request to form the matrix depends on it.
  ChargeOptions& charge = state.charge_options;
  // A matrix that is already to be kept needs no forming later, so `form_charge_matrix` is left as
  // it is.
  if (charge.space_charge_matrix != 0) return;
  charge.space_charge_matrix = 1;
  // `CALC_CHARGESC` acts on this flag at its first call and then clears it, so the matrix is
  // formed once for the run and not at every pass.
  if (state.space_charge_line.no_charge_recalculation == 0) state.space_charge_line.form_charge_matrix = 1;
}

}  // namespace

// Builds the message from the offending line, which `last_line` fetches by stepping back on
// `unit`; `status` must therefore be the result of the read that failed, as it decides the number
// of steps. The callers have no return after this call and count on `STOP_MESSAGE2` ending the
// run.
void run_loop_format_error(Session& session, Run3DState& state, int unit, fio::IoStat status,
                           bool symmetries_advice) {
  MessageLines& lines = state.values.message_lines;
  CLEAR_S(lines);
  lines.set(2, last_line(session, unit, status));
  lines.set(1, "The following line in the input data file has a format error:");
  if (symmetries_advice) {
    lines.set(3, "Have you said that there is no space-charge, but have then");
    lines.set(4, "forgotten to enter a line giving the reflection symmetries?");
    lines.set(5, "-compare with the analogous lines in a test or example file.");
  }
  if (session.units.is_open(unit7)) session.units.write(unit7, "A line in the input data file has a format error:");
  STOP_MESSAGE2(session, lines);
}

// Decodes the line by fixed columns: the first gives the method, the second asks for saving, the
// third concerns low-current rays, and the fifth and sixth give the change of tube diameter. The
// settings are stored before the combinations are checked, since the checks read them back from
// `state`. The order matters: refusals come first, warnings that let the run go on come last.
void read_space_charge_line(Session& session, Run3DState& state) {
  RayPassState& p = state.pass;
  MainprValues& v = state.values;
  RunSwitches& sw = state.switches;
  SpaceChargeLineSettings& s = state.space_charge_line;

  std::string record;
  const fio::IoStat status = session.units.read_record(p.input_unit, record);
  if (status != fio::IoStat::ok) run_loop_format_error(session, state, p.input_unit, status, false);
  // The columns below are indexed without a length test, which relies on the text having been
  // brought to 80 characters here.
  const std::string line = fixed_text(record, 80);

  char c = line[0];
  // Taken from the letter before it is rewritten below. 'D' then goes on as 'Y' and 'd' as 'y', so
  // these two letters choose the same methods with the recalculation of surface charges switched
  // off.
  s.no_charge_recalculation = (c == 'D' || c == 'd') ? 1 : 0;
  if (c == 'D') c = 'Y';
  if (c == 'd') c = 'y';
  // Lower case selects space-charge cells, upper case selects tubes; the case of the letter is the
  // only difference between the two methods on this line.
  if (c == 'y') {
    v.space_charge_switch = 1;
    keep_charge_matrix(state);
    sw.tube_method = 0;
    s.tube_diameter_change = 0;
  } else if (c == 'Y') {
    v.space_charge_switch = 1;
    keep_charge_matrix(state);
    sw.tube_method = 1;
    const std::string z = line.substr(4, 2);
    // Zero is the starting value, so unknown letters in columns 5 and 6, or "zw" without any step
    // region, leave the tube diameter unchanged.
    s.tube_diameter_change = 0;
    if (z == "zw" && state.ray_options.step_region_count >= 1) {
      s.tube_diameter_change = 1;
      s.diameter_from_beam = 0;
    } else if (z == "zv" || z == "zu") {
      // Both letters take the diameter from the beam; "zv" also sets `diameter_rms` and "zu"
      // clears it. `copy_space_charge_options` later hands these flags to the library.
      s.tube_diameter_change = 1;
      s.diameter_from_beam = 1;
      s.diameter_rms = z == "zv" ? 1 : 0;
    }
  } else {
    v.space_charge_switch = 0;
    sw.tube_method = 0;
    if (state.geometry.reflection.six_fold_code != 0 && c != 'n') {
      stop_with_message(session, state, "Cannot force n-fold symmetry with space-charge.");
    }
    s.tube_diameter_change = 0;
  }
  const bool sc = v.space_charge_switch == 1;

  if (sc && state.import_options.import_charges != 0) {
    stop_with_message(session, state, "The option to import some segment charges cannot be used with space-charge.");
  }
  if (sc && sw.mirror_image_force != 0) {
    stop_with_message(session, state,
                      "The option to include mirror image forces in ray tracing\n"
                      "cannot be used together with space-charge iterations.");
  }
  if (sc && state.charge_options.dielectric_recalculation != 0) {
    stop_with_message(session, state,
                      fio::write("('You have put ',1P,E9.2,' for the inaccuracy of dielectric calculations,'/"
                                 "'which is < ',1P,E9.2,', the trigger value for the recalculation procedure'/"
                                 "'-but this cannot be combined with space-charge calculations.')",
                                 state.general.dielectric_inaccuracy, state.field.eval.recalculation_trigger));
  }
  // `tube_method` is 0 for cells and also when space charge is off, so quantised charges are
  // refused in both cases. The pulsed-beam check that follows works in the same way.
  if (sw.tube_method == 0 && state.field.eval.quantised_charges != 0) {
    stop_with_message(session, state,
                      "The option for quantised  -ie discrete-  charges\n"
                      "requires the use of space-charge tubes.");
  }
  if (p.pulsed_beam != 0 && sw.tube_method == 0) {
    stop_with_message(session, state,
                      "The pulsed-beam option requires the use of the\n"
                      "space-charge tube method.\n"
                      "It cannot be used with space-charge cells.");
  }

  // Set after the checks above, from the switch that the first letter decided.
  sw.space_charge_active = v.space_charge_switch;
  // The meaning of a letter depends on its column. "Ysd" selects tubes, saves the space charges
  // and sets `drop_low_current_rays` to 0, for a 'd' in column 3 switches the dropping off; any
  // other character there leaves it on.
  s.save_space_charges = sc && line[1] == 's' ? 1 : 0;
  sw.drop_low_current_rays = line[2] == 'd' ? 0 : 1;

  const char letter = state.voltages.time_dependence_letter;
  // A pulsed beam with cells has already been refused, so the exception made here for pulsed beams
  // can only apply to tubes.
  if ((letter == 's' || letter == 't') && sc && p.pulsed_beam == 0) {
    stop_with_message(session, state,
                      "Cannot find space-charges with time-dependent potentials.\n"
                      "The reason is that the space-charges would also be\n"
                      "time-dependent and would not necessarily have the same\n"
                      "time form as the applied voltages.  So the space-charge\n"
                      "densities would have to be stored for several values of the\n"
                      "time within the repetition period, which would require\n"
                      "a very large memory space.\n"
                      "\n"
                      "An exception is when pulsed beams are in use  -see Help");
  }
  const SymmetryArray& e = v.reflection_symmetry;
  const std::array<int, 4>& rays = p.ray_symmetries;
  if (state.magnetic_scale.magnetic_field_present == 'y' && sc &&
      (e[0] != 0 || e[1] != 0 || e[2] != 0 || rays[0] != 0 || rays[1] != 0 || rays[2] != 0)) {
    stop_with_message(session, state,
                      "Reflection symmetries for the rays or electrodes are not\n"
                      "possible when there is both a magnetic field and\n"
                      "space-charge, because the rays would not have the\n"
                      "same symmetries as the electrodes and the space-charge.");
  }

  // Inaccuracy warnings and the minimum sector.
  const GeneralOptions& g = state.general;
  // The options are divided by `inaccuracy_factor` to give plain fractions, and the messages print
  // them times 100. The limit 9.9e-5 thus means 0.0099 percent, just under the 0.01 percent quoted
  // in the text.
  const double r = std::abs(g.ray_inaccuracy / g.inaccuracy_factor);
  const double f = std::abs(g.potential_inaccuracy / g.inaccuracy_factor);
  const int L = state.ray_options.print_level;
  const bool cathode_set = state.cathode.cathode_kind[cathode::active] != 0;
  if (sc && !cathode_set && state.cathode.zero_energy_set == 0) {
    const std::string tail =
        "'In this case a value less than about 0.01percent is usually not justified'/"
        "'and a value less than about 0.001percent is rarely justified.'/"
        "'The reasons are given in \"ray inaccuracy...\" in Help.'/"
        "'(This message is suppressed at lower print levels.)')";
    // With r = 5.0e-5 the warning is shown at print level 0 or higher, and at level -1 it goes to
    // the information box alone. With r = 5.0e-6 it is shown at level -1 as well.
    if (r <= 9.9e-5) {
      inaccuracy_warning(session, state,
                         fio::write("('You are using space-charge but not a cathode'/"
                                    "'and you have requested an approximate ray tracing inaccuracy of ',"
                                    "1P,E8.1,'percent'/" + tail,
                                    100.0 * r),
                         (r <= 9.9e-5 && L >= 0) || (r <= 9.9e-6 && L >= -1));
    }
    // The same limits applied to the potentials and fields; both warnings can appear in one run.
    if (f <= 9.9e-5) {
      inaccuracy_warning(session, state,
                         fio::write("('You are using space-charge but not a cathode'/"
                                    "'and you have requested an approximate inaccuracy of ',1P,E8.1,'percent'/"
                                    "'for calculating potentials and fields during ray tracing.'/" + tail,
                                    100.0 * f),
                         (f <= 9.9e-5 && L >= 0) || (f <= 9.9e-6 && L >= -1));
    }
  }
  // A single ray is exempt, as are ray sets that come from a cathode or another keyword.
  if (sc && !cathode_set && p.set_keyword == "set" && p.set_ray_count > 1) check_minimum_sector(session, state);
  // This warning runs the other way: it is given when the inaccuracy is too coarse, and with or
  // without space charge. For f = 2.0e-5 it is shown from print level -1 upwards; above 1.0e-4 it
  // is shown at every level.
  if (cathode_set && state.ray_options.max_abs_voltage >= 10000.0 && f > 1.0e-5) {
    inaccuracy_warning(session, state,
                       fio::write("('You are using a cathode and have a maximum voltage of 10000 or more'/"
                                  "'and you have requested an approximate inaccuracy of ',1P,E8.1,'percent'/"
                                  "'for the evaluation of potentials and fields during ray tracing.'/"
                                  "'In this case a value less than about 0.001percent is usually required.'/"
                                  "'In difficult simulations the minimum inaccuracy should be used.'/"
                                  "'(But the tracing inaccuracy can be larger.)'/"
                                  "'The reasons are given in \"ray inaccuracy...\" in Help.'/"
                                  "'(This message is suppressed at lower print levels.)')",
                                  100.0 * f),
                       (f > 1.0e-5 && L >= -1) || f > 1.0e-4);
  }
}

// Reads four whole numbers, one for each symmetry plane. When previous rays are re-used the input
// is first searched for the labelled line, so lines in between are passed over; reaching the end
// of the file without finding it is reported as a format error.
void read_ray_symmetries(Session& session, Run3DState& state) {
  RayPassState& p = state.pass;
  const int unit = p.input_unit;
  std::string record;
  if (state.switches.reuse_previous_rays != 0) {
    while (true) {
      const fio::IoStat status = session.units.read_record(unit, record);
      if (status != fio::IoStat::ok) run_loop_format_error(session, state, unit, status, true);
      if (columns(record, 12, 29) == "symmetries of rays") break;
    }
    // Steps back over the line just found, so that the read below takes it again and both cases
    // share one way of decoding.
    session.units.backspace(unit);
  }
  const fio::IoStat status = session.units.read_record(unit, record);
  if (status != fio::IoStat::ok) run_loop_format_error(session, state, unit, status, true);
  const std::string line = fixed_text(record, 70);
  std::array<int, 4> s{};
  // A blank line is refused separately, since it has no numbers for the list read. That read sees
  // the first 70 columns, whereas the blank test covers 80.
  const bool blank = fixed_text(record, 80).find_first_not_of(' ') == std::string::npos;
  if (blank || fio::read_list(line, s[0], s[1], s[2], s[3]) != fio::IoStat::ok) {
    // The record itself was read without trouble, so the status passed is not the end-of-file one,
    // and `last_line` takes a single step back to quote it.
    run_loop_format_error(session, state, unit, fio::IoStat::bad_value, true);
  }
  // Stored after a complete read, so a faulty line does not leave half-filled symmetries in the
  // pass.
  p.ray_symmetries = s;
}

// Call this straight after `read_ray_symmetries`: the message quotes the line last read from the
// input unit, which must still be the symmetry line.
void check_ray_symmetries(Session& session, Run3DState& state) {
  const std::array<int, 4>& rays = state.pass.ray_symmetries;
  const SymmetryArray& e = state.values.reflection_symmetry;
  for (std::size_t k = 0; k < 4; ++k) {
    std::string text;
    // A ray symmetry of 1 needs exactly 1 for the same plane of the electrodes. Rays 1 with
    // electrodes 0 gives this message, while rays 2 falls through to the next one whatever the
    // electrodes have.
    if (rays[k] == 1 && e[k] != 1) {
      text = "Rays reflections for plotting cannot be more\n"
             "symmetric than voltages.\n"
             "Search for \"reflection...\" in the Help menu.";
    } else if (rays[k] != 0 && rays[k] != 1) {
      text = "Ray symmetries must be 0 or 1.\n"
             "Search for \"reflection...\" in the Help menu.";
    } else {
      continue;
    }
    session.units.write(unit2, text);
    if (session.units.is_open(unit7)) session.units.write(unit7, text);
    MessageLines& lines = state.values.message_lines;
    CLEAR_S(lines);
    lines.set_records(1, text + "\nLast data line is:\n" + last_line(session, state.pass.input_unit, fio::IoStat::ok));
    STOP_MESSAGE2(session, lines);
  }
}

}  // namespace tyx
