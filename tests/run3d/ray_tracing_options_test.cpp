// The ray-tracing option lines, from the method line to the inaccuracy
// line: what each line form of the data builder leaves in the records, the
// refusals with their messages, and the reports of what is in force.
#include <cstdio>
#include <filesystem>
#include <map>

#include "run3d/mainpr_phases.hpp"
#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

// The array holds the seven lower limits first and the seven upper limits after them, so the
// partner of entry k-1 sits seven places on, at k+6. For k = 3 these are entries 2 and 9, which
// the fixture fills with 0 and 50, giving "0,50". k runs from 1 to 7; any other value would mix
// two quantities or leave the array.
std::string pairs(const std::array<double, 14>& limits, int k) {
  return g(limits[static_cast<std::size_t>(k - 1)]) + "," + g(limits[static_cast<std::size_t>(k + 6)]);
}

// The records the ray-tracing option lines set, as key=value.
std::map<std::string, std::string> dump(const Run3DState& s) {
  // References, not copies: the dump shows the state as the last run left it, and it must be taken
  // before another run changes that state.
  const RayOptions& r = s.ray_options;
  const RayLimits& l = s.ray_limits;
  const SecondaryOptions& o = s.secondaries;
  const MainprValues& v = s.values;
  const GeneralOptions& gen = s.general;
  const RunSwitches& sw = s.switches;
  std::map<std::string, std::string> d;
  d["method"] = std::string(1, r.ray_method_letter);
  d["direct"] = std::to_string(r.direct_method);
  const auto& h = s.field.mesh.h;
  d["spacings"] = g(h[0]) + "," + g(h[1]) + "," + g(h[2]);
  // The level is stored in two records. Both go into one value, so that "level=2,2" fails if the
  // option line sets one and forgets the other.
  d["level"] = std::to_string(r.print_level) + "," + std::to_string(v.printing_level);
  d["radial"] = std::string(1, r.radial_limit_kind);
  d["minmax"] = std::to_string(r.minmax_output);
  d["ray_numbers"] = std::to_string(r.ray_numbers);
  std::string view;
  // The order is the three lower corners, then the three upper ones: -10,-10,0,10,10,50 for the
  // fixture. The test for an empty string keeps a comma from standing in front of the first
  // number.
  for (double x : l.field_of_view) {
    if (!view.empty()) view += ',';
    view += g(x);
  }
  d["view"] = view;
  const auto& p = s.view.view_projection;
  // Four flags of one digit each, run together. The fixture gives "1000", "view=zx" moves the 1 to
  // the third place and an "xy" found earlier on the line moves it to the second, so a second flag
  // left set would show up too.
  d["projection"] = std::to_string(p[0]) + std::to_string(p[1]) + std::to_string(p[2]) + std::to_string(p[3]);
  d["picture"] = std::to_string(s.output.save_picture) + "," + trimmed(s.output.picture_file);
  // The length before trimming. The name is kept padded with blanks, and a picture name read from
  // the line must come out 128 characters long although the trimmed name is "run1.bmp".
  d["picture_length"] = std::to_string(s.output.picture_file.size());
  // The order must follow the layout of the limits array, since the position in this list is the k
  // passed to the pairs function. The seventh pair is the radial one.
  const std::array<const char*, 7> names{"x", "y", "z", "vx", "vy", "vz", "radial_limits"};
  for (int k = 1; k <= 7; ++k) d[names[static_cast<std::size_t>(k - 1)]] = pairs(l.boundary_limits, k);
  d["extent"] = g(l.smallest_extent);
  d["direction"] = std::string(1, v.time_direction_letter);
  d["stop"] = std::to_string(o.stop_on_crossing);
  d["secondaries"] = std::to_string(o.secondaries_on);
  d["species"] = std::to_string(l.secondary_species_differs);
  d["count"] = std::to_string(o.crossing_count) + "," + std::to_string(o.crossing_count_initial);
  // Written as flag:first-last. A range 2 to 7 reads "1:2-7", and no restriction reads "0:0-0",
  // which also shows that the numbers of an earlier case have been cleared.
  d["active"] = std::to_string(o.restrict_active_segments) + ":" + std::to_string(o.first_active_segment) + "-" +
                std::to_string(o.last_active_segment);
  d["seed"] = g(o.random_seed);
  d["final_time"] = g(v.final_time);
  d["markers"] = std::to_string(l.time_marker_on) + "," + g(l.time_marker_interval);
  // The step in force, a quarter of it, and whether it is a length. A step of 2 gives "2,0.5,1". A
  // negative entry is a duration: -1e-06 loses its sign and gives "1e-06,2.5e-07,0".
  d["step"] = g(v.max_step) + "," + g(v.quarter_step) + "," + std::to_string(r.step_is_length);
  // The number of points and the constant-step flag come from one signed entry: -25 gives "20,1"
  // (cut to 20, constant step), 20 gives "20,0" and -1 gives "0,1".
  d["points"] = std::to_string(l.interpolation_points) + "," + std::to_string(r.constant_step);
  // The letter and the count come first, then one group of start, end and new step for each
  // region, as in "z2:0,10,0.5:8,20,0.1". Without regions the letter is a blank, so the value is "
  // 0" with the blank in front.
  std::string regions = std::string(1, r.step_region_variable) + std::to_string(r.step_region_count);
  // The regions are numbered from 1 and read up to the stored count, so entries beyond the count
  // do not appear in the dump.
  for (int k = 1; k <= r.step_region_count; ++k) {
    regions += ':';
    regions += g(r.step_region(k, 1)) + "," + g(r.step_region(k, 2)) + "," + g(r.step_region(k, 3));
  }
  d["regions"] = regions;
  d["requested_max_step"] = g(r.requested_max_step);
  d["helical"] = std::to_string(sw.helical_option) + "," + g(sw.helical_inaccuracy) + "," + g(sw.helical_step) +
                 "," + std::to_string(sw.helical_forced);
  d["ray_inaccuracy"] = g(gen.ray_inaccuracy);
  d["field_inaccuracy"] = g(gen.field_inaccuracy);
  d["potential_inaccuracy"] = g(gen.potential_inaccuracy);
  d["charge_inaccuracy_saved"] = g(gen.charge_inaccuracy_saved);
  // Two switches that exclude one another in the cases below: "1,0" for a positive first
  // inaccuracy and "0,1" for a negative one.
  d["near_boundaries"] = std::to_string(sw.near_boundary_accuracy) + "," + std::to_string(sw.faster_computation);
  return d;
}

// Google Test builds a new object for each test, so each test starts with its own directory and
// session. Runs within one test share both, and several tests count on that: the files a run
// leaves behind are found by the next one.
class RayTracingOptions : public ::testing::Test {
 protected:
  // The input file has the same name at each call. That lets a second run in a test meet the
  // processed data file of the first and reuse its geometry.
  bool run(const std::string& text) { return s.run_text("plates.dat", text); }
  // Lines in a message are numbered from 1. The first message in the list is taken, so the case
  // table, which reuses one session, depends on the list holding the messages of the latest run.
  std::string first_error_line() const { return s.ui.errors.empty() ? "" : trimmed(s.ui.errors.front()(1)); }
  // The ray output file from the line that begins with `start`, `count` lines.
  std::string ray_output_lines(const std::string& start, int count) const {
    const std::string text = file_text("plates.ray");
    const std::vector<std::string> lines = lines_of(text);
    const int k = line_number(text, start);
    if (k == 0) return "";
    std::vector<std::string> part(lines.begin() + (k - 1),
                                  lines.begin() + std::min<std::size_t>(lines.size(), k - 1 + count));
    return joined(part);
  }

  // Members are built in the order written and destroyed in reverse, so the directory is there
  // before the session starts and is given up after it has ended. Keep it first.
  WorkingDirectory dir;
  RunDriverSession s;
  // The unedited input. Tests pass it to the editing helpers, which return a new string, so one
  // case's edits do not reach the next.
  std::string fixture = fixture_text("plates_rays.dat");
};

