// The per-ray stages of a tracing pass: the reading of a ray line of a set
// of individual rays, the start of every ray (particle, start time, start
// potential, starting kinetic energy, or why it is not started), and the
// step loop that integrates it (time step from the step regions and the
// maximum step, fields at the step start, one Bulirsch-Stoer or helical
// step, speed-change control, energy balance) until the step tests end it,
// with every accepted step drawn in the views of the run.
//
// Edges and decisions.
// - Direction of time: a ray runs in the direction of the run's final time
//   (forward for a positive final time, backward in time for a negative
//   one, which the electrode-hit line has declared with '-'); the step clip
//   at the head of every step keeps the step's magnitude between 0.2 and 1
//   times the longest step and its sign. A ray whose start time already lies
//   beyond the final time ends after its first step.
// - Pulsed beams: the start time of a ray is increased once, at its start,
//   by r x pulse length (r uniform in [0, 1)); the generator is seeded from
//   the clock at its first use in a run. On the passes after the first of a
//   rep set no new offset is drawn: the ray keeps the offset drawn for it on
//   the set's first pass.
// - The point store's limits (50000 points a pass, 500 a ray) stop only the
//   storing of points for the plots; the rays are traced to their ends.
// - A ray is traced until its step tests end it or the user stops the run;
//   a batch run, which nobody watches, stops a ray that would never end
//   (held, creeping, flying away, or at five million steps) through the
//   guard of rays3d/endless_ray_guard.hpp, naming the ray.
// - A view window that cannot be selected ends the program with "error,
//   window not defined" (exit code 1 in batch runs); the run's files are
//   closed by their owners on the way out.
//
// Rays side by side: everything a ray changes while it is traced is in its
// own records (`RayRun`, and with `trace_in_parallel` its own session,
// frame and drawing records, point store and test-plane values); the
// pass's tables are written only in the ray's own entries. Rays traced
// side by side are merged in ray order, so the files and the picture are
// those of tracing them one after another.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry3d/reflection_symmetry.hpp"
#include "geometry3d/segment_tables.hpp"
#include "plugin_glue/plugin_glue.hpp"
#include "rays3d/endless_ray_guard.hpp"
#include "rays3d/helical_step.hpp"
#include "rays3d/pass_summaries.hpp"
#include "rays3d/ray_field_source.hpp"
#include "rays3d/ray_coordinates_records.hpp"
#include "rays3d/ray_output_records.hpp"
#include "rays3d/ray_tracer.hpp"
#include "rays3d/scattering.hpp"
#include "rays3d/step_tests.hpp"
#include "rays3d/tracer_frame.hpp"
#include "records3d/drawing_windows.hpp"
#include "records3d/ray_option_records.hpp"

namespace tyx {

// Where the point store of a pass stopped storing: 1 full, 2 one ray past
// its limit of points; the point count and the time (ms) there.
struct StoreStop {
  int state = 0;
  int step = 0;
  double time = 0.0;
};

// What the per-ray stages reach of the run besides the tracer records.
struct TracerEnvironment {
  TracerFrame& frame;
  DrawingWindows& drawing;
  // ZY, XY, ZX, all three views (one is 1).
  std::array<int, 4> view_projection{1, 0, 0, 0};
  const SegmentTable& segments;
  const ReflectionSymmetry& reflection;
  const RayLimits& limits;
  const SecondaryOptions& secondaries;
  // The final time of flight (ms), negative for backward tracing.
  double final_time = 0.0;
  char magnetic_field = 'n';
  int image_force = 0;
  // Mesh method with oscillating voltages: one time factor.
  int common_time_factor = 0;
  HelixSettings helix;
  // The smallest extent of the limits and the field of view (mm), the
  // position scale of the integration error.
  double reference_extent = 1.0e10;
  // Makes the fields of the segment charges for a pass with this count.
  std::function<std::unique_ptr<RayFieldSource>(int pass_count)> make_fields;
  // The rays of the pass are independent (a batch run without per-step
  // drawing on screen or pausing, space charge, time-dependent voltages,
  // magnetic fields, image forces, scattering, the stochastic option,
  // secondaries or user plug-ins, by the direct method): they are traced
  // side by side at the close of the pass, each with the fields of its
  // thread (`make_worker_fields`, with its own copies of the records the
  // field routines write, reporting through the given session), and merged
  // in ray order.
  bool trace_in_parallel = false;
  std::function<std::unique_ptr<RayFieldSource>(Session& session, int pass_count)> make_worker_fields;
  // The plug-in glue of the user cathode laws and the scattering plug-in
  // (none: no user law is called).
  PluginGlue* glue = nullptr;
  // The scattering option: the record handed to the plug-in (none: no
  // scattering call), the call itself (empty: SCATTER through the glue),
  // the stochastic option and the space charge it reads.
  ScatterBlock* scatter_block = nullptr;
  std::function<void(Session&, ScatterBlock&)> scatter_call{};
  int stochastic_option = 0;
  SpaceChargeHooks space_charge{};
  // Where previously calculated rays leave the beam-section block read back
  // after them (none: it is read and dropped).
  TestPlaneCrossings* previous_test_plane = nullptr;
  // Where previously calculated rays leave a space charge saved after them
  // (none: it is read and dropped); the segment charges it holds go to the
  // records' segment charges, and the run's tube method follows it.
  SpaceChargeState* saved_space_charge = nullptr;
  // Ray data lines of a run after which the tracer warns, once a run.
  int ray_line_limit = 75000;
};

// The tracer of individual rays and of the rays that the sources filled
// into `ray_source_table`, and the reader of previously calculated rays
// (stored and drawn step by step as they were traced, without integration,
// tests or per-ray lines); the close of a pass writes the summaries and
// hands the ray ends to the run loop.
class StepLoopTracer : public RayTracer {
 public:
  explicit StepLoopTracer(TracerEnvironment environment);
  ~StepLoopTracer() override;

