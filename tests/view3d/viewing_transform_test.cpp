/*
 * Checks the 4 x 4 viewing transformation and the move/draw buffer that feeds lines to a drawing
 * target. Points are row vectors, so each scaling, turn or shift acts after those already in the
 * matrix. The expected values are worked out by hand, including the shortened pi of 3.14159. The
 * buffer tests pass the transformation, buffer, perspective and target together through moves and
 * draws, and compare what the target received. MDINIT has to prepare the buffer before the first
 * move.
 */
#include "view3d/viewing_transform.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tyx::view3d {
namespace {

// The hook keeps a pointer to this object, which must therefore outlive the reporting. Each
// message is copied into a string of its own.
struct Reports {
  std::vector<std::string> lines;
  void attach(ViewTransform& t) {
    t.report = [this](std::string_view s) { lines.emplace_back(s); };
  }
};

// Single lines and polylines go into separate lists, so a test can tell which way an outline was
// drawn. The points are copied because the arrays belong to the caller.
struct RecordingTarget : MoveDrawTarget {
  std::vector<std::array<double, 4>> lines;
  std::vector<std::vector<std::array<double, 2>>> polylines;
  void draw_line(double x1, double y1, double x2, double y2) override { lines.push_back({x1, y1, x2, y2}); }
  void polyline(const double* x, const double* y, int n) override {
    std::vector<std::array<double, 2>> p;
    for (int k = 0; k < n; ++k) p.push_back({x[k], y[k]});
    polylines.push_back(p);
  }
};

TEST(ViewingTransform, RightAngleAboutZKeepsTheFiveFigurePi) {
  ViewTransform t;
  TINIT(t);
  TROT3(t, 90.0, 3);
  const auto p = XFRM3P(t, 1.0, 0.0, 0.0);
  // cos(90 x 3.14159 / 180) = sin(1.3267949e-6) by hand.
  EXPECT_NEAR(p[0], 1.3267949e-6, 1e-12);
  // The tolerance of 1e-12 is far below the 1.3e-6 that the short pi leaves in x, so a change to a
  // more exact pi would fail here.
  EXPECT_NEAR(p[1], 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(p[2], 0.0);
}

TEST(ViewingTransform, TranslationActsAfterTheScaling) {
  ViewTransform t;
  TINIT(t);
  TSCAL3(t, 2.0, 2.0, 2.0);
  TTRAN3(t, 1.0, 0.0, 0.0);
  const auto p = XFRM3P(t, 1.0, 0.0, 0.0);
  // 1 x 2 + 1 = 3; shifting before scaling would give (1 + 1) x 2 = 4.
  EXPECT_DOUBLE_EQ(p[0], 3.0);
  EXPECT_DOUBLE_EQ(p[1], 0.0);
  EXPECT_DOUBLE_EQ(p[2], 0.0);
}

TEST(ViewingTransform, XThenYRotationIsTheHandProduct) {
  ViewTransform t;
  TINIT(t);
  TROT3(t, 30.0, 1);
  TROT3(t, 40.0, 2);
  const double a = 30.0 * 3.14159 / 180.0;
  const double b = 40.0 * 3.14159 / 180.0;
  // Row-vector matrices: Rx(a) then Ry(b), T = Rx . Ry.
  const Matrix4 rx{{{1, 0, 0, 0}, {0, std::cos(a), std::sin(a), 0}, {0, -std::sin(a), std::cos(a), 0}, {0, 0, 0, 1}}};
  const Matrix4 ry{{{std::cos(b), 0, -std::sin(b), 0}, {0, 1, 0, 0}, {std::sin(b), 0, std::cos(b), 0}, {0, 0, 0, 1}}};
  Matrix4 hand{};
  TCONC(rx, ry, hand);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(t.T[i][j], hand[i][j], 1e-15) << i << "," << j;
  }
  // The point (0, 1, 0) turns towards +z about x, then about y.
  const auto p = XFRM3P(t, 0.0, 1.0, 0.0);
  // The turn about x takes (0, 1, 0) to (0, cos a, sin a). The turn about y then leaves y alone
  // and splits sin a into x = sin a sin b and z = sin a cos b.
  EXPECT_NEAR(p[1], std::cos(a), 1e-15);
  EXPECT_NEAR(p[2], std::sin(a) * std::cos(b), 1e-15);
  EXPECT_NEAR(p[0], std::sin(a) * std::sin(b), 1e-15);
}

TEST(ViewingTransform, StackHoldsTenAndReportsItsEdges) {
  ViewTransform t;
  Reports r;
  r.attach(t);
  TINIT(t);
  TRSTOR(t);
  ASSERT_EQ(r.lines, std::vector<std::string>{"trstor: Cant restore because nothing saved."});
  // Restoring from an empty stack reports and leaves the matrix as it was, here the identity.
  EXPECT_EQ(t.T[0][0], 1.0);
  // Each pass doubles the x scale before saving, so save k holds 2 to the power k and the tenth
  // holds 1024.
  for (int k = 1; k <= 10; ++k) {
    TSCAL3(t, 2.0, 1.0, 1.0);
    TSAVE(t);
  }
  EXPECT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(t.depth, 10);
  TSCAL3(t, 2.0, 1.0, 1.0);
  // With ten matrices stored the save is refused: the depth stays at 10 and the 2048 now in T is
  // not kept.
  TSAVE(t);
  EXPECT_EQ(t.depth, 10);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[1], "tsave: cant save because there is no room left.");
  TRSTOR(t);
  EXPECT_EQ(t.T[0][0], 1024.0);  // the tenth save, not the refused eleventh
  EXPECT_EQ(t.depth, 9);
}