// Prefixes of the fixture's ray-option lines.
const std::string method_line = "d      direct";
// A prefix must be long enough to pick out its line: a bare "p" could match the start of some
// other line.
const std::string level_line = "p    'n/p/m/a'";
const std::string view_z_line = "0 50    minimum and maximum z";
// Edits that start here often replace three lines, the x, y and z limits together, because the
// three position pairs are judged as a group.
const std::string limits_x_line = "0 0     minimum and maximum x(mm) of rays";
const std::string limits_vx_line = "0 0    minimum and maximum vx";
const std::string limits_vz_line = "0 0    minimum and maximum vz";
// This line and the rho line below are put in by the tests, not looked for. They follow the vz
// limits when the level line carries "s" or "c" in the radial column.
const std::string radius_line = "0 30    minimum and maximum radius (=sqrt(x^2+y^2+z^2))";
const std::string rho_line = "0 30    minimum and maximum rho (=sqrt(x^2+y^2))";
// The same text as the vz prefix above, used as a replacement. An edit swaps the whole line, so to
// insert a radial line behind the vz limits the vz line has to be written again first.
const std::string vz_line = "0 0    minimum and maximum vz";
const std::string time_line = "1   final time";
// The start of the fixture's step line: a step of 2 and 3 interpolation points, with the points in
// column 13 as the step form below writes them.
const std::string step_line = "2           3";
const std::string inaccuracy_line = "0.001 0.0001";
// The segment inaccuracy of 1e-7. The tests with oscillating voltages replace this line as well as
// the voltage lines.
const std::string segment_inaccuracy_line = "1e-07";

// The step line as the data builder writes it.
std::string step_form(const std::string& s, int n, char region, const std::string& count, const std::string& hh) {
  // Room for 127 characters and the closing null; snprintf cuts a longer line instead of writing
  // past the end.
  char buffer[128];
  // Both branches keep the same columns: the step in 1 to 11, the points from 13, the region
  // letter in 18, its count in 19 and the helical letters in 21 and 22. That holds while the step
  // has at most 11 characters and the points at most 4.
  if (region == ' ') {
    std::snprintf(buffer, sizeof buffer, "%-11s %-4d %c  %s  =max step length,interp pts", s.c_str(), n, ' ',
                  hh.c_str());
  } else {
    // The count must be one character wide, or the helical letters move out of their columns.
    // Callers pass " " or "x" to test a count that is not a number, which is then taken as one
    // region.
    std::snprintf(buffer, sizeof buffer, "%-11s %-4d %c%s %s  =max step length,interp pts; change max step",
                  s.c_str(), n, region, count.c_str(), hh.c_str());
  }
  // The characters are copied into the returned string before the local buffer goes out of scope.
  return buffer;
}

