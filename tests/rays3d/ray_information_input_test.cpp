// The head of a ray set through TRAJINT: one table of ray sections, each
// with the state it leaves for the pass (or the message of the rule it
// breaks), over recording ray sources and stub per-ray stages.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/rays3d/pass_harness.hpp"

namespace tyx::rays3d_testing {
namespace {

const std::string one_ray = "0 0 5 0 0 1 100 -2.5\n";
const std::string last_line = "l   last of this set of rays\n";
const std::string ray_set = one_ray + last_line;

// The state a section leaves; unset fields are not checked.
struct After {
  std::optional<std::string> keyword;
  std::optional<int> last_pass;
  std::optional<int> pulsed_beam;
  std::optional<double> pulse_length;
  std::optional<std::vector<int>> colours;
  std::optional<double> current_factor;
  std::optional<double> set_total_current;
  std::optional<int> input_unit;
  std::optional<std::array<int, 3>> cathode_kind;
  std::optional<double> damping_constant;
  std::optional<double> maximum_current_density;
  std::optional<std::vector<std::string>> sources_called;
  std::string pause;  // the text of the one warning box, or none
  std::function<void(const PassHarness&)> more;
};

struct Row {
  std::string name;
  std::string section;
  std::function<void(PassHarness&)> setup;
  After after;
  std::string message;  // the first line of the error box when the pass stops
};

// A thermionic cathode set traced before: active, thermionic, its two rays
// at -2 mA/mm^2.
void thermionic_cathode(PassHarness& h) {
  h.cathode.cathode_kind = {1, 1, 0};
  h.cathode.cathode_current_density = -2.0;
  h.pass.set_ray_count = 2;
  h.pass.ray_source_table(8, 1) = -0.5;
  h.pass.ray_source_table(8, 2) = -1.5;
  h.pass.set_total_current = 7.0;
}

void field_cathode(PassHarness& h) {
  h.cathode.cathode_kind = {1, 0, 1};
  h.pass.set_total_current = 7.0;
}

// Values that a set must leave alone or replace.
void earlier_values(PassHarness& h) {
  h.pass.current_factor = 0.5;
  h.pass.set_total_current = 7.0;
  h.ray_colours.ray[0] = 2;
  h.ray_colours.ray[1] = 9;
  h.ray_colours.ray[2] = 11;
}

void on_pass(PassHarness& h, int p) { h.pass.pass_count = p; }

// The ray colour rotation as far as its recycle number.
std::vector<int> colours_of(const RayColours& c) {
  return std::vector<int>(c.ray.begin() + 1, c.ray.begin() + 1 + c.ray[0]);
}

const double richardson_density = std::exp(-4.5 * 11604.4 / 1800.0) * 1800.0 * 1800.0 * 120.0 * 10.0;

std::vector<Row> rows() {
  using S = std::vector<std::string>;
  const std::string col_line = "3 4 5 6\n";
  return {
      // ---- set, with and without col, P and n
      {"set", "set\n" + ray_set, earlier_values,
       {.keyword = "set", .last_pass = 10000, .pulsed_beam = 0, .colours = std::vector<int>{9, 11},
        .current_factor = 0.5, .set_total_current = 0.0, .input_unit = 4, .sources_called = S{}}},
      {"set col", keyword_line("set", {{21, "col"}}) + col_line + ray_set, earlier_values,
       {.keyword = "set", .colours = std::vector<int>{4, 5, 6}}},
      {"set n", keyword_line("set", {{5, "n"}}) + ray_set, nullptr, {.last_pass = 0}},
      {"set in", keyword_line("set", {{4, "in"}}) + ray_set, nullptr, {.last_pass = 10000}},
      {"Pet", "Pet\n1e-6   pulse length\n" + ray_set, nullptr,
       {.keyword = "set", .pulsed_beam = 1, .pulse_length = 1e-6}},
      {"Pet n col", keyword_line("Pet", {{5, "n"}, {21, "col"}}) + "2.5e-4\n2 7 8\n" + ray_set, nullptr,
       {.keyword = "set", .last_pass = 0, .pulsed_beam = 1, .pulse_length = 2.5e-4,
        .colours = std::vector<int>{7, 8}}},
      {"pulse too short", "Pet\n1e-12\n" + ray_set, nullptr, {}, "The pulse length cannot be less than 1E-11 ms."},
      {"pulsed with mesh method", "Pet\n1e-3\n" + ray_set, [](PassHarness& h) { h.ray_options.ray_method_letter = 'm'; },
       {}, "The pulsed-beam option cannot be used with"},
      {"set during a cathode iteration", "set\n" + ray_set,
       [](PassHarness& h) {
         on_pass(h, 1);
         h.cathode.cathode_kind = {1, 1, 0};
       },
       {}, "Cannot have new set of rays during"},
      {"first line is the last line", "set\n" + last_line, nullptr, {}, "No rays have been specified."},

      // ---- colour lines
      {"colour count 20 reads 16", keyword_line("dis", {{21, "col"}}) + "20 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n",
       nullptr, {.colours = std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}},
      {"colour count 0 gives colour 0", keyword_line("cyl", {{21, "col"}}) + "0\n", earlier_values,
       {.colours = std::vector<int>{0}}},
      {"colour count below 0 gives colour 0", keyword_line("rec", {{21, "col"}}) + " -3\n", nullptr,
       {.colours = std::vector<int>{0}}},
      {"colour number 17", keyword_line("coe", {{21, "col"}}) + "2 5 17\n", nullptr, {},
       "The colour number must be in the range 1 to 16"},
      {"colour number 0", keyword_line("dis", {{21, "col"}}) + "1 0\n", nullptr, {},
       "The colour number must be in the range 1 to 16"},

      // ---- rep
      {"rep on the first pass", "rep\n0.5\n", nullptr, {}, "Cannot repeat rays before first set of rays!"},
      {"rep", "rep\n0.25  factor on the currents\n",
       [](PassHarness& h) {
         on_pass(h, 1);
         earlier_values(h);
         h.pass.set_ray_count = 3;
       },
       {.keyword = "rep", .colours = std::vector<int>{9, 11}, .current_factor = 0.25, .set_total_current = 0.0,
        .more = [](const PassHarness& h) { EXPECT_EQ(h.tracer.traced_rays, (std::vector<int>{1, 2, 3})); }}},
      {"rep col reads no colour line", keyword_line("rep", {{21, "col"}}) + "0.75\n",
       [](PassHarness& h) { on_pass(h, 2); }, {.current_factor = 0.75}},
      {"rep n", keyword_line("rep", {{5, "n"}}) + "2\n", [](PassHarness& h) { on_pass(h, 1); },
       {.last_pass = 0, .current_factor = 2.0}},
      {"rep factor unreadable", "rep\nhalf\n", [](PassHarness& h) { on_pass(h, 1); }, {},
       "The following line in the input data file has a format error:"},

      // ---- beams
      {"dis", "dis\n", earlier_values,
       {.keyword = "dis", .colours = std::vector<int>{9, 11}, .current_factor = 1.0, .set_total_current = 0.0,
        .sources_called = S{"ROUND_BEAM"},
        .more = [](const PassHarness& h) { EXPECT_EQ(h.pass.axis_letter, ' '); }}},
      {"dis z plane", keyword_line("dis", {{5, "z"}, {7, "12.5  starting plane"}}), nullptr,
       {.more = [](const PassHarness& h) {
          EXPECT_EQ(h.pass.axis_letter, 'z');
          EXPECT_EQ(h.pass.plane_position, 12.5);
        }}},
      {"cyl n", keyword_line("cyl", {{5, "n"}}), nullptr,
       {.keyword = "cyl", .last_pass = 0, .sources_called = S{"ROUND_BEAM"}}},
      {"Pyl x plane col", keyword_line("Pyl", {{5, "x"}, {7, "-3"}, {21, "col"}}) + "5e-5\n1 12\n", nullptr,
       {.keyword = "cyl", .pulsed_beam = 1, .pulse_length = 5e-5, .colours = std::vector<int>{12},
        .more = [](const PassHarness& h) {
          EXPECT_EQ(h.pass.axis_letter, 'x');
          EXPECT_EQ(h.pass.plane_position, -3.0);
        }}},
      {"plane position unreadable", keyword_line("dis", {{5, "y"}, {7, "here"}}), nullptr, {},
       "The following line in the input data file has a format error:"},
      {"rec", "rec\n", earlier_values,
       {.keyword = "rec", .current_factor = 1.0, .set_total_current = 0.0, .sources_called = S{"RECTANGULAR_BEAM"}}},
      {"Pec n col", keyword_line("Pec", {{5, "n"}, {21, "col"}}) + "1e-4\n1 3\n", nullptr,
       {.keyword = "rec", .last_pass = 0, .pulsed_beam = 1, .colours = std::vector<int>{3}}},
      {"rec from an x plane", keyword_line("rec", {{5, "x"}, {7, "1.0"}}), nullptr, {},
       "A rectangular beam can only start from a z plane"},
      {"rec with x=y ray symmetry", "rec\n", [](PassHarness& h) { h.pass.ray_symmetries[3] = 1; }, {},
       "A rectangular beam can only start from a z plane"},
      {"rec from a z plane", keyword_line("rec", {{5, "z"}, {7, "4"}}), nullptr,
       {.sources_called = S{"RECTANGULAR_BEAM"}}},

      // ---- coe
      {"coe", keyword_line("coe", {{21, "col"}}) + "1 2\n", earlier_values,
       {.keyword = "coe", .colours = std::vector<int>{2}, .current_factor = 0.0, .set_total_current = 0.0,
        .sources_called = S{"LENS_TRAJ"},
        .more = [](const PassHarness& h) { EXPECT_EQ(h.sources.rays_at_lens, 2); }}},
      {"coe n", keyword_line("coe", {{5, "n"}}), nullptr, {.last_pass = 0}},
      {"coe during an iteration", "coe\n", [](PassHarness& h) { on_pass(h, 1); }, {},
       "Cannot evaluate lens coefficients during a space-charge iteration."},
      {"coe with total energies", "coe\n", [](PassHarness& h) { h.particle.energy_potential = 250.0; }, {},
       "For coefficients option, energies must be"},
      {"coe with variable particles", "coe\n", [](PassHarness& h) { h.particle.variable_mass = 1; }, {},
       "Particles of different mass are not allowed for the"},

      // ---- thermionic cathodes
      {"the", "the\n",
       [](PassHarness& h) {
         earlier_values(h);
         h.cathode.cathode_kind = {0, 0, 1};
         h.focus.focus_trial_flag = -5;
       },
       {.keyword = "the", .last_pass = 10000, .current_factor = 1.0, .set_total_current = 0.0,
        .cathode_kind = std::array<int, 3>{1, 1, 0}, .sources_called = S{"CATHODE_TRAJ"},
        .more = [](const PassHarness& h) {
          // Room for the virtual cathode segments behind segment 10.
          EXPECT_EQ(h.segment_charges[9], 5.0);
          EXPECT_EQ(h.segment_charges[10], 0.0);
          EXPECT_EQ(h.segment_charges[2999], 0.0);
          EXPECT_EQ(h.focus.focus_trial_flag, 1);
          // A tenth of the pass's field inaccuracy, for the set-up and the rays.
          EXPECT_DOUBLE_EQ(h.general.pass_potential_inaccuracy, 3e-4);
          EXPECT_DOUBLE_EQ(h.general.potential_inaccuracy, 3e-5);
        }}},
      {"the col n", keyword_line("the", {{5, "n"}, {21, "col"}}) + "2 1 16\n", nullptr,
       {.last_pass = 0, .colours = std::vector<int>{1, 16}}},
      {"Phe", "Phe\n1e-3\n", nullptr, {.keyword = "the", .pulsed_beam = 1, .cathode_kind = std::array<int, 3>{1, 1, 0}}},
      {"the after the first pass", "the\n", [](PassHarness& h) { on_pass(h, 1); }, {},
       "Rays starting at a cathode can only be called"},
      {"the with one test plane", "the\n", [](PassHarness& h) { h.test_planes.test_plane_count = 1; }, {},
       "For calculations involving a cathode at least two test"},
      {"the with total energies", "the\n", [](PassHarness& h) { h.particle.energy_potential = 0.0; }, {},
       "For cathode and zero initial kinetic energy options,"},
      {"the with time-varying voltages", "the\n", [](PassHarness& h) { h.voltages.time_dependence_letter = 's'; },
       {}, "Cannot have a cathode with time-varying voltages."},
      {"us1 names its file before loading", "us1\nmylaw.dat   user cathode data\n", nullptr,
       {.keyword = "us1", .cathode_kind = std::array<int, 3>{1, 1, 0},
        .sources_called = S{"LOADCATHODE", "CATHODE_TRAJ"},
        .more = [](const PassHarness& h) {
          EXPECT_EQ(h.sources.file_at_load, "mylaw.dat");
          EXPECT_EQ(h.cathode.user_cathode_law, (std::array<int, 2>{1, 0}));
        }}},
      {"Ps1 col", keyword_line("Ps1", {{21, "col"}}) + "1e-3\n1 6\nlaw.dat\n", nullptr,
       {.keyword = "us1", .pulsed_beam = 1, .colours = std::vector<int>{6}}},

      // ---- field cathodes
      {"fie", "fie\n",
       [](PassHarness& h) {
         earlier_values(h);
         h.cathode.cathode_kind = {0, 1, 0};
         h.ray_options.ray_method_letter = 'm';
         h.sources.rays_made = 1;
       },
       {.keyword = "fie", .current_factor = 0.5, .set_total_current = 7.0,
        .cathode_kind = std::array<int, 3>{1, 0, 1}, .sources_called = S{"CATHODE_TRAJ"},
        .more = [](const PassHarness& h) {
          EXPECT_EQ(h.ray_options.ray_method_letter, 'd');
          EXPECT_NE(h.info_box.find("Ray tracing method has been changed from\n"
                                    "mesh to direct for a field emission cathode\n"),
                    std::string::npos);
          EXPECT_EQ(h.cathode.emission_constants, (std::array<double, 4>{0.0012, 6830900.0, 0.0015414, 9.7596e-8}));
          // The rays are traced in the smallest field inaccuracy; the pass's
          // own comes back at its end.
          ASSERT_EQ(h.tracer.field_inaccuracy_seen.size(), 1u);
          EXPECT_DOUBLE_EQ(h.tracer.field_inaccuracy_seen[0], 3e-7);
          EXPECT_DOUBLE_EQ(h.general.potential_inaccuracy, 3e-4);
          EXPECT_EQ(h.cathode.field_distance_option.on, 0);
        }}},
      {"fie xm", keyword_line("fie", {{25, "xm"}, {28, "0.02"}}), nullptr,
       {.more = [](const PassHarness& h) {
          EXPECT_EQ(h.cathode.field_distance_option.on, 1);
          EXPECT_EQ(h.cathode.field_distance_option.value, 0.02);
        }}},
      {"fie xa", keyword_line("fie", {{25, "xa"}, {27, "2.5"}}), nullptr,
       {.more = [](const PassHarness& h) {
          EXPECT_EQ(h.cathode.added_start_energy.on, 1);
          EXPECT_EQ(h.cathode.added_start_energy.value, 2.5);
          EXPECT_EQ(h.cathode.fixed_start_energy.on, 0);
        }}},
      {"fie xs clears the other sub-keys",
       keyword_line("fie", {{25, "xs"}, {27, "4"}}),
       [](PassHarness& h) { h.cathode.field_distance_option = {1, 9.0}; },
       {.more = [](const PassHarness& h) {
          EXPECT_EQ(h.cathode.fixed_start_energy.value, 4.0);
          EXPECT_EQ(h.cathode.field_distance_option.on, 0);
        }}},
      {"fie of a heavier particle", "fie\n",
       [](PassHarness& h) {
         h.particle_constants.charge_number = 2.0;
         h.particle_constants.particle_mass = 4.0 * 9.109534e-31;
       },
       {.more = [](const PassHarness& h) {
          const std::array<double, 4>& c = h.cathode.emission_constants;
          EXPECT_DOUBLE_EQ(c[0], 0.0012);
          EXPECT_DOUBLE_EQ(c[1], -(1.0 / 2.0) * 2.0 * 6830900.0);
          EXPECT_DOUBLE_EQ(c[2], 8.0 * 0.0015414);
          EXPECT_DOUBLE_EQ(c[3], 9.7596e-8 * 2.0 / 2.0);
        }}},
      {"Pie col n", keyword_line("Pie", {{5, "n"}, {21, "col"}}) + "1e-3\n1 2\n", nullptr,
       {.keyword = "fie", .last_pass = 0, .pulsed_beam = 1, .colours = std::vector<int>{2}}},
      {"fie pulsed with the mesh method", "Pie\n1e-3\n", [](PassHarness& h) { h.ray_options.ray_method_letter = 'm'; },
       {}, "The pulsed-beam option cannot be used with"},
      {"us2 loads before naming its file", keyword_line("us2", {{25, "xm"}, {27, "1"}}) + "field.law\n",
       [](PassHarness& h) { h.cathode.added_start_energy = {1, 3.0}; },
       {.keyword = "us2", .cathode_kind = std::array<int, 3>{1, 0, 1},
        .sources_called = S{"LOADCATHODE", "CATHODE_TRAJ"},
        .more = [](const PassHarness& h) {
          EXPECT_EQ(h.sources.file_at_load, "");
          EXPECT_EQ(h.cathode_user.name, "field.law");
          EXPECT_EQ(h.cathode.user_cathode_law, (std::array<int, 2>{0, 1}));
          EXPECT_EQ(h.cathode.field_distance_option.on, 0);
          EXPECT_EQ(h.cathode.added_start_energy.on, 0);
        }}},
      {"Ps2", "Ps2\n1e-3\nlaw2.dat\n", nullptr, {.keyword = "us2", .pulsed_beam = 1}},
      {"ext", keyword_line("ext", {{25, "xa"}, {27, "1"}}),
       [](PassHarness& h) {
         earlier_values(h);
         h.cathode.field_distance_option = {1, 0.5};
         h.ray_options.ray_method_letter = 'm';
       },
       {.keyword = "ext", .current_factor = 0.5, .set_total_current = 7.0,
        .cathode_kind = std::array<int, 3>{1, 0, 0}, .sources_called = S{"CATHODE_TRAJ"},
        .more = [](const PassHarness& h) {
          EXPECT_EQ(h.cathode.field_distance_option.on, 0);
          EXPECT_EQ(h.cathode.added_start_energy.on, 0);  // xa is not a sub-key of ext
          EXPECT_NE(h.info_box.find("mesh to direct for an extended Schottky cathode\n"), std::string::npos);
        }}},
      {"ext xm", keyword_line("ext", {{25, "xm"}, {27, "0.3"}}), nullptr,
       {.more = [](const PassHarness& h) { EXPECT_EQ(h.cathode.field_distance_option.value, 0.3); }}},
      {"Pxt n col", keyword_line("Pxt", {{5, "n"}, {21, "col"}}) + "1e-3\n1 4\n", nullptr,
       {.keyword = "ext", .last_pass = 0, .pulsed_beam = 1, .colours = std::vector<int>{4}}},
      {"ext of another particle", "ext\n", [](PassHarness& h) { h.particle_constants.charge_number = 1.0; }, {},
       "Particles must be electrons for extended Schottky emission"},

      // ---- zer
      {"zer", keyword_line("zer", {{21, "col"}}) + "1 5\n",
       [](PassHarness& h) {
         earlier_values(h);
         h.focus.focus_trial_flag = -3;
         h.test_planes.test_plane_count = 0;
       },
       {.keyword = "zer", .colours = std::vector<int>{5}, .current_factor = 1.0, .set_total_current = 0.0,
        .cathode_kind = std::array<int, 3>{0, 0, 0}, .sources_called = S{"CATHODE_TRAJ"},
        .more = [](const PassHarness& h) {
          EXPECT_EQ(h.cathode.zero_energy_set, 1);
          EXPECT_EQ(h.sources.kind_at_cathode, (std::array<int, 3>{1, 1, 0}));
          EXPECT_EQ(h.focus.focus_trial_flag, -3);
          EXPECT_EQ(h.segment_charges[10], 5.0);
        }}},
      {"Per n", keyword_line("Per", {{5, "n"}}) + "1e-3\n", nullptr,
       {.keyword = "zer", .last_pass = 0, .pulsed_beam = 1}},
      {"zer after the first pass", "zer\n", [](PassHarness& h) { on_pass(h, 1); }, {},
       "Rays starting at a cathode can only be called"},
      {"zer with total energies, tested first", "zer\n",
       [](PassHarness& h) {
         on_pass(h, 1);
         h.particle.energy_potential = 100.0;
       },
       {.cathode_kind = std::array<int, 3>{0, 0, 0}}, "For cathode and zero initial kinetic energy options,"},

      // ---- ite
      {"ite without a cathode", "ite\n0.5 0.5 3\n", nullptr, {}, "Iterative space_charge calculation can only"},
      {"ite on pass p with n gives p + n - 1", keyword_line("ite", {{21, "col"}}) + "5.0 0.5 4\n",
       [](PassHarness& h) {
         thermionic_cathode(h);
         on_pass(h, 2);
         h.pass.current_factor = 0.5;
       },
       {.keyword = "ite", .last_pass = 5, .current_factor = 1.0, .damping_constant = 0.5,
        .maximum_current_density = -5.0,
        .more = [](const PassHarness& h) {
          EXPECT_EQ(h.pass.previous_total_current, 7.0);
          EXPECT_EQ(h.cathode.cathode_current_density, -5.0);
          // The rays start at the currents of the new density.
          EXPECT_DOUBLE_EQ(h.pass.ray_source_table(8, 1), -1.25);
          EXPECT_DOUBLE_EQ(h.pass.ray_source_table(8, 2), -3.75);
          EXPECT_EQ(h.tracer.traced_rays, (std::vector<int>{1, 2}));
          EXPECT_DOUBLE_EQ(h.general.potential_inaccuracy, 3e-5);
        }}},
      {"ite Richardson", "ite\n120 0.3 2\n",
       [](PassHarness& h) {
         thermionic_cathode(h);
         h.cathode.richardson_work_function = 4.5;
         h.cathode.cathode_temperature = 1800.0;
       },
       {.last_pass = 1, .damping_constant = 0.3, .maximum_current_density = -richardson_density,
        .more = [](const PassHarness& h) { EXPECT_EQ(h.cathode.richardson_constant, 120.0); }}},
      {"ite damping 0.98", "ite\n5 0.98 2\n", thermionic_cathode, {.damping_constant = 0.98}},
      {"ite damping 0.99", "ite\n5 0.99 2\n", thermionic_cathode,
       {.damping_constant = 0.98,
        .pause = "Warning\nThe damping constant cannot be > 0.98.\nIt has been reset to 0.98."}},
      {"ite damping 1.5", "ite\n5 1.5 2\n", thermionic_cathode,
       {.damping_constant = 0.98, .pause = "Warning\nThe damping constant cannot be > 1.\nIt has been reset to 0.98."}},
      {"ite damping -0.2", "ite\n5 -0.2 2\n", thermionic_cathode, {.damping_constant = 0.0}},
      {"ite density too small", "ite\n1e-7 0.5 2\n", thermionic_cathode, {},
       "Maximum cathode current density must be greater than 0.0000001mA/sqmm"},
      {"ite of a field cathode", "ite\n0.7 3\n",
       [](PassHarness& h) {
         field_cathode(h);
         on_pass(h, 1);
       },
       {.last_pass = 3, .damping_constant = 0.7,
        .more = [](const PassHarness& h) { EXPECT_DOUBLE_EQ(h.general.potential_inaccuracy, 3e-7); }}},
      {"ite of an extended Schottky cathode", "ite\n0.4 2\n", [](PassHarness& h) { h.cathode.cathode_kind = {1, 0, 0}; },
       {.last_pass = 1, .damping_constant = 0.4}},
      {"ite under the special stochastic option", "ite\n0.7 6\n",
       [](PassHarness& h) {
         field_cathode(h);
         h.switches.special_stochastic = 1;
       },
       {.more = [](const PassHarness& h) { EXPECT_EQ(h.stochastic_start, 6); }}},
      {"ite line unreadable", "ite\n0.7 three\n", field_cathode, {},
       "The following line in the input data file has a format error:"},
      {"a pass of an iteration reads no line", "",
       [](PassHarness& h) {
         thermionic_cathode(h);
         on_pass(h, 2);
         h.pass.last_pass = 4;
         h.cathode.damping_constant = 0.6;
       },
       {.keyword = "ite", .last_pass = 4, .damping_constant = 0.6,
        .more = [](const PassHarness& h) {
          EXPECT_EQ(h.pass.previous_total_current, 7.0);
          EXPECT_EQ(h.tracer.traced_rays, (std::vector<int>{1, 2}));
          EXPECT_DOUBLE_EQ(h.general.potential_inaccuracy, 3e-5);
        }}},

      // ---- non, *** and lines that are no keyword lines
      {"non with previously calculated rays", "non\n",
       [](PassHarness& h) {
         h.switches.reuse_previous_rays = 1;
         h.tracer.previous_rays = 2;
       },
       {.keyword = "non",
        .more = [](const PassHarness& h) { EXPECT_EQ(h.tracer.reread_rays, (std::vector<int>{1, 2, 3})); }}},
      {"*** with previously calculated rays", "***\n", [](PassHarness& h) { h.switches.reuse_previous_rays = 1; },
       {.keyword = "***"}},
      {"non without previously calculated rays", "non\n", nullptr, {}, "Wrong letters for type of ray information"},
      {"unrecognised lines are skipped", "abc   a comment\nPdi  not a pulsed form\nxyzcol\n" +
                                             keyword_line("dis", {{5, "n"}}),
       nullptr, {.keyword = "dis", .last_pass = 0, .pulsed_beam = 0, .sources_called = S{"ROUND_BEAM"}}},
      {"a P-word outside the table sets the pulse, then skips", "Pdi\n3e-3\ndis\n", nullptr,
       {.keyword = "dis", .pulsed_beam = 1, .pulse_length = 3e-3, .sources_called = S{"ROUND_BEAM"}}},
      {"Pwn reads a pulse length and skips", "Pwn\n1e-3\nrays.own\ncyl\n", nullptr,
       {.keyword = "cyl", .pulsed_beam = 1, .input_unit = 4,
        .more = [](const PassHarness& h) { EXPECT_EQ(h.pass.own_file_active, 0); }}},
      {"skipped lines are not own lines", "abc\nown\nrays.own\nrec\n", nullptr,
       {.keyword = "rec", .input_unit = 4}},
      {"the file ends while lines are skipped", "abc\ndef\n", nullptr, {},
       "The following line in the input data file has a format error:"},
  };
}

TEST(RayInformationInput, FixtureTableThroughTrajint) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    PassHarness h;
    if (row.setup) row.setup(h);
    h.input(row.section);
    const bool completed = h.trace();
    if (!row.message.empty()) {
      EXPECT_FALSE(completed);
      EXPECT_EQ(h.first_error_line(), row.message) << h.error_text();
      EXPECT_EQ(h.tracer.finished, 0);
    } else {
      EXPECT_TRUE(completed) << h.error_text();
      if (!completed) continue;
      EXPECT_EQ(h.tracer.finished, 1);
    }
    const After& a = row.after;
    if (a.pause.empty()) {
      EXPECT_TRUE(h.ui.pauses.empty()) << h.ui.pause_text();
    } else {
      EXPECT_EQ(h.ui.pauses.size(), 1u);
      EXPECT_EQ(h.ui.pause_text(), a.pause);
    }
    if (a.keyword) {
      EXPECT_EQ(h.pass.set_keyword, *a.keyword);
    }
    if (a.last_pass) {
      EXPECT_EQ(h.pass.last_pass, *a.last_pass);
    }
    if (a.pulsed_beam) {
      EXPECT_EQ(h.pass.pulsed_beam, *a.pulsed_beam);
    }
    if (a.pulse_length) {
      EXPECT_DOUBLE_EQ(h.pass.pulse_length, *a.pulse_length);
    }
    if (a.colours) {
      EXPECT_EQ(colours_of(h.ray_colours), *a.colours);
    }
    if (a.current_factor) {
      EXPECT_EQ(h.pass.current_factor, *a.current_factor);
    }
    if (a.set_total_current) {
      EXPECT_EQ(h.pass.set_total_current, *a.set_total_current);
    }
    if (a.input_unit) {
      EXPECT_EQ(h.pass.input_unit, *a.input_unit);
    }
    if (a.cathode_kind) {
      EXPECT_EQ(h.cathode.cathode_kind, *a.cathode_kind);
    }
    if (a.damping_constant) {
      EXPECT_DOUBLE_EQ(h.cathode.damping_constant, *a.damping_constant);
    }
    if (a.maximum_current_density) {
      EXPECT_DOUBLE_EQ(h.cathode.maximum_current_density, *a.maximum_current_density);
    }
    if (a.sources_called) {
      EXPECT_EQ(h.sources.calls, *a.sources_called);
    }
    if (a.more) a.more(h);
  }
}

