// The run loop's records and its calls of the space charge as a build
// without tyx2d's space-charge library has them: space charge stops the run
// with a message that says so, never a run that quietly goes on without it;
// the clock is the steady clock. Also the space-charge group of the Ray
// coordinates file.
#include <chrono>

#include "common/fortran_format.hpp"
#include "fields3d/side_files.hpp"
#include "run2d/run_loop_2d.hpp"
#include "run3d/input_lines.hpp"

namespace tyx::run2d {

namespace {

[[noreturn]] void space_charge_not_built(Session& session, Run2DState& state) {
  stop_with_message(session, state.message_lines,
                    "Space charge is not available in this build.\n"
                    "Run this input data file without space charge: put n in column 1\n"
                    "of the space-charge line after the first ray set.");
}

// One 8-byte real per record after `record_count`; a record that cannot be
// written is reported once for the group, and the run goes on.
class SpaceChargeGroupWriter {
 public:
  SpaceChargeGroupWriter(Session& session, int& record_count) : session_(session), record_(record_count) {}
  void put(double value) {
    record_ += 1;
    int status = 0;
    READWRITE_BINARY(session_, channel::ray_coordinates, "write", record_, status, value);
    if (status == 0 || reported_) return;
    reported_ = true;
    const std::string text = fio::write(
        "('The Ray coordinates file could not be written at record',I9/"
        "'while the space charges were saved:'/A)",
        static_cast<long long>(record_), session_.units.name(channel::ray_coordinates));
    session_.units.write(channel::info_box, text);
    if (session_.units.is_open(channel::ray_output)) session_.units.write(channel::ray_output, text);
  }

 private:
  Session& session_;
  int& record_;
  bool reported_ = false;
};

}  // namespace

void RunLoopServices2D::ADD_SPACECHARGE(Session& session, Run2DState& state, RunLoop2D&, int&) {
  space_charge_not_built(session, state);
}
void RunLoopServices2D::CALC_CHARGESC(Session& session, Run2DState& state, RunLoop2D&) {
  space_charge_not_built(session, state);
}
void RunLoopServices2D::SPCH_DENSITY(Session& session, Run2DState& state, RunLoop2D&, int, int) {
  space_charge_not_built(session, state);
}
double RunLoopServices2D::clock_seconds() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

RunLoop2D::RunLoop2D() : tracer(program_ray_set_tracer()), services(program_space_charge_services()) {
  rays.plot_points.reserve(static_cast<std::size_t>(stored_point_capacity));
  space_charge.charge.assign(static_cast<std::size_t>(space_charge_entries) + 1, 0.0);
  mesh.cell_centroid.assign(static_cast<std::size_t>(space_charge_entries) + 1, Point2{});
}

SimplexStore RunLoop2D::simplex_store(Run2DState& state) {
  return {vertices,       vertex_values, trial_counter,  best_value,
          best_point,     best_trial,    repeat_counter, state.focus.history_count,
          history_values, history_sizes};
}

void write_space_charge_group_2d(Session& session, Run2DState& state, RunLoop2D& loop) {
  SpaceChargeGroupWriter w(session, loop.rays.pass.ray_record_count);
  const bool tubes = loop.flags.space_charge_tubes == 1;
  const int n = state.geometry.segment_count;
  const int count = tubes ? loop.space_charge.tube_count : loop.mesh.cell_count;
  w.put(-1.0);
  for (int s = 1; s <= n; ++s) w.put(state.segment_charges[static_cast<std::size_t>(s)]);
  w.put(tubes ? 1.0 : 0.0);
  w.put(count + 0.1);
  w.put(loop.mesh.spacing);
  const std::vector<double>& q = loop.space_charge.charge;
  for (int k = tubes ? 1 : 0; k <= count; ++k) w.put(q[static_cast<std::size_t>(k)]);
  if (!tubes) {
    for (int c = 0; c < 2; ++c)
      for (int k = 0; k <= count; ++k)
        w.put(loop.mesh.cell_centroid[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)]);
    w.put(loop.mesh.origin[0]);
    w.put(loop.mesh.origin[1]);
    w.put(loop.mesh.extent[0] + 0.1);
    w.put(loop.mesh.offset[0] + 0.1);
    w.put(loop.mesh.extent[1] + 0.1);
    w.put(loop.mesh.offset[1] + 0.1);
    return;
  }
  w.put(loop.tubes.averaging_radius);
  w.put(loop.tubes.density_averaging_radius);
  for (int j = 0; j < tube_values; ++j)
    for (int k = 1; k <= count; ++k)
      w.put(loop.tubes[k].v[static_cast<std::size_t>(j)]);
}

}  // namespace tyx::run2d
