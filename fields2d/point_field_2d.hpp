// Potentials (V) and electric fields (V/mm) at a point of the r-z (or x-z)
// plane from the segment charges of tyx2d, by the direct sum over the ring
// or strip segments and their reflection images, times the Coulomb factor
// 8.987552e9, plus the potential offset of the zero-total-charge option.
//
// Images: image (ix, iz) of a point (a, b) is (T(ix) a, T(iz) b); its
// charges carry S(1, ix) S(2, iz), its field components F(c, ix, iz). In
// rotational symmetry the axis is no plane of images, and a point at r < 0
// has the potential at |r| and the radial field reversed.
//
// Near-electrode correction (POTENTIAL with its switch on): the segment sum
// misses the electrode potential close to a segment by the error of its
// collocation; within 1.5 segment lengths of up to 200 segment images the
// deficit at the nearest point of each segment is added back with a weight
// that rises to 1 on the segment, so a point on a conductor takes its
// electrode's voltage.
//
// The mesh method (mesh_method_2d.hpp) interpolates cached node values
// bilinearly; with imported potentials the grid (imported_potentials_2d.hpp)
// answers first. The space-charge terms come from the ray space charge that
// the run loop binds to the context after a deposit; asked for while none
// is bound, they stop the run with a message (never a silent sum without
// them).
#pragma once

#include <array>
#include <span>
#include <vector>

#include "common/session.hpp"
#include "fields2d/charge_records_2d.hpp"
#include "fields2d/segment_kernel_inputs.hpp"

namespace tyx {
struct AppliedVoltages;
struct PluginGlue;
struct UserRoutineBlock;
}  // namespace tyx

namespace tyx::fields2d {

using Point2d = std::array<double, 2>;  // (r, z) or (x, z), mm

// The ray space charge of a run at a point: the potential (V) and the field
// (V/mm). `pulse_time` (ms) is the centre of a pulsed beam's window of tube
// times (the time of the ray being traced, or the plots' time); a beam that
// is not pulsed ignores it. Called from several threads at once, each with
// its own time; it only reads its records.
class SpaceChargeField2d {
 public:
  virtual ~SpaceChargeField2d() = default;
  virtual double potential(const Point2d& point, double pulse_time) const = 0;
  virtual Point2d field(const Point2d& point, double pulse_time) const = 0;
};

// What the point sums work on. The kernels and the records are read only,
// except in POTENTIAL's correction branch with the mesh method and
// oscillating voltages (the mesh time factor); one context serves several
// threads for CALC_VF, CALC_V and CALC_E.
struct FieldContext2d {
  Session& session;
  const SegmentKernelInputs& kernels;
  PointFieldRecords2d& records;
  // The near-electrode correction takes the applied voltages (V) and their
  // oscillation values, and with time letter 't' the voltages of the user
  // routine (the plug-in glue and its block).
  const AppliedVoltages* voltages = nullptr;
  int voltage_count = 0;
  PluginGlue* plugins = nullptr;
  UserRoutineBlock* user_block = nullptr;
  // The ray space charge, bound by the run loop once charges are deposited.
  const SpaceChargeField2d* space_charge = nullptr;
  // The time (ms) at which a pulsed beam's space charge is taken: kept by
  // the ray tracer at the time of the ray it traces in the context it
  // traces with, the plots' time otherwise (0 until set).
  double space_charge_time = 0.0;
};

// The fields of context c in another session, through the given kernels and
// point records: every other binding (the voltages, the plug-ins, the ray
// space charge and its time) as c has it.
inline FieldContext2d rebound_field_context(const FieldContext2d& c, Session& session,
                                            const SegmentKernelInputs& kernels, PointFieldRecords2d& records) {
  return {session,      kernels,       records, c.voltages, c.voltage_count, c.plugins, c.user_block,
          c.space_charge, c.space_charge_time};
}

// The image-free sum at (a, b), without the Coulomb factor: k > 0 the kernel
// of segment k of unit charge; k = 0 the sum of q(i) times the kernel over
// i = 1..count; k < 0 that sum over the last NV of the count only (0 when
// there are no virtual cathode segments).
double CALC_VF(const FieldContext2d& ctx, double a, double b, int count, std::span<const double> q, int k);

// The potential (V) of the segments and their images: k = 0 all segments
// with charges q (with the virtual cathode segments while they are in use);
// k > 0 segment k alone with unit charge (q is not read); k < 0 the virtual
// cathode segments alone.
double CALC_V(const FieldContext2d& ctx, const Point2d& point, int nseg, std::span<const double> q, int k);

// The points of the charge matrix: the middles of segments 1..n and, for
// each reflection image in CALC_V's order, their images (r, z and r^2 of
// image m's point i at m n + i) with the image's charge sign.
struct MatrixPoints2d {
  int n = 0;
  std::vector<Point2d> middles;
  std::vector<double> r, z, s;
  std::vector<double> sign;
};
MatrixPoints2d matrix_points_2d(const FieldContext2d& ctx, int n);

// The potentials (V) at the n middles of segment j alone with unit charge,
// with its images: CALC_V(middle i, n, q, j) for every i, bit for bit (a
// column of the charge matrix). In rotational symmetry the middles are
// taken side by side in vector lanes; `work` holds n values.
void unit_charge_column_2d(const FieldContext2d& ctx, const MatrixPoints2d& points, int j, std::span<double> V,
                           std::span<double> work);

// The field (V/mm) of the segments and their images; flag is the caller's
// space-charge switch (2 or more includes the virtual cathode segments).
void CALC_E(const FieldContext2d& ctx, const Point2d& point, Point2d& E, int nseg, std::span<const double> q,
            int flag);

// The potential (V) at the point by method 'd' (direct sums) or 'm' (mesh);
// any other letter gives 0. symflags: per axis 0, +1 even or -1 odd (the
// mesh method); sc_switch 1 or more adds the space-charge potential. In the
// correction branch with 's' and the mesh method q is overwritten with
// a w + b.
double POTENTIAL(FieldContext2d& ctx, char method, const Point2d& point, int nseg, std::span<double> q,
                 const std::array<int, 2>& symflags, int sc_switch);

// The field (V/mm) at the point by method 'd' or 'm' (any other letter
// leaves E unchanged); a component below 1e-10 of the larger one is 0.
void ELECFIELD(FieldContext2d& ctx, char method, const Point2d& point, Point2d& E, int nseg,
               std::span<const double> q, const std::array<int, 2>& symflags, int sc_switch);

// The space-charge potential and field at the point, of the bound ray space
// charge; unbound they stop the run with a message.
double SPCH_V(FieldContext2d& ctx, const Point2d& point);
void SPCH_E(FieldContext2d& ctx, const Point2d& point, Point2d& E);

}  // namespace tyx::fields2d
