// STAND-INS of the plotting routines the frame calls that are not part of
// the program yet: the OpenGL 3D view (its reset, clear colour and set-up),
// the 2D, 3D and Cut away items of the View menu, and the Contour and
// Palette items. They keep the menu and display states that the frame's
// tables rely on; the projection views they redraw are the plots' own.
#pragma once

#include <string>

namespace tyx::frame3d {

struct Tyx3dState;

void RESET_VIEW(Tyx3dState& state);
// The clear colour of the 3D view from the white-background flag.
void CLEAR(Tyx3dState& state);
void OPENGLSETUP(Tyx3dState& state);

// View > Cut away: k = 1 to 8.
int CUT_CALLBACK(Tyx3dState& state, int k);
int TWO_D(Tyx3dState& state);
int THREE_D(Tyx3dState& state);
// Closes the "3D view" tool window (nothing when it is not open).
void close_tool_window(Tyx3dState& state);
// The Contour and Palette items (stand-ins).
int PLOT_ITEM_STANDIN(Tyx3dState& state, const std::string& name);

// The routines of the OpenGL 3D view that printing and the clipboard call:
// the light set-up, the projection for a drawing size, the set-up of the
// view with its display lists (mode and three reals), the drawing of the
// scene (1: without a buffer swap), and the copy of the view's pixels to the
// clipboard with the display's bits per pixel. Each records its call, with
// its arguments, in `state.view3d_calls`; nothing is drawn.
void SETUPLIGHT(Tyx3dState& state);
void MYRESHAPE(Tyx3dState& state, int width, int height);
void PLOT3D_SUB(Tyx3dState& state, int mode, double a, double b, double c);
void DO_TRANSLATION(Tyx3dState& state, int no_swap);
void CLIPBD(Tyx3dState& state, int display_bits);

}  // namespace tyx::frame3d