// Every stop of the set head goes to the information box and the ray
// output file as well as the error box; the own-file stop only to the box.
TEST(RayInformationInput, MessagesGoToTheInformationBoxAndTheRayOutputFile) {
  PassHarness h;
  h.pass.pass_count = 1;
  h.input("coe\n");
  ASSERT_FALSE(h.trace());
  EXPECT_EQ(h.error_text(), "Cannot evaluate lens coefficients during a space-charge iteration.");
  EXPECT_EQ(h.info_box, "Cannot evaluate lens coefficients during a space-charge iteration.\n");
  EXPECT_EQ(h.ray_output(), "Cannot evaluate lens coefficients during a space-charge iteration.\n");
}

TEST(RayInformationInput, WrongLettersShowTheLastTwoDataLines) {
  PassHarness h;
  h.input("previous line\n*** no rays here\n");
  ASSERT_FALSE(h.trace());
  const std::vector<std::string> expected{
      "Wrong letters for type of ray information",
      "ie not: set, rep(eat), ite(rate), dis(c), coe(fficients),",
      "the(rmionic), fie(ld emission), ext(ended Schottky)",
      "or zer(o initial kinetic energy).",
      "",
      "Have you stopped the rays during an iteration?",
      "",
      "Search for \"ray information...\" in the Help menu.",
  };
  std::string text;
  for (const std::string& line : expected) text += line + "\n";
  EXPECT_EQ(h.info_box, text);
  EXPECT_EQ(h.ray_output(), text);
  EXPECT_EQ(h.error_text(), text + "Last 2 data lines are:\nprevious line\n*** no rays here");
}

