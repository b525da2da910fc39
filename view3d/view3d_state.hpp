// The state of the OpenGL 3D view and how its routines reach the rest of
// the program.
//
// `OpenGLView` is the set-up module's data (eye, centre, rotations, field of
// view, scale, light and material); `View3D` the viewpoint the "3D view"
// panel steers (eye E and direction D, their reset copies, the perspective
// product P of the Apply button and the user scale); `PanelValues` the
// panel's own boxes. `View3DState` holds these with the viewing
// transformation and move/draw buffer of the list builder, the renderer's
// rotation order (fixed, once found, for the life of the program) and the
// editable base colours. One per program; the frame owns it.
//
// `View3DContext` bundles the references a routine of the 3D view needs:
// the plots' context (window layer, session, plot state, menu states, view
// limits, working colours, status lines), this state, the palette record
// and the colouring mode of the data builder's settings.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/gui.hpp"
#include "plots3d/plot_state.hpp"
#include "records3d/palette_records.hpp"
#include "view3d/opengl_colours.hpp"
#include "view3d/viewing_transform.hpp"

namespace tyx::view3d {

using Vec3d = std::array<double, 3>;
using Vec4f = std::array<float, 4>;

// Display lists of the scene.
inline constexpr unsigned electrode_list = 101;
inline constexpr unsigned ray_list = 102;
inline constexpr unsigned test_plane_list = 103;
inline constexpr unsigned axes_list = 105;

struct OpenGLView {
  Vec3d eye{0.0, 0.0, 30.0};
  Vec3d centre{0.0, 0.0, 0.0};
  Vec3d angle{0.0, 0.0, 0.0};  // degrees about x, y, z
  double field_of_view = 25.0;  // degrees, vertical
  double scale = 2.0;
  double marker_size = 0.0;
  Vec4f light_vector{0.0f, 0.0f, 0.0f, 1.0f};
  Vec4f light_ambient{0.0f, 0.5f, 0.0f, 1.0f};
  Vec4f light_diffuse{0.5f, 0.5f, 0.5f, 0.6f};
  Vec4f light_specular{1.0f, 1.0f, 1.0f, 1.0f};
  Vec4f material_emission{0.0f, 0.0f, 0.0f, 1.0f};
  Vec4f material_ambient{0.3f, 0.3f, 0.3f, 0.5f};
  Vec4f material_diffuse{0.5f, 0.5f, 0.5f, 0.5f};
  Vec4f material_specular{0.5f, 0.5f, 0.5f, 0.5f};
  float shininess = 50.0f;
  float two_sided = 1.0f;
  float shift_step = 0.0f;
};

struct View3D {
  Vec3d E{0.0, 0.0, 0.0};
  Vec3d D{0.0, 0.0, 0.0};
  Vec3d E0{0.0, 0.0, 0.0};
  Vec3d D0{0.0, 0.0, 0.0};
  int reset = 0;
  double P = 1.0;
  double previous_P = 1.0;
  double previous_field_of_view = 25.0;
  double user_scale = 1.0;
  int user_scale_flag = 0;
};

// The "3D view" panel's boxes.
struct PanelValues {
  int angle = 10;
  std::array<int, 6> buttons{};
  double shift_by = 0.5;
  double scale_by = 1.0;
  int open = 0;  // -1 while the panel is open
  gui::WindowId window{};
};

// The palette dialog's copy of the 42 palette entries, edited by its boxes,
// and the entries as they were when it opened.
struct PaletteDialogState {
  std::array<int, PaletteSettings::entries> copy{};
  std::array<int, PaletteSettings::entries> kept{};
};

struct View3DState {
  OpenGLView gl;
  View3D view;
  PanelValues panel;
  ViewTransform transform;
  MoveDrawBuffer buffer;
  Perspective perspective;
  int fresh = 0;  // the transformation was started afresh by the last new view
  // The field of view of the last new view (xmin, xmax, ymin, ymax, zmin,
  // zmax) and its largest range.
  std::array<double, 6> field{};
  double size = 1.0;
  // The renderer's rotation order: 0 not fixed yet, else the axis (1 x,
  // 2 y, 3 z) first found turned.
  int rotation_order = 0;
  OpenGLColours base_colours = default_opengl_colours();
  PaletteDialogState palette_dialog;
};

// The plots' routines the 3D view calls back.
struct View3DHooks {
  std::function<void()> plot2d;  // the projection view (PLOT2D_SUB)
  // The 3D-Display, which takes the keyboard focus, and the Graphics window.
  std::function<gui::WindowId()> display_window;
  std::function<gui::WindowId()> graphics_window;
};

struct View3DContext {
  const plots3d::PlotContext& plots;
  View3DState& state;
  PaletteSettings& palette;
  int& colouring_mode;  // word 0 of the data builder's settings
  View3DHooks hooks;
  int region_id = 1;  // the OpenGL region of the 3D-Display

  gui::Gui& gui() const { return plots.gui; }
  plots3d::ViewMenuStates& menu() const { return plots.menu; }
  plots3d::PlotState& plot() const { return plots.plot; }
  RayColours& colours() const { return plots.colours; }
};

// Each run starts from P = 1, field of view 25 for the previous Apply and
// the user scale 1 unset.
void reset_for_run(View3DState& s);

}  // namespace tyx::view3d
