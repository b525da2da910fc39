// The field maps' hooks to the run's space charge: the charge and current
// densities averaged over a radius, the sizes of the tubes or cells that the
// dialogs quote, the averaging radius, the time of a pulsed beam, and the
// beam radius at a plane.
#pragma once

#include "common/session.hpp"
#include "maps3d/space_charge_values.hpp"

namespace tyx {
struct Run3DState;
}

namespace tyx::frame3d {

// Hooks on `state.space_charge`; both references must outlive them.
maps3d::SpaceChargeValues space_charge_map_values(Session& session, Run3DState& state);

// The hooks of what the last run holds, as the frame sets them after every
// run: the densities only when it deposited space charge, the beam radius
// only when it stored rays; the others stay empty, so that their requests
// are refused as holding nothing.
maps3d::SpaceChargeValues held_space_charge_values(Session& session, Run3DState& state);

}  // namespace tyx::frame3d
