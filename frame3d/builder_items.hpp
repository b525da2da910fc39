// The entries of the data builder that the Databuilder and Help menus and
// the start-up open.
//
// Every item opens its data builder dialog (builder3d/editors/), and the
// help item and the tips box are the builder's.
#pragma once

namespace tyx::frame3d {

struct Tyx3dState;

enum class BuilderEditor {
  file_names,
  printing_levels,
  symmetries,
  electrodes,
  segments,
  voltages,
  potentials_and_fields,
  test_planes,
  rays_and_space_charge,
  ray_tracing,
  focusing,
  footnotes,
};

// The launcher of a Databuilder item; returns 1.
int launch_builder_editor(Tyx3dState& state, BuilderEditor editor);

// Help > Help on TYX: opens the help topic "Welcome to TYX programs" in the
// help viewer; a "Warning" box naming the topic when it cannot be started.
// Returns 1.
int DATA_BUILDER_HELP(Tyx3dState& state);

// The tips box opened at tip n (1 to 222): the number of the tip on show when
// it closed, -99 when its check box was ticked; 0 for n = 0.
int HINT(Tyx3dState& state, int n);

}  // namespace tyx::frame3d
