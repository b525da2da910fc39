// The windows of tyx2d: the main window with its menus and status box, the
// information box on channel 2 and the Graphics window; Window > Arrange
// windows and the main window's closure call-back.
#pragma once

#include "platform/gui_description.hpp"

namespace tyx::frame2d {

struct Tyx2dState;

inline constexpr const char* main_caption_2d = "TYX2DS";
inline constexpr const char* info_caption_2d = "Information (copy in ray file)  -ctrl+c to copy";
inline constexpr const char* graphics_caption_2d = "Graphics";

gui::Description describe_main_window(Tyx2dState& state);
gui::Description describe_info_box(Tyx2dState& state);
gui::Description describe_graphics_window(Tyx2dState& state);
// Opens the main window, the information box and the Graphics window.
void open_windows(Tyx2dState& state);

int ARRANGE(Tyx2dState& state);
// 0 the main window may close, 1 it stays open.
int CLOSE_ALL_DOWN(Tyx2dState& state);

}  // namespace tyx::frame2d
