// How the frame reaches the plots (plots3d/): the context of the plotting
// routines on the program's state, the plotting routines the frame calls by
// its own name, the Run menu items, and the handing over of a run's ray
// options to the final view.
#pragma once

#include <array>
#include <string>

#include "plots3d/plot_state.hpp"

namespace tyx::frame3d {

struct Tyx3dState;

// Points the plots' view of the run at the run's own records.
void bind_plots_to_run(Tyx3dState& state);
// Copies what the final view takes of a run that has ended (ray options,
// the picture file, the names of the run's files) into the plots' records.
void plot_options_after_run(Tyx3dState& state);

// The file the status line names: the data builder's file while it holds
// the data, else the file run.
std::string shown_file_name(const Tyx3dState& state);
// Redraws the OpenGL view after a View item, as the item asks.
void redraw_3d_view(Tyx3dState& state, plots3d::Redraw3D kind);

// ---- the plotting routines the frame calls
void DISABLE_CONTOURS(Tyx3dState& state);
void DISABLE_DW_CALLBACK(Tyx3dState& state);
void ENABLE_DW_CALLBACK(Tyx3dState& state);
// colour3d.def into the palette record and the working colours, as the run
// driver loads it; the defaults, written to the file, when it is unusable.
void LOAD_PALETTE(Tyx3dState& state);
// The default field of view of the run's segments (minimum x, maximum x,
// minimum y, ... in mm), symmetric about the planes of reflection symmetry.
void LIMITS(Tyx3dState& state, std::array<double, 6>& box);
void PLOT2D_SUB(Tyx3dState& state);

// ---- the 3D view (view3d/) on the program's state
// Reset of the 3D view (the Run command's when a view shows).
void RESET_VIEW(Tyx3dState& state);
// The clear colour of the 3D view from the white-background flag.
void CLEAR(Tyx3dState& state);
// The set-up defaults of the 3D view; its lists wait for the first build.
void OPENGLSETUP(Tyx3dState& state);
// View > Cut away: k = 1 to 8.
int CUT_CALLBACK(Tyx3dState& state, int k);
int TWO_D(Tyx3dState& state);
int THREE_D(Tyx3dState& state);
// The Palette item.
int SET_PALETTE(Tyx3dState& state);
// Closes the "3D view" panel (nothing when it is not open).
void close_tool_window(Tyx3dState& state);

// ---- the Run menu items: choose the projection of the run and run it
int ZYVIEW_CALLBACK(Tyx3dState& state);
int XYVIEW_CALLBACK(Tyx3dState& state);
int ZXVIEW_CALLBACK(Tyx3dState& state);
int ALL3VIEW_CALLBACK(Tyx3dState& state);

}  // namespace tyx::frame3d