// Each row edits the untouched fixture, runs it and checks either the records or the refusal. The
// rows go through one session in order, so a row also shows that nothing is left over from the row
// before, for instance the secondaries switch or the step regions.
TEST_F(RayTracingOptions, LineFormsSetTheRecords) {
  struct Case {
    // An edit is a prefix to look for, the lines that take the place of the line found, and, where
    // needed, how many lines to replace. More than one replacement line inserts lines.
    std::vector<Edit> edits;
    // Only the keys named here are compared. A row lists what its line should change, and a wrong
    // value under an unlisted key goes unnoticed in that row.
    std::vector<std::string> expected;  // key=value of the dump
    // This text also decides whether the run is expected to succeed, so a row that should be
    // refused must give a message. The expected records of such a row are not looked at.
    std::string error;                  // first line of the error box; "" when the run goes on
  };
  // Several values are derived. The radial limit is sqrt(10^2 + 10^2) = 14.142136, and the extent
  // is the narrowest width of the box: 20 for the fixture, 2 for x from -1 to 1. With secondaries
  // the crossing count is one more than the number entered: 3 gives 4, and no number gives 2.
  // Inaccuracies are three times the entry: 0.001 gives 0.003, while 1e-9 is first raised to 1e-7
  // and gives 3e-07. At 20 kV the field value is a tenth of the ray value, 0.0003 / 10 = 3e-05.
  const std::vector<Case> cases{
      // The fixture: direct method, level p, empty ray limits taken from
      // the field of view, R = sqrt(200), stop at the first crossing.
      {{},
       {"method=d", "direct=1", "spacings=0,0,0", "level=0,0", "radial= ", "minmax=0", "view=-10,-10,0,10,10,50",
        "projection=1000", "picture=0,", "x=-10,10", "y=-10,10", "z=0,50", "vx=-1e+10,1e+10", "vy=-1e+10,1e+10",
        "vz=-1e+10,1e+10", "radial_limits=-14.142136,14.142136", "extent=20", "direction=+", "stop=1",
        "secondaries=0", "count=1,1", "active=0:0-0", "final_time=1", "markers=0,0", "step=2,0.5,1", "points=3,0",
        "regions= 0", "requested_max_step=2", "helical=0,0,0,0"},
       ""},
      // Mesh method: three spacings, one, two (the second form fails, so
      // the one number serves all three).
      {{{method_line, {"  m 0.5 0.4 0.3 direct (d), or mesh (m) method and spacing in x,y and z directions"}}},
       {"method=m", "direct=0", "spacings=0.5,0.4,0.3"},
       ""},
      {{{method_line, {"m 0.5  mesh spacing"}}}, {"spacings=0.5,0.5,0.5"}, ""},
      {{{method_line, {"m 0.5 0.4 mesh spacings"}}}, {"spacings=0.5,0.5,0.5"}, ""},
      {{{method_line, {"m mesh spacings"}}}, {}, "The following line in the input data file has a format error:"},
      // Every spacing is tested: a zero y or a negative z spacing would
      // divide by zero or turn the mesh node index.
      {{{method_line, {"m 0.5 0 0.5  mesh"}}}, {}, "Mesh size (for ray tracing) is too small,   0.00E+00"},
      {{{method_line, {"m 0.5 0.5 -1  mesh"}}}, {}, "Mesh size (for ray tracing) is too small,  -1.00E+00"},
      {{{method_line, {"M 0.5  mesh"}}}, {}, "Invalid letter (M) entered for ray tracing method."},
      // Printing levels and the columns 3 and 4.
      {{{level_line, {"a sx  'n/p/m/a' = 'nearlyzero/partial/most/all' print level, rho/rad, output minmax ray coords"}},
        {limits_vz_line, {vz_line, radius_line}}},
       {"level=2,2", "radial=s", "minmax=1", "radial_limits=-14.142136,14.142136"},
       ""},
      {{{level_line, {"m q  level"}}}, {"level=1,1", "radial= "}, ""},
      {{{level_line, {"N    level"}}}, {"level=-1,-1", "ray_numbers=1"}, ""},
      {{{level_line, {"f    level"}}}, {"level=3,3"}, ""},
      {{{level_line, {"P    level"}}}, {}, "Invalid letter entered for printing level."},
      // The keywords anywhere on a field-of-view line: "xy" inside the
      // picture name is found before "zx"; the name runs to column 128.
      {{{view_z_line, {"0 50    min, max z  view=zx file=run1.bmp"}}},
       {"projection=0010", "picture=1,run1.bmp", "picture_length=128"},
       ""},
      {{{view_z_line, {"0 50    min, max z  view=zx file=pixy.bmp"}}}, {"projection=0100", "picture=1,pixy.bmp"}, ""},
      {{{view_z_line, {"5 5    minimum and maximum z"}}}, {}, "Specified field of view is zero or negative"},
      {{{view_z_line, {"0 view=zy"}}}, {}, "The following line in the input data file has a format error:"},
      // A radial line of 0 to 30 with a valid box; without one an empty
      // z range replaces all three position pairs.
      {{{level_line, {"p c  level"}},
        {limits_x_line, {"-5 5     minimum and maximum x(mm) of rays", "-5 5 y", "3 3 z"}, 3},
        {limits_vz_line, {vz_line, rho_line}}},
       {"x=-10,10", "y=-10,10", "z=0,50", "radial_limits=-14.142136,14.142136", "extent=20"},
       ""},
      {{{level_line, {"p s  level"}},
        {limits_x_line, {"-1 1     minimum and maximum x(mm) of rays", "-5 5 y", "3 30 z"}, 3},
        {limits_vz_line, {vz_line, radius_line}}},
       {"x=-1,1", "y=-5,5", "z=3,30", "radial_limits=0,30", "extent=2"},
       ""},
      {{{limits_vx_line, {"0 0    minimum and maximum vx(m/s) of rays", "-1e6 1e6 vy", "-1e6 1e6 vz"}, 3}},
       {"vy=-1e+10,1e+10", "vz=-1e+10,1e+10"},
       ""},
      // The extra radial line before the electrode-hit line replaces the
      // pair formed from the field of view.
      {{{hit_line, {"0 30   extra radial limits", "+ y   direction of time, stop when ray first hits an electrode"}}},
       {"radial_limits=0,30"},
       ""},
      {{{hit_line, {"+y   sign and letter together"}}}, {}, "The following line in the input data file has a format error:"},
      // Electrode-hit letters.
      {{{hit_line, {"+ Y  0 direction of time, stop at nth crossing, n"}}}, {"count=1,1", "stop=1"}, ""},
      {{{hit_line, {"+ Y  3 direction of time, stop at nth crossing, n"}}}, {"count=3,3"}, ""},
      {{{hit_line, {"+ n  1 direction of time, stop at nth crossing, n"}}},
       {"stop=0", "secondaries=0", "count=0,0", "active=0:0-0"},
       ""},
      {{{hit_line, {"+ ys 1 32 dir of time, stop ray if electrode crossed, active segment range"}}},
       {"active=1:1-32", "count=1,1"},
       ""},
      {{{hit_line, {"+ Ys 3 2 7  dir of time, stop at nth crossing, n, active segment range"}}},
       {"active=1:2-7", "count=3,3"},
       ""},
      {{{hit_line, {"+ Ys 1 100  two numbers only"}}}, {}, "The following line in the input data file has a format error:"},
      // The fixture has 32 segments: the active range is checked for every letter.
      {{{hit_line, {"+ ys 1 100 dir of time, stop ray if electrode crossed, active segment range"}}},
       {},
       "The numbers that specify the active segments"},
      {{{hit_line, {"+ ys 5 4 dir"}}}, {}, "The numbers that specify the active segments"},
      {{{hit_line, {"+ ys 0 5 dir"}}}, {}, "The numbers that specify the active segments"},
      // Secondaries: the numbers by columns 4 and 5; their own lines are
      // passed over for now.
      {{{hit_line, {"+ ssh  1 30 3 direction of time, secondaries option, active segments, more than 1 hit",
                    "nc 10 5 1  min en, constant, mult", "constant multiplication factor"}}},
       {"secondaries=1", "stop=1", "species=0", "active=1:1-30", "count=4,4", "seed=1001", "points=0,0"},
       ""},
      {{{hit_line, {"+ S direction of time, secondaries option", "nc 10 5 1  min en, constant, mult",
                    "constant multiplication factor", "-1 1   charge number and atomic mass of secondaries"}}},
       {"secondaries=1", "species=1", "count=2,2", "active=0:0-0"},
       ""},
      // Direction of time against the sign of the final time.
      {{{hit_line, {"- y   direction of time, stop when ray first hits an electrode"}},
        {time_line, {"-5   final time (ms) "}}},
       {"direction=-", "final_time=-5"},
       ""},
      {{{hit_line, {"- y   direction"}}}, {}, "Direction and/or limit of time are wrong."},
      {{{time_line, {"-5   final time (ms) "}}}, {}, "Direction and/or limit of time are wrong."},
      {{{time_line, {"1e-13   final time (ms) "}}}, {}, "Time limit must be non-zero"},
      // Time markers: 'm' in column 12 only; a field with no number is a
      // format error.
      {{{time_line, {"10         m 0.5 final time (ms), add time marker, at (ms) "}}},
       {"final_time=10", "markers=1,0.5"},
       ""},
      {{{time_line, {"10         m -0.5 final time"}}}, {"markers=1,0.5"}, ""},
      {{{time_line, {"10        m 0.5 final time"}}}, {"markers=0,0"}, ""},
      {{{time_line, {"10          m 0.5 final time"}}}, {"markers=0,0"}, ""},
      {{{time_line, {"10         m   final time (ms)"}}}, {}, "The following line in the input data file has a format error:"},
      {{{time_line, {"10         m 0 final time"}}}, {}, "Please use a non-zero value for the time marker."},
      // Maximum step and interpolation points.
      {{{step_line, {step_form("-1e-06", 0, ' ', "", "  ")}}}, {"step=1e-06,2.5e-07,0", "points=0,0"}, ""},
      {{{step_line, {step_form("2", -1, ' ', "", "  ")}}}, {"points=0,1"}, ""},
      {{{step_line, {step_form("2", -25, ' ', "", "  ")}}}, {"points=20,1"}, ""},
      {{{step_line, {step_form("2", 20, ' ', "", "  ")}}}, {"points=20,0"}, ""},
      {{{step_line, {step_form("2", 3, ' ', "", "hh"), "0.001 -0.05 fractional inaccuracy and step length for helical option"}}},
       {"helical=1,0.001,0.05,1"},
       ""},
      // Step regions: the later of two overlapping regions is stored after
      // the earlier; a region whose range is upside down is refused.
      {{{step_line, {step_form("2", 3, 'z', "2", "  "), "0 10 0.5  initial and final z, new max step length",
                     "8 20 0.1  initial and final z, new max step length"}}},
       {"regions=z2:0,10,0.5:8,20,0.1", "requested_max_step=2"},
       ""},
      {{{step_line, {step_form("2", 3, 't', " ", "  "), "0 1 0.5  initial and final t"}}}, {"regions=t1:0,1,0.5"}, ""},
      {{{step_line, {step_form("2", 3, 'n', "x", "  "), "0 100 0.5  initial and final e"}}}, {"regions=n1:0,100,0.5"}, ""},
      {{{step_line, {step_form("2", 3, 'e', "2", "  ")}}}, {"regions= 0"}, ""},
      {{{step_line, {step_form("2", 3, 'z', "1", "  "), "10 5 -0.2  ignored region"}}}, {"regions=z1:10,5,-0.2"}, ""},
      {{{step_line, {step_form("2", 3, 'z', "1", "  "), "10 5 0.2  initial and final z"}}},
       {},
       "One of the region in which the maximum step length is changed"},
      // Inaccuracies (the charge solution works at the lowest inaccuracy,
      // 1e-7, with the factor 3), voltages below 10 kV.
      {{},
       {"ray_inaccuracy=0.003", "field_inaccuracy=0.0003", "potential_inaccuracy=0.0003",
        "charge_inaccuracy_saved=3e-07", "near_boundaries=1,0"},
       ""},
      {{{inaccuracy_line, {"-0.001 0.0001  fractional inaccuracies"}}}, {"ray_inaccuracy=0.003", "near_boundaries=0,1"}, ""},
      {{{inaccuracy_line, {"0.0005  fractional inaccuracies for (1) ray tracing"}}},
       {"ray_inaccuracy=0.0015", "field_inaccuracy=0.0015"},
       ""},
      {{{inaccuracy_line, {"1e-9 0  fractional inaccuracies"}}},
       {"ray_inaccuracy=3e-07", "field_inaccuracy=3e-07"},
       ""},
      {{{inaccuracy_line, {"fractional inaccuracies"}}}, {}, "The following line in the input data file has a format error:"},
      // At 20 kV the fields are to be ten times finer than the rays.
      {{{"1.0000000E+02", {"2.0000000E+04       lower plate"}}, {inaccuracy_line, {"0.0001 0.001  inaccuracies"}}},
       {"ray_inaccuracy=0.0003", "field_inaccuracy=3e-05", "potential_inaccuracy=3e-05"},
       ""},
      {{{"1.0000000E+02", {"5.0000000E+03       lower plate"}}, {inaccuracy_line, {"0.0001 0.001  inaccuracies"}}},
       {"field_inaccuracy=0.003"},
       ""},
  };
  for (const Case& c : cases) {
    // Editing starts again from the fixture for each row, so rows can be added, removed or
    // reordered without touching their neighbours.
    const std::string text = edited(fixture, c.edits);
    // A label for failure messages: the first replacement line of the last edit. The test for an
    // empty list comes before lines[0], since an edit that merely removes lines has no first line
    // to show.
    const std::string name = c.edits.empty() ? "fixture" : c.edits.back().lines.empty() ? "" : c.edits.back().lines[0];
    const bool ok = run(text);
    // EXPECT rather than ASSERT, so one bad row does not hide the results of the rows after it.
    EXPECT_EQ(ok, c.error.empty()) << name << "\n" << s.error_text();
    // A refused run stops part way through the option lines, so its records are a mixture of new
    // and old values. The row ends after the message check.
    if (!ok) {
      EXPECT_EQ(first_error_line(), c.error) << name;
      continue;
    }
    const std::map<std::string, std::string> d = dump(*s.state);
    for (const std::string& e : c.expected) {
      // The split is at the first equals sign. The key is what stands before it, and the value may
      // hold further punctuation such as colons and commas.
      const std::size_t eq = e.find('=');
      const auto it = d.find(e.substr(0, eq));
      // ASSERT, because the next line reads through the iterator. A misspelt key would otherwise
      // dereference the end of the map.
      ASSERT_NE(it, d.end()) << e;
      // Key and value are joined again before the comparison, so a failure prints both sides in
      // the form used in the table.
      EXPECT_EQ(it->first + "=" + it->second, e) << name;
    }
  }
}

