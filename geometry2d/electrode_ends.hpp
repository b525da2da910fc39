// The ends of the electrodes just read, before they are subdivided.
//
// `ENDS` finds electrode ends that touch no other electrode (nor a mirror
// image of one in a plane of symmetry, nor the axis in rotational symmetry)
// and warns when such a free end has no concentration of segments towards
// it; it warns too when two electrodes have nearly the same mid-point,
// which usually means that they overlap. It changes no electrode and stops
// no run. In planar symmetry it measures the size of the electrode system
// (mm), from which the run driver takes the far reference distance of the
// strip potentials (10 times the size).
#pragma once

#include "common/session.hpp"
#include "geometry2d/electrode_input_records.hpp"
#include "geometry2d/electrode_section_reader.hpp"

namespace tyx::geometry2d {

// signs: the reflection signs (non-zero: a plane of symmetry). The
// electrode records 1 to electrode_count of records.segments are read.
// system_size is written in planar symmetry only. Warnings are written at
// printing levels 1 and 2, and shown in pause boxes at level 2.
void ENDS(Session& session, const ElectrodeInputRecords& records, const ReflectionSigns& signs, int electrode_count,
          double& system_size, int printing_level);

}  // namespace tyx::geometry2d
