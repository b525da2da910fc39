// How the user reaches and steers the 3D view: the main menu's 3D and 2D
// items, the floating "3D view" panel (six rotate buttons, six shift
// buttons, "Scale by" and "Depth" with Apply, and Reset), and View > Cut
// away with the dialog of the cut-away fraction. Call-backs return 1.
//
// Rotate, shift, Apply and Reset do nothing while the 2D view shows. The
// rotate and shift buttons change the viewpoint (`OpenGLView`, `View3D`) and
// then the saved transformation of the list builder; they do not rebuild
// the lists. Angles are in degrees: one that has reached 360 or more is set
// to 0 instead of being changed; negative angles are not bounded.
//
// Opening the view puts the eye on the z axis at 100 zmax / dx (zmax raised
// to the largest extent m when it is below 0.1 m). A field of view without x
// extent divides by the largest extent instead, and by 1 mm when every
// extent is 0, so the eye distance is always finite.
#pragma once

#include "plots3d/plot_state.hpp"
#include "view3d/view3d_state.hpp"

namespace tyx::view3d {

// The eye height of a new view for the field of view (xmin, xmax, ymin,
// ymax, zmin, zmax).
double eye_height(const std::array<double, 6>& limits);

int THREE_D(const View3DContext& ctx);
int TWO_D(const View3DContext& ctx);
// The rotate buttons (their states 1..6 in the panel values).
int ROTATE_VIEW(const View3DContext& ctx);
// The shift buttons.
int SHIFTINC(const View3DContext& ctx);
// Apply.
int SCALE_CALLBACK(const View3DContext& ctx);
// Reset; also the Run command's, when a view shows.
int RESET_VIEW(const View3DContext& ctx);

// Viewpoint moves by the shift step of `OpenGLView`.
void INS_KEY(const View3DContext& ctx);
void DEL_KEY(const View3DContext& ctx);
void LEFT_KEY(const View3DContext& ctx);
void RIGHT_KEY(const View3DContext& ctx);
void UP_KEY(const View3DContext& ctx);
void DOWN_KEY(const View3DContext& ctx);

// View > Cut away, k = 1 (None) .. 8 (Negative Z); CUT5 (Nearest part)
// asks for the fraction.
int CUT_CALLBACK(const View3DContext& ctx, int k);
int CUT1_CALLBACK(const View3DContext& ctx);
int CUT2_CALLBACK(const View3DContext& ctx);
int CUT3_CALLBACK(const View3DContext& ctx);
int CUT4_CALLBACK(const View3DContext& ctx);
int CUT5_CALLBACK(const View3DContext& ctx);
int CUT6_CALLBACK(const View3DContext& ctx);
int CUT7_CALLBACK(const View3DContext& ctx);
int CUT8_CALLBACK(const View3DContext& ctx);
// The fraction dialog: the value in its box when it closes, by either
// button, becomes the cut-away fraction.
void GET_CUTAWAY_FRACTION(const View3DContext& ctx);

// Five degrees more about x, y or z (0 from 360 on), then render.
int ROTATE_X(const View3DContext& ctx);
int ROTATE_Y(const View3DContext& ctx);
int ROTATE_Z(const View3DContext& ctx);
// Rebuilds with no change of the transformation.
int PERSP_CALLBACK(const View3DContext& ctx);

// The 3D redraw a View item asks for while the 3D view shows.
void redraw_3d(const View3DContext& ctx, plots3d::Redraw3D kind);

// Closes the "3D view" panel (nothing when it is not open).
void close_panel(const View3DContext& ctx);

}  // namespace tyx::view3d