// A bad ray-option line stops the run in the format-error stop; the
// processed data file and the side files stay, so that the mended file
// runs on the geometry already solved.
TEST_F(RayTracingOptions, BadLineKeepsTheSolvedGeometry) {
  ASSERT_TRUE(run(fixture)) << s.error_text();
  // One charge solution so far. The counter runs on through the test, and a later value of 2 would
  // mean that the geometry was solved again.
  EXPECT_EQ(s.test_services->segchrg_calls, 1);
  // In batch mode the error is looked for on standard error and in the exit code. The flag belongs
  // to the session and outlasts the run, so it is set back below before the mended file is run.
  s.session.flags.batch_mode = 1;
  ::testing::internal::CaptureStderr();
  // The first number on the line is good and the second is a word, so the failure comes in the
  // middle of the line, after the geometry has been dealt with.
  EXPECT_FALSE(run(edited(fixture, {{limits_vx_line, {"0 zero   minimum and maximum vx(m/s) of rays"}}})));
  // This ends the capture begun just before the run. The two calls must stay paired, or later
  // output of the test program would be swallowed.
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(s.exit_code, 1);
  // The message must quote the offending line in full directly below it, since that is how the
  // user finds it in the data file.
  EXPECT_NE(errors.find("The following line in the input data file has a format error:\n"
                        "0 zero   minimum and maximum vx(m/s) of rays"),
            std::string::npos)
      << errors;
  // The ray output file must end with the refusal: nothing may be written to it after the stop.
  EXPECT_EQ(lines_of(file_text("plates.ray")).back(), "A line in the input data file has a format error:");
  // The processed data file and three side files. If one were deleted on the error stop, the next
  // run would have to solve the charges again.
  for (const char* name : {"plates.pro", "plates.yxx", "plates.yyy", "plates.yzz"}) {
    EXPECT_TRUE(std::filesystem::exists(name)) << name;
  }
  s.session.flags.batch_mode = 0;
  ASSERT_TRUE(run(fixture)) << s.error_text();
  // Still one after three runs, so neither the refused run nor the mended one solved the charges
  // again.
  EXPECT_EQ(s.test_services->segchrg_calls, 1);
}

// The spacing limit is 1e-8 of the general reference length: at 100 mm an
// x spacing of 2e-6 mm passes, 5e-7 mm does not.
TEST_F(RayTracingOptions, MeshSpacingIsTestedAgainstTheGeneralReferenceLength) {
  // This run writes the processed data file that is altered next; without it there would be no
  // stored reference length to change.
  ASSERT_TRUE(run(fixture)) << s.error_text();
  // The geometry is reused with the reference length of its processed data file.
  std::string processed = file_text("plates.pro");
  // The search text includes the leading blanks and the label, so other numbers of the same value
  // in the file stay as they are.
  const std::string grl = "  2.8284E+01 =general reference length";
  // Every occurrence is replaced. The search may start again at the same place, because the new
  // text does not contain the old one. Both texts have the same length, so the columns of the file
  // stay where they were.
  for (std::size_t at = processed.find(grl); at != std::string::npos; at = processed.find(grl, at)) {
    processed.replace(at, grl.size(), "  1.0000E+02 =general reference length");
  }
  make_file("plates.pro", processed);
  // The limit is 1e-8 x 100 mm = 1e-6 mm. One spacing lies above it at twice the limit and one
  // below it at half, so using 28.3 mm instead (a limit of 2.8e-7 mm) would let the second one
  // pass and fail the test.
  for (const auto& [x, ok] : std::vector<std::pair<std::string, bool>>{{"2e-6", true}, {"5e-7", false}}) {
    // A run on the data file as it stands, to show that the altered length has been taken over. In
    // the second round this file is the accepted one from the first round.
    EXPECT_EQ(s.run("plates.dat"), true);
    EXPECT_EQ(s.state->values.general_reference_length, 100.0);
    // The y and z spacings of 1 mm are far above the limit, so the verdict depends on x alone.
    const std::string text = edited(fixture, {{method_line, {"m " + x + " 1 1  mesh"}}});
    make_file("plates.dat", text);
    EXPECT_EQ(s.run("plates.dat"), ok) << x << s.error_text();
    // If the geometry were solved afresh, the reference length would come from the electrodes
    // again and the limit would no longer be the one under test.
    EXPECT_EQ(s.test_services->segchrg_calls, 1) << "the geometry was reused";
  }
  // After the loop the message is that of the last round, the refused spacing, which is printed
  // with two decimals and an exponent.
  EXPECT_EQ(s.error_text(), "Mesh size (for ray tracing) is too small,   5.00E-07");
}

TEST_F(RayTracingOptions, MeshMethodWithTimeDependentVoltagesStops) {
  // Oscillating voltages: the mesh method keeps a steady and an
  // oscillating part of one common wave form, so a voltage of another
  // period (here the second, 0 ms) is refused.
  std::string text = with_line(fixture, 6, "2    s   number of different voltages, time dependence");
  // A voltage line holds the steady value, the amplitude, the period in ms and the phase. The
  // first voltage has a period of 1e-3 and the second a period of 0, so there is no common wave
  // form although the second amplitude is zero.
  text = edited(text, {{segment_inaccuracy_line, {"1e-07         n     0.001      Q inacc"}},
                       {"1.0000000E+02", {"100 5 1e-3 0"}},
                       {"0.0000000E+00", {"0 0 0 0"}},
                       {method_line, {"m 0.5  mesh"}}});
  EXPECT_FALSE(run(text));
  // The whole message is compared here, while the case table looks at first lines only.
  EXPECT_EQ(s.error_text(),
            "The mesh method of ray tracing can be used with oscillatory voltages\n"
            "but all the types and times must be the same.");
  // User-supplied time dependence: refused before the spacings are read.
  text = with_line(fixture, 6, "2    t User-defined time dependence, through custom3d.dll");
  // The method line has no numbers. If the spacings were read first, the result would be a format
  // error, so the message below proves the order of the two tests.
  text = edited(text, {{segment_inaccuracy_line, {"1e-07         n     0.001      Q inacc"}},
                       {"1.0000000E+02", {"0"}},
                       {"0.0000000E+00", {"-1500", "z user-defined time dependence", "myclock.dat name of data file"}},
                       {method_line, {"m spacings to come"}}});
  EXPECT_FALSE(run(text));
  EXPECT_EQ(s.error_text(),
            "Cannot use mesh method with User-supplied time-dependent potentials\n"
            "Search for \"mesh...\" or \"note 21c...\" in the Help menu.");
}

