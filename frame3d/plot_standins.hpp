// What the frame uses of the plotting subsystem: the display state that the
// Run command resets, the OpenGL colour table read at start-up, and the
// drawing routines and menu call-backs of the 2D and 3D views.
//
// STAND-INS: the plotting subsystem is not part of the program yet. The
// routines below keep the menu and display states that the frame's tables
// rely on and count their calls; they draw nothing but a cleared picture.
// `READ_OPENGL_COLOURS` is complete (it reads palette.def).
#pragma once

#include <array>
#include <string>

namespace tyx::frame3d {

struct Tyx3dState;

inline constexpr int opengl_colour_count = 32;

// The OpenGL colour table of the 3D-Display: 32 red-green-blue entries
// (0-255) and the white-background flag.
struct OpenGlColours {
  std::array<std::array<int, 3>, opengl_colour_count> rgb{};
  int white_background = 1;
};

// The built-in colours 1 to 16 and the white background, used when
// palette.def is missing or ends early.
OpenGlColours default_opengl_colours();

// Reads palette.def of the working directory (16 lines of three numbers, then
// the white-background flag; values not read keep the built-in ones) and
// lays down the grey ramp of entries 17 to 32.
void READ_OPENGL_COLOURS(OpenGlColours& table);

struct PlotDisplayState {
  OpenGlColours opengl_colours;
  int colour_levels = 16;       // number of colour levels of the contour maps
  int recompute_range = 1;      // the next contour request recomputes its value range
  int contour_displayed = 0;
  std::string plot_code = "  ";  // quantity and display letters of the Contour menu
  int plot_code_number = 0;
  int colour_scale_open = 0;    // keep-open control of the colour-scale window
  double scale = 1.0;           // the 3D view's scale state
  double previous_scale = 1.0;
  double previous_depth = 25.0;
  int reset_marker = 0;
  int rebuild_lists = 1;        // rebuild the OpenGL display lists when next shown
  int mouse_disabled = 1;       // the Graphics window's mouse call-back ignores events
  int colour_tables_loaded = 0;  // the electrode and ray colour tables are filled
  // Calls of the stand-ins, for the tests.
  int plot2d_calls = 0;
  int reset_view_calls = 0;
  int load_palette_calls = 0;
};

// ---- the plotting routines the frame calls (stand-ins)
void DISABLE_CONTOURS(Tyx3dState& state);
void DISABLE_DW_CALLBACK(Tyx3dState& state);
void ENABLE_DW_CALLBACK(Tyx3dState& state);
void RESET_VIEW(Tyx3dState& state);
void LOAD_PALETTE(Tyx3dState& state);
// The extent of the electrode system (mm); the stand-in knows no electrodes
// and gives an empty box at the origin.
void LIMITS(Tyx3dState& state, std::array<double, 6>& box);
void PLOT2D_SUB(Tyx3dState& state);
// The clear colour of the 3D view from the white-background flag.
void CLEAR(Tyx3dState& state);
void OPENGLSETUP(Tyx3dState& state);

// ---- menu call-backs of the views (result 1)
int ZYVIEW_CALLBACK(Tyx3dState& state);
int XYVIEW_CALLBACK(Tyx3dState& state);
int ZXVIEW_CALLBACK(Tyx3dState& state);
int ALL3VIEW_CALLBACK(Tyx3dState& state);
// View > ZY, XY, ZX: k = 1, 2, 3.
int VIEW_AXES_CALLBACK(Tyx3dState& state, int k);
// The View toggles: flip the check and redraw.
int VIEW_TOGGLE_CALLBACK(Tyx3dState& state, int& check);
// View > Cut away: k = 1 to 8.
int CUT_CALLBACK(Tyx3dState& state, int k);
int TWO_D(Tyx3dState& state);
int THREE_D(Tyx3dState& state);
// Closes the "3D view" tool window (nothing when it is not open).
void close_tool_window(Tyx3dState& state);
// The Zoom, Nonzoom, Contour, light-source and palette items (stand-ins).
int PLOT_ITEM_STANDIN(Tyx3dState& state, const std::string& name);

}  // namespace tyx::frame3d
