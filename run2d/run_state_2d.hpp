// The records of tyx2d's runs, owned by the frame for the life of the
// program and handed to `MAINPR` at every run. What the run driver resets
// at the start of a run is reset by `MAINPR` itself; everything else keeps
// its value from run to run (the names of the files, the ray-output flag,
// the previous data-file name of the time-dependence plug-in, the loaded
// plug-ins, the automatic change of subdivision numbers).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/count_limits.hpp"
#include "common/message_lines.hpp"
#include "fields2d/accuracy_thresholds.hpp"
#include "fields2d/charge_solution_2d.hpp"
#include "fields2d/gauss_three_point_table.hpp"
#include "fields2d/magnetic_field_2d.hpp"
#include "fields2d/point_field_2d.hpp"
#include "geometry2d/electrode_input_records.hpp"
#include "geometry2d/electrode_section_reader.hpp"
#include "plugin_glue/plugin_glue.hpp"
#include "fields3d/magnetic_grid.hpp"
#include "records3d/general_options.hpp"
#include "records3d/magnetic_records.hpp"
#include "records3d/one_based.hpp"
#include "records3d/particle_records.hpp"
#include "records3d/ray_option_records.hpp"
#include "records3d/run_file_records.hpp"
#include "records3d/scatter_block.hpp"
#include "records3d/voltage_records.hpp"