// Oscillating voltages of one period and phase (the second voltage with
// zero amplitude): the mesh method keeps a steady and an oscillating charge
// set and the common wave form of amplitude 1.
TEST_F(RayTracingOptions, MeshMethodWithOneCommonWaveFormIsAccepted) {
  std::string text = with_line(fixture, 6, "2    s   number of different voltages, time dependence");
  // The second voltage must repeat the period 1e-3 and the phase 0.2 even though its amplitude is
  // 0, since the comparison is made on the times and not on whether the voltage really oscillates.
  text = edited(text, {{segment_inaccuracy_line, {"1e-07         n     0.001      Q inacc"}},
                       {"1.0000000E+02", {"100 5 1e-3 0.2"}},
                       {"0.0000000E+00", {"0 0 1e-3 0.2"}},
                       {method_line, {"m 0.5  mesh"}}});
  ASSERT_TRUE(run(text)) << s.error_text();
  const Run3DState& st = *s.state;
  EXPECT_EQ(st.field.sine_mesh_mode, 1);
  // The amplitude in the table is 1 because the real one, 5 V, is already multiplied into the
  // oscillating charges. Having it in both places would count it twice. The period and the phase
  // are kept as entered.
  EXPECT_EQ(st.general.waveform_table[0], 1.0);
  EXPECT_EQ(st.general.waveform_table[1], 1e-3);
  EXPECT_EQ(st.general.waveform_table[2], 0.2);
  const int n = st.values.number_of_segments;
  // Without this test a run with no segments would pass the loop below without comparing anything.
  ASSERT_GT(n, 0);
  for (int i = 1; i <= n; ++i) {
    // The unit charges are numbered from 1, the two charge vectors from 0.
    const std::size_t j = static_cast<std::size_t>(i - 1);
    // The unit charges are the segment charges for one volt on one electrode voltage. The
    // oscillating set is 5 times those of voltage 1; voltage 2 adds nothing, its amplitude being
    // 0.
    EXPECT_DOUBLE_EQ(st.field.sine.amplitude[j], 5.0 * st.unit_charges(i, 1));
    // The steady set is the sum over both voltages of steady value times unit charge, here 100 x
    // the first column plus 0 x the second.
    EXPECT_DOUBLE_EQ(st.field.sine.steady[j], st.voltages.voltage(1) * st.unit_charges(i, 1) +
                                                  st.voltages.voltage(2) * st.unit_charges(i, 2));
  }
  // A run with the direct method after it is not in sine mode.
  ASSERT_TRUE(run(edited(text, {{"m 0.5  mesh", {"d"}}}))) << s.error_text();
  // Read through the session and not through the reference taken above, so the check also holds if
  // the run has put a new state in place. The mode has to be cleared by the run itself, as nothing
  // in the test resets it.
  EXPECT_EQ(s.state->field.sine_mesh_mode, 0);
}

// The same text must reach the ray output file and the information box. The test then switches,
// one by one, the kind of radius, the direction of time and the print level.
TEST_F(RayTracingOptions, BoundaryLimitsAreReported) {
  ASSERT_TRUE(run(fixture)) << s.error_text();
  // The columns are part of what is tested. Positions and velocities have one digit before the
  // point, while the radial limits are printed with a leading zero, as 0.1414E+02.
  const std::string report =
      "\n"
      "Ray tracing\n"
      "distances are in mm, time in ms, all else in SI units    \n"
      "  boundary limits are:    xmin=-1.0000E+01,   xmax= 1.0000E+01\n"
      "                          ymin=-1.0000E+01,   ymax= 1.0000E+01\n"
      "                          zmin= 0.0000E+00,   zmax= 5.0000E+01\n"
      "                         vxmin=-1.0000E+10,  vxmax= 1.0000E+10\n"
      "                         vymin=-1.0000E+10,  vymax= 1.0000E+10\n"
      "                         vzmin=-1.0000E+10,  vzmax= 1.0000E+10\n"
      "                        rhomin=-0.1414E+02, rhomax= 0.1414E+02\n"
      "  where rho=sqrt(x**2+y**2)\n";
  // Joining the two texts also fixes the order: the sentence about stopping comes directly before
  // the blank line that opens the report.
  EXPECT_NE(file_text("plates.ray").find("Rays will be stopped if an electrode is crossed\n" + report),
            std::string::npos)
      << file_text("plates.ray");
  EXPECT_NE(s.info_box.find(report), std::string::npos);

  // The radial distance from the origin, traced backwards.
  const std::string text = edited(fixture, {{level_line, {"p s  level"}},
                                            {limits_vz_line, {vz_line, radius_line}},
                                            {hit_line, {"- n  1 direction of time, stop at nth crossing, n"}},
                                            {time_line, {"-1   final time (ms) "}}});
  // The minus sign and the final time of -1 go together. With only one of them changed the run
  // would be refused, as the case table shows.
  ASSERT_TRUE(run(text)) << s.error_text();
  // Here the sentence on the direction stands where the sentence on stopping stood before: with
  // the letter "n" rays are not stopped at electrodes, which the last check of this run confirms.
  EXPECT_NE(s.info_box.find("Rays will be traced backwards\n\nRay tracing\n"), std::string::npos) << s.info_box;
  EXPECT_NE(s.info_box.find("                        radmin=-0.1414E+02, radmax= 0.1414E+02\n"
                            "  where rad=sqrt(x**2+y**2+z**2)\n"),
            std::string::npos);
  EXPECT_EQ(s.info_box.find("Rays will be stopped"), std::string::npos);

  // Nearly-zero printing: no report, and the text of the level to both
  // outputs; with "nh" in the title the ray output file gets no words.
  ASSERT_TRUE(run(edited(fixture, {{level_line, {"n    level"}}}))) << s.error_text();
  // The absence of the report is tested on a short piece of it, so a change in its numbers or
  // spacing cannot make this check pass by accident.
  EXPECT_EQ(s.info_box.find("boundary limits"), std::string::npos);
  const std::string nearly_zero =
      "The only ray data given for the nearly-zero print level (for possible re-use\n"
      "as data input) are values of:  x, y, z, cx, cy, cz, kinetic energy, time , current\n";
  EXPECT_NE(s.info_box.find(nearly_zero), std::string::npos);
  EXPECT_NE(file_text("plates.ray").find(nearly_zero), std::string::npos);
  ASSERT_TRUE(run(with_line(edited(fixture, {{level_line, {"n    level"}}}), 1, "nh plates"))) << s.error_text();
  // The title governs the words in the ray output file; the information box keeps them.
  EXPECT_NE(s.info_box.find(nearly_zero), std::string::npos);
  EXPECT_EQ(file_text("plates.ray").find(nearly_zero), std::string::npos);
}