  void read_ray_line(Session& session, TracerRecords& records, int ray, const std::string& line,
                     const std::string& rest) override;
  void trace_ray(Session& session, TracerRecords& records, const PassSettings& settings, PassTables& tables,
                 TracedRay& traced, RunControlPoll& poll) override;
  bool read_previous_ray(Session& session, TracerRecords& records, const PassSettings& settings, PassTables& tables,
                         TracedRay& traced, RunControlPoll& poll) override;
  void finish_pass(Session& session, TracerRecords& records, const PassSettings& settings,
                   PassTables& tables) override;

  // Steps taken by the rays of this tracer (all passes).
  long long step_count() const { return steps_; }

 private:
  // Where one ray's stages write: the pass's own session, frame, windows,
  // store and tables when rays are traced one after another; a worker's
  // records (and `events`, the ray's output in order) beside other rays.
  struct RayContext {
    Session& session;
    TracerFrame& frame;
    DrawingWindows& drawing;
    RayFieldSource& fields;
    RayStartData& store;
    int& store_points;
    int store_capacity;
    OneBasedTable<double>& plane_values;
    StepTestPassState& pass_state;
    bool& corner_warned;
    long long& steps;
    RunControlPoll* poll;  // none beside other rays
    void* events = nullptr;
    // A batch run's guard on rays that never end (the desktop has Stop).
    bool guarded = false;
    double last_time = 0.0;
    int drawn_steps = 0;
    std::array<int, TestPlaneOptions::max_planes> planes_written{};
    RayCoordinateRecords coordinates;  // the ray's records of the Ray coordinates file
    StoreStop store_stop;              // where the point store stopped in this ray
    void warn_once(Session& session, const std::string& text);
  };
  void note_store_stop(const StoreStop& stop);
  void count_ray_lines(Session& session, RayPassState& pass, int lines, int print_level);
  struct QueuedRay {
    TracedRay traced;
    double t0 = 0.0;
  };

  // One ray through its stages (defined with the tracer).
  class RayStages;
  void trace_one(RayContext& rc, TracerRecords& records, const PassSettings& settings, PassTables& tables,
                 TracedRay& traced, double t0);
  void trace_queued(Session& session, TracerRecords& records, const PassSettings& settings, PassTables& tables);
  // The lines of the ray output file and the information box at the end of
  // a ray: the last step's points, the stop reason, the step count, the
  // coordinate ranges (when `ranges` is given: the range option), the
  // crossings, or the re-use records of the nearly-zero printing level.
  void write_ray_end_lines(RayContext& rc, TracerRecords& records, const PassTables& tables,
                           const RayOutputStyle& style, int ray, const StepTestState& state, int m,
                           const RayPoint& previous, const RayPoint& end, int stop_reason,
                           const std::string& stop_label, const std::function<void(const RayPoint&)>& end_fields,
                           CoordinateRanges* ranges = nullptr);

  TracerEnvironment env_;
  std::vector<QueuedRay> queued_;
  std::unique_ptr<RayFieldSource> fields_;
  int fields_pass_ = -1;
  StepTestPassState test_pass_;
  bool corner_warned_ = false;
  long long steps_ = 0;
  // Per ray of the pass (index ray - 1): 1 once it made its first step.
  std::vector<char> started_;
  RayCoordinatesWriter coordinates_;
  // Of this pass: a secondary was produced; a scattering event changed
  // the particle. Either stops the energy balance and the potentials at
  // the test-plane crossings.
  int secondary_created_ = 0;
  int mass_changed_ = 0;
  RayCoordinatesReader reader_;
  PassEndValues pass_end_;
  // Of the set being traced: the box of the electrodes and what ends its
  // rays besides them, for the guard of a batch run.
  SpaceBox electrode_box_;
  RayEnds ray_ends_;
};

// The stop of the program when a view window cannot be selected.
[[noreturn]] void window_not_defined_stop(Session& session);

}  // namespace tyx
