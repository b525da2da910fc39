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

}  // namespace tyx::frame3d