TEST(RayInformationInput, MalformedOptionLineIsShownWithTheFormatError) {
  PassHarness h;
  h.input("Pcy\n1.5e-3x  pulse length\ncyl\n");
  ASSERT_FALSE(h.trace());
  EXPECT_EQ(h.error_text(),
            "The following line in the input data file has a format error:\n1.5e-3x  pulse length");
  EXPECT_EQ(h.ray_output(), "A line in the input data file has a format error:\n");
  EXPECT_EQ(h.exit_code, 0);
}

TEST(RayInformationInput, FileEndingWhileLinesAreSkippedShowsItsLastLine) {
  PassHarness h;
  h.input("abc\nlast line of the file\n");
  ASSERT_FALSE(h.trace());
  EXPECT_EQ(h.error_text(),
            "The following line in the input data file has a format error:\n"
            "last line of the file\n"
            "The input data file ends after this line, but more lines were expected.");
  EXPECT_EQ(h.ray_output(), "A line in the input data file has a format error:\n");
}

TEST(RayInformationInput, BatchFormatErrorEndsWithExitCode1) {
  PassHarness h;
  h.session.flags.batch_mode = 1;
  h.input("abc\n");
  ::testing::internal::CaptureStderr();
  ASSERT_FALSE(h.trace());
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(h.exit_code, 1);
  EXPECT_EQ(errors,
            "Error message and advice for restarting:\n"
            "The following line in the input data file has a format error:\n"
            "abc\n"
            "The input data file ends after this line, but more lines were expected.\n");
}

