// The ray-information section: whether rays are traced (or the rays of an
// earlier run shown again), how the fields are evaluated for them (direct
// sums over the segments, or a mesh of cached points), how much the tracing
// prints, the field of view of the screen plots and the view saved at the
// end of the run, the limits of the rays in space, in velocity and in
// distance from the origin or the z axis, the direction of time and what
// happens when a ray meets an electrode (it goes on, stops, or produces
// secondary particles), the final time and time markers, the control of the
// step length with its step regions and the option for nearly helical
// motion, and the requested fractional inaccuracies.
//
// Units: lengths mm, velocities m/s, times ms, energies eV.
//
// Each line is read as the run driver reads it: letters from the columns it
// takes them from, numbers in free form from the columns it reads them from.
// A line the builder cannot read as the run does refuses the file with the
// line named; a number is never taken from an earlier line.
#pragma once

#include <array>
#include <string>

#include "builder3d/builder_ui.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/segment_section.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

inline constexpr int max_step_regions = 9;

// The record of the section (its dialog copies it whole for Cancel).
struct ray_info {
  bool mesh_method = false;  // letter m
  bool direct_method = true;  // letter d
  std::array<double, 3> mesh_spacing{1.0, 1.0, 1.0};
  // Ray printing levels, letters z, n, N, p, m, a, f (one set).
  bool level_zero = false;
  bool level_nearly_zero = false;
  bool level_nearly_zero_numbers = false;
  bool level_partial = false;
  bool level_most = false;
  bool level_all = false;
  bool level_all_fields = false;
  std::array<double, 3> view_minimum{-100, -100, -100};  // field of view of the screen plots
  std::array<double, 3> view_maximum{100, 100, 100};
  std::array<double, 3> ray_minimum{-100, -100, -100};  // spatial limits of the rays
  std::array<double, 3> ray_maximum{100, 100, 100};
  std::array<double, 3> velocity_minimum{-1e10, -1e10, -1e10};
  double minimum_distance = -200;  // distance from the origin or the z axis
  std::array<double, 3> velocity_maximum{1e10, 1e10, 1e10};
  double maximum_distance = 200;
  bool positive_time = true;
  bool negative_time = false;
  bool stop_if_crossed = true;
  int crossings = 1;  // the crossing of an electrode at which a ray stops
  int first_active_segment = 0;
  int last_active_segment = 0;
  double final_time = 1e10;
  double max_step = 1.0;  // kept positive: a length (mm) or a time (ms)
  int interpolation_points = 1;
  bool limit_step_lengths = true;
  bool limit_step_times = false;
  double ray_inaccuracy = 1e-4;  // kept positive
  double field_inaccuracy = 1e-5;
  bool faster_near_electrodes = false;
  int step_region_count = 0;
  bool view_zy = false;  // view saved at the end of the run
  bool view_xy = false;
  bool view_zx = false;
  // Per step region: initial value, final value, new maximum step.
  std::array<std::array<double, 3>, max_step_regions> step_regions{};
  bool save_view = false;
  std::string view_file;  // picture file, "file=" on a field-of-view line
  std::array<bool, max_step_regions> region_rows_enabled{};
  char region_kind = ' ';  // z, t or n: regions by axial position, time or energy
  bool region_by_z = false;
  bool region_by_time = false;
  bool region_by_energy = false;
  double field_inaccuracy_percent = 0.001;
  double ray_inaccuracy_percent = 0.01;

  bool operator==(const ray_info&) const = default;
};

