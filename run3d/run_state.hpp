// The records of tyx3d's runs and the routines of the neighbouring
// subsystems that the run driver calls.
//
// The frame owns one `Run3DState` for the life of the program and hands it
// to every call of `MAINPR`; a test builds a fresh one for each run. `MAINPR`
// gives every record its starting values at entry (a few fields keep their
// value from run to run, as their comments say), so a run never depends on
// what an earlier run left behind.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "builder3d/builder_settings.hpp"
#include "common/message_lines.hpp"
#include "common/session.hpp"
#include "fields3d/charge_solution_records.hpp"
#include "fields3d/field_context.hpp"
#include "fields3d/magnetic_field.hpp"
#include "geometry3d/electrode_division.hpp"
#include "geometry3d/electrode_reader_records.hpp"
#include "geometry3d/geometry_run_state.hpp"
#include "geometry3d/reflection_symmetry.hpp"
#include "geometry3d/segment_tables.hpp"
#include "records3d/cathode_records.hpp"
#include "records3d/charge_option_records.hpp"
#include "records3d/compiled_limits.hpp"
#include "records3d/drawing_windows.hpp"
#include "records3d/general_options.hpp"
#include "records3d/magnetic_records.hpp"
#include "plugin_glue/plugin_glue.hpp"
#include "records3d/palette_records.hpp"
#include "records3d/particle_records.hpp"
#include "records3d/ray_option_records.hpp"
#include "records3d/ray_pass_records.hpp"
#include "records3d/ray_plot_records.hpp"
#include "records3d/run_file_records.hpp"
#include "records3d/run_switches.hpp"
#include "rays3d/cathode_sources.hpp"
#include "records3d/scatter_block.hpp"
#include "records3d/view_records.hpp"
#include "records3d/voltage_records.hpp"
#include "rays3d/ray_tracer.hpp"
#include "rays3d/tracer_frame.hpp"
#include "spacecharge3d/space_charge.hpp"

namespace tyx {

struct Run3DState;

// The space charge after a deposit, as the run loop saves it in the Ray
// coordinates file and reports it: trajectory tubes (1) or mesh cells (0),
// the number of tubes (1..count) or of the highest cell (0..count), the
// tube diameter or cell edge (mm), the charges (tubes 1..count, cells
// 0..count, index 0 first in both), for tubes the averaging radius and
// diameter (mm) and the 23 values of every tube, for cells the three
// coordinates of every cell (cells 0..count) with the mesh origin and the
// mesh extent and offset per axis; the density region letter ('x' box,
// 'r' cylinder, otherwise none).
struct SpaceChargeSnapshot {
  char density_region = ' ';
  int tube_method = 0;
  int count = 0;
  double spacing = 0.0;
  std::vector<double> element_charges;
  double averaging_radius = 0.0;
  double averaging_diameter = 0.0;
  std::vector<std::array<double, 23>> tubes;
  std::vector<std::array<double, 3>> cell_points;
  std::array<double, 3> mesh_origin{};
  std::array<int, 3> mesh_counts{1, 1, 1};
  std::array<int, 3> mesh_offsets{0, 0, 0};
};

// What the space-charge line of the run loop sets for the space-charge
// library and the later passes (columns 1 to 6 of the line).
struct SpaceChargeLineSettings {
  int no_charge_recalculation = 0;  // d, D: surface charges kept between passes
  // 1 when the line switched space charge on, with the surface charges
  // recomputed between passes, while the segment options had not kept the
  // charge matrix ('x' in column 18 of the charge-inaccuracy line): the
  // first recomputation of the run forms the Inverse matrix file first.
  // (The line keeps the matrix through `ChargeOptions::space_charge_matrix`.)
  int form_charge_matrix = 0;
  int tube_diameter_change = 0;     // zw, zv, zu
  int diameter_from_beam = 0;       // zv, zu
  int diameter_rms = 0;             // zv
  int save_space_charges = 0;       // s in column 2
};

// The values `MAINPR` keeps for a run and hands to the run loop.
struct MainprValues {
  int printing_level = 0;   // -1 n and N, 0 p, 1 m, 2 a (the header line)
  std::string header_line;  // the title line, 72 characters
  int ray_count = 0;
  int plot_step_limit = 50000;  // ray steps drawn in the 3D view at most
  double general_reference_length = 1e10;  // mm
  int space_charge_switch = 0;
  // Plane codes x=0, y=0, z=0, x=y (0, +1, -1), then the combined flags:
  // any of the first three in use, y and z, x and z, x and y (both +1).
  SymmetryArray reflection_symmetry{};
  std::vector<double> segment_charges = std::vector<double>(limits3d::max_segments, 0.0);
  std::vector<double> final_ray_work = std::vector<double>(2 * limits3d::max_rays, 0.0);

