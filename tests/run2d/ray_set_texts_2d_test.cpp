// Texts of tyx2d's ray sets through the run, each given once: the warning at
// the end of a set of an r-z system in which a ray starts at negative r, and
// the note before the crossing lines of non-meridional rays printed in x,
// y, z (the crossing lines are in the r cos(phi) form).
#include <gtest/gtest.h>

#include <string>

#include "tests/run2d/run2d_harness.hpp"

namespace tyx::run2d_testing {
namespace {

using tyx::testing::count_of;

TEST(RaySetTexts2D, EachTextIsGivenOnceInBothOutputs) {
  struct Case {
    const char* name;
    const char* fixture;
    const char* output;  // the ray output file of the fixture
    std::vector<std::pair<std::string, std::string>> edits;
    std::string box_text, file_text;
    std::size_t pauses;  // pause boxes that name the text
  };
  const Case cases[] = {
      {"ray at negative r",
       "parallel_plates.dat",
       "plates.out",
       {{"2.0 1e-4 1 1 20 0          r,z,vr,vz,eV,I\n", "-2.0 1e-4 1 1 20 0         r,z,vr,vz,eV,I\n"},
        {"0 20       minimum and maximum r of screen", "-20 20     minimum and maximum r of screen"},
        {"n         n/p/m/a for nearlyzero", "p         n/p/m/a for nearlyzero"}},
       "The system has axial symmetry but you have entered \nat least one ray that starts at negative r.",
       "The system has axial symmetry but you have entered \nat least one ray that starts at negative r.",
       1},
      {"crossing lines after x, y, z",
       "larmor.dat",
       "lens.out",
       {{"n    'n/p/m/a' for 'nearlyzero", "M    'n/p/m/a' for 'nearlyzero"}},
       "Revert to printing r*cos(phi),r,z,phi,vr,vz,vphi,energy,potential,time\nAt test plane",
       "(Revert to printing r*cos(phi),r,z,phi,vr,vz,vphi,energy,potential,time)\nAt test plane",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run2D run;
    run.trace_rays();
    std::string text = fixture_text(c.fixture);
    for (const auto& [from, to] : c.edits) text = replaced(text, from, to);
    ASSERT_TRUE(run.run(text, c.fixture)) << run.error();
    EXPECT_EQ(count_of(run.info, c.box_text), 1u) << run.info;
    EXPECT_EQ(count_of(run.text_of(c.output), c.file_text), 1u) << run.text_of(c.output);
    std::size_t pauses = 0;
    for (std::size_t k = 0; k < run.ui.pauses.size(); ++k)
      pauses += run.ui.pause_text(k).find("starts at negative r") != std::string::npos ? 1 : 0;
    EXPECT_EQ(pauses, c.pauses);
  }
}

}  // namespace
}  // namespace tyx::run2d_testing
