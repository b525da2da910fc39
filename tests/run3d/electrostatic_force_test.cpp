/*
 * Checks the net force on a range of charged segments by feeding ELECTROSTATIC_FORCE a field
 * simple enough to sum by hand. The force is the sum of charge times field at each segment centre
 * and, when symmetry planes are in use, at its mirror images. RampField supplies the field and
 * logs the points asked for, ForceSystem supplies the segments and charges, and OutputCapture
 * collects the messages, printed lines and progress. The tests therefore see both the result and
 * the evaluations behind it.
 */
#include "run3d/electrostatic_force.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run3d/field_output_harness.hpp"

namespace tyx {
namespace {

using fieldout_testing::OutputCapture;

// E = (x, 2y, 3z) V/mm; records the points asked for.
class RampField : public FieldPointValues {
 public:
  double potential(const Vec3&) override { return 0.0; }
  Vec3 electric_field(const Vec3& p) override {
    // Logged in call order, because the mirror-image test compares the whole sequence and not just
    // the set of points.
    points.push_back(p);
    return {p.x, 2.0 * p.y, 3.0 * p.z};
  }
  Vec3 magnetic_field(const Vec3&) override { return {}; }
  std::vector<Vec3> points;
};

// Entry 0 is the plane x=0, entry 1 is y=0 and entry 3 is x=y; 1 means symmetric, -1
// anti-symmetric and 0 not in use.
ReflectionSymmetry planes(const std::array<int, 4>& codes) {
  ReflectionSymmetry r;
  for (int p = 0; p < 4; ++p) r.set_plane(p, codes[static_cast<std::size_t>(p)]);
  return r;
}

// Twenty unit charges with segment i centred at (i, 2i, 3i), so that under RampField segment i
// contributes (i, 4i, 9i) to the force.
struct ForceSystem {
  SegmentTable segments;
  std::vector<double> charges = std::vector<double>(20, 0.0);