namespace tyx {

namespace run2d {
class RunLoop2D;
}  // namespace run2d

// The values of the geometry and charge phase.
struct GeometryPhase2d {
  int primary_data_unchanged = 1;
  int voltage_count = 0;          // the applied voltages of the electrode section
  int segment_count = 0;          // final segments, before reflections
  int electrode_count = 0;
  int initial_segment_count = 0;  // the sum of the subdivision numbers as read
  int final_segment_count = 0;
  int steps = 1;
  double weight = 1.0;
  double reference_length = 1.0e10;  // general reference length (mm), from the electrode section
  double system_size = 0.0;          // ten times the extent of the electrode system (mm)
  double planar_constant = 0.0;      // 2 ln(2 x system size) in planar symmetry, else 0
  double working_inaccuracy = 0.0;   // three times the requested inaccuracy
  geometry2d::ReflectionSigns symmetry{0, 0};
  int reused = 0;                    // 1 when segments and charges came from the binary file
};

// The voltage section's values beyond `AppliedVoltages`.
struct VoltageSection2d {
  int derived_voltage_count = 0;
  std::array<int, most_voltages_2d + 1> antisymmetry_touch{};  // 1-based
  double largest_voltage = 0.0;
  double offset_voltage = 0.0;
  // The ray-tracing window's position as fractions of the screen width and
  // height, from the last constant or 't' voltage line; 0 when not given.
  std::array<double, 2> ray_window_fractions{0.0, 0.0};
};

// The magnetic section's values: the items (value j of item k: params1 is
// item_values(j, k), params2 item_coords(j, k)), their scaling and the one
// magnetic grid file of the run.
struct MagneticSection2d {
  MagneticItems items;
  MagneticScale scale;
  MagneticGridData grid;
  // The grid the field evaluations read: the section's settings, handed
  // over at the end of the section, and the grid as read at its first use.
  fields2d::MagneticGrid2d grid_2d;
  int nonmeridional_flag = 0;  // 1: rays leave the meridional plane (a magnetic field)
  int meridional_flag = 1;
};

// The lens line's values.
struct LensStep2d {
  int object_flag = 0;
  double object_z = 0.0;  // mm, with object_flag 1
};

// The ray-information lines: whether and how rays are traced, and the mesh
// of the mesh method.
struct RayOptions2d {
  int trace_rays = 0;
  int reuse_rays = 0;
  int interpolation_steps = 0;
  char ray_method_letter = 'd';  // 'd' direct, 'm' mesh (also for M)
  int direct_method = 1;
  int improve_near_axis = 0;
  int mesh_oscillation = 0;  // mesh method with oscillating voltages
  std::array<double, 2> mesh_spacing{0.0, 0.0};  // r (or x) and z, mm
  double near_axis_z_start = 0.0;
  double near_axis_z_end = 0.0;
  double rho_max = 0.0;
  int space_charge_switch = 0;
  // The ray printing-level line: N numbers the rays of the nearly-zero
  // level, M lists non-meridional rays in x, y, z, and 'x' in column 4 asks
  // for the extreme values of the rays.
  int cartesian_output = 0;
  int minmax_output = 0;
  // The step-length line: the steps (mm, or ms when `step_is_length` is 0),
  // the constant-step switch and the step regions (letter z, t or n, their
  // count; `old_z_ranges` 1 for the old form "zz").
  double initial_step = 0.0;
  double max_step = 0.0;
  int step_is_length = 1;
  int constant_step = 0;
  char step_region_letter = ' ';
  int step_region_count = 0;
  int old_z_ranges = 0;
};

// The ray slots of a run of tyx2d: rays of a set, centres of the focus.
inline constexpr int most_rays_2d = 3000;

// The lines after the step-length line: the step regions (region i at
// (i, 1) start, (i, 2) end, (i, 3) its maximum step, mm or ms as the
// step-length line chose; a region counts only with a step above 0), the
// inaccuracies of the ray tracing and the two near-electrode switches
// (exactly one of them is 1).
struct RayAccuracy2d {
  static constexpr int max_step_regions = 9;
  OneBasedTable<double> step_regions{max_step_regions, 3, 0.0};
  double smallest_region_step = 1.0e10;
  double requested_max_step = 0.0;  // the step-length line's maximum step, for the tracer
  // The ray inaccuracy r and the potential inaccuracy p as read, fractions
  // (0.0001 is 0.01 percent); after the inaccuracy line both are multiplied
  // by the inaccuracy factor.
  double ray_inaccuracy = 0.0;
  double potential_inaccuracy = 0.0;
  int accurate_near_electrodes = 1;
  int faster_near_electrodes = 0;
};

// The test planes a r + b z = c (a x + b z = c in planar systems): plane i
// is `planes[i - 1]`, values 1 a, 2 b, 3 c, 4 to 10 zero (the tracer's),
// 11 the crossing code (0.1 - k with the multiple-crossing option and k
// crossings, else -0.1). With the options of the test-plane line: the
// crossing-display limit, the stop plane, the far-plane switch (the first
// plane beyond c = 990000) with its ray-slot flags, the scattering and the
// stochastic options.
struct TestPlanes2d {
  static constexpr int max_planes = 25;
  static constexpr int plane_values = 11;
  int count = 0;
  std::array<std::array<double, plane_values>, max_planes> planes{};
  int crossing_display_limit = 0;
  int stop_at_plane = 0;
  int stop_plane = 0;
  int far_plane = 0;
  std::vector<int> ray_slot_flags = std::vector<int>(static_cast<std::size_t>(most_rays_2d), 0);
  int scattering_on = 0;  // 'S' in column 5 (and 'T', which includes scattering)
  int stochastic_on = 0;  // 'T' in column 5
  int stochastic_start = 0;       // the space-charge iteration at which it starts
  int stochastic_negative_start = 0;  // 1: the start was read negative (start 1000)
};

// The focus section beyond `FocusSettings`: the focus letter ('y' switches
// stepping or the iteration on), the voltage stepping (voltage
// `step_voltage_number` run at `step_initial_value` and `step_count` - 1
// further steps of `step_increment`, V as given), the number of rays to
// focus of the 'S' and 'T' centres, and the iteration switch (1 when the
// focus iteration was read completely; with `FocusSettings::trial_limit` it
// chooses the run phase's form). `FocusSettings::focus_trial_flag` holds
// the negated iteration count for the tracer; a 2D centre is (r, 0, z) in
// `FocusSettings::focus_centres`, slots 1 to `most_rays_2d`.
struct FocusRun2d {
  char focus_letter = ' ';
  int step_voltage_number = 0;
  int step_count = 0;
  double step_initial_value = 0.0;
  double step_increment = 0.0;
  int rays_to_focus = 0;
  int iteration_switch = 0;
};

// The field of view and the boundary limits of the rays: (k, 1) the
// minimum, (k, 2) the maximum of r or x (k = 0), z (1) in mm and, for the
// limits, vr or vx (2) and vz (3) in m/s.
struct RayLimits2d {
  std::array<std::array<double, 2>, 2> field_of_view{};
  std::array<std::array<double, 2>, 4> boundary_limits{};
  double smallest_extent = 1e10;  // mm, the smallest range of the two
  // The final time of the rays (ms; negative: traced backwards) and the
  // time markers of the plots.
  double final_time = 0.0;
  int time_markers = 0;
  double time_marker_interval = 0.0;  // ms
};

// What the frame takes after a run: the view of its graphics window
// (minimum r|x, minimum z, maximum r|x, maximum z) and the picture file it
// writes at every redraw while `picture_requested` is 1.
struct OutputOptions2d {
  std::array<double, 4> screen_view{};
  int picture_requested = 0;
  std::string picture_file_name;
};

// The charges of the mesh method with oscillating voltages: segment i
// (entry i - 1) carries steady_charges + f(t) amplitude_charges, f the one
// wave form of `GeneralOptions::waveform_table`.
struct MeshChargeSets {
  std::vector<double> steady_charges;
  std::vector<double> amplitude_charges;
};

struct Run2DState {
  Run2DState() = default;
  Run2DState(const Run2DState&) = delete;
  Run2DState& operator=(const Run2DState&) = delete;