TEST(ViewingTransform, InverseUndoesTheTransformationAndPlanesKeepTheirPoints) {
  ViewTransform t;
  TINIT(t);
  TROT3(t, 25.0, 1);
  TSCAL3(t, 2.0, 3.0, 0.5);
  TTRAN3(t, 1.0, -2.0, 4.0);
  const Matrix4 forward = t.T;
  // The plane x + y + z = 1 through (1, 0, 0), (0, 1, 0), (0, 0, 1).
  const Point4 plane = XFRMPL(t, {1.0, 1.0, 1.0, -1.0});
  // Transforming a plane needs the inverse matrix, so the call leaves a valid one behind.
  EXPECT_EQ(t.inverse_valid, 1);
  for (const Point4& p : {Point4{1, 0, 0, 1}, Point4{0, 1, 0, 1}, Point4{0, 0, 1, 1}}) {
    // A point on the plane must still give zero in the plane's equation after both have been
    // transformed.
    const Point4 q = XFRM4P(t, p);
    EXPECT_NEAR(q[0] * plane[0] + q[1] * plane[1] + q[2] * plane[2] + q[3] * plane[3], 0.0, 1e-12);
  }
  const Point4 q = XFRM4P(t, {0.3, -0.7, 1.1, 1.0});
  TINVRT(t);
  const Point4 back = XFRM4P(t, q);
  EXPECT_NEAR(back[0], 0.3, 1e-12);
  EXPECT_NEAR(back[1], -0.7, 1e-12);
  EXPECT_NEAR(back[2], 1.1, 1e-12);
  // The comparison is exact because inverting exchanges the two matrices. Calculating the inverse
  // afresh could leave rounding errors, and the second call could then miss the original T.
  EXPECT_EQ(t.inverse, forward);  // the inverse matrix now holds the old T
  TINVRT(t);
  EXPECT_EQ(t.T, forward);
}

TEST(ViewingTransform, MatinvExchangesRowsForAZeroPivot) {
  // The first pivot is zero, so elimination cannot start without exchanging rows. The upper block
  // swaps two coordinates and is its own inverse, and the 2 becomes 0.5.
  Matrix4 a{{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}};
  Matrix4 b{};
  MATINV(4, a, b);
  const Matrix4 expected{{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0.5, 0}, {0, 0, 0, 1}}};
  EXPECT_EQ(b, expected);
}

