// The run loop of tyx2d: one run of the ray sets with its space-charge
// iterations (`RUN_PROBLEM`), the mirror images of the traced rays in the
// ray symmetry planes (`REFLECT_IN_SYM`), the size of focus of a traced run
// (`SIZE_FOCUS`), the focus trial and the downhill simplex (`SIMPLEX_TRY`,
// `SIMPLEX`, the shared search of run3d_core) and the run phase that drives
// them once, per voltage step, in the focus optimisation or as one focus
// evaluation, followed by the beam section.
//
// The records of the loop (`RunLoop2D`) outlive one call: the tracer's
// records of the sets (`rays2d::RaySetRecords`, whose drawn-point store is
// the table of stored ray points, 500000 points of r or x, z, time of
// flight and a spare value, with the end index of every ray), the mirrored
// rays, the space-charge records and the simplex storage. Every table is
// sized once, so a pass allocates nothing.
//
// Errors show the error box and unwind (RunAborted); the "Ray tracing"
// window closes on every way out and the tracing switches are cleared on
// every way out. The space charge, the cathode and the densities are
// reached through `RunLoopServices2D`, whose defaults stop with "Space
// charge is not available in this build."; the drawing of the previous
// rays and the beam section through seams that do nothing when unbound.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "common/session.hpp"
#include "emission/cathode_random.hpp"
#include "rays2d/ray_redraw_2d.hpp"
#include "rays2d/trajint2d.hpp"
#include "rays3d/tracer_frame.hpp"
#include "records3d/one_based.hpp"
#include "run2d/cathode_records_2d.hpp"
#include "run2d/run_state_2d.hpp"
#include "run2d/space_charge_2d.hpp"
#include "run3d/simplex_search.hpp"

namespace tyx::run2d {

inline constexpr int stored_point_capacity = 500000;
inline constexpr int most_mirrored_rays = 3000;
inline constexpr int space_charge_entries = 250000;
inline constexpr int tube_values = 15;

// The traced rays with their mirror images (`REFLECT_IN_SYM`): 0 in
// `points_complete` once the point table was full; the mirrored ray count
// and the end index of every mirrored ray (1-based entries 1..count).
struct MirroredRays2D {
  int points_complete = 1;
  int ray_count = 0;
  std::vector<int> ends = std::vector<int>(static_cast<std::size_t>(most_mirrored_rays) + 1, 0);
};

// The space-charge records of the run loop are those of tyx2d's space
// charge (run2d/space_charge_2d.hpp): the cells, the run's charges and the
// tubes, 15 values a tube.
using SpaceChargeMesh2D = SpaceChargeMesh2d;
using SpaceChargeRun2D = SpaceChargeRun2d;
using SpaceChargeTubes2D = SpaceChargeTubes2d;

// The switches of a run that the run loop, the tracer and the space charge
// share (the run driver sets `stochastic_last_only` and `rays_not_drawn`).
struct RunFlags2D {
  int space_charge_on = 0;
  int space_charge_tubes = 0;
  int surface_recalc_off = 0;
  int save_space_charge = 0;
  int drop_low_current_rays = 1;
  std::array<int, 3> tube_size_option{0, 0, 0};  // on, kind, variant
  int stochastic_last_only = 0;
  int keep_ray_markers = 0;
  int rays_not_drawn = 1;
  std::array<int, 2> tracing_switches{0, 0};
  // 1 when the rays switched space charge on while the segment options had
  // not kept the charge matrix ('x' in column 17 of the charge-inaccuracy
  // line): the first recomputation of the surface charges forms the
  // Inverse matrix file first (cleared at the start of every run).
  int form_charge_matrix = 0;
};

// The cathode of the run's cathode sets as the program's source routines
// keep it (run2d/ray_sources_2d.cpp): the set-up's records (the cathode
// segments, the virtual cathode segments behind the ordinary ones with
// their counts and shape factors, the normals and emission velocities), the
// user law's block, the random numbers of the thermal starts, the laws'
// value per segment and the voltages handed to the set-up.
struct CathodeRun2D {
  CathodeData data;
  CathodeUserBlock2D user_block;
  PassCathodeRandom random;
  std::vector<double> law_values = std::vector<double>(static_cast<std::size_t>(cathode_max_rays), 0.0);
  std::vector<double> voltages;
};

class RunLoop2D;

// The space-charge calls of the run loop. The defaults (a build without
// the 2D space charge) stop the run with a message; the clock is the
// steady clock.
class RunLoopServices2D {
 public:
  virtual ~RunLoopServices2D() = default;
  // Deposits the charge of the traced rays (with their mirror images);
  // updates `last_iteration` and `iterations_finished`.
  virtual void ADD_SPACECHARGE(Session& session, Run2DState& state, RunLoop2D& loop, int& iterations_finished);
  // The surface charges recomputed with the space charge.
  virtual void CALC_CHARGESC(Session& session, Run2DState& state, RunLoop2D& loop);
  virtual void SPCH_DENSITY(Session& session, Run2DState& state, RunLoop2D& loop, int printing_level, int mode);
  virtual double clock_seconds();
  // The start of a run (the records of the previous run, such as the
  // stored matrix, no longer hold).
  virtual void start_run() {}
};

// The run loop's space charge on tyx2d's space-charge routines.
std::unique_ptr<RunLoopServices2D> program_space_charge_services();

// The tracer of one ray set. The program's traces with `TRAJINT` on the
// run's fields; tests put their own in place.
class RaySetTracer2D {
 public:
  virtual ~RaySetTracer2D() = default;
  virtual void trace(Session& session, Run2DState& state, RunLoop2D& loop) = 0;
};

// The program's tracer: `TRAJINT` on the run's records and fields.
std::unique_ptr<RaySetTracer2D> program_ray_set_tracer();

// The drawing of the previous rays (PLOTTRAJECT) and the beam section at
// the first test line (BEAM_SECTION_LINE): the frame binds them; unbound
// they do nothing. The beam section gets the mirrored ray count and the
// coefficients a, b of the first test line.
struct RunLoopSeams2D {
  std::function<void(Session&, Run2DState&, RunLoop2D&)> setup_view;
  std::function<void(Session&, Run2DState&, RunLoop2D&)> plot_previous_rays;
  std::function<void(Session&, Run2DState&, RunLoop2D&, int ray_count, double a, double b)> beam_section_line;
};

class RunLoop2D {
 public:
  RunLoop2D();
  RunLoop2D(const RunLoop2D&) = delete;
  RunLoop2D& operator=(const RunLoop2D&) = delete;