  MessageLines message_lines;
  GeneralOptions general;
  FileNames file_names;
  FileList file_list;
  std::string title;         // the first 72 characters of the first line
  char geometry_kind = 'c';  // 'c' rotational (r, z), 'p' planar (x, z)
  int printing_level = 0;    // -1 n/N, 0 p, 1 m, 2 a
  int ray_numbers = 0;       // 1 with the printing letter N
  // The batch command line's segment dump: 1 makes the geometry phase write
  // every segment to channel 90 (opened by the frame).
  int segment_dump = 0;
  // Set by the frame: 1 in a focus optimisation or with a cathode ray set,
  // which suppress the list of background files.
  int focus_active = 0;
  int cathode_present = 0;
  // Set by the frame: 1 when the data builder holds the data file, so that
  // an automatic subdivision change of the overlap test goes through the
  // builder rather than the file.
  int builder_holds_data = 0;

  geometry2d::ElectrodeInputRecords electrodes;
  fields2d::AccuracyThresholds thresholds;
  fields2d::GaussThreePointTable gauss;
  fields2d::SegmentKernelInputs kernels{electrodes.segments, thresholds, gauss, 0.0};
  fields2d::PointFieldRecords2d field_records;
  AppliedVoltages voltages;
  PluginGlue plugins = two_d_plugin_glue();
  UserRoutineBlock user_block;
  fields2d::ChargeSolution2d charge;

  GeometryPhase2d geometry;
  VoltageSection2d voltage_section;
  MagneticSection2d magnetic;
  LensStep2d lens;
  // The run's ray-tracing pass: 1 or more adds the rays' space charge to the
  // field output (0 before the rays).
  int iteration_counter = 0;
  // 1: the potentials-and-fields section is repeated after the run
  // (`repeat_after_run` selects that call's preamble).
  int fields_after_rays = 0;
  int repeat_after_run = 0;
  RayOptions2d rays;
  MeshChargeSets mesh_charges;
  RayLimits2d ray_limits;
  OutputOptions2d output;
  // The crossing line and the secondaries: tyx3d's records, of which tyx2d
  // uses the crossing and secondaries fields (`secondary_limits`: the
  // multiplication, the species of the secondaries).
  SecondaryOptions secondaries;
  RayLimits secondary_limits;
  // The option lines after the step-length line, for the run phase.
  RayAccuracy2d accuracy;
  TestPlanes2d test_planes;
  ScatterBlock scatter_block;
  FocusSettings focus;
  FocusRun2d focus_run;
  ParticleConstants particle_constants;
  ParticleSettings particle;
  // q(k), the charge of segment k (1-based) for the present voltages.
  std::vector<double> segment_charges = std::vector<double>(static_cast<std::size_t>(most_segments_2d) + 1, 0.0);
  // The run loop's records (run2d/run_loop_2d.hpp): the stored rays, the
  // space charge and the focus search, kept after the run for the plots;
  // made by the first run phase.
  std::shared_ptr<run2d::RunLoop2D> run_loop;

  // tyx2d's plug-ins: clock2d (time-dependent voltages), deflex2, emitter2.
  static PluginGlue two_d_plugin_glue() {
    PluginGlue glue;
    glue.names = PluginNames{"clock2d", "deflex2", "emitter2"};
    return glue;
  }

  // The contexts of the point fields and the charge solution, which name the
  // session of the run: made by `bind_session` at the start of every run.
  std::unique_ptr<fields2d::FieldContext2d> field;
  std::unique_ptr<fields2d::ChargeMatrixContext2d> matrix;
  std::unique_ptr<fields2d::ChargeSolutionContext2d> solution;
  void bind_session(Session& session) {
    field = std::make_unique<fields2d::FieldContext2d>(
        fields2d::FieldContext2d{session, kernels, field_records, &voltages, 0, &plugins, &user_block});
    matrix = std::make_unique<fields2d::ChargeMatrixContext2d>(
        fields2d::ChargeMatrixContext2d{session, *field, general, electrodes.charge, charge, nullptr, {}});
    solution = std::make_unique<fields2d::ChargeSolutionContext2d>(
        fields2d::ChargeSolutionContext2d{*matrix, electrodes, thresholds, 0.0, 0});
  }
};

}  // namespace tyx