  // The ray-tracing values handed to the run loop: the final time of every
  // ray (ms, negative when rays are traced backwards), the maximum step
  // (mm, or ms when it is a duration) and a quarter of it; the tracer
  // replaces the last two by the step of a step region the ray is in.
  double final_time = 0.0;
  double max_step = 0.0;
  double quarter_step = 0.0;
  // '+' forward, '-' backward: column 1 of the electrode-hit option line,
  // tested with the sign of the final time.
  char time_direction_letter = ' ';
  // The stepping option: voltage `step_voltage_number` is run at
  // `step_initial_value` (V, before the zero-total-charge offset) and
  // `step_count` - 1 further steps of `step_increment`.
  int step_voltage_number = 0;
  int step_count = 0;
  double step_initial_value = 0.0;
  double step_increment = 0.0;

  // The geometry phase's counts.
  int number_of_primary_segments = 0;
  int number_of_segments = 0;  // final segments before reflections
  int initial_number_of_segments = 0;
  int number_of_voltages = 0;  // of the electrode header: columns of the unit charge sets
  double consistency_error = 0.0;
  int electrode_stretched = 0;

  // 1 when the cumulative ray output file was cancelled for an automatic
  // re-run after the restart box.
  int cumulative_cancelled = 0;

  // 1 once a printing-level line has named an electrode colouring; never
  // cleared while the program runs.
  int colour_letter_given = 0;

  // The focus optimisation of the run phase: the simplex (vertex m of
  // variable i at (m, i), m = 1..21), its sizes, the point handed to a
  // trial, the trial counter, the best size with its point and trial, and
  // the repeat counter of the one-variable history (kept from run to run).
  OneBasedTable<double> vertices{FocusSettings::max_variables + 1, FocusSettings::max_variables, 0.0};
  OneBasedList<double> vertex_values{FocusSettings::max_variables + 1, 0.0};
  OneBasedList<double> focus_point{FocusSettings::max_variables, 0.0};
  int trial_counter = 0;
  double best_value = 0.0;
  OneBasedList<double> best_point{FocusSettings::max_variables, 0.0};
  int best_trial = 0;
  int repeat_counter = 0;
  // The one-variable history of the focus trials (`FocusSettings::
  // history_count` pairs of variable value and size), and whether the last
  // size of focus met a penalty of the angle or voltage limits.
  std::array<double, 50> history_values{};
  std::array<double, 50> history_sizes{};
  int constraints_exceeded = 0;

  MessageLines message_lines;
};

// The routines of the neighbouring subsystems that the run driver calls
// through this interface; the program's own are ProgramRunDriverServices,
// tests may put routines of their own in their place.
class RunDriverServices {
 public:
  virtual ~RunDriverServices() = default;

  // The checks and divisions the electrode reader hands each electrode to.
  virtual ElectrodeDivision& electrode_division(Run3DState& state) = 0;

  // The charge solution: reads the segment-information section of channel 4
  // up to its terminator, solves the unit charge sets, writes the segment
  // summary to the processed data file and the segments and charges to the
  // binary file. `number_of_segments` may change (adaptive stages).
  virtual void SEGCHRG(Session& session, Run3DState& state, int printing_level, int initial_number_of_segments,
                       int& number_of_primary_segments, int& number_of_segments, const SymmetryArray& symmetry,
                       int number_of_voltages, double general_reference_length, const std::string& shown_name) = 0;

  // The neighbours of each dielectric segment for the linear-charge model.
  virtual void SETUP_NEIGHBOURS(Session& session, Run3DState& state, int number_of_segments) = 0;

  // Loads the user-routine library custom3d (user time dependence, a user
  // magnetic item, the near-axis option); silent, the calls report a
  // library that is missing.
  virtual void LOADLIB(Session& session, Run3DState& state) = 0;

  // Loads the scattering plug-in library for the scattering option.
  virtual void LOADSCAT(Session& session, Run3DState& state) = 0;

