// The "3D view" panel, the 3D and 2D items and the cut-aways on the
// headless window layer, with the scene drawn off screen.
#include "view3d/view_controls.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/view3d/view3d_harness.hpp"
#include "view3d/list_builder.hpp"
#include "view3d/view_button_pictures.hpp"

namespace tyx::view3d {
namespace {

using testing::View3DHarness;

struct Opened : View3DHarness {
  Opened() {
    add_square(5.0);
    show({-6, 6, -6, 6, -6, 6});
    THREE_D(v);
  }
  void press(int k) {
    state.panel.buttons[static_cast<std::size_t>(k - 1)] = 1;
  }
};

TEST(ViewControls, ThreeDOpensThePanelAndTwoDClosesIt) {
  Opened h;
  EXPECT_EQ(h.menu.display_mode, 3);
  EXPECT_EQ(h.menu.two_d, 1);
  EXPECT_EQ(h.menu.three_d, 0);
  EXPECT_EQ(h.menu.zoom + h.menu.nonzoom + h.menu.contour + h.menu.view_axes, 0);
  EXPECT_EQ(h.menu.solid, 1);
  ASSERT_TRUE(h.gui.is_open(h.state.panel.window));
  const gui::Node panel = h.gui.snapshot(h.state.panel.window);
  EXPECT_EQ(panel.label, "3D view");
  for (const char* label : {"Rotate", "Shift", "Perspective", "Reset", "Apply", "Angle:", "Depth", "Scale by"}) {
    EXPECT_NE(panel.find(label), nullptr) << label;
  }
  EXPECT_EQ(h.state.panel.open, -1);
  EXPECT_EQ(h.gui.geometry(h.state.panel.window).x, static_cast<int>(0.71 * 1600));
  EXPECT_EQ(h.gui.focused(), h.display);
  EXPECT_EQ(h.state.view.user_scale, h.state.gl.scale);

  TWO_D(h.v);
  EXPECT_FALSE(h.gui.is_open(h.state.panel.window));
  EXPECT_EQ(h.menu.display_mode, 2);
  EXPECT_EQ(h.menu.two_d, 0);
  EXPECT_EQ(h.menu.three_d, 1);
  EXPECT_EQ(h.menu.zoom, 1);
  EXPECT_EQ(h.menu.solid, 0);
  // The controls do nothing while the 2D view shows.
  const OpenGLView before = h.state.gl;
  h.press(1);
  ROTATE_VIEW(h.v);
  h.state.panel.scale_by = 3.0;
  SCALE_CALLBACK(h.v);
  RESET_VIEW(h.v);
  EXPECT_EQ(h.state.gl.angle, before.angle);
  EXPECT_EQ(h.state.gl.scale, before.scale);
  EXPECT_EQ(h.state.view.P, 1.0);
}

TEST(ViewControls, RotateButtonsStepTheAnglesAndWrapFrom360) {
  Opened h;
  for (int k = 0; k < 3; ++k) {
    h.press(1);
    ROTATE_VIEW(h.v);
  }
  EXPECT_DOUBLE_EQ(h.state.gl.angle[2], 30.0);
  EXPECT_EQ(h.state.rotation_order, 3);
  EXPECT_EQ(h.state.panel.buttons, (std::array<int, 6>{}));
  h.state.gl.angle[2] = 355.0;
  h.press(1);
  ROTATE_VIEW(h.v);
  EXPECT_DOUBLE_EQ(h.state.gl.angle[2], 365.0);
  h.press(1);
  ROTATE_VIEW(h.v);
  EXPECT_DOUBLE_EQ(h.state.gl.angle[2], 0.0);
  Opened x;
  x.press(2);  // about x, minus
  ROTATE_VIEW(x.v);
  EXPECT_DOUBLE_EQ(x.state.gl.angle[0], -10.0);
  // The saved transformation turned by the opposite step: (0, 1, 0) about x by +10.
  const auto p = XFRM3P(x.state.transform, 0.0, 12.0, 0.0);  // 12 mm: 1 after the 1 / size scaling
  EXPECT_NEAR(p[1], std::cos(10.0 * 3.14159 / 180.0), 1e-12);
  EXPECT_NEAR(p[2], std::sin(10.0 * 3.14159 / 180.0), 1e-12);
}

// The rotate buttons' pictures say what the buttons do: the axis and sign
// of their picture are the axis and sign of the turn each makes. Every
// rotate and shift picture differs from the others, and each button shows
// three different pictures for off, on and pressed.
TEST(ViewControls, ButtonPicturesShowTheTurnOrShiftOfTheirButton) {
  for (int k = 1; k <= 6; ++k) {
    Opened h;
    const std::string label = rotate_button_label(k);
    ASSERT_EQ(label.size(), 2u) << k;
    const std::array<double, 3> before{h.state.gl.angle[0], h.state.gl.angle[1], h.state.gl.angle[2]};
    h.press(k);
    ROTATE_VIEW(h.v);
    const int axis = label[0] - 'x';
    const double sign = label[1] == '+' ? 1.0 : -1.0;
    for (int a = 0; a < 3; ++a) {
      const double turned = h.state.gl.angle[static_cast<std::size_t>(a)] - before[static_cast<std::size_t>(a)];
      EXPECT_DOUBLE_EQ(turned, a == axis ? sign * h.state.panel.angle : 0.0) << label;
    }
  }
  std::vector<gui::Image> off;
  auto check_states = [&off](const std::array<gui::Image, 3>& p, const std::string& what) {
    EXPECT_EQ(p[0].width, button_picture_side) << what;
    EXPECT_NE(p[0], p[1]) << what;
    EXPECT_NE(p[0], p[2]) << what;
    EXPECT_NE(p[1], p[2]) << what;
    // The glyph is drawn: more than a face and a border.
    EXPECT_GT(p[0].count_not(p[0].pixel(button_picture_side / 2, 2)), 4 * button_picture_side) << what;
    off.push_back(p[0]);
  };
  for (int k = 1; k <= 6; ++k) check_states(rotate_button_pictures(k), rotate_button_label(k));
  for (char axis : {'x', 'y', 'z'}) {
    for (int sign : {-1, 1}) check_states(shift_button_pictures(axis, sign), shift_button_label(axis, sign));
  }
  for (std::size_t a = 0; a < off.size(); ++a) {
    for (std::size_t b = a + 1; b < off.size(); ++b) EXPECT_NE(off[a], off[b]) << a << " " << b;
  }
  // The panel has the six rotate and the six shift buttons.
  Opened h;
  const gui::Node panel = h.gui.snapshot(h.state.panel.window);
  int buttons = 0;
  std::function<void(const gui::Node&)> count = [&](const gui::Node& n) {
    if (n.kind == "bitmap_button") ++buttons;
    for (const gui::Node& c : n.children) count(c);
  };
  count(panel);
  EXPECT_EQ(buttons, 12);
}

TEST(ViewControls, ShiftByHalfMovesTheDirectionAndKeepsItsLength) {
  Opened h;
  const Vec3d D = h.state.view.D;  // (0, 0, -50)
  h.press(2);  // "X:" second: LEFT_KEY
  SHIFTINC(h.v);
  const double length = std::sqrt(D[2] * D[2]);
  const Vec3d& d = h.state.view.D;
  EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), length, 1e-12);
  // Dx = 0.05 Dz before the length is restored.
  EXPECT_NEAR(d[0] / d[2], 0.05, 1e-12);
  EXPECT_EQ(h.state.gl.centre[0], h.state.view.E[0] + d[0]);
  EXPECT_FLOAT_EQ(h.state.gl.shift_step, 0.5f);
  // The saved transformation is shifted along x by +0.5.
  const auto p = XFRM3P(h.state.transform, 0.0, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(p[0], 0.5);

  h.press(6);  // "Z:" second: UP_KEY
  const double Ez = h.state.view.E[2];
  SHIFTINC(h.v);
  EXPECT_DOUBLE_EQ(h.state.view.E[2], Ez * 1.05);
  EXPECT_DOUBLE_EQ(h.state.gl.eye[2], Ez * 1.05);
}

TEST(ViewControls, ApplyMultipliesTheProductAndDepthBalancesTheScale) {
  Opened h;
  const double scale = h.state.gl.scale;
  h.state.panel.scale_by = 2.0;
  SCALE_CALLBACK(h.v);
  SCALE_CALLBACK(h.v);
  EXPECT_DOUBLE_EQ(h.state.view.P, 4.0);
  EXPECT_DOUBLE_EQ(h.state.gl.scale, 4.0 * scale);
  EXPECT_EQ(h.state.view.user_scale_flag, 1);

  Opened d;
  const double s0 = d.state.gl.scale;
  d.state.gl.field_of_view = 50.0;
  d.state.panel.scale_by = 1.0;
  SCALE_CALLBACK(d.v);
  EXPECT_DOUBLE_EQ(d.state.gl.scale, 2.0 * s0);
  d.state.gl.field_of_view = 0.2;  // raised to 1
  SCALE_CALLBACK(d.v);
  EXPECT_DOUBLE_EQ(d.state.gl.field_of_view, 1.0);
}

TEST(ViewControls, EyeHeightOfTheFieldOfView) {
  struct Case {
    std::array<double, 6> box;
    double eye;
  };
  const Case cases[] = {
      {{-6, 6, -6, 6, -6, 6}, 50.0},    // 100 x 6 / 12
      {{-6, 6, -6, 6, -1, 0.5}, 100.0},  // zmax below a tenth of m: m = 12
      {{0, 0, -5, 5, -2, 2}, 20.0},      // no x extent: divided by the largest, 10
      {{0, 0, 0, 0, 0, 0}, 100.0},       // nothing: 1 mm for both
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(eye_height(c.box), c.eye);
}

TEST(ViewControls, FractionDialogKeepsAValueTypedBeforeCancel) {
  Opened h;
  h.gui.answer_next().type("Value of cut-away fraction:", "0.8").press("Cancel");
  CUT5_CALLBACK(h.v);
  EXPECT_DOUBLE_EQ(h.plot.view.cut_fraction, 0.8);
  EXPECT_EQ(h.menu.cut_away, (std::array<int, 8>{0, 0, 0, 0, 1, 0, 0, 0}));
  // The box starts at 0.5 each time.
  CUT5_CALLBACK(h.v);
  EXPECT_DOUBLE_EQ(h.plot.view.cut_fraction, 0.5);
  ASSERT_FALSE(h.gui.modal_log().empty());
  EXPECT_NE(h.gui.modal_log().back().window.find("Use the Solid option in the View menu for a better picture."),
            nullptr);
}

// 100 squares one behind the other; square 70 from the back is blue.
struct Stack : View3DHarness {
  Stack() {
    for (int k = 1; k <= 100; ++k) {
      const double z = 0.05 * k;
      add_segment(4, {{-5, -5, z}, {5, -5, z}, {5, 5, z}, {-5, 5, z}}, k == 70 ? 3 : 1);
    }
    show({-6, 6, -6, 6, -6, 6});
    THREE_D(v);
  }
  gui::Rgb centre() { return picture().pixel(100, 100); }
};

bool bluish(gui::Rgb p) { return p.b > 60 && p.r < 40 && p.g < 40; }

TEST(ViewControls, NearestPartHidesTheNearestFractionInTheThreeDView) {
  Stack h;
  EXPECT_TRUE(testing::reddish(h.centre()));
  h.gui.answer_next().type("Value of cut-away fraction:", "0.3").press("OK");
  CUT5_CALLBACK(h.v);
  EXPECT_EQ(h.plot.rebuild_lists, 0);
  EXPECT_TRUE(bluish(h.centre()));  // the 70 furthest are kept
  h.gui.answer_next().type("Value of cut-away fraction:", "-0.3").press("OK");
  CUT5_CALLBACK(h.v);
  EXPECT_TRUE(testing::reddish(h.centre()));  // the 70 nearest are kept
  CUT1_CALLBACK(h.v);
  EXPECT_TRUE(testing::reddish(h.centre()));
}

TEST(ViewControls, CoordinateCutAwaysActInBothViews) {
  View3DHarness h;
  h.add_segment(4, {{-5, -5, -0.5}, {5, -5, -0.5}, {5, 5, -0.5}, {-5, 5, -0.5}}, 1);
  h.add_segment(4, {{-5, -5, 0.5}, {5, -5, 0.5}, {5, 5, 0.5}, {-5, 5, 0.5}}, 3);
  h.show({-6, 6, -6, 6, -6, 6});
  THREE_D(h.v);
  EXPECT_TRUE(bluish(h.picture().pixel(100, 100)));
  CUT4_CALLBACK(h.v);  // Positive Z
  EXPECT_TRUE(testing::reddish(h.picture().pixel(100, 100)));
  CUT8_CALLBACK(h.v);  // Negative Z
  EXPECT_TRUE(bluish(h.picture().pixel(100, 100)));
  // In the 2D view the cut redraws the projection.
  TWO_D(h.v);
  const int drawn = h.plot.plot2d_calls;
  CUT1_CALLBACK(h.v);
  EXPECT_EQ(h.plot.plot2d_calls, drawn + 1);
}

TEST(ViewControls, RotateByFiveAndTheRebuildWithoutChange) {
  Opened h;
  ROTATE_Y(h.v);
  EXPECT_DOUBLE_EQ(h.state.gl.angle[1], 5.0);
  h.state.gl.angle[1] = 360.0;
  ROTATE_Y(h.v);
  EXPECT_DOUBLE_EQ(h.state.gl.angle[1], 0.0);
  ROTATE_X(h.v);
  ROTATE_Z(h.v);
  EXPECT_DOUBLE_EQ(h.state.gl.angle[0], 5.0);
  EXPECT_DOUBLE_EQ(h.state.gl.angle[2], 5.0);
  const Matrix4 saved = h.state.transform.stack[0];
  PERSP_CALLBACK(h.v);
  EXPECT_EQ(h.state.transform.stack[0], saved);
  EXPECT_EQ(h.state.transform.depth, 1);
}

}  // namespace
}  // namespace tyx::view3d
