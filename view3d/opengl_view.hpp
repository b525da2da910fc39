// The OpenGL 3D view: light and material set-up, the clear and drawing
// colours, the marker spheres, the axes list, the renderer, the projection
// of the region, its call-back and the copy to the clipboard.
//
// The scene is four display lists (electrodes 101, rays 102, test plane 103,
// axes 105) compiled by the list builder (list_builder.hpp) while
// `rebuild_lists` is set, and drawn from the lists when only the viewpoint
// changes. The renderer looks from the eye at the centre (up is +y), turns
// the scene in the rotation order that the first turned axis fixed for the
// rest of the program, scales it uniformly and calls the lists that the View
// menu shows. Every routine that draws makes the region's context current
// first. While `rebuild_lists` is set the region's call-back does nothing,
// so resizing and repainting wait for the next build.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gui.hpp"
#include "view3d/view3d_state.hpp"

namespace tyx::view3d {

namespace mymod {
// Every `OpenGLView` field to its set-up value: eye (0, 0, 30), centre 0,
// angles 0, field of view 25, scale 2, the light and material defaults.
void OPENGLSETUP(OpenGLView& gl);
}  // namespace mymod

// Light 0 from the direction of the light position, material, lighting,
// depth test and colour material; filled polygons with View > Solid on,
// outlines otherwise. Needs a current context.
void SETUPLIGHT(const View3DContext& ctx);
// The clear colour: white with the white-background flag 1, else black.
void CLEAR(const View3DContext& ctx);
// The drawing colour of colour number k: 1..16 from the colour table, 0
// white; any other number leaves the colour as it was.
void OPENGLCOLOUR(const View3DContext& ctx, int k);
// A sphere of radius scale/300 (10 slices, 10 stacks) at (x, y, z).
void DRAWMARKER(const View3DContext& ctx, double x, double y, double z);
// The same with radius 0.1 x marker size.
void DRAWMARKER_MODIFIED(const View3DContext& ctx, double x, double y, double z);
// Compiles list 105 (while `rebuild_lists` is set): from the corner
// O = (xmin - dx/10, ymin - dy/10, zmin) the z axis in colour 3, x in 1,
// y in 2, each as long as the range.
void ARROW(const View3DContext& ctx, double xmin, double xmax, double ymin, double ymax, double zmin, double zmax);
// Renders the scene; the back buffer is shown only when `no_swap` is 0.
// While the 3D view is not active only the background is drawn.
void DO_TRANSLATION(const View3DContext& ctx, int no_swap);
// The same with the scene drawn or not by `scene` (the picture file of a
// view being opened, before it is marked active).
void render_scene(const View3DContext& ctx, int no_swap, bool scene);
// Light and projection for a region of width x height pixels (nothing of the
// projection for a height of 0).
void MYRESHAPE(const View3DContext& ctx, int width, int height);
// The region's call-back; returns 2.
int OPENGL_PROC(const View3DContext& ctx, gui::GlReason reason);

// The device-independent bitmap of the view as the clipboard receives it: a
// 40-byte header (width w = the picture's width cut down to a multiple of
// bits/8, height h, 1 plane, 24 bits, no compression, image size = padded
// row x h) and the rows bottom first in blue, green, red, each padded to a
// multiple of 4 bytes.
std::vector<std::uint8_t> clipboard_bitmap(const gui::Image& picture, int bits_per_pixel);
// Copies the view to the clipboard; returns 1, or 0 when memory runs out.
int CLIPBD(const View3DContext& ctx, int bits_per_pixel);

}  // namespace tyx::view3d
