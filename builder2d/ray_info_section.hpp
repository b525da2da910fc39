// The ray-information section of the 2D input data file: whether rays are
// traced (or the rays of an earlier run shown again), the field method
// (direct, mesh, or mesh with the near-axis improvement), the ray printing
// level, the field of view of the first screen plots and the view saved at
// the end of the run, the spatial and velocity limits of a ray, what happens
// when a ray crosses an electrode (it stops, stops at the nth crossing, goes
// on, or produces secondaries), the direction of time, the final time and
// time markers, the maximum step with up to nine step regions, and the two
// requested inaccuracies.
//
// Units: lengths mm, velocities m/s, times ms, energies eV. In planar
// symmetry r stands for x.
//
// Letters are taken from the columns the run takes them from and numbers in
// free form; a number the builder needs that is missing or unreadable
// refuses the file with the line named (it is never taken from an earlier
// line). The lines of the secondaries are those of the 3D file and are read
// and written by the 3D builder's routines.
#pragma once

#include <array>
#include <string>

#include "builder3d/builder_ui.hpp"
#include "builder3d/ray_info_section.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder2d {

using builder3d::SecondarySettings;

inline constexpr int max_step_regions = 9;
// The longest view file name after "file=".
inline constexpr std::size_t max_view_file_name = 127;

// The record of the section (its dialog copies it whole for Cancel).
struct ray_info {
  int mesh = 0;
  int direct = 1;
  int near_axis = 0;  // mesh with the near-axis improvement (mesh is 1 too)
  std::array<double, 2> mesh_spacing{1.0, 1.0};  // r (x) and z
  std::array<double, 3> near_axis_range{};        // initial z, final z, maximum r
  // Ray printing letters z, n, N, p, m, a, f (one set; none is written as a).
  std::array<int, 7> printing{};
  std::array<double, 2> screen_minimum{-100, -100};  // r (x) and z
  std::array<double, 2> screen_maximum{100, 100};
  std::array<double, 2> ray_minimum{-100, -100};
  std::array<double, 2> ray_maximum{100, 100};
  std::array<double, 2> velocity_minimum{-1e10, -1e10};  // vr (vx) and vz
  std::array<double, 2> velocity_maximum{1e10, 1e10};
  int time_positive = 1;
  int time_negative = 0;
  int stop_on_crossing = 1;
  int crossings = 1;
  int first_active_segment = 0;
  int last_active_segment = 0;
  double final_time = 1e10;
  double old_first_step = 1.0;  // first number of the older three-number step line
  double max_step = 1.0;        // kept positive: a length (mm) or a time (ms)
  int interpolation_points = 1;
  int limit_lengths = 1;
  int limit_times = 0;
  double ray_inaccuracy = 1e-4;  // kept positive
  double field_inaccuracy = 1e-5;  // as written, sign and all (the run raises one below its lowest)
  int print_s_letter = 0;  // s in column 3 of the printing line, kept as read
  int faster_near_electrodes = 1;
  int region_count = 0;
  // Per step region: initial value, final value, new maximum step.
  std::array<std::array<double, 3>, max_step_regions> step_regions{};
  int save_view = 0;
  std::string view_file;  // at most 127 characters
  std::array<int, max_step_regions> region_enabled{};
  char region_letter = ' ';  // z, t or n: by axial position, time or energy
  int region_by_z = 0;
  int region_by_time = 0;
  int region_by_energy = 0;
  int three_number_step = 0;  // the step line was read in the older form
  double field_inaccuracy_percent = 0.001;
  double ray_inaccuracy_percent = 0.01;
  bool operator==(const ray_info&) const = default;
};

// The switches kept beside the record.
struct RayInfoSettings {
  bool no_ray_information = true;
  bool previous_rays = false;
  bool repeat_field_output = false;  // a in column 3 of the trace line
  bool print_xyz = false;            // printing letter M
  bool output_minmax = false;        // x in column 4 of the printing line
  bool restrict_active = false;      // s in column 2 of the crossing line
  bool time_markers = false;
  double marker_interval = 0;  // ms
  bool force_constant_step = false;
  bool step_regions_on = false;
  // The step line had the two-region form of older files ("zz" in columns
  // 30-31, both regions on one line); the space-charge tube lines of such a
  // file have that form too. The writer writes the present form.
  bool two_region_form = false;
  SecondarySettings secondaries;
};

enum class RayInfoRead {
  rays,     // the section was read: the test planes follow
  no_rays,  // "no ray information": the rest of the file is the footnote
  stopped,  // the reading ended early after a warning
};

// Writes the section. Returns "" or the reason why a value does not fit the
// columns the run reads it from (the save is then refused).
std::string write_ray_info(std::string& out, const ray_info& rays, const RayInfoSettings& settings,
                           bool cylindrical);
// Reads the section. Throws `UnreadableNumber` for a line that cannot be
// read as the run reads it, or a view file name longer than 127 characters.
RayInfoRead read_ray_info(builder3d::LineCursor& cursor, ray_info& rays, RayInfoSettings& settings,
                          builder3d::BuilderUi& ui);

}  // namespace tyx::builder2d