  // The tracer's records: the stored points (`rays.plot_points`, end index
  // of ray i `rays.ray_plot_end[i - 1]`), `final_ray_values`
  // (`rays.focus_plane_record`), the ray currents (`rays.plane_currents`).
  rays2d::RaySetRecords rays;
  MirroredRays2D mirrored;
  std::array<int, 2> ray_symmetries{0, 0};
  RunFlags2D flags;
  std::vector<unsigned char> ray_markers = std::vector<unsigned char>(static_cast<std::size_t>(most_mirrored_rays), 0);
  SpaceChargeState2d space_charge_records;
  SpaceChargeMesh2D& mesh = space_charge_records.mesh;
  SpaceChargeRun2D& space_charge = space_charge_records.run;
  SpaceChargeTubes2D& tubes = space_charge_records.tubes;
  int last_iteration = 10000;
  int stop_flag = 0;
  double cathode_damping = 0.0;
  double cathode_damping_read = 0.0;
  // The outer virtual cathode segments whose charges start each run at 0:
  // cathode segments, inner and outer layers, points per segment.
  int cathode_segments = 0;
  int inner_points = 0;
  int outer_points = 0;
  int interpolation_points = 0;

  // The focus optimisation's storage: vertices, sizes, the point of a
  // trial, the trial counter, the best size, point and trial, the repeat
  // counter and the one-variable history.
  OneBasedTable<double> vertices{simplex_max_variables + 1, simplex_max_variables, 0.0};
  OneBasedList<double> vertex_values{simplex_max_variables + 1, 0.0};
  OneBasedList<double> focus_point{simplex_max_variables, 0.0};
  int trial_counter = 0;
  double best_value = 0.0;
  OneBasedList<double> best_point{simplex_max_variables, 0.0};
  int best_trial = 0;
  int repeat_counter = 0;
  // The reports of the present search or evaluation (the first names the
  // rays, the variables and the measure).
  int report_counter = 0;
  std::array<double, simplex_history_capacity> history_values{};
  std::array<double, simplex_history_capacity> history_sizes{};
  int constraints_exceeded = 0;
  std::vector<double> focus_weights = std::vector<double>(static_cast<std::size_t>(most_mirrored_rays) + 1, 1.0);