TEST_F(RayTracingOptions, ActiveSegmentsAreReported) {
  const std::string line = "+ ys 3 7 dir of time, stop ray if electrode crossed, active segment range";
  const std::string sentence = "The active segments are     3 to     7\n";
  ASSERT_TRUE(run(edited(fixture, {{hit_line, {line}}}))) << s.error_text();
  EXPECT_NE(s.info_box.find("Rays will be stopped if an electrode is crossed\n" + sentence), std::string::npos);
  EXPECT_NE(file_text("plates.ray").find(sentence), std::string::npos);
  // The two titles differ in the separator: "nh" leaves the numbers in columns, "nhc" puts a comma
  // after the first number. In both the sentence around them is dropped.
  for (const auto& [title, bare] :
       std::vector<std::pair<std::string, std::string>>{{"nh plates", "     3     7\n"}, {"nhc plates", "     3,     7\n"}}) {
    ASSERT_TRUE(run(with_line(edited(fixture, {{hit_line, {line}}}), 1, title))) << s.error_text();
    EXPECT_NE(s.info_box.find(sentence), std::string::npos);
    const std::string ray = file_text("plates.ray");
    EXPECT_EQ(ray.find(sentence), std::string::npos);
    // The line break in front makes sure that the numbers begin a line of their own, with no words
    // before them.
    EXPECT_NE(ray.find("\n" + bare), std::string::npos) << title;
  }
  // Nothing at the nearly-zero level, but the range is still tested.
  ASSERT_TRUE(run(edited(fixture, {{level_line, {"n    level"}}, {hit_line, {line}}}))) << s.error_text();
  // Level n is silent about the range and yet the run above succeeds, since 3 to 7 lies within the
  // 32 segments.
  EXPECT_EQ(s.info_box.find("The active segments"), std::string::npos);
  // Segment 33 is one beyond the last, so this is the edge of the range test, and at level z the
  // refusal still comes with its full message.
  EXPECT_FALSE(run(edited(fixture, {{level_line, {"z    level"}}, {hit_line, {"+ ys 1 33 dir"}}})));
  EXPECT_EQ(s.error_text(),
            "The numbers that specify the active segments\n"
            "for the crossing test or for secondary electrons\n"
            "are out of range.");
}

TEST_F(RayTracingOptions, StepMessagesAndWarnings) {
  // More than 20 interpolation points, and none with secondaries.
  ASSERT_TRUE(run(edited(fixture, {{hit_line, {"+ s direction of time, secondaries option", "nc 10 5 1", "c"}},
                                   {step_line, {step_form("2", 25, ' ', "", "  ")}}})))
      << s.error_text();
  // The two reductions are reported in the order they are made: 25 points are first cut to 20,
  // then to 0 because of the secondaries. A change of order would lose the first message.
  EXPECT_NE(s.info_box.find("Number of interpolation steps has been reduced to 20\n"
                            "Number of interpolation steps has been reduced to 0\n"
                            "because when secondary rays are produced the path is\n"
                            "discontinuous at the electrode.\n"),
            std::string::npos);
  // Reductions are told in the information box; they do not stop the user with a pause.
  EXPECT_TRUE(s.ui.pauses.empty());

  // A step length below a thousandth of the reference length (28.3 mm).
  ASSERT_TRUE(run(edited(fixture, {{step_line, {step_form("0.02", 3, ' ', "", "  ")}}}))) << s.error_text();
  // ASSERT on the count, so that the text is read only when there is exactly one pause box.
  ASSERT_EQ(s.ui.pauses.size(), 1u);
  EXPECT_EQ(s.ui.pause_text(),
            "The maximum step length that has been specified is very small\n"
            "compared to the typical dimensions of the electrodes.\n"
            "\n"
            "The step length is NOT a differentiation or integration length.\n"
            "The program divides each step length into a large number of shorter distances\n"
            "to accurately trace the ray from the beginning to the end of the step.\n"
            "\n"
            "Typically the step length should be\n"
            "of the order of 0.05 times the total ray length.\n"
            "\n"
            "This message does not appear at lower printing levels.\n"
            "See Help for further information.");
  // A thousandth of 28.3 mm is 0.0283 mm. The step of 0.02 lies below it and 0.03 just above, so
  // the two runs enclose the limit.
  ASSERT_TRUE(run(edited(fixture, {{step_line, {step_form("0.03", 3, ' ', "", "  ")}}}))) << s.error_text();
  EXPECT_TRUE(s.ui.pauses.empty());
  // The same short step as before at level n: the print level alone takes the warning away.
  ASSERT_TRUE(run(edited(fixture, {{level_line, {"n    level"}}, {step_line, {step_form("0.02", 3, ' ', "", "  ")}}})));
  EXPECT_TRUE(s.ui.pauses.empty());

  // Regions whose smallest new step is below the smallest segment (the
  // plates' segments reach 3.5 mm from their middles to their corners).
  const std::vector<std::string> regions{step_form("2", 3, 'z', "2", "  "), "0 10 0.5  initial and final z",
                                         "8 20 0.05  initial and final z"};
  // The smaller of the two new steps counts. It is 0.05 mm and belongs to the second region, so
  // looking at the first region alone would be enough to change the result.
  ASSERT_TRUE(run(edited(fixture, {{step_line, regions}}))) << s.error_text();
  ASSERT_EQ(s.ui.pauses.size(), 1u);
  // Only the first line is compared, which tells this warning apart from the one about a short
  // overall step.
  EXPECT_EQ(trimmed(s.ui.pauses.front()(1)), "The option to change the maximum ray step lengths is active");
  std::vector<std::string> by_time = regions;
  // The same numbers with regions in time instead of z. No warning follows, so the comparison with
  // the segment size depends on the region letter.
  by_time[0] = step_form("2", 3, 't', "2", "  ");
  ASSERT_TRUE(run(edited(fixture, {{step_line, by_time}}))) << s.error_text();
  EXPECT_TRUE(s.ui.pauses.empty());
  std::vector<std::string> durations = regions;
  // A negative maximum step is a duration in ms. It cannot be compared with a segment's size, and
  // again there is no warning.
  durations[0] = step_form("-2", 3, 'z', "2", "  ");
  ASSERT_TRUE(run(edited(fixture, {{step_line, durations}}))) << s.error_text();
  EXPECT_TRUE(s.ui.pauses.empty());

  // The new step is positive here. The case table has the same reversed range with a step of -0.2,
  // which is accepted, so the refusal depends on the sign of the step as well as on the range.
  EXPECT_FALSE(run(edited(fixture, {{step_line, {step_form("2", 3, 'z', "1", "  "), "10 5 0.2  initial and final z"}}})));
  EXPECT_EQ(s.error_text(),
            "One of the region in which the maximum step length is changed\n"
            "has final z < initial z.");
}

TEST_F(RayTracingOptions, InaccuracyMessages) {
  // 0.00101 is no warning, 0.00102 is; the pause box from level p on.
  ASSERT_TRUE(run(edited(fixture, {{inaccuracy_line, {"0.00101 0.0001  inaccuracies"}}}))) << s.error_text();
  // The limit lies slightly above 0.001, between 0.00101 and 0.00102, so the common entry of 0.001
  // does not bring up the warning.
  EXPECT_TRUE(s.ui.pauses.empty());
  const std::string warning =
      "\n"
      "One of the requested ray tracing inaccuracies are greater than 0.1percent\n"
      "Do you really want such an inaccurate calculation?\n"
      "\n";
  ASSERT_TRUE(run(edited(fixture, {{inaccuracy_line, {"0.00102 0.0001  inaccuracies"}}}))) << s.error_text();
  // At level p the warning goes to three places: the pause box, the information box and the ray
  // output file.
  ASSERT_EQ(s.ui.pauses.size(), 1u);
  EXPECT_EQ(s.ui.pause_text(),
            "\n"
            "One of the requested ray tracing inaccuracies are greater than 0.1percent\n"
            "Do you really want such an inaccurate calculation?");
  // The reports keep the closing blank line that the text of the pause box, compared above, does
  // not have.
  EXPECT_NE(s.info_box.find(warning), std::string::npos);
  EXPECT_NE(file_text("plates.ray").find(warning), std::string::npos);
  // Now the second number is the large one, so either of the two can call up the warning. At level
  // n it is written but does not halt the run with a pause.
  ASSERT_TRUE(run(edited(fixture, {{level_line, {"n    level"}}, {inaccuracy_line, {"0.001 0.002  inaccuracies"}}})));
  EXPECT_TRUE(s.ui.pauses.empty());
  EXPECT_NE(s.info_box.find(warning), std::string::npos);

  // Raised to the lowest inaccuracy, reported at level m.
  ASSERT_TRUE(run(edited(fixture, {{level_line, {"m    level"}}, {inaccuracy_line, {"1e-9 0  inaccuracies"}}})));
  // The lowest value is given in percent: 1e-7 x 100 = 1.0E-05. The entry of 1e-9 brings the first
  // message and the 0 brings the second.
  EXPECT_NE(s.info_box.find("Ray inaccuracy has been reset to\n"
                            "its lowest allowed value, 1.0E-05percent\n"
                            "Inaccuracy for potentials and fields during ray tracing\n"
                            "has been reset to its lowest allowed value, 1.0E-05percent\n"),
            std::string::npos)
      << s.info_box;
  // The same entries at level p are raised without a word, as the report needs level m.
  ASSERT_TRUE(run(edited(fixture, {{inaccuracy_line, {"1e-9 0  inaccuracies"}}})));
  EXPECT_EQ(s.info_box.find("has been reset"), std::string::npos);
}

