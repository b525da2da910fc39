// Subdivision of the electrodes of tyx2d into the final ring segments
// (rotational symmetry) or strip segments (planar symmetry).
//
// Straight sections and users-equation curves are cut by a power law along
// their length (a curve in its parameter), arcs by a power law in angle, the
// shorter way round and at most half a circle. Each record of the segment
// table is replaced in place by its segments, the records after it moving up;
// every segment record carries its ends, chord mid-point and length, the
// copied voltage data, the direction cosines of the chord and the constants
// of the near-field expansion of its kernel. A stretched electrode has every
// segment end moved along its stretch axis.
//
// A segment of no length, or in rotational symmetry a segment whose chord
// mid-point lies on the axis (a one-segment semicircle, a curve from the axis
// back to the axis), has no kernel: it is refused with the error box, naming
// the electrode, before anything divides by it.
#pragma once

#include "common/session.hpp"
#include "geometry2d/electrode_input_records.hpp"

namespace tyx::geometry2d {

// Kernel constants of one segment (elements 18 to 21), from the r of its
// chord mid-point rm (mm), its chord length L (mm) and the direction cosines
// cr, cz of its chord. In planar symmetry they depend on L and the far
// distance S (mm) of the strip potentials only.
struct KernelConstants {
  double m1 = 0.0;
  double m2 = 0.0;
  double m3 = 0.0;
  double m4 = 0.0;
};
KernelConstants ring_kernel_constants(double rm, double L, double cr, double cz);
KernelConstants strip_kernel_constants(double L, double far_distance);

// Cuts records 1 to record_count of records.segments into segments, each
// into the number of element 16 with the subdivision type of element 17;
// segment_count gets the number of segment records written. far_distance is
// S of the strip kernels (planar symmetry). More than 1500 segments stop the
// run before any record moves.
void SUBDIV_SEG(Session& session, ElectrodeInputRecords& records, int record_count, int& segment_count,
                double far_distance);

// Stretches the two points (mm) by the stretch entry `record`: distances
// along its axis from its middle point scale by its factor, distances across
// it stay. The type code is lowered to at most 1.5.
void STRETCH_SEGMENT(const ElectrodeStretch& stretch, int record, double& type_code, double& r1, double& z1,
                     double& r2, double& z2);

// The point (mm) of the users-equation curve of slot store.current at the
// value u of its variable. A fault of an equation is reported through the
// error box (which unwinds the run).
void USER_RANDZ(Session& session, const UserEquationStore& store, double u, double& r, double& z);

}  // namespace tyx::geometry2d