TEST(ViewingTransform, TwoDimensionalFormsAndMatrixAccess) {
  ViewTransform t;
  TINIT(t);
  TSCAL2(t, 2.0, 3.0);
  TROT2(t, 90.0);
  TTRAN2(t, 1.0, 1.0);
  const auto p = XFRM2P(t, 1.0, 1.0);  // (2, 3) turned to (-3, 2), then shifted
  // The short pi moves the turned point by up to about 3 x 1.3e-6 = 4e-6, hence the wider
  // tolerance.
  EXPECT_NEAR(p[0], -2.0, 1e-5);
  EXPECT_NEAR(p[1], 3.0, 1e-5);
  std::array<std::array<double, 3>, 3> m2{};
  TGET2(t, m2);
  EXPECT_EQ(m2[2][2], 1.0);  // z untouched by the 2D forms
  Matrix4 m{};
  TGET3(t, m);
  ViewTransform u;
  TINIT(u);
  // The flag is set by hand so that its reset by TSET3 can be seen.
  u.inverse_valid = 1;
  TSET3(u, m);
  EXPECT_EQ(u.T, t.T);
  EXPECT_EQ(u.inverse_valid, 0);
  TROT3(u, 10.0, 7);  // no such axis: nothing but the flag
  EXPECT_EQ(u.T, t.T);
  u.inverse_valid = 1;
  TPERSP(u);
  EXPECT_EQ(u.inverse_valid, 0);
}

TEST(ViewingTransform, PerspectiveMatrixProjectsOntoTheScreenPlane) {
  Matrix4 m{};
  TIDARG(m);
  M4PERSPECTIVE(m, 2.0);
  ViewTransform t;
  TINIT(t);
  TSET3(t, m);
  const Point4 q = XFRM4P(t, {1.0, 1.0, 2.0, 1.0});
  // The matrix flattens z to 0 and carries the depth in w instead: 1 + 2 / 2 = 2.
  EXPECT_DOUBLE_EQ(q[2], 0.0);
  EXPECT_DOUBLE_EQ(q[3], 2.0);  // w' = w + z / d
}

TEST(ViewingTransform, PerspectiveDistanceUsesTheHyperbolicTangent) {
  EXPECT_NEAR(perspective_distance(54.0), 1.0 / std::tanh(54.0 * 3.14159 / 180.0), 1e-15);
  // The ordinary tangent would give about 0.727 here, so the rounded figure tells the two
  // functions apart.
  EXPECT_NEAR(perspective_distance(54.0), 1.358, 1e-3);
}

TEST(MoveDrawBuffer, MoveAfterInitDrawsNothingAndDrawsProjectThroughPerspective) {
  ViewTransform t;
  TINIT(t);
  MoveDrawBuffer b;
  RecordingTarget target;
  Perspective persp{1, 54.0, 2.0};
  MDINIT(b, 1.0, 1.0);
  // Initialising leaves one point in the list, and the move that follows replaces the start
  // instead of drawing to it.
  EXPECT_EQ(b.points.count, 1);
  EXPECT_EQ(b.window, (std::array<double, 4>{-1.0, 1.0, -1.0, 1.0}));
  TMOVE3(t, b, persp, target, 1.0, 1.0, 1.0);
  EXPECT_TRUE(target.lines.empty());
  TDRAW3(t, b, persp, target, 2.0, 0.0, 0.0);
  // D / (D - z): 2 for z = 1, 1 for z = 0.
  ASSERT_EQ(target.lines.size(), 1u);
  // The start (1, 1, 1) is magnified by 2 / (2 - 1) = 2 to (2, 2), and the end at z = 0 keeps its
  // place. The line arrives uncut although the window reaches only to 1.
  EXPECT_EQ(target.lines[0], (std::array<double, 4>{2.0, 2.0, 2.0, 0.0}));
  EXPECT_EQ(b.points.count, 1);  // the last point continues the line

  // A filled outline is collected and drawn as one polyline.
  TFILLB(b, persp, target);
  // With the flag at 0 the points go through without the perspective factor.
  persp.flag = 0;
  TDRAW3(t, b, persp, target, 3.0, 0.0, 0.0);
  TDRAW3(t, b, persp, target, 3.0, 1.0, 0.0);
  EXPECT_EQ(target.polylines.size(), 0u);
  TFILLE(b, persp, target);
  ASSERT_EQ(target.polylines.size(), 1u);
  // The point left over from the last line starts the outline, and the two draws add the others.
  EXPECT_EQ(target.polylines[0].size(), 3u);
  EXPECT_EQ(b.fill, 0);
}