// The inaccuracy line alone, read from a file of its own by the run
// driver's reader, with the switches of the segment information set.
class InaccuracyLine : public ::testing::Test {
 protected:
  // Reads `line`; false when the run stopped.
  bool read(const std::string& line, int import_potentials = 0, int dielectric = 0, double entry = 3e-4) {
    make_file("inacc.dat", line + "\n");
    // The channel is closed before it is opened again, so that reading starts at the top of the
    // new file rather than in the one from the call before.
    s.session.units.close(channel::input_data);
    EXPECT_EQ(s.session.units.open(channel::input_data, "inacc.dat", {fio::OpenStatus::old}), fio::IoStat::ok);
    Run3DState& state = *s.state;
    // These three values normally come from earlier lines of the data file. They are set at each
    // call, so a value from a previous read does not carry over; the default entry 3e-4 stands for
    // 0.0001 with the factor 3.
    state.import_options.import_potentials = import_potentials;
    state.switches.dielectric_or_neumann = dielectric;
    state.general.potential_inaccuracy = entry;
    try {
      mainpr::read_ray_inaccuracies(s.session, state);
    } catch (const RunAborted&) {
      // The stop leaves its flag set in the session. It is cleared here because the tests go on
      // reading lines in the same session.
      s.session.flags.abort_run = 0;
      return false;
    }
    return true;
  }

  WorkingDirectory dir;
  RunDriverSession s;
};

TEST_F(InaccuracyLine, IncreasedAccuracyNearBoundariesCannotGoWithImportedPotentials) {
  // A positive first number asks for the increased accuracy, and the import switch is on: the one
  // combination of the two that is refused.
  EXPECT_FALSE(read("0.001 0.0001", 1, 0));
  EXPECT_EQ(s.error_text(),
            "Cannot use the option for increased accuracy near boundaries\n"
            "when the option to import previously calculated potentials is in use.\n"
            "Click on \"faster computation but...\" in the \"potentials along a line\" sheet.");
  // Faster computation, asked for or forced by dielectric surfaces, can.
  EXPECT_TRUE(read("-0.001 0.0001", 1, 0));
  // The entry asks for the increased accuracy again, but the dielectric switch turns it into the
  // faster computation, so the import is no hindrance. The three checks below look at the state
  // this call leaves.
  EXPECT_TRUE(read("0.001 0.0001", 1, 1));
  EXPECT_EQ(s.state->switches.near_boundary_accuracy, 0);
  EXPECT_EQ(s.state->switches.faster_computation, 1);
  // The geometry has a switch of its own for the near-surface treatment, and it must follow the
  // choice made on the inaccuracy line.
  EXPECT_EQ(s.state->geometry.near_surface_off, 1);
  // Without import and without dielectric surfaces the same line gives the increased accuracy,
  // which shows that the faster setting of the last call has been undone.
  EXPECT_TRUE(read("0.001 0.0001", 0, 0));
  EXPECT_EQ(s.state->switches.near_boundary_accuracy, 1);
  EXPECT_EQ(s.state->geometry.near_surface_correction, 1);
}

TEST_F(InaccuracyLine, InaccuraciesForTheRayTracing) {
  // A charge and potential inaccuracy of 0.0001 from the segment
  // information (0.0003 with the factor), voltages below 10 kV.
  ASSERT_TRUE(read("0.001 0.0001  fractional inaccuracies"));
  // A reference into the state, which stays in place through the reads below; the last check of
  // this test sees new values through it.
  const GeneralOptions& g = s.state->general;
  EXPECT_DOUBLE_EQ(g.ray_inaccuracy, 0.003);
  EXPECT_DOUBLE_EQ(g.field_inaccuracy, 0.0003);
  EXPECT_DOUBLE_EQ(g.potential_inaccuracy, 0.0003);
  // The saved value is the one that was in the potential inaccuracy on entry, 3e-4, and not
  // something read from this line.
  EXPECT_DOUBLE_EQ(g.charge_inaccuracy_saved, 0.0003);
  EXPECT_TRUE(s.info_box.empty());

  // Rays finer than the charges: a warning at level m.
  s.state->ray_options.print_level = 1;
  // The ray inaccuracy becomes 3 x 0.0001 = 0.0003, which is finer than the 0.003 brought in from
  // the segment information, and so the warning appears.
  ASSERT_TRUE(read("0.0001 0.0001", 0, 0, 0.003));
  EXPECT_EQ(s.info_box,
            "\n"
            "Warning: requested ray inaccuracy is lower than the charge\n"
            "and potential inaccuracy requested earlier\n");
  // Nothing else in this test empties the box, so the old warning would still be there when its
  // absence is tested below.
  s.info_box.clear();
  s.state->ray_options.print_level = 0;
  ASSERT_TRUE(read("0.0001 0.0001", 0, 0, 0.003));
  EXPECT_TRUE(s.info_box.empty());

  // The line read whole: one number and its comment, the next line untouched.
  make_file("inacc.dat", "0.0005  fractional inaccuracy\n  1             run option line\n");
  s.session.units.close(channel::input_data);
  ASSERT_EQ(s.session.units.open(channel::input_data, "inacc.dat", {fio::OpenStatus::old}), fio::IoStat::ok);
  // Called directly and not through the helper, because the helper writes a file with a single
  // line and this check needs a second one.
  mainpr::read_ray_inaccuracies(s.session, *s.state);
  // One number serves for both: 3 x 0.0005 = 0.0015 for the fields as well as for the rays.
  EXPECT_DOUBLE_EQ(g.field_inaccuracy, 0.0015);
  std::string next;
  // The next line begins with a number on purpose. A reader that went on to look for the missing
  // second number would take this 1 and use up the record.
  ASSERT_EQ(s.session.units.read_record(channel::input_data, next), fio::IoStat::ok);
  EXPECT_EQ(next, "  1             run option line");
}

// The voltage tables: titled in the information box (and the ray output
// file with headers), plain or with commas in a ray output file without
// words.
TEST_F(RayTracingOptions, VoltageTables) {
  struct Case {
    std::string title;
    std::string ray_output;  // the table in the ray output file
  };
  // The number is five columns wide and the value has six decimals, so the table depends on exact
  // columns and not just on the values.
  const std::string titled =
      "Voltages (number and value):\n"
      "    1       100.000000\n"
      "    2         0.000000\n";
  for (const Case& c : std::vector<Case>{{"plates", titled},
                                         {"nh plates", "    1       100.000000\n    2         0.000000\n"},
                                         {"nhc plates", "    1,       100.000000\n    2,         0.000000\n"}}) {
    ASSERT_TRUE(run(with_line(fixture, 1, c.title))) << s.error_text();
    EXPECT_NE(s.info_box.find(titled), std::string::npos) << c.title;
    // The line break in front fixes the start of the table. For the titles without words it shows
    // that the first row begins a line with no heading running into it.
    EXPECT_NE(file_text("plates.ray").find("\n" + c.ray_output), std::string::npos) << c.title << file_text("plates.ray");
  }
  // The level z writes no table, the level n no accuracy report.
  ASSERT_TRUE(run(edited(fixture, {{level_line, {"z    level"}}})));
  // The run before has just filled the box with the table, so this also shows that each run starts
  // with an empty information box.
  EXPECT_EQ(s.info_box.find("Voltages (number and value):"), std::string::npos);
  ASSERT_TRUE(run(edited(fixture, {{level_line, {"n    level"}}})));
  // Level n sits between the others: it still writes the voltage table but leaves out the accuracy
  // report checked next.
  EXPECT_NE(s.info_box.find(titled), std::string::npos);
  EXPECT_EQ(s.info_box.find("Accuracy of ray tracing"), std::string::npos);
}

