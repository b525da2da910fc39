#include "frame3d/run_driver.hpp"

#include <cstddef>
#include <string>

#include "frame3d/tyx3d_state.hpp"
#include "run3d/mainpr.hpp"
#include "run3d/potentials_fields_output.hpp"

namespace tyx::frame3d {

namespace {

// The frame's settings go into the run's records before the run and come
// back after it, on every way out (the run sets the colouring mode and the
// interface flag in them). The projection needs no exchange: the frame's
// view is the run's own `Run3DState::view`, in which a view keyword of the
// field-of-view lines replaces the projection. The view-only flag of a run is the session's,
// which the run sets; the builder's view-only word hands it to the data
// builder and back (the quick view sets it before its run).
class SettingsExchange {
 public:
  explicit SettingsExchange(Tyx3dState& s) : s_(s) {
    s_.run.builder_settings = s_.builder_settings;
    s_.run.ray_line_limit = s_.frame.ray_line_limit;
    s_.session.flags.view_only_run = s_.builder_settings.word[builder3d::view_only_run_word];
    s_.run.batch_info.segment_dump =
        s_.batch_info.dump_switch == 1 && s_.session.units.is_open(channel::segment_dump_3d) ? 1 : 0;
  }
  ~SettingsExchange() {
    s_.builder_settings = s_.run.builder_settings;
    s_.builder_settings.word[builder3d::view_only_run_word] = s_.session.flags.view_only_run;
  }
  SettingsExchange(const SettingsExchange&) = delete;
  SettingsExchange& operator=(const SettingsExchange&) = delete;

 private:
  Tyx3dState& s_;
};

}  // namespace

Box3 view_box_of_field_of_view(const std::array<double, 6>& fov) {
  return Box3{{fov[0], fov[3], fov[1], fov[4], fov[2], fov[5]}};
}

RunDriver mainpr_run_driver() {
  return [](Tyx3dState& s, const std::string& run_name, const std::string& shown_name) {
    {
      const SettingsExchange exchange(s);
      MAINPR(s.session, s.run, run_name, shown_name);
    }
    const Run3DState& r = s.run;
    RunResults& results = s.run_results;
    results.ray_count = r.output.ray_count;
    results.field_of_view = view_box_of_field_of_view(r.ray_limits.field_of_view);
    results.fields_after_rays = r.output.repeat_field_output;
    results.space_charge_matrix = r.charge_options.space_charge_matrix;
    results.reuse_previous_rays = r.switches.reuse_previous_rays;
    results.focus_optimisation = r.switches.focus_active;
    results.tracing_stopped = r.pass.rays_aborted;
    results.stopped_after_ray = r.pass.stopped_after_ray;
    results.stopped_set_rays = r.pass.stopped_set_rays;
    results.stopped_in_pass = r.pass.stopped_in_pass;
    results.stopped_pass_limit = r.pass.stopped_pass_limit;
    results.rays_traced = r.ray_options.rays_requested;
    results.ray_output_name = r.file_names.ray_output_name;
    // The picture file of the field-of-view lines ("file=NAME"), without
    // its padding blanks.
    results.save_picture = r.output.save_picture;
    const std::size_t last = r.output.picture_file.find_last_not_of(' ');
    results.picture_file = last == std::string::npos ? std::string() : r.output.picture_file.substr(0, last + 1);
  };
}

FieldOutput run_loop_field_output() {
  return [](Tyx3dState& s, int printing_level) {
    s.run.output.repeat_field_output = 1;
    OUTPUT_POTSFLDS(s.session, s.run, printing_level);
  };
}

}  // namespace tyx::frame3d