  ForceSystem() {
    for (int i = 1; i <= 20; ++i) {
      segments[i](seg::centre) = i;
      segments[i](seg::centre + 1) = 2.0 * i;
      segments[i](seg::centre + 2) = 3.0 * i;
      // Segments are numbered from 1 but the charge vector from 0, so the charge of segment i sits
      // at i - 1.
      charges[static_cast<std::size_t>(i - 1)] = 1.0;
    }
  }
};

// An all-blank string gives an empty one: npos + 1 wraps round to 0.
std::string trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

TEST(ElectrostaticForce, RangeOutsideTheSegmentsIsRefused) {
  struct Case {
    int first, last;
    bool refused;
  };
  // A reversed range, an end past the table and a start of 0 are refused; the full table and its
  // last segment alone are the accepted extremes.
  for (const Case& c : {Case{10, 9, true}, Case{1, 21, true}, Case{0, 5, true}, Case{1, 20, false},
                        Case{20, 20, false}}) {
    OutputCapture out;
    ForceSystem sys;
    RampField field;
    MessageLines lines;
    // Needs a variable of its own because the call takes the first segment by reference and can
    // change it.
    int first = c.first;
    if (c.refused) {
      EXPECT_THROW(ELECTROSTATIC_FORCE(out.session, lines, field, first, c.last, 20, planes({0, 0, 0, 0}),
                                       sys.charges, sys.segments),
                   RunAborted);
      const std::string range = c.first == 10  ? "The range of selected segments is    10 to     9"
                                : c.first == 0 ? "The range of selected segments is     0 to     5"
                                               : "The range of selected segments is     1 to    21";
      ASSERT_EQ(out.ui.errors.size(), 1u);
      EXPECT_EQ(trimmed(out.ui.errors[0](1)),
                "The option to calculate the net electrostatic force on selected segments");
      EXPECT_EQ(trimmed(out.ui.errors[0](3)), range);
      EXPECT_EQ(trimmed(out.ui.errors[0](4)), "and the total number of segments is    20.");
      EXPECT_EQ(trimmed(out.ui.errors[0](5)), "These numbers are inconsistent.");
      EXPECT_EQ(out.ray_output()[2], range);
      // The range is rejected before the field is evaluated at all.
      EXPECT_TRUE(field.points.empty());
    } else {
      EXPECT_NO_THROW(ELECTROSTATIC_FORCE(out.session, lines, field, first, c.last, 20, planes({0, 0, 0, 0}),
                                          sys.charges, sys.segments));
      // With no plane in use, each selected segment costs one field evaluation.
      EXPECT_EQ(field.points.size(), static_cast<std::size_t>(c.last - c.first + 1));
    }
  }
}

TEST(ElectrostaticForce, NegativeFirstSegmentLeavesTheImagesOut) {
  OutputCapture out;
  ForceSystem sys;
  RampField field;
  MessageLines lines;
  int first = -5;
  ELECTROSTATIC_FORCE(out.session, lines, field, first, 9, 20, planes({1, 1, 0, 0}), sys.charges, sys.segments);
  // The minus sign is just a flag: the caller gets the plain segment number back.
  EXPECT_EQ(first, 5);
  // Two planes are active, so with images the five segments would have needed 20 points.
  EXPECT_EQ(field.points.size(), 5u);
  // F = sum over i = 5..9 of (i, 4i, 9i) = (35, 140, 315).
  const std::vector<std::string> expected{"",
                                          "",
                                          "The x, y and z components of the net electrostatic force",
                                          "on segments     5 to    9",
                                          "(not including other segments related by symmetry planes) are:",
                                          "  3.5000E+01  1.4000E+02  3.1500E+02",
                                          "in SI units, Newtons",
                                          "",
                                          ""};
  EXPECT_EQ(out.info, expected);
  EXPECT_EQ(out.ray_output(), expected);
  ASSERT_EQ(out.ui.progress.size(), 1u);
  EXPECT_EQ(out.ui.progress[0]->caption, "Net electrostatic force");
  EXPECT_EQ(out.ui.progress[0]->status, "Calculating net force on selected segments");
  // One step per segment plus the starting 0: five segments advance by 1/5 each.
  EXPECT_EQ(out.ui.progress[0]->fractions, (std::vector<double>{0.0, 0.2, 0.4, 0.6, 0.8, 1.0}));
  EXPECT_TRUE(out.ui.progress[0]->closed);
}

// Each image point is evaluated as it stands, the field not reflected, and
// weighted with the product of the image signs.
TEST(ElectrostaticForce, MirrorImagesAddTheirSignedFields) {
  struct Case {
    std::array<int, 4> codes;
    std::vector<Vec3> points;
    std::string force;
  };
  // Segment 1: centre (1, 2, 3), charge 2.
  const std::vector<Case> cases{
      // x=0 anti-symmetric: 2 (1, 4, 9) - 2 (-1, 4, 9).
      {{-1, 0, 0, 0}, {{1, 2, 3}, {-1, 2, 3}}, "  4.0000E+00  0.0000E+00  0.0000E+00"},
      // x=0 and y=0 symmetric: four terms.
      {{1, 1, 0, 0},
       {{1, 2, 3}, {1, -2, 3}, {-1, 2, 3}, {-1, -2, 3}},
       "  0.0000E+00  0.0000E+00  7.2000E+01"},
      // x=0, y=0 and x=y: each point followed by its copy with x and y exchanged.
      {{1, -1, 0, 1},
       {{1, 2, 3}, {2, 1, 3}, {1, -2, 3}, {-2, 1, 3}, {-1, 2, 3}, {2, -1, 3}, {-1, -2, 3}, {-2, -1, 3}},
       "  1.6000E+01  3.2000E+01  0.0000E+00"},
      // No plane in use: the segment alone, printed as "all other segments".
      {{0, 0, 0, 0}, {{1, 2, 3}}, "  2.0000E+00  8.0000E+00  1.8000E+01"},
  };
  for (const Case& c : cases) {
    OutputCapture out;
    ForceSystem sys;
    // The charge scales the whole image sum: with x=0 and y=0 symmetric, x and y cancel and z
    // gives 2 * (4 * 9) = 72.
    sys.charges[0] = 2.0;
    RampField field;
    MessageLines lines;
    int first = 1;
    ELECTROSTATIC_FORCE(out.session, lines, field, first, 1, 20, planes(c.codes), sys.charges, sys.segments);
    // Pins the order as well as the points: the x=y copy comes right after its source, and the y
    // reflection varies faster than the x reflection.
    EXPECT_EQ(field.points, c.points);
    EXPECT_EQ(out.info[4], "(and all other segments related by symmetry planes) are:");
    EXPECT_EQ(out.info[5], c.force);
  }
}

TEST(ElectrostaticForce, ComponentsBelowOneHundredMillionthOfTheForceAreZero) {
  OutputCapture out;
  SegmentTable segments;
  segments[1](seg::centre) = 1.0;
  // The y force is 2 * 1e-9 = 2e-9 against a total of about 1, under the 1e-8 cut, so it prints as
  // zero and not as 2.0000E-09.
  segments[1](seg::centre + 1) = 1.0e-9;
  std::vector<double> charges{1.0};
  RampField field;
  MessageLines lines;
  int first = 1;
  ELECTROSTATIC_FORCE(out.session, lines, field, first, 1, 1, planes({0, 0, 0, 0}), charges, segments);
  EXPECT_EQ(out.info[5], "  1.0000E+00  0.0000E+00  0.0000E+00");
}

}  // namespace
}  // namespace tyx
