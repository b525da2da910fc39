// The steps that the divisions of the different axial electrodes share.
#pragma once

#include <cmath>

#include "geometry3d/axial_division.hpp"

namespace tyx::division {

// The writer's arguments that every segment of `electrode` has in common.
PrimarySegmentRecordArgs segment_of(const AxialElectrode& electrode);

// Stretches the segment when the electrode is stretched, drops it when it
// reaches into a clipped side, and otherwise writes it.
void hand_on(Session& session, const AxialElectrode& electrode, const DivisionSettings& settings,
             const PrimarySegmentSink& write, PrimarySegmentRecordArgs& segment);

// The sphere's zones and caps.
void divide_sphere(Session& session, AxialElectrode& electrode, const DivisionSettings& settings,
                   const PrimarySegmentSink& write);

// The point of the electrode's frame at height h along the axis above C1,
// distance rho from it and angle phi from u towards v.
inline Vec3 frame_point(const AxialElectrode& el, double h, double rho, double phi) {
  return el.centres[0] + h * el.axis + rho * (std::cos(phi) * el.frame[0] + std::sin(phi) * el.frame[1]);
}

}  // namespace tyx::division
