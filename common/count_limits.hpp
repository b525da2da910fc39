// The limits of the counts that an input data file gives: how finely the
// electrodes are cut into segments, and how many points a grid or a line of
// the field output has. The data builder and the calculation code test a
// count against them as soon as they read it, so that no count reaches an
// integer product, a table or an output file that cannot take it.
//
// A run holds at most 3000 segments (primary and final alike), so no
// subdivision number may ask for more than that; a negative number that
// announces clipping is held to the same magnitude. A rectangle's two
// numbers are coded together in one table value as n_a x 1000 + n_b, so
// each is below 1000. The counts the division computes from these (rings,
// points on a circle, numbers chosen from a total) are formed in floating
// point and brought back as whole numbers through `bounded_count`, which
// never overflows: a count beyond its ceiling comes back as the ceiling,
// and the caller's limit test then refuses it.
//
// A grid has at most 9999 points along an axis, the most its summary in the
// information box can show, and at most ten million in all (about a
// gigabyte of the ray output file); a line or an arc has at most 99999
// points, the most its headings can show.
#pragma once

namespace tyx {

inline constexpr int most_segments = 3000;
inline constexpr int most_rectangle_divisions = 999;
inline constexpr int most_grid_points_along_axis = 9999;
inline constexpr long long most_grid_points = 10000000;
inline constexpr int most_line_points = 99999;

// tyx2d: a run holds at most 1500 ring or strip segments, so no subdivision
// number, and no sum of them, may ask for more; the electrode section names
// at most 187 applied voltages.
inline constexpr int most_segments_2d = 1500;
inline constexpr int most_voltages_2d = 187;

// The focus optimisation: every ray of a set can have a focus centre, and
// the search makes at most 99999 focus iterations (each is a whole run of
// the rays; the trial counter is compared with twice the limit).
inline constexpr int most_focus_rays = 8000;
inline constexpr int most_focus_iterations = 99999;

// The iterations of a cathode set ("ite"): the run marks a set without
// iterations by a last pass of 10000, so the iterations end before it.
inline constexpr int most_set_iterations = 9000;

// A cathode is given by its number of segments, or minus its number of
// electrodes: neither can exceed the segments of a run.
inline constexpr int most_cathode_count = 3000;
inline constexpr int most_cathode_count_2d = most_segments_2d;

// What the limits are, in the words of the messages that refuse a count
// (lines separated by '\n').
inline constexpr const char* subdivision_limit_text =
    "A subdivision number can be at most 3000 (-3000 when it asks for\n"
    "clipping), the maximum number of segments of a run.";
inline constexpr const char* rectangle_limit_text =
    "A side of a rectangle can be cut into at most 999 parts, and a total\n"
    "(a second number of 0) can be at most 3000, the maximum number of segments.";
inline constexpr const char* grid_axis_limit_text = "A grid can have from 0 to 9999 points along each axis.";
inline constexpr const char* grid_total_limit_text =
    "A grid can have at most 10000000 points in all,\n"
    "which would already write about a gigabyte to the ray output file.";
inline constexpr const char* line_points_limit_text = "A line or an arc can have from 0 to 99999 points.";
inline constexpr const char* subdivision_limit_text_2d =
    "A subdivision number can be at most 1500 (0 cancels the electrode),\n"
    "the maximum number of segments of a run.";
inline constexpr const char* segment_total_limit_text_2d =
    "There are too many segments: with this electrode the subdivision numbers\n"
    "add up to more than 1500, the maximum number of segments of a run.";
inline constexpr const char* voltage_count_limit_text_2d = "The number of voltages can be from 1 to 187.";

inline constexpr const char* focus_iterations_limit_text =
    "The maximum number of focus iterations can be from 0 to 99999.";
inline constexpr const char* focus_rays_limit_text = "The number of rays considered for a focus can be at most 8000.";
inline constexpr const char* set_iterations_limit_text =
    "The number of iterations of a set of rays can be from 0 to 9000.";
// tyx2d counts its cathode iterations to the last one exactly: none would
// never end, so a set takes 1 to 9000.
inline constexpr const char* set_iterations_limit_text_2d =
    "The number of iterations of a cathode set can be from 1 to 9000.";
inline constexpr const char* cathode_count_limit_text =
    "The count of a cathode can be at most 3000 segments (or -3000 for a\n"
    "number of electrodes), the maximum number of segments of a run.";
inline constexpr const char* cathode_count_limit_text_2d =
    "The count of a cathode can be at most 1500 segments (or -1500 for a\n"
    "number of electrodes), the maximum number of segments of a run.";

// The reals of the data file whose fields have no range of their own
// (coordinates of field output points, test-plane coefficients): at most
// 1e30 in magnitude, so that their squares and products, and the distances
// formed from them, stay finite numbers.
inline constexpr double largest_data_real = 1.0e30;
inline constexpr const char* data_real_limit_text =
    "A coordinate, coefficient or field value can be at most 1E+30 in magnitude.";

// An inaccuracy of the data file is a fraction (0.001 is 0.1 percent): at
// most 1, 100 percent, in magnitude, the coarsest that means anything (a
// charge inaccuracy of 1 asks for the geometry alone, and the inaccuracies
// of the field output are taken as 0.1 from 0.1 on).
inline constexpr double largest_inaccuracy = 1.0;
inline constexpr const char* inaccuracy_limit_text =
    "An inaccuracy is a fraction (0.001 is 0.1 percent): it can be at most 1\n"
    "(100 percent) in magnitude.";

// The shortest maximum step of a ray given as a length, as a fraction of
// the typical size of the electrodes: a ray would take more than a million
// steps to cross them (a ray through a system a metre long at a step of
// 0.5 mm takes 2000); the guard of a batch run on rays that never end
// builds on that million.
inline constexpr double least_step_fraction = 1.0e-6;

// Whether every one of `values` is a number of magnitude at most
// `largest_data_real` (a NaN is not).
template <class... T>
constexpr bool data_reals_in_range(T... values) {
  return ((values >= -largest_data_real && values <= largest_data_real) && ...);
}

// The integer part of x (toward zero), held to [-ceiling, ceiling]; a NaN
// gives the ceiling.
constexpr int bounded_count(double x, int ceiling) {
  if (!(x < ceiling)) return ceiling;
  if (!(x > -ceiling)) return -ceiling;
  return static_cast<int>(x);
}

}  // namespace tyx
