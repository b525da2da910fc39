#include "run3d/potentials_fields_output.hpp"

#include <cmath>
#include <cstdlib>
#include <span>
#include <string>

#include "common/count_limits.hpp"
#include "common/fortran_format.hpp"
#include "fields3d/charge_matrix.hpp"
#include "fields3d/linear_charges.hpp"
#include "fields3d/neighbour_services.hpp"
#include "fields3d/segment_cache.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "geometry3d/format_error_report.hpp"
#include "run3d/electrostatic_force.hpp"
#include "run3d/field_output_call.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/segment_field_values.hpp"

namespace tyx {

namespace {

constexpr int unit2 = channel::info_box;
constexpr int unit4 = channel::input_data;
constexpr int unit7 = channel::ray_output;

bool is_yn(char c) { return c == 'y' || c == 'n'; }

// No surface charges were solved in this run (a view-only run, or one that
// reloaded the segments of such a run), so no potential, field or force can
// be formed from them.
bool charges_not_solved(const Session& session, const Run3DState& state) {
  return session.flags.view_only_run != 0 || std::fabs(state.general.charge_inaccuracy) >= view_only_inaccuracy;
}

const char* const no_charges_text =
    "because no surface charges have been calculated: the inaccuracy\n"
    "of charge evaluation in the segment information is 0.999 or more,\n"
    "which only shows the electrodes.  Enter a smaller inaccuracy\n"
    "(such as 1e-7) to have the charges calculated.";

std::string without_trailing_blanks(const std::string& text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// A line request that asks for nothing more after its potential and field
// letters were cleared: the report says why they were.
[[noreturn]] void nothing_left_to_evaluate(FieldOutputCall& call) {
  const FieldRequest& r = call.request;
  std::string text;
  if (r.electric_cleared == FieldRequest::Cleared::charges_not_solved) {
    text = "Potentials and fields cannot be evaluated for the request\n" + without_trailing_blanks(r.saved_line) +
           "\n" + no_charges_text;
  } else {
    const GeneralOptions& g = call.state.general;
    text = coarse_inaccuracy_request_text(r.saved_line, std::fabs(g.potential_inaccuracy / g.inaccuracy_factor) * 100.0);
  }
  stop_with_message(call.session, call.state, text);
}

// A text to the information box, and to the ray output file when it takes
// worded lines.
void report(FieldOutputCall& call, std::string_view text) {
  call.session.units.write(unit2, text);
  if (call.state.general.output_headers == 1) call.session.units.write(unit7, text);
}

// Sets the solid-electrode test for the evaluation of a request's points and
// puts the earlier setting back however the evaluation ends.
class SolidSwitchDuringOutput {
 public:
  explicit SolidSwitchDuringOutput(FieldOutputCall& call)
      : value_(call.solid_electrode_switch()), kept_(value_) {
    value_ = call.solid_switch_for_output();
  }
  ~SolidSwitchDuringOutput() { value_ = kept_; }
  SolidSwitchDuringOutput(const SolidSwitchDuringOutput&) = delete;
  SolidSwitchDuringOutput& operator=(const SolidSwitchDuringOutput&) = delete;

 private:
  int& value_;
  int kept_;
};

// The charges for the time (ms) that the request line gives: the
// superposition of the unit charge sets with the voltages at that time.
// Without a readable time the evaluation time is 0 and the charges stay.
void charges_for_requested_time(FieldOutputCall& call, const NeighbourServices& services) {
  Run3DState& state = call.state;
  double t = 0.0;
  if (fio::read_list(call.request.time_field, t) != fio::IoStat::ok) {
    state.field.current_time = 0.0;
    return;
  }
  state.field.current_time = t;
  const int n = state.values.number_of_segments;
  const int nv = state.voltages.voltage_count;
  std::vector<double>& q = state.values.segment_charges;
  for (int i = 1; i <= n; ++i) q[static_cast<std::size_t>(i - 1)] = 0.0;

  if (state.voltages.time_dependence_letter == 's') {
    for (int k = 1; k <= nv; ++k) {
      state.general.waveform_table = state.voltages.oscillation_slots_of(k);
      const double f = state.voltages.voltage(k) + services.wave_form(state.general.waveform_table, t);
      for (int i = 1; i <= n; ++i) q[static_cast<std::size_t>(i - 1)] += state.unit_charges(i, k) * f;
    }
    return;
  }
  UserRoutineBlock& block = state.user_block;
  block.mode = 1;
  block.value(1) = t;
  block.value(2) = nv + 0.1;
  services.user_volts(block);
  if (block.value(9) > 1.0e9) {
    stop_with_message(call.session, state,
                      "Stopped because of an error in User-supplied\nroutine for time-dependent voltages");
  }
  for (int k = 1; k <= nv; ++k) {
    const double f = block.value(k + 2);
    for (int i = 1; i <= n; ++i) q[static_cast<std::size_t>(i - 1)] += state.unit_charges(i, k) * f;
  }
}

// A point of a request, tested while its line is the last line read.
void limit_point(Session& session, const Vec3& p) { limit_data_reals(session, {p.x, p.y, p.z}); }

// A line or arc request: its two end points, its count line and its
// inaccuracy line, then the values along it.
void line_request(FieldOutputCall& call) {
  Session& session = call.session;
  Run3DState& state = call.state;
  FieldRequest& r = call.request;
  if (r.potential_letter != 'y' && r.field_letter != 'y' && r.magnetic_letter != 'y') {
    // Nothing is left to evaluate. When the potentials and fields were
    // cleared, that is the problem to report; otherwise the request line
    // itself is at fault.
    if (r.electric_cleared != FieldRequest::Cleared::no) nothing_left_to_evaluate(call);
    FORMAT_ERROR_STOP(session, state, fio::IoStat::bad_value);
  }
  read_input_values(session, state, r.first_end.x, r.first_end.y, r.first_end.z);
  limit_point(session, r.first_end);
  read_input_values(session, state, r.second_end.x, r.second_end.y, r.second_end.z);
  limit_point(session, r.second_end);

  // Count line: the count alone, or the count in columns 1 to 4, c in
  // column 5 and the arc centre after it.
  const std::string count_line = read_input_line(session, state, 80);
  if (column(count_line, 5) == 'c') {
    read_line_values(session, state, columns(count_line, 1, 4), r.count);
    limit_line_point_count(session, r.count);
    read_line_values(session, state, columns(count_line, 6, 80), r.arc_centre.x, r.arc_centre.y, r.arc_centre.z);
    limit_point(session, r.arc_centre);
    r.arc_letter = 'c';
  } else {
    session.units.backspace(unit4);
    read_input_values(session, state, r.count);
    limit_line_point_count(session, r.count);
    r.arc_letter = ' ';
    r.arc_centre = Vec3{};
  }
  request_inaccuracy_line(call, RequestKind::line);

  if (r.count == 0) return;
  const SolidSwitchDuringOutput solid(call);
  POTFLD(session, call.settings(), call.values, call.lines(), r.count, r.first_end, r.second_end, r.arc_centre,
         r.arc_letter, r.potential_letter, r.field_letter, r.magnetic_letter, r.kind_letter);
}

// A user points request: each point of the named file (x y z in mm, free
// format) is one call of POTFLD with both ends at the point.
void user_points_request(FieldOutputCall& call) {
  Session& session = call.session;
  Run3DState& state = call.state;
  FieldRequest& r = call.request;
  r.user_points_file = first_word(read_input_line(session, state, 128));

  session.units.close(channel::user_points);
  if (session.units.open(channel::user_points, r.user_points_file, {fio::OpenStatus::old}) != fio::IoStat::ok) {
    open_failure_stop(session, call.lines(), r.user_points_file, OpenFailureText::tyx3d_user_points);
  }
  // The points file is closed however the request ends.
  struct CloseUserPoints {
    Session& session;
    ~CloseUserPoints() { session.units.close(channel::user_points); }
  } close_user_points{session};

  request_inaccuracy_line(call, RequestKind::user_points);

  const SolidSwitchDuringOutput solid(call);
  int point = 0;
  while (true) {
    Vec3 p;
    if (fio::read_list(session.units.source(channel::user_points), p.x, p.y, p.z) != fio::IoStat::ok) break;
    ++point;
    // The points file is the user's, read as untrusted.
    if (!data_reals_in_range(p.x, p.y, p.z)) {
      MessageLines& lines = call.lines();
      CLEAR_S(lines);
      write_message_everywhere(session, lines,
                               "Point number " + std::to_string(point) + " of the file named\n" +
                                   fixed_text(r.user_points_file, 80) + "\n" + data_real_limit_text);
      STOP_MESSAGE2(session, lines);
    }
    Vec3 end = p;
    char path = ' ';
    POTFLD(session, call.settings(), call.values, call.lines(), 1, p, end, Vec3{}, path, r.potential_letter,
           r.field_letter, r.magnetic_letter, 'u');
  }
}

// The line after "n n n": the net-force request (f or F in column 1 and the
// first and last segment number), or the first line of the next section,
// which is given back.
void terminator_and_net_force(FieldOutputCall& call, FieldPointValues& field_without_space_charge) {
  Session& session = call.session;
  Run3DState& state = call.state;
  std::string record;
  const fio::IoStat status = session.units.read_record(unit4, record);
  if (status != fio::IoStat::ok) FORMAT_ERROR_STOP(session, state, status);
  std::string line = as_line_buffer(record, 120);
  const char c = column(line, 1);
  if (c != 'f' && c != 'F') {
    session.units.backspace(unit4);
    return;
  }
  std::string rest;
  PARSE_STRING(session, line, 1, rest);
  int first = 0;
  int last = 0;
  read_line_values(session, state, rest, first, last);
  if (c == 'F') first = -first;  // without the mirror images
  call.request.force_range = {first, last};
  if (state.import_options.import_potentials != 0) {
    stop_with_message(session, state,
                      "Cannot use the option to calculate the net \n"
                      "electrostatic force on a selected range of segments\n"
                      "together with the option to import fields.");
  }
  if (charges_not_solved(session, state)) {
    stop_with_message(session, state,
                      std::string("The net electrostatic force cannot be calculated\n") + no_charges_text);
  }
  ELECTROSTATIC_FORCE(session, call.lines(), field_without_space_charge, first, last, state.values.number_of_segments,
                      state.geometry.reflection, state.values.segment_charges, state.segments);
}

// The second pass after a space-charge run: channel 4 from its start, to the
// first request line (its letters in columns 1, 3 and 5).
void position_for_repeat(FieldOutputCall& call) {
  Session& session = call.session;
  Run3DState& state = call.state;
  if (!session.units.is_open(unit7) && !state.file_names.ray_output_name.empty()) {
    session.units.open(unit7, state.file_names.ray_output_name, {fio::OpenStatus::unknown, fio::Position::append});
  }
  const std::string text = "Repeat of field information, after space-charge calculation.";
  session.units.write(unit7, text);
  session.units.write(unit2, text);
  session.units.rewind(unit4);
  while (true) {
    std::string record;
    const fio::IoStat status = session.units.read_record(unit4, record);
    if (status != fio::IoStat::ok) FORMAT_ERROR_STOP(session, state, status);
    const std::string head = fixed_text(record, 5);
    if (is_yn(head[0]) && is_yn(head[2]) && (is_yn(head[4]) || head[4] == 'Y')) break;
  }
  session.units.backspace(unit4);
}

}  // namespace

FieldOutputSettings FieldOutputCall::settings() const {
  FieldOutputSettings s;
  s.output_headers = state.general.output_headers;
  s.comma_output = state.general.comma_output;
  s.evaluation_inaccuracy = state.general.potential_inaccuracy;
  s.inaccuracy_factor = state.general.inaccuracy_factor;
  s.time_dependence_letter = state.voltages.time_dependence_letter;
  s.field_time = state.field.current_time;
  s.vector_potential_mode = state.ray_options.vector_potential_option;
  s.user_points_request = user_points_request;
  return s;
}

namespace {

// The linear charge model for the evaluations of a request, set up from the
// present segment charges, and switched on (for the rest of the run) below
// the recalculation trigger. The inaccuracy of an evaluation is never below
// the smallest allowed one, 1e-7 unless the charge solution lowered it (to
// 1e-9 at least), so the trigger 2e-10 is not reached here: the output
// evaluates the recalculated charges as uniform ones.
void set_up_linear_charges(Run3DState& state) {
  FieldEvalSettings& eval = state.field.eval;
  SETUP_LINEAR_CHARGES(state.segments, state.geometry.reflection, state.charge.linear_charge_segments,
                       state.values.segment_charges, eval.neighbours, eval.linear_charges);
  const GeneralOptions& g = state.general;
  if (g.potential_inaccuracy / g.inaccuracy_factor < eval.recalculation_trigger && eval.linear_charges_on == 0)
    eval.linear_charges_on = 1;
}

}  // namespace

int FieldOutputCall::solid_switch_for_output() const {
  return state.switches.dielectric_or_neumann != 0 || state.import_options.import_potentials != 0 ? 0 : 1;
}

void read_inaccuracy_line(FieldOutputCall& call, RequestKind kind) {
  Session& session = call.session;
  Run3DState& state = call.state;
  GeneralOptions& g = state.general;
  RunSwitches& sw = state.switches;
  double e = 0.0;
  read_input_values(session, state, e);
  limit_inaccuracies(session, {e});

  if (e < 0.0) {
    sw.near_boundary_accuracy = 0;
    sw.faster_computation = 1;
    e = std::fabs(e);
  } else if (sw.dielectric_or_neumann != 0) {
    sw.near_boundary_accuracy = 0;
    sw.faster_computation = 1;
  } else {
    sw.near_boundary_accuracy = 1;
    sw.faster_computation = 0;
  }
  if (sw.near_boundary_accuracy == 1 && state.import_options.import_potentials != 0) {
    if (kind == RequestKind::grid) {
      sw.near_boundary_accuracy = 0;
      if (call.message_level == 1) {
        warn_with_message(session, state,
                          "The option for increased accuracy near boundaries has been disabled\n"
                          "because the option to import previously calculated potentials is in use.");
      }
    } else {
      stop_with_message(session, state,
                        "Cannot use the option for increased accuracy near boundaries\n"
                        "when the option to import previously calculated potentials is in use.\n"
                        "Click on \"faster computation but...\" in the \"potentials along a line\" sheet.");
    }
  }
  // The field routines take the option as their near-surface correction.
  state.geometry.near_surface_correction = sw.near_boundary_accuracy;
  state.geometry.near_surface_off = sw.faster_computation;

  if (e < g.smallest_inaccuracy) {
    e = g.smallest_inaccuracy;
    if (call.message_level == 1) {
      static const fio::Format reset(
          "('The inaccuracy has been reset',/,'to its minimum allowed value ',1P,E8.1,'percent')");
      report(call, fio::write(reset, g.smallest_inaccuracy * 100.0));
    }
  }
  if (kind != RequestKind::line && call.message_level == 1) {
    static const fio::Format used("('Inaccuracy used for evaluations =',1P,E8.1,'percent')");
    report(call, fio::write(used, e * 100.0));
  }
  if (std::fabs(e) < std::fabs(0.999 * g.potential_inaccuracy_requested) && call.message_level == 1) {
    static const fio::Format below(
        "('Inaccuracy (',1P,E8.1,'percent) for potentials and fields along a line',/,"
        "'is less than that for original charge evaluation (',1P,E8.1,'percent)',/)");
    report(call, fio::write(below, e * 100.0, g.potential_inaccuracy_requested * 100.0));
  }
  g.potential_inaccuracy = e * g.inaccuracy_factor;
  set_up_linear_charges(state);
}

void request_inaccuracy_line(FieldOutputCall& call, RequestKind kind) {
  const FieldRequest& r = call.request;
  if (r.potential_letter == 'y' || r.field_letter == 'y') {
    read_inaccuracy_line(call, kind);
  } else if (r.inaccuracy_line_follows) {
    double unused = 0.0;
    read_input_values(call.session, call.state, unused);
  }
}

void OUTPUT_POTSFLDS(Session& session, Run3DState& state, int message_level) {
  // The field routines of this call: the segment cache is built on the
  // first evaluation, the neighbouring routines are the program's own.
  SegmentCache cache;
  const NeighbourServices services(session, state.plugins);
  MagneticContext magnetic = state.magnetic_context(session);
  const int& vector_option = state.ray_options.vector_potential_option;
  const FieldContext ctx{session,    state.segments, state.geometry, state.electrode_records.solid_electrodes,
                         state.field, cache,          services};
  const int n = state.values.number_of_segments;
  const std::span<double> charges(state.values.segment_charges);
  const SymmetryIntegers s = state.geometry.reflection.plane_codes;
  SegmentFieldValues values(ctx, n, charges, s, state.pass.pass_count, magnetic, vector_option);
  // The net force takes the field of the segment charges alone.
  SegmentFieldValues field_without_space_charge(ctx, n, charges, s, 0, magnetic, vector_option);

  FieldOutputCall call{session, state, message_level, values, {}, 0};
  if (state.output.repeat_field_output == 1) position_for_repeat(call);

  GeneralOptions& g = state.general;
  while (true) {
    FieldRequest& r = call.request;
    std::string record;
    if (session.units.read_record(unit4, record) != fio::IoStat::ok) {
      stop_with_message(session, state,
                        "A line that starts with 3 letters, each of which is n or y\n"
                        "such as  y y n  or  n n n   cannot be found.\n"
                        "The line is required to either activate or skip potential\n"
                        "or field evaluations along a line.  The program might be \n"
                        "looking for the first such line or for a later one.\n"
                        "Search for \"terminating...\" in the Help menu.");
    }
    std::string line = as_line_buffer(record, 120);
    r.saved_line = line.substr(0, 80);
    r.kind_letter = column(line, 10);
    r.spacing_letter = column(line, 11);
    if (r.kind_letter == 'g' || r.kind_letter == 'x' || r.kind_letter == 'u') {
      r.time_field = columns(line, 12, 31);
    } else {
      r.kind_letter = ' ';
      r.time_field = columns(line, 6, 25);
    }
    std::string rest;
    PARSE_STRING(session, line, 3, rest);
    r.potential_letter = line[0];
    r.field_letter = line[1];
    r.magnetic_letter = line[2];

    if (line.compare(0, 3, "nnn") == 0) {
      terminator_and_net_force(call, field_without_space_charge);
      return;
    }
    const char letter = state.voltages.time_dependence_letter;
    if (letter == 's' || letter == 't') charges_for_requested_time(call, services);
    call.user_points_request = r.kind_letter == 'u' ? 1 : 0;

    if (!is_yn(r.potential_letter) || !is_yn(r.field_letter) || !(is_yn(r.magnetic_letter) || r.magnetic_letter == 'Y')) {
      // Not a request line: the section ends here.
      g.potential_inaccuracy = g.potential_inaccuracy_saved;
      state.ray_options.vector_potential_option = 0;
      return;
    }
    if (r.magnetic_letter == 'Y') {
      state.ray_options.vector_potential_option = 1;
      r.magnetic_letter = 'y';
    } else {
      state.ray_options.vector_potential_option = 0;
    }
    // Potentials and fields need solved charges, and an inaccuracy of 100
    // percent or more evaluates none; without magnetic field elements there
    // is no magnetic field. The lines of the request stay as written.
    r.inaccuracy_line_follows = r.potential_letter == 'y' || r.field_letter == 'y';
    r.electric_cleared = FieldRequest::Cleared::no;
    if (r.inaccuracy_line_follows) {
      if (charges_not_solved(session, state)) {
        r.electric_cleared = FieldRequest::Cleared::charges_not_solved;
      } else if (std::fabs(g.potential_inaccuracy / g.inaccuracy_factor) >= 1.0) {
        r.electric_cleared = FieldRequest::Cleared::inaccuracy_too_coarse;
      }
    }
    if (r.electric_cleared != FieldRequest::Cleared::no) {
      r.potential_letter = 'n';
      r.field_letter = 'n';
    }
    if (r.magnetic_letter == 'y' && state.magnetic_scale.magnetic_field_present == 'n') r.magnetic_letter = 'n';

    if (r.kind_letter != ' ') {
      session.units.write(unit2,
                          "The results for potentials and/or fields on a grid\n"
                          "or at user-supplied points will be put in the ray output file.");
    }
    if (r.kind_letter == 'u') {
      if (g.output_headers == 1) {
        std::string heading;
        if (r.potential_letter == 'y' && r.field_letter == 'y') {
          heading = "Potentials and fields at user-supplied points";
        } else if (r.potential_letter == 'y') {
          heading = "Potentials at user-supplied points";
        } else if (r.field_letter == 'y') {
          heading = "Fields at user-supplied points";
        } else if (r.magnetic_letter == 'y') {
          heading = "Magnetic fields at user-supplied points";
        }
        session.units.write(unit7, "");
        if (!heading.empty()) session.units.write(unit7, heading);
      } else {
        session.units.write(unit7, " ");
      }
    }

    switch (r.kind_letter) {
      case 'g':
      case 'x':
        grid_request(call);
        break;
      case 'u':
        user_points_request(call);
        break;
      default:
        line_request(call);
        break;
    }
  }
}

}  // namespace tyx