  // ---- the run loop's space charge (run_loop_services.cpp) ----
  // The space-charge library stands behind these calls. Without it (the
  // defaults) a run whose space-charge line asks for space charge stops at
  // its first deposit with "Space charge is not available in this build.",
  // and a reflection of rays in symmetry planes stops the same way; a run
  // without either is unaffected.
  //
  // After a pass with space charge: deposits the charge of the traced rays
  // (the pass's `deposit_ray_count` and `deposit_ray_ends`; on the first
  // pass it reads the option lines after the space-charge line), reflects
  // the rays in the ray symmetry planes itself, and sets `iteration_end`
  // to 1 when the iterations are to end (with an open-ended iteration: the
  // next line of the input begins with f or cannot be read); lowers
  // `RayPassState::last_pass` to 0 when the pass count has reached it.
  virtual void ADD_SPACECHARGE(Session& session, Run3DState& state, int& iteration_end);
  // After a pass without space charge: adds the images of the traced rays
  // in the planes of `RayPassState::ray_symmetries` to the point store and
  // the pass's ray tables and draws them. Nothing to do when no plane is set.
  virtual void REFLECT_IN_SYM(Session& session, Run3DState& state);
  // The segment charges (`MainprValues::segment_charges`) recomputed for the
  // present space charge from the stored inverse matrix (channel 6).
  virtual void CALC_CHARGESC(Session& session, Run3DState& state);
  // The space-charge density report of the density region to the ray
  // output file: the full report for report switch 0, else a short one.
  virtual void SPCH_DENSITY(Session& session, Run3DState& state, int printing_level, int report_switch);
  // Clears the space-charge mesh (counts 1, offsets 0, no cell, no charge in
  // cell 0) at the start of a run loop call that traces rays afresh.
  virtual void reset_space_charge(Run3DState& state);
  // What the space charge holds after a deposit: the density region letter
  // and the values of the save block of the Ray coordinates file.
  virtual SpaceChargeSnapshot space_charge_snapshot(const Run3DState& state);

  // The clock of the run's time line (seconds, any origin).
  virtual double clock_seconds();
};

// The routines above as the program has them (run_driver_services.cpp): the
// checks and divisions of the segment geometry, the charge solution of the
// field library on the run's records with the neighbour search of its
// linear charge model, and the plug-in glue's loading.
class ProgramRunDriverServices : public RunDriverServices {
 public:
  ElectrodeDivision& electrode_division(Run3DState& state) override;
  void SEGCHRG(Session& session, Run3DState& state, int printing_level, int initial_number_of_segments,
               int& number_of_primary_segments, int& number_of_segments, const SymmetryArray& symmetry,
               int number_of_voltages, double general_reference_length, const std::string& shown_name) override;
  void SETUP_NEIGHBOURS(Session& session, Run3DState& state, int number_of_segments) override;
  void LOADLIB(Session& session, Run3DState& state) override;
  void LOADSCAT(Session& session, Run3DState& state) override;
  // The run loop's space charge on the space-charge library
  // (space_charge_services.cpp).
  void ADD_SPACECHARGE(Session& session, Run3DState& state, int& iteration_end) override;
  void REFLECT_IN_SYM(Session& session, Run3DState& state) override;
  void CALC_CHARGESC(Session& session, Run3DState& state) override;
  void SPCH_DENSITY(Session& session, Run3DState& state, int printing_level, int report_switch) override;
  void reset_space_charge(Run3DState& state) override;
  SpaceChargeSnapshot space_charge_snapshot(const Run3DState& state) override;

 private:
  // The charge solution's context on the run's records, with the segment
  // cache and neighbour services of the caller.
  static ChargeSolutionContext charge_solution_context(Session& session, Run3DState& state, SegmentCache& cache,
                                                       const NeighbourServices& services);
  // The Inverse matrix file that the segment options did not keep, formed
  // for the surface charges of the space-charge passes.
  static void form_kept_charge_matrix(Session& session, Run3DState& state);

  std::unique_ptr<ElectrodeDivision> division_;
  // The cathode totals of this pass and the one before, and the reflection
  // planes of the deposits, kept from pass to pass of a call.
  double cathode_total_ = 0.0;
  double previous_cathode_total_ = 0.0;
  std::array<int, 4> reflection_planes_{0, 0, 0, 0};
};

struct Run3DState {
  Run3DState() : services(std::make_unique<ProgramRunDriverServices>()) {}
  Run3DState(const Run3DState&) = delete;
  Run3DState& operator=(const Run3DState&) = delete;

  // The records the field evaluation reads are held in its own record of
  // the run; the names below refer to them.
  FieldRecords field;

  // ---- run values and switches ----
  MainprValues values;
  // Ray data lines after which the tracer warns (the frame's maxlines.dat).
  int ray_line_limit = 75000;
  // Where the "Ray tracing" window's top left corner goes, as fractions of
  // the screen width and height; 0 and 0 (the default) place it at 0.65
  // and 0.6.
  std::array<double, 2> ray_window_position{0.0, 0.0};
  RunSwitches switches;
  GeneralOptions& general = field.general;
  OutputOptions output;
  FileNames file_names;
  FileList file_list;

