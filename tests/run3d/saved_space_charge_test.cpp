// The space charge a run saves after its rays in the Ray coordinates file,
// read back by a run of the same data with previously calculated rays: the
// same segment charges, the same space-charge field at points in and
// around the beam, the same density report; the charge of the tubes is the
// rays' current times their time of flight. Then the warning about tubes
// much thinner than the ray-tracing mesh.
#include <gtest/gtest.h>

#include <cmath>

#include "run_driver_harness.hpp"
#include "spacecharge3d/space_charge.hpp"

namespace tyx::run3d_testing {
namespace {

constexpr double e_over_m = 1.758805e11;  // C/kg

// The plates fixture (lower plate z = 0 at 100 V, upper z = 5 at 0 V) with
// the charge matrix kept, three rays of 1 mA starting at z = 1 with 100 eV
// along z, and one pass with space charge whose charges are saved (s in
// column 2). `options` are the space-charge option lines.
std::string saving_run(const std::string& method, const std::vector<std::string>& options) {
  std::string text = fixture_text("plates_rays.dat");
  const std::size_t seg = text.find("1e-07               0.001");
  text[seg + 17] = 'x';
  std::vector<std::string> lines{method + "s    calculate space-charges and save them"};
  lines.insert(lines.end(), options.begin(), options.end());
  lines.push_back("finish of space-charge iterations");
  // Read only by a run of previously calculated rays.
  lines.push_back("0 0 0 0    symmetries of rays in yz,zx,xy and x=y planes");
  return edited(text, {{"0.5 0.5 1 0 0 1 100 0.001",
                        {"0.5 0.5 1 0 0 1 100 1", "-0.5 0.5 1 0 0 1 100 1", "0.5 -0.5 1 0 0 1 100 1"}},
                       {"n     calculate space-charges?", lines, 2}});
}

std::string reusing(std::string text) {
  text.replace(text.find("start of ray information "), 25, "previously calculated rays");
  return text;
}

std::string between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t a = text.rfind(from);
  if (a == std::string::npos) return {};
  const std::size_t b = text.find(to, a);
  return b == std::string::npos ? std::string() : text.substr(a, b - a);
}

const std::vector<Vec3> probe_points{{0.0, 0.0, 2.0}, {0.5, 0.5, 3.0}, {0.3, -0.2, 1.2}, {4.0, 1.0, 2.5},
                                     {0.0, 0.0, 40.0}};

struct SavedField {
  std::vector<double> V;
  std::vector<Vec3> E;
};
SavedField field_of(const SpaceChargeState& sc) {
  SavedField f;
  for (const Vec3& P : probe_points) {
    f.V.push_back(SPCH_V(sc, P, {0, 0, 0, 0}));
    f.E.push_back(SPCH_E(sc, P, {0, 0, 0, 0}, 1));
  }
  return f;
}

// The time (ms) an electron of 100 eV at z = 1 takes to z = 5 against the
// uniform 20 V/mm of the plates: (v0 - v1) / a.
double flight_time() {
  const double v0 = std::sqrt(2.0 * e_over_m * 100.0);
  const double v1 = std::sqrt(2.0 * e_over_m * 20.0);
  const double a = e_over_m * 20.0e3;
  return (v0 - v1) / a * 1.0e3;
}

TEST(SavedSpaceCharge, PreviouslyCalculatedRaysGiveBackTheSavedTubesAndCells) {
  struct Case {
    const char* name;
    std::string method;
    std::vector<std::string> options;
  };
  const std::vector<Case> cases{
      {"tubes", "Y", {"0.4          diameter of space-charge tubes"}},
      {"cells", "y", {"0.5        qx  cell size, density in a box", "-2 2", "-2 2", "0 5"}},
  };
  for (const Case& c : cases) {
    WorkingDirectory dir;
    RunDriverSession run(true);
    run.state->ray_tracer = nullptr;
    const std::string text = saving_run(c.method, c.options);
    ASSERT_TRUE(run.run_text("plates.dat", text)) << c.name << ": " << run.error_text();
    const SpaceChargeState saved = run.state->space_charge;
    const std::vector<double> saved_charges = run.state->values.segment_charges;
    const RayStartData saved_rays = run.state->ray_start_data;
    const SavedField saved_field = field_of(saved);
    const std::string first_box = run.info_box;
    ASSERT_GT(saved.mesh.highest_cell, 3) << c.name;
    // The charge of the pass: 3 rays of -1 mA for the flight time.
    double Q = 0.0;
    for (int k = saved.run.tube_method == 1 ? 1 : 0; k <= saved.mesh.highest_cell; ++k) {
      Q += saved.mesh.space_charges[static_cast<std::size_t>(k)];
    }
    EXPECT_NEAR(Q / (-3.0 * flight_time() * 0.001), 1.0, 0.02) << c.name;
    // Far along the axis the space charge is a point charge.
    EXPECT_NEAR(saved_field.V.back() / (space_charge::coulomb_factor * Q / 37.0), 1.0, 0.01) << c.name;

    // A later run that knows nothing of it any more.
    run.state->space_charge.mesh.reset();
    run.state->space_charge.tubes.records.clear();
    run.state->space_charge.run.tube_count = 0;
    run.state->space_charge.run.averaging_radius = 0.0;
    run.state->space_charge.index.reset();
    ASSERT_TRUE(run.run_text("plates.dat", reusing(text))) << c.name << ": " << run.error_text();
    const SpaceChargeState& back = run.state->space_charge;
    EXPECT_EQ(run.state->ray_start_data.points, saved_rays.points) << c.name;
    EXPECT_EQ(back.run.tube_method, saved.run.tube_method) << c.name;
    EXPECT_EQ(run.state->switches.tube_method, saved.run.tube_method) << c.name;
    EXPECT_EQ(back.mesh.highest_cell, saved.mesh.highest_cell) << c.name;
    EXPECT_EQ(back.mesh.space_charges, saved.mesh.space_charges) << c.name;
    if (saved.run.tube_method == 1) {
      EXPECT_EQ(back.tubes.records, saved.tubes.records);
      EXPECT_EQ(back.run.averaging_radius, saved.run.averaging_radius);
      EXPECT_EQ(back.run.averaging_diameter, saved.run.averaging_diameter);
    } else {
      EXPECT_EQ(back.mesh.cell_points, saved.mesh.cell_points);
    }
    const int n = run.state->values.number_of_segments;
    ASSERT_GT(n, 0);
    for (int s = 0; s < n; ++s) {
      EXPECT_EQ(run.state->values.segment_charges[static_cast<std::size_t>(s)],
                saved_charges[static_cast<std::size_t>(s)])
          << c.name << " segment " << s + 1;
    }
    const SavedField field = field_of(back);
    for (std::size_t k = 0; k < probe_points.size(); ++k) {
      EXPECT_EQ(field.V[k], saved_field.V[k]) << c.name << " point " << k;
      EXPECT_EQ(field.E[k], saved_field.E[k]) << c.name << " point " << k;
    }
    if (saved.run.tube_method == 0) {
      // The density in the box, from the cells read back.
      const std::string line = "The average space-charge density in the defined volume is approximately";
      const std::string first = between(first_box, line, "Coulomb per metre cubed");
      ASSERT_FALSE(first.empty()) << first_box;
      EXPECT_EQ(between(run.info_box, line, "Coulomb per metre cubed"), first);
    }
  }
}

// With the mesh method, tubes thinner than 0.2 of every mesh spacing and a
// printing level above p, the run warns and goes on; at level p it does not.
TEST(SavedSpaceCharge, TubesMuchThinnerThanTheMeshAreWarnedOfAbovePrintingLevelP) {
  const std::string warning =
      "The diameter of the space-charge tubes is less then\n"
      "0.2 of the spacing of the ray-tracing mesh.\n"
      " \n"
      "Are you sure that you want a diameter as small as this?\n"
      " \n"
      "Problems can arise when calculating the fields at the\n"
      "ends of the tubes, particularly at the beginning of a\n"
      "ray  -see Help.\n"
      " \n"
      "This message does not appear at lower printing levels.";
  struct Case {
    char level;
    const char* diameter;
    const char* spacings;
    bool warned;
  };
  for (const Case& c : {Case{'m', "0.1", "1 1 1", true}, Case{'p', "0.1", "1 1 1", false},
                        Case{'m', "0.1", "1 1 0.4", false}, Case{'m', "0.3", "2 2 2", true}}) {
    WorkingDirectory dir;
    RunDriverSession run(true);
    run.state->ray_tracer = nullptr;
    std::string text = saving_run("Y", {std::string(c.diameter) + "          diameter of space-charge tubes"});
    text = edited(text, {{"d      direct (d)", {std::string("m ") + c.spacings + "     mesh method and mesh spacings"}},
                         {"p    'n/p/m/a'", {std::string(1, c.level) + "    'n/p/m/a' printing level"}}});
    ASSERT_TRUE(run.run_text("plates.dat", text)) << run.error_text();
    run.session.units.close_all();
    const std::string out = file_text("plates.ray");
    EXPECT_EQ(out.find(warning) != std::string::npos, c.warned) << c.level << " " << c.spacings;
    EXPECT_EQ(run.info_box.find(warning) != std::string::npos, c.warned) << c.level << " " << c.spacings;
    EXPECT_EQ(run.ui.pause_text().find("The diameter of the space-charge tubes") != std::string::npos, c.warned);
  }
}

}  // namespace
}  // namespace tyx::run3d_testing