// The own ray data file holds this set and every later one; a missing file
// is reported by name and never created.
TEST(OwnRayDataFile, LaterSetsComeFromTheOwnFile) {
  PassHarness h;
  h.input("own   own ray data file\nmy.rays  the name ends at its first blank\nset\n" + ray_set);
  make_file("my.rays", "Pet\n2e-4\n" + one_ray + one_ray + last_line + "rep\n0.5\n");
  ASSERT_TRUE(h.trace()) << h.error_text();
  EXPECT_EQ(h.pass.own_file_active, 1);
  EXPECT_EQ(h.pass.own_file_name, "my.rays");
  EXPECT_EQ(h.pass.input_unit, channel::own_ray_data);
  EXPECT_EQ(h.pass.set_keyword, "set");
  EXPECT_EQ(h.pass.pulsed_beam, 1);
  EXPECT_EQ(h.pass.set_ray_count, 2);

  // The next pass reads on in the own file, although the input data file
  // holds a set of its own.
  h.pass.pass_count = 1;
  ASSERT_TRUE(h.trace()) << h.error_text();
  EXPECT_EQ(h.pass.set_keyword, "rep");
  EXPECT_EQ(h.pass.current_factor, 0.5);
  EXPECT_EQ(h.pass.input_unit, channel::own_ray_data);
  EXPECT_EQ(h.next_input_line(), "set");
}

TEST(OwnRayDataFile, MissingFileIsReportedByNameAndNotCreated) {
  PassHarness h;
  h.input("own\nnowhere.rays  the user's rays\nset\n" + ray_set);
  ASSERT_FALSE(h.trace());
  EXPECT_EQ(h.error_text(),
            "The program calls the file named\n"
            "nowhere.rays\n"
            "which should contain the users own ray data\n"
            "but this does not exist or is in use by\n"
            "another program, or has been corrupted.");
  EXPECT_FALSE(std::filesystem::exists("nowhere.rays"));
  EXPECT_EQ(h.info_box, "");  // the box only
  EXPECT_EQ(h.ray_output(), "");
}

TEST(OwnRayDataFile, EmptyOwnFileIsAFormatErrorNotALoop) {
  PassHarness h;
  make_file("empty.rays", "");
  h.input("own\nempty.rays\n");
  ASSERT_FALSE(h.trace());
  EXPECT_EQ(h.first_error_line(), "The following line in the input data file has a format error:");
  EXPECT_NE(h.error_text().find("The users own ray data file ends after this line"), std::string::npos);
}

}  // namespace
}  // namespace tyx::rays3d_testing
