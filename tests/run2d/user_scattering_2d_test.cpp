// What the tracer of tyx2d does after a user scattering event, through the
// run: the foil plug-in of the tests (tests/run2d/libraries/
// energy_loss_deflex2.cpp) halves the kinetic energy of every ray crossing
// z = 0 between the discs of tests/data/run2d/foil_plates.dat (z = -5 mm at
// 0 V, z = 5 mm at 100 V, a uniform field of 10 V/mm), moved back onto the
// foil. An electron of E0 eV from z = -5 mm then has (E0 + 50) / 2 eV at the
// foil and (E0 + 50) / 2 + 10 z eV beyond it. The table of cases: the energy
// at a test line far beyond the foil (it was taken from the potential, E0
// + 10 (z + 5), as if the ray had not lost half its energy), the energy and
// speed at a test line just beyond it (interpolated over the history before
// the event too, across the drop of the speed), and the azimuth of a
// non-meridional ray after the event (it restarted at phi = 0 with no
// azimuthal rate). The drawn point of the step of the event is the
// scattered one.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "tests/run2d/run2d_harness.hpp"

namespace tyx::run2d_testing {
namespace {


// The speed (m/s) of an electron of kinetic energy E (eV), relativistic.
double speed_of(double E) {
  const double gamma = 1.0 + E * elementary_charge / (electron_mass * speed_of_light * speed_of_light);
  return speed_of_light * std::sqrt(1.0 - 1.0 / (gamma * gamma));
}

// The foil plates with test lines at z = `z1` and `z2` and the ray lines
// `rays` ("set" or "non" set).
std::string foil_run(double z1, double z2, const std::string& keyword, const std::string& rays) {
  std::string text = replaced(fixture_text("foil_plates.dat"), "0   S     number of test planes, user scattering\n",
                              "2   S     number of test planes, user scattering\n0 1 " + std::to_string(z1) +
                                  "   a,b,c of test plane\n0 1 " + std::to_string(z2) + "   a,b,c of test plane\n");
  text = replaced(text,
                  "set of single rays:\n1.0 -4.9999 0 1 10 0          r,z,vr,vz,eV,I\n"
                  "2.0 -4.9999 1 1 20 0          r,z,vr,vz,eV,I\n",
                  keyword + "\n" + rays);
  return text;
}

TEST(UserScattering2D, AfterAnEventTheRayGoesOnFromItsScatteredState) {
  struct Case {
    const char* name;
    double z1, z2;          // the test lines
    bool nonmeridional;
    double E0;         // eV at z = -5
    double tolerance;  // of the energy and speed at the lines
  };
  // Just beyond the foil the crossing is interpolated between the event and
  // the next step end alone: to 3e-3 with steps of 1 mm.
  const Case cases[] = {
      {"energy far beyond the foil", 2.5, 4.0, false, 10.0, 1e-3},
      {"energy and speed just beyond the foil", 0.3, 2.5, false, 10.0, 3e-3},
      {"azimuth kept", 2.5, 4.0, true, 10.0, 1e-3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run2D run;
    run.trace_rays();
    run.state.plugins.directories = {std::filesystem::path(TYX_RUN2D_TEST_LIBRARIES_DIR)};
    const std::string rays = c.nonmeridional ? "1.0 -4.9999 0 1 0.05 10 0     r,z,vr,vz,vphi,eV,I\n"
                                             : "1.0 -4.9999 0 1 10 0          r,z,vr,vz,eV,I\n";
    const std::string text = foil_run(c.z1, c.z2, c.nonmeridional ? "non-meridional rays:" : "set of single rays:",
                                      rays);
    make_file(run.file("foil.dat"), "the foil halves the energy\n");
    ASSERT_TRUE(run.run(text, "foil_plates.dat")) << run.error();
    // The drawn points of the ray: the step that crossed the foil stands at
    // the scattered point, on the foil.
    int on_foil = 0;
    for (const auto& p : run.state.run_loop->rays.plot_points) on_foil += p[1] == 0.0 ? 1 : 0;
    EXPECT_EQ(on_foil, 1);
    const auto rows = crossing_rows(run.text_of("plates.out"));
    ASSERT_EQ(rows.size(), 2u) << run.text_of("plates.out");
    for (std::size_t k = 0; k < 2; ++k) {
      const double z = k == 0 ? c.z1 : c.z2;
      const double E = (c.E0 + 50.0) / 2.0 + 10.0 * z;  // eV beyond the foil
      const std::vector<double>& v = rows[k];
      if (!c.nonmeridional) {
        ASSERT_EQ(v.size(), 7u);
        EXPECT_NEAR(v[1], z, 1e-9) << z;
        EXPECT_NEAR(v[4], E, c.tolerance * E) << z;
        EXPECT_NEAR(v[3], speed_of(E), c.tolerance * speed_of(E)) << z;
        continue;
      }
      // r cos(phi), r, z, phi, vr, vz, vphi, energy, potential, time. In
      // the plane of the discs the ray moves straight, x = 1, y = w t (w its
      // azimuthal start speed), to the foil at t_f (z = -4.9999 + v t + a
      // t^2 / 2 = 0); there the plug-in halves its energy in r and z, so its
      // radial speed w^2 t_f / r_f becomes that over sqrt(2), its azimuthal
      // speed w / r_f stays with its azimuth, and it goes on straight.
      ASSERT_EQ(v.size(), 10u);
      EXPECT_NEAR(v[2], z, 1e-9) << z;
      const double s0 = speed_of(c.E0), n = std::sqrt(1.0 + 0.05 * 0.05);
      const double w = 0.05 / n * s0, vz0 = s0 / n, a = elementary_charge / electron_mass * 10.0;
      const double tf = (-vz0 + std::sqrt(vz0 * vz0 + 2.0 * a * 4.9999)) / a;
      const double rf = std::hypot(1.0, w * tf), phif = std::atan2(w * tf, 1.0);
      const double vr = w * w * tf / rf / std::sqrt(2.0), vphi = w / rf;
      const double vx = vr * std::cos(phif) - vphi * std::sin(phif), vy = vr * std::sin(phif) + vphi * std::cos(phif);
      const double t = v[9];
      const double x = 1.0 + vx * (t - tf), y = w * tf + vy * (t - tf);
      EXPECT_NEAR(v[3], std::atan2(y, x), 2e-3 * std::atan2(y, x)) << z;
      EXPECT_NEAR(v[1], std::hypot(x, y), 1e-3) << z;
    }
  }
}

}  // namespace
}  // namespace tyx::run2d_testing