  std::unique_ptr<TracerFrame> frame = std::make_unique<WindowlessTracerFrame>();
  // The tracer of the sets (the program's `TRAJINT` unless a test puts its
  // own in place) and the source routines of the generated sets (beams,
  // lens-coefficient rays, cathodes), which their owners bind; unbound, a
  // set that needs one stops with a message naming its keyword.
  std::unique_ptr<RaySetTracer2D> tracer;
  rays2d::RaySources2D sources;
  std::unique_ptr<RunLoopServices2D> services;
  RunLoopSeams2D seams;
  // The cathode of the cathode sets; the counts of the redraw of the
  // previous rays, their colour and the window they are drawn in (none:
  // only the tables of the drawn rays are built); the beam section of the
  // last run.
  CathodeRun2D cathode;
  rays2d::RedrawCounts2D redraw;
  int redraw_colour = 0;
  DrawingWindows* drawing = nullptr;
  rays2d::BeamSection2D beam_section;

  SimplexStore simplex_store(Run2DState& state);
};

// Adds to the stored points the mirror images of the traced rays in the
// planes of `ray_symmetries` (coordinate 1 = 0, then z = 0): all rays as
// traced, then mirrored in z, then in coordinate 1, then in both. The first
// two final values of a mirrored ray are its source's, negated in a plane
// whose test-line coefficient (a for coordinate 1, b for z) is below 1e-5
// in magnitude. A full table ends the storing (points_complete 0, with a
// note); more than 3000 rays after mirroring stop the run. The end index of
// traced ray i is `ends[i - 1]` (the tracer's), of mirrored ray j
// `out.ends[j]`.
void REFLECT_IN_SYM(Session& session, MirroredRays2D& out, int ray_count, const std::vector<int>& ends,
                    std::vector<std::array<double, 4>>& points, OneBasedTable<double>& final_ray_values, double a,
                    double b, const std::array<int, 2>& ray_symmetries, int printing_level, int output_headers,
                    MessageLines& lines);

// Binds the entries of `loop.sources` and `loop.seams` that are still
// empty to the program's own: the cathode set-up (`CATHODE_TRAJ`) and the
// emission laws (`CHILD_LAW`, `LANGMUIR_J`, `FOWLER_NORD`, `SCHOTTKY`, the
// user laws through emitter2) on the run's records, the redraw of the
// previous rays (`PLOTTRAJECT`) and the beam section (`BEAM_SECTION_LINE`).
// Beams and lens-coefficient rays stay with the tracer's own `DEFINE_BEAM`
// and `LENS_TRAJ`; the set-up of the view is the frame's.
void bind_program_sources(Run2DState& state, RunLoop2D& loop);

// After a pass of a space-charge-limited cathode: the emission law of ray
// i's cathode segment puts the charge of the cathode region (between the
// surface and the ray's start point) on the segment's inner virtual
// segments, and the law's current becomes the ray's deposit current.
// Returns 1 when the Langmuir law found its potential minimum outside the
// cathode region, else 0.
int cathode_region_charge(Session& session, Run2DState& state, RunLoop2D& loop, int i);

// One run: the ray sets of the input with their space-charge iterations;
// the input ends on the first ray-set line again.
void RUN_PROBLEM(Session& session, Run2DState& state, RunLoop2D& loop);

// The size of focus of the traced rays at the first test line.
double SIZE_FOCUS(Session& session, Run2DState& state, RunLoop2D& loop, int& call_count);

// The size of focus of a trial in which every ray misses the focus; a
// trial whose cathode does not emit (the brightness below 1e-12) is given
// it, and the search goes on.
double all_lost_focus_size(const Run2DState& state);

double SIMPLEX_TRY(Session& session, Run2DState& state, RunLoop2D& loop, char mode, OneBasedList<double>& point,
                   int worst, double factor);
void SIMPLEX(Session& session, Run2DState& state, RunLoop2D& loop);

// The run phase of MAINPR, after the particle section.
void run_phase(Session& session, Run2DState& state, RunLoop2D& loop);
// The same on the run loop of the state (made at the first run), after the
// run driver's starts of the run loop's records.
void run_phase(Session& session, Run2DState& state);

// The segment charges for the voltages in force.
void rebuild_segment_charges(Run2DState& state);

// The space-charge group of one iteration appended to the Ray coordinates
// file (channel 5), `record_count` advanced before each record; a record
// that cannot be written is reported once (information box, ray output
// file), and the run goes on.
void write_space_charge_group_2d(Session& session, Run2DState& state, RunLoop2D& loop);

}  // namespace tyx::run2d
