// The values every run of tyx3d starts from.
#include <algorithm>
#include <array>

#include "emission/xi_eta_table.hpp"
#include "run3d/mainpr_phases.hpp"

namespace tyx::mainpr {

namespace {

static_assert(RayOptions::xi_eta_pairs == xi_eta_rows);

// Three-point Gauss weights of the 3 x 3 product rule and the five weights
// of the five-point rule, as the field routines have always used them.
constexpr std::array<double, 3> gauss3_weights{0.2777778, 0.4444444, 0.2777778};
constexpr std::array<double, 5> five_point_weights{0.2844444, 0.1184634, 0.2393143, 0.2393143, 0.1184634};

// The products w(i) w(j) of the 3 x 3 rule, the centre product first, then
// the other eight in row order.
std::array<double, 9> product_weights_3x3() {
  std::array<double, 9> w{};
  w[0] = gauss3_weights[1] * gauss3_weights[1];
  int k = 1;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (i == 1 && j == 1) continue;
      w[static_cast<std::size_t>(k++)] = gauss3_weights[static_cast<std::size_t>(i)] *
                                         gauss3_weights[static_cast<std::size_t>(j)];
    }
  }
  return w;
}

}  // namespace

void set_entry_values(Session& session, Run3DState& state) {
  session.flags.abort_run = 0;
  // Below 0.999 a closed progress window cancels the charge calculation.
  session.flags.charge_progress = 1.1;

  // The run values; the colour letter stays once a run has named a colouring.
  const int colour_letter_given = state.values.colour_letter_given;
  state.values = MainprValues{};
  state.values.colour_letter_given = colour_letter_given;

  state.switches = RunSwitches{};
  state.general = GeneralOptions{};

  // The Ray tracing window keeps its place from run to run. (The projection,
  // `state.view`, is the one the Run menu item chose.)
  const double window_x = state.output.tracing_window_x;
  const double window_y = state.output.tracing_window_y;
  state.output = OutputOptions{};
  state.output.tracing_window_x = window_x;
  state.output.tracing_window_y = window_y;

  state.file_names = FileNames{};
  state.file_list = FileList{};

  state.voltages = AppliedVoltages{};
  state.charge_options = ChargeOptions{};
  // No charge matrix is waiting to be formed for the space charge.
  state.space_charge_line.form_charge_matrix = 0;
  state.import_options = ImportOptions{};
  state.magnetic_items = MagneticItems{};
  state.magnetic_scale = MagneticScale{};

  state.ray_options = RayOptions{};
  state.ray_options.xi_eta_argument = xi_eta_arguments;
  state.ray_options.xi_eta_value = xi_eta_values;
  state.ray_limits = RayLimits{};
  state.secondaries = SecondaryOptions{};
  state.test_planes = TestPlaneOptions{};
  state.focus = FocusSettings{};
  // Every set is read from the input data file until an own line; no
  // cathode, no pulsed beam, nothing stopped.
  state.pass = RayPassState{};
  state.cathode = CathodeData{};
  // The rays and test-plane crossings the plots draw are this run's only:
  // a run without rays (or one that ends before its rays) draws none of
  // the previous run's.
  state.ray_start_data.clear();
  state.test_plane_crossings.clear();
  state.previous_test_plane.clear();

  // The particle's other values keep those of the last run until the
  // particle line sets them.
  state.particle.image_forces = 0;
  state.particle.energy_potential = 1.0e10;

  for (PrimarySegmentRecord& r : state.primary_segments.records) r = PrimarySegmentRecord{};
  for (CurvatureRecord& r : state.electrode_records.curvature_table.rows) r = CurvatureRecord{};
  // No solid electrodes, and their option off: the field output switches it
  // on while it evaluates points.
  state.electrode_records.solid_electrodes = SolidElectrodes{};
  state.electrode_records.solid_electrodes.in_use = 0;
  state.geometry = GeometryRunState{};
  // What the charge solution or the reload sets for this run.
  std::fill(state.charge.zero_voltage_flags.begin(), state.charge.zero_voltage_flags.end(), 0);
  state.charge.segment_options = SegmentOptions{};
  state.charge.linear_charge_segments = 0;
  state.field.number_of_final_segments = 0;
  state.field.conductor_segments = 0;

  state.field.eval = FieldEvalSettings{};
  state.user_block.mode = 0;
  state.user_block.value(752) = 1.1;
  state.field.user_field = 0;
  // The scattering plug-in reads its data file again when its store is
  // clear, the user cathode plug-in when input 2 is 0.
  state.scatter_block = ScatterBlock{};
  // The secondaries seed the run's generator afresh at their first hit.
  state.pass.secondaries_seeded = 0;
  state.ray_limits.empirical_multiplication = 0;
  state.cathode_user_block.input_value(2) = 0.0;

  state.quad_weights_3x3 = product_weights_3x3();
  state.quad_weights_5 = five_point_weights;
}

}  // namespace tyx::mainpr
