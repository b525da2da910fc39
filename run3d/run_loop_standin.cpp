// STAND-IN of the run loop's side of the tracing passes, until the run loop
// (space-charge iterations, focus trials, the space-charge and ray-symmetry
// lines, the repositioning of the input and the timing report) is built.
// It keeps the contract the ray tracer relies on: the pass counters are set
// at its start, every pass is prepared as the run loop prepares it, and each
// ray set is traced in one pass. A set marked to be traced once (no
// iterations) may be followed by a further set, as in the run loop; nothing
// after the last set is read. Before the passes it lays out the drawing
// windows of the run's projection and draws the electrodes into them.
#include <string>

#include "run3d/mainpr_phases.hpp"
#include "run3d/run_tracer.hpp"

namespace tyx::mainpr {

namespace {

// The "Ray tracing" window is open while the passes run, and the
// space-charge switches of a pass are cleared again however it ends.
class PassWindow {
 public:
  explicit PassWindow(Run3DState& state) : state_(state) { state_.tracer_frame->open_ray_tracing_window(); }
  ~PassWindow() {
    state_.pass.tracing_active = 0;
    state_.pass.exclude_own_tubes = 0;
    state_.tracer_frame->close_ray_tracing_window();
  }
  PassWindow(const PassWindow&) = delete;
  PassWindow& operator=(const PassWindow&) = delete;

 private:
  Run3DState& state_;
};

// The keywords after which the run loop traces a further set.
bool opens_further_set(const std::string& record) {
  const std::string word = record.substr(0, 3);
  return word == "set" || word == "rep" || word == "cyl" || word == "rec";
}

// The drawing windows of the run's projection over its field of view, with
// the electrodes in each, as the run loop lays them out before its passes:
// the tracer draws every step into them (off screen in batch runs).
void lay_out_views(Run3DState& state) {
  DrawingWindows& d = *state.drawing;
  d.SETUP3VIEW(state.ray_limits.field_of_view);
  const std::array<int, 4>& v = state.view.view_projection;
  for (int w = 1; w <= 3; ++w) {
    const bool shown = v[projection::all_three] != 0 || v[static_cast<std::size_t>(w - 1)] != 0;
    if (shown) d.SEGPLOT(state.values.number_of_segments, w, 1);
  }
}

}  // namespace

void standin_RUN_PROBLEM(Session& session, Run3DState& state) {
  RayPassState& p = state.pass;
  const PassWindow window(state);
  p.pass_count = 0;
  p.last_pass = ray_pass::no_iteration;
  p.pulsed_beam = 0;
  state.cathode.user_cathode_law = {0, 0};
  lay_out_views(state);

  while (true) {
    // Before every pass.
    state.general.potential_inaccuracy = state.general.field_inaccuracy;
    p.final_ray_values.fill(ray_pass::no_value);
    if (state.ray_options.cathode_test_off == 0) p.ray_plane_flags.fill(0);
    p.tracing_active = 1;
    p.exclude_own_tubes = 1;
    trace_pass(session, state);
    p.tracing_active = 0;
    p.exclude_own_tubes = 0;
    state.switches.first_trace_pending = 0;
    if (p.stop_run == 1) return;

    if (p.last_pass != 0) return;
    std::string record;
    if (session.units.read_record(p.input_unit, record) != fio::IoStat::ok) return;
    if (!opens_further_set(record)) return;
    session.units.backspace(p.input_unit);
    p.last_pass = ray_pass::no_iteration;
    state.cathode.cathode_kind[cathode::active] = 0;
  }
}

}  // namespace tyx::mainpr
