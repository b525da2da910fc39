// File > Copy graphics to clipboard and File > Print graphics: the picture
// of whichever view is shown, the 2D projections of the Graphics window or
// the OpenGL 3D view.
//
// Printing goes to a PDF print job (A4 at 600 dots per inch). The 2D views
// are drawn again into a square drawing area whose size the user confirms
// in centimetres ("Print setup"), at most the page's shorter side less 100
// pixels; the 3D view is drawn again into an off-screen OpenGL context of
// the page's size. A cancelled printer dialog or Print setup makes no file;
// both commands leave the screen as they found it.
#pragma once

namespace tyx::frame3d {

struct Tyx3dState;

inline constexpr const char* print_setup_caption = "Print setup";
inline constexpr const char* proposed_print_file = "graphics.pdf";
// Bits per pixel of the display, handed to the copy of the 3D view.
inline constexpr int display_bits_per_pixel = 24;

int CLIPBOARD_CALLBACK(Tyx3dState& state);
int PRINT_CALLBACK(Tyx3dState& state);

}  // namespace tyx::frame3d