// Secondary particles started where a ray hits an electrode.
struct SecondarySettings {
  bool on = false;
  bool change_mass_and_charge = false;  // letter S
  bool change_fields_enabled = false;
  bool more_than_one_hit = false;  // letter h
  int productions = 0;             // secondary productions before the ray stops
  // Direction: specular, backward, normal, lambert law (letters s, b, n, r).
  bool specular = false;
  bool backward = false;
  bool normal = false;
  bool lambert = false;
  // Energy: fraction, constant, same, top-hat, Maxwellian, Ura (f, c, s, r, m, u).
  bool fraction = false;
  bool constant = false;
  bool same = false;
  bool top_hat = false;
  bool maxwellian = false;
  bool ura = false;
  double seed = 0;
  double min_primary_energy = 0;
  double fraction_of_primary = 0;
  double constant_energy = 0;
  double min_secondary_or_kt = 0;
  double max_secondary_or_added = 0;
  double multiplication = 1.0;  // constant factor, or the empirical material constant
  double energy_for_maximum = 0;
  double maximum_factor = 0;
  bool constant_multiplication = true;
  bool empirical_multiplication = false;
  bool by_mean = true;  // number of secondaries: mean, Poisson or hybrid
  bool by_poisson = false;
  bool by_hybrid = false;
  int poisson_calls = 1;
  double charge_number = 0;  // of secondaries of their own kind (S)
  double atomic_mass = 0;
};

// The settings kept beside the record.
struct RayInfoSettings {
  bool no_ray_information = true;
  // Lines before the start line of the ray information were passed over
  // (they are not written again).
  bool start_lines_passed_over = false;
  bool previously_calculated = false;
  bool output_fields_after = false;
  bool output_minmax = false;  // letter x: minimum and maximum ray coordinates
  // The distance limit (letters s and c of the printing line).
  bool limit_distance = false;
  bool from_origin = false;
  bool from_axis = false;
  bool do_not_limit = true;
  bool distance_enabled = false;
  // A distance line that the file gives without a letter asking for it: the
  // run takes it as the distance limit all the same (after the letter's own
  // line, when there is one).
  bool extra_distance_line = false;
  double extra_minimum_distance = 0;
  double extra_maximum_distance = 0;
  bool restrict_active = false;
  bool restrict_enabled = false;
  bool advanced_step = false;
  bool advanced_step_enabled = false;
  bool time_markers = false;
  double marker_interval = 0;  // ms
  bool force_constant_step = false;
  bool helical = false;
  bool helical_enabled = false;
  double helical_ratio = 0;  // fractional inaccuracy of the helical option
  double helical_step = 0;
  SecondarySettings secondaries;
};

// How the reading of the section ended.
enum class RayInfoRead {
  rays,       // the section was read; the test planes follow
  no_rays,    // "no ray information": the rest of the file is the footnote
  stopped,    // a premature end of file was reported
  not_found,  // no start line within 500 lines (reported): reading goes on at the particle line
};

// Writes the section (after the net-force line).
int write_ray_info(std::string& out, const ray_info& rays, const RayInfoSettings& settings);

// Reads the optional net-force line (into `segment_extras`) and the section.
// Throws `UnreadableNumber` for a line that cannot be read as the run reads
// it.
RayInfoRead read_ray_info(LineCursor& cursor, ray_info& rays, RayInfoSettings& settings,
                          SegmentSectionSettings& segment_extras, BuilderUi& ui);

// The lines of the secondaries that follow the line that switches them on,
// shared by the 2D builder, whose file has the same lines: the parameter
// line (direction letter in column 1, energy letter in column 2, numbers in
// columns 3 to 80), the multiplication line and, with their own mass and
// charge, the charge-number line. A direction or energy never chosen is
// written as specular reflection and the primary's energy.
void write_secondary_parameters(std::string& out, const SecondarySettings& secondaries);
// Throws `UnreadableNumber` for letters other than s, b, n, r and f, c, s,
// r, m, u, and for a missing number.
void read_secondary_parameters(const FileLine& line, SecondarySettings& secondaries);
void read_multiplication_line(const FileLine& line, SecondarySettings& secondaries);
// The numbers of a step line laid out so that its letter stands in column
// 18: the maximum step left-justified in columns 1-11, the interpolation
// points in 13-16, or both closer together (with fewer digits of the step)
// when they are wider. Longer than 17 characters only when even that does
// not fit.
std::string step_line_numbers(double step, long long points);

// The number of step regions that the step line gives the run (0 without
// regions).
int step_regions_in_force(const ray_info& rays);

}  // namespace tyx::builder3d
