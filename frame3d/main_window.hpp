// The windows of tyx3d: the main window with its menus, frame region and
// status box; the information box on channel 2; the 3D-Display and the
// Graphics window; the refusing closure call-back of the attached windows;
// Window > Arrange.
#pragma once

#include "frame3d/frame_core.hpp"
#include "platform/gui_description.hpp"

namespace tyx::frame3d {

struct Tyx3dState;

inline constexpr const char* main_caption = "TYX3D";
inline constexpr const char* info_caption = "Information (copy in ray file) -ctrl+c to copy";
inline constexpr const char* display3d_caption = "3D-Display";
inline constexpr const char* graphics_caption = "Graphics";

// The main window as the start-up describes it: minimised in batch mode,
// the File menu of the manual-editing variant when `manual_editing` is set.
gui::Description describe_main_window(Tyx3dState& state);
gui::Description describe_info_box(Tyx3dState& state);
gui::Description describe_3d_display(Tyx3dState& state);
gui::Description describe_graphics_window(Tyx3dState& state);

// Opens the 3D-Display and then the Graphics window, INT(0.7 x the graphics
// width and height) square.
void CREATE_GRAPHICS_WINDOW(Tyx3dState& state);

// Window > Arrange: the information box (and the manual editing window) at
// the top left of the frame region, the Graphics window and the 3D-Display
// beside them, their drawing areas squares of 0.6 x the screen width or
// the largest square the frame region holds there; the view shown is
// drawn again (with its field map while the map's view is unchanged).
int ARRANGE(Tyx3dState& state);

}  // namespace tyx::frame3d