  // ---- options read from the input data file ----
  AppliedVoltages& voltages = field.voltages;
  // The voltage re-run request of the frame's voltage editing; kept from
  // run to run (the entry values leave it alone).
  VoltageEditFlags voltage_edit_flags;
  ChargeOptions& charge_options = field.charge_options;
  ImportOptions& import_options = field.import;
  MagneticItems magnetic_items;
  MagneticScale magnetic_scale;
  // The magnetic field routines' prepared items, grid and plug-in glue.
  MagneticFieldRecords magnetic_field;
  RayOptions ray_options;
  RayLimits ray_limits;
  SecondaryOptions secondaries;
  TestPlaneOptions test_planes;
  FocusSettings focus;
  ParticleConstants particle_constants;
  ParticleSettings particle;
  SpaceChargeLineSettings space_charge_line;
  // The ray space charge of the run (cells or tubes of the last deposit).
  SpaceChargeState space_charge;

  // ---- the tracing passes ----
  // Pass counters, the set being traced and its per-ray tables.
  RayPassState pass;
  // The run's one cathode record: the field records' own, which the field
  // evaluation reads, under the name the tracer and the run loop use.
  CathodeData& cathode = field.cathode;

  // ---- geometry and charges ----
  ElectrodeReaderRecords electrode_records;
  GeometryRunState geometry;
  PrimarySegmentTable primary_segments;
  SegmentTable segments;
  // What the charge solution leaves for the run: the unit charge sets, the
  // zero-voltage flags (a voltage number one of whose segments touches a
  // plane of voltage anti-symmetry must be entered as zero), the pivots, the
  // linear-charge segment count and the segment options. A reload restores
  // the same from the side files.
  ChargeSolution charge;
  UnitChargeSets& unit_charges = charge.unit_charges;
  // What the charge solution reads of the run: whether the data builder
  // holds the data (the run file is "scratch.tmp").
  ChargeRunSettings charge_run;
  // The colouring named by the printing-level line (kept from run to run).
  int colour_custom = 0;

  // ---- the plots' records, kept from run to run ----
  // The palette record of colour3d.def and the working colours of the
  // drawings, loaded early in every run; the ray tracer replaces the ray
  // colours of a run that has a colour line.
  PaletteSettings palette;
  RayColours ray_colours;
  // The projection of the run (Run menu, view keywords) and the view of
  // the final projection plot.
  ViewState view;
  // The stored points of the traced rays and the first test plane with its
  // crossings; for a run with previously calculated rays, the test plane
  // read with those rays.
  RayStartData ray_start_data;
  TestPlaneCrossings test_plane_crossings;
  TestPlaneCrossings previous_test_plane;
  // The drawing windows of the Graphics window; nothing is drawn until the
  // program's plots are put in place.
  NoDrawing no_drawing;
  DrawingWindows* drawing = &no_drawing;

  UserRoutineBlock& user_block = field.user_block;

  // ---- the user plug-ins, kept for the life of the program ----
  // The libraries' handles and the user routine's persistent block; the
  // scattering and user cathode records (their stores and switches are
  // cleared at the start of every run).
  PluginGlue plugins;
  ScatterBlock scatter_block;
  CathodeUserBlock cathode_user_block;
  // The field routines' quadrature weights, centre weight first.
  std::array<double, 9> quad_weights_3x3{};
  std::array<double, 5> quad_weights_5{};

  // ---- owned by the frame, read and written here ----
  builder3d::BuilderSettings builder_settings;
  BatchInfo batch_info;

  std::unique_ptr<RunDriverServices> services;

  // What the magnetic field routine reads and keeps, for `BFIELD`.
  MagneticContext magnetic_context(Session& session) {
    return {session, magnetic_items, magnetic_scale, magnetic_field, user_block, general.output_headers};
  }
  // What the ray tracer reaches of the frame (the program's frame puts its
  // own in place; without one nothing is shown), the producers of the rays
  // (the program's own, which the pass binds to the run's segments; tests
  // may put their own in place), and the per-ray stages:
  // none here means the program's step-loop tracer on this state, made
  // afresh for every pass (tests may put their own in place).
  std::unique_ptr<TracerFrame> tracer_frame = std::make_unique<WindowlessTracerFrame>();
  std::unique_ptr<RaySetSources> ray_set_sources = std::make_unique<ProgramRaySetSources>();
  // The random numbers of the cathode thermal starts, seeded by each
  // cathode set-up.
  PassCathodeRandom cathode_random;
  std::unique_ptr<RayTracer> ray_tracer;
};

}  // namespace tyx