TEST_F(RayTracingOptions, OscillatingVoltageTables) {
  // Voltage 1 in the line-section form, voltage 2 sinusoidal: the form of
  // voltage 1 lists slots 1 to 10 of both.
  std::string text = with_line(fixture, 6, "2    s   number of different voltages, time dependence");
  // Voltage 1 has a steady value and ten further numbers, voltage 2 a steady value and three. The
  // first voltage's form sets the table's form, so voltage 2 is listed with ten slots too, the
  // unused ones as zeros.
  text = edited(text, {{segment_inaccuracy_line, {"1e-07         n     0.001      Q inacc"}},
                       {"1.0000000E+02", {"100 5 6 7 8 1e-3 2e-3 3e-3 4e-3 1e-2 0"}},
                       {"0.0000000E+00", {"0 2 1e-3 0.5"}}});
  ASSERT_TRUE(run(text)) << s.error_text();
  // Each voltage takes two lines: the number, the steady value and slots 1 to 4, then slots 5 to
  // 10.
  const std::string sections =
      "Oscillatory voltages (number and values):\n"
      "    1  1.00000E+02  5.00000E+00  6.00000E+00  7.00000E+00  8.00000E+00\n"
      "  1.00000E-03  2.00000E-03  3.00000E-03  4.00000E-03  1.00000E-02  0.00000E+00\n"
      "    2  0.00000E+00  2.00000E+00  1.00000E-03  5.00000E-01  0.00000E+00\n"
      "  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00\n";
  EXPECT_NE(s.info_box.find(sections), std::string::npos) << s.info_box;
  EXPECT_NE(file_text("plates.ray").find(sections), std::string::npos);
  ASSERT_TRUE(run(with_line(text, 1, "nhc plates"))) << s.error_text();
  // With commas a voltage is written on a single line, so that one record holds one voltage. The
  // start of voltage 2 is included to show where the first record ends.
  EXPECT_NE(file_text("plates.ray").find("\n    1, 1.00000E+02, 5.00000E+00, 6.00000E+00, 7.00000E+00, 8.00000E+00,"
                                         " 1.00000E-03, 2.00000E-03, 3.00000E-03, 4.00000E-03, 1.00000E-02,"
                                         " 0.00000E+00\n    2, 0.00000E+00,"),
            std::string::npos)
      << file_text("plates.ray");

  // Voltage 1 sinusoidal: amplitude, period and phase of every voltage.
  text = edited(text, {{"100 5 6 7 8", {"100 5 1e-3 0.25"}}});
  // The steady value and first amplitude of voltage 1 are as before, but with four numbers it is
  // sinusoidal, and the table changes to one line for each voltage.
  ASSERT_TRUE(run(text)) << s.error_text();
  // In this form the period has an exponent and the phase three decimals, so 0.25 appears as
  // 0.250.
  const std::string sine =
      "Oscillatory voltages (number and values):\n"
      "    1       100.000000         5.000000  0.100000E-02  0.250\n"
      "    2         0.000000         2.000000  0.100000E-02  0.500\n";
  EXPECT_NE(s.info_box.find(sine), std::string::npos) << s.info_box;
  ASSERT_TRUE(run(with_line(text, 1, "nh plates"))) << s.error_text();
  EXPECT_NE(file_text("plates.ray").find("\n    1       100.000000         5.000000  0.100000E-02  0.250\n"),
            std::string::npos);
  ASSERT_TRUE(run(with_line(text, 1, "nhc plates"))) << s.error_text();
  // The comma replaces one of the blanks before the period, so this line is not simply the "nh"
  // line with commas added.
  EXPECT_NE(file_text("plates.ray").find("\n    1,       100.000000,         5.000000, 0.100000E-02,  0.250\n"),
            std::string::npos)
      << file_text("plates.ray");
}

TEST_F(RayTracingOptions, AccuracyReport) {
  // The inaccuracies are reported as entered, without the factor 3 used in the records: 0.00021 x
  // 100 = 2.1E-02 percent.
  const std::string step_block =
      "Accuracy of ray tracing will be partly controlled by\n"
      "the requested maximum step length,   2.0000E+00mm\n"
      "There will be 3 extra interpolated points within each step\n"
      "Final time =  1.000E+00. Inaccuracy for ray tracing =  2.1E-02percent\n"
      "Inaccuracy for potentials and fields =  2.1E-02percent\n";
  const std::string legend =
      "\n"
      "A * at beginning of a line indicates accurately calculated values\n"
      "A blank indicates interpolated values.\n";
  ASSERT_TRUE(run(edited(fixture, {{inaccuracy_line, {"0.00021 0.00021  inaccuracies"}}}))) << s.error_text();
  // The last row of the voltage table is put in front to fix the place of the report in the file,
  // directly behind that table.
  EXPECT_NE(file_text("plates.ray").find("    2         0.000000\n" + step_block + legend), std::string::npos)
      << file_text("plates.ray");
  // With 0.00021 the legend follows the numbers at once. The run below, with 0.0002, has the
  // advice between them, so the two entries enclose the limit.
  EXPECT_NE(s.info_box.find(step_block + legend), std::string::npos);

  // Below 0.00021 (the fraction, not the percentage) the advice follows.
  ASSERT_TRUE(run(edited(fixture, {{inaccuracy_line, {"0.0002 0.00021  inaccuracies"}}}))) << s.error_text();
  EXPECT_NE(s.info_box.find("Inaccuracy for potentials and fields =  2.1E-02percent\n"
                            "\n"
                            "The use of the highest accuracies for the potential and field evaluations\n"
                            "and for the ray tracing are usually only justified when\n"
                            "the geometry is simple,\n"
                            "the number of segments (including reflections) is large,\n"
                            "and the segments have been well chosen.\n"
                            "An exception is the simulation of x-ray tubes and other\n"
                            "cathode systems with large anode voltages,\n"
                            "when the highest accuracy for potentials might be required.\n" +
                            legend),
            std::string::npos)
      << s.info_box;

  // A step duration and step regions; no report to a ray output file
  // without words.
  const std::string text =
      with_line(edited(fixture, {{inaccuracy_line, {"0.00021 0.00021"}},
                                 {step_line, {step_form("-1e-06", 0, 'z', "2", "  "), "0 10 0.5", "8 20 -0.1"}}}),
                1, "nh plates");
  ASSERT_TRUE(run(text)) << s.error_text();
  // The duration is shown without the minus sign that marked it in the input, and the unit changes
  // from mm to ms.
  EXPECT_NE(s.info_box.find("the requested maximum step time,   1.0000E-06ms\n"
                            "There will be 0 extra interpolated points within each step\n"),
            std::string::npos);
  // The regions keep their signs: the second one has a new step of -0.1, a duration, and is listed
  // as -1.000E-01.
  EXPECT_NE(s.info_box.find("The maximum step length or time will be changed during the tracing,\n"
                            "according to z (axial position) or t (time) or e (energy).\n"
                            "The range(s) of z and the new value(s) are:\n"
                            "  0.000E+00  1.000E+01  5.000E-01\n"
                            "  8.000E+00  2.000E+01 -1.000E-01\n"),
            std::string::npos)
      << s.info_box;
  // The title "nh" keeps the whole report out of the ray output file, while the information box of
  // the same run has it.
  EXPECT_EQ(file_text("plates.ray").find("Accuracy of ray tracing"), std::string::npos);
}

}  // namespace
}  // namespace tyx::run3d_testing