TEST(MoveDrawBuffer, TheHundredAndFirstPointReplacesTheHundredth) {
  ViewTransform t;
  Reports r;
  r.attach(t);
  TINIT(t);
  MoveDrawBuffer b;
  RecordingTarget target;
  Perspective persp{0, 54.0, 1.0};
  MDINIT(b, 1.0, 1.0);
  // Filling makes the buffer collect points instead of sending each line at once, which is what
  // lets it run full.
  b.fill = 1;
  TMOVE3(t, b, persp, target, 0.0, 0.0, 0.0);
  // The move supplies the first point, so the draw with k = 99 fills place 100. The draw with k =
  // 100 finds no room, reports once and overwrites that last place.
  for (int k = 1; k <= 100; ++k) TDRAW3(t, b, persp, target, k, 0.0, 0.0);
  EXPECT_EQ(b.points.count, 100);
  EXPECT_EQ(b.points.p[99][0], 100.0);
  EXPECT_EQ(r.lines, std::vector<std::string>{"Too many connected points in move/draw..."});
  // Appending directly to a full list reports a different message and leaves the count at 100.
  PointList full = b.points;
  MDAPND(t, {1, 1, 1, 1}, full);
  EXPECT_EQ(full.count, 100);
  EXPECT_EQ(r.lines.back(), "Too many points in move/draw...");
}

TEST(MoveDrawBuffer, ClippingCutsALineAtTheWindowAndDropsOneOutside) {
  ViewTransform t;
  TINIT(t);
  MoveDrawBuffer b;
  RecordingTarget target;
  MDINIT(b, 1.0, 1.0);
  // The points are put in directly, past the transformation, so that only the clipping is tested.
  // The line from x = -3 to 0.5 enters the window at x = -1.
  b.points.count = 2;
  b.points.p[0] = {-3.0, 0.0, 0.0, 1.0};
  b.points.p[1] = {0.5, 0.0, 0.0, 1.0};
  MDCLIP(t, b, target, 1, 4);
  ASSERT_EQ(target.lines.size(), 1u);
  EXPECT_EQ(target.lines[0], (std::array<double, 4>{-1.0, 0.0, 0.5, 0.0}));
  // Homogeneous: w = 2 halves the coordinates after the clip.
  b.points.p[0] = {-1.0, 3.0, 0.0, 2.0};
  b.points.p[1] = {1.0, 3.0, 0.0, 2.0};
  MDCLIP(t, b, target, 1, 4);
  EXPECT_EQ(target.lines.size(), 1u);  // y = 1.5 lies above the window
  // The count of 2 set at the start still holds, so only the coordinates are replaced. With w = 2
  // the ends become x = -0.5 and 0.5 at y = 0.5, inside the window, and the line is drawn whole.
  b.points.p[0] = {-1.0, 1.0, 0.0, 2.0};
  b.points.p[1] = {1.0, 1.0, 0.0, 2.0};
  MDCLIP(t, b, target, 1, 4);
  ASSERT_EQ(target.lines.size(), 2u);
  EXPECT_EQ(target.lines[1], (std::array<double, 4>{-0.5, 0.5, 0.5, 0.5}));
}

}  // namespace
}  // namespace tyx::view3d
