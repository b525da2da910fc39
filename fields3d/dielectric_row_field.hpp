// The field of one source segment for the charge-matrix row of a dielectric
// interface segment D: the field averaged over D with the weights of D's
// quadrature rule, rather than the field at D's centre.
//
// For every reflection image of the pair, at the working inaccuracy of
// dielectric fields (3 x the larger of the dielectric inaccuracy and the
// smallest allowed inaccuracy):
// - a source far from D (by a distance test that grows stricter as that
//   inaccuracy shrinks, and that no pair passes at 1e-5 or below) gives its
//   field at D's centre;
// - a coplanar interface neighbour of D gives nothing in the segment's own
//   image: a flat uniformly charged sheet has no normal field in its plane;
// - otherwise the field is taken at each quadrature point of D; next to an
//   interface source a point value more than 4.25 times the value at the
//   rule's centre (a point by the source's edge, where the field of a flat
//   sheet blows up) is dropped.
//
// With the dielectric recalculation the source's charge is not uniform:
// FIELD_DIELECTRIC cuts the source into pieces (a triangle into the nine
// triangles of its 3 x 3 subdivision; a rectangle into na x nb rectangles,
// na + nb = 6, nearly square), shares its charge among them by the linear
// charge model and sums their fields, each piece's field by the method its
// own size and distance choose, as for a segment.
//
// The pieces of the last source, and the shares of every source met, are
// kept in the scratch of the thread that builds the row, so that rows can
// be built side by side; they are made again when the source, its charge or
// the model changes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "fields3d/field_context.hpp"
#include "fields3d/segment_hot_values.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx {

// The parts whose fields make up the field of one source segment: its
// pieces, or the segment itself (one part). For the sums over many points
// each part's centre, size, charge, error coefficients and second moments
// (in the principal axes of its plane) are held as arrays; the whole record
// of a part, which the near and quadrature methods read, is made when one
// of them first needs it.
struct DielectricPieces {
  static constexpr int most = 9;

  // What they were made for.
  int source = 0;  // the segment; 0 none yet
  double source_charge = 0.0;
  bool in_pieces = false;
  int model_on = 0;
  std::uint64_t model_generation = 0;

  int count = 0;
  int na = 0, nb = 0;  // pieces along the first and the second side
  int table_segment = 0;  // the segment's number when the one part is the segment, else 0
  std::array<double, most> cx{}, cy{}, cz{}, s{}, hp{}, hx{}, hy{}, mono3{}, quad5{}, qdiv{}, charge{};
  std::array<double, most> ux{}, uy{}, uz{}, vx{}, vy{}, vz{};
  // Where each piece lies: its centre and whether it is turned half a turn
  // (the inverted triangles of a 3 x 3 subdivision).
  std::array<Vec3, most> centre{};
  std::array<bool, most> inverted{};
  std::array<bool, most> record_made{};
  std::array<SegmentRecord, most> record{};
  std::array<SegmentHot, most> hot{};
};

// What a row evaluation may have to report; it is reported by the thread
// that shows the boxes (report_dielectric_row_fault), not by the thread
// that found it.
enum class DielectricRowFault { none, segments_too_near, too_many_segments };

struct DielectricRowScratch {
  static constexpr int most_points = 16 * 9;  // reflection images x quadrature points

  DielectricPieces pieces;
  // The pieces' shares of their source's charge, by source (9 per source),
  // and the model they were taken from (0: none yet).
  std::vector<double> share;
  std::vector<std::uint64_t> share_model;
  // The points of one evaluation and the field sums there; the method each
  // part takes at each point; the points gathered for a quadrature pass.
  std::array<double, most_points> px{}, py{}, pz{}, ex{}, ey{}, ez{}, slow{};
  std::array<int, most_points> list{};
  std::array<double, most_points> qx{}, qy{}, qz{}, fx{}, fy{}, fz{};

  DielectricRowFault fault = DielectricRowFault::none;
  int fault_count = 0;  // the segment count of a too_many_segments fault
};

// The field (V/mm, with the Coulomb factor) of segment k carrying its
// charge, for the row of the field-point segment D: `point` is D's centre
// (for the distance test and far pairs), the quadrature points of D serve
// near pairs. self = 1 leaves out the identity image (k = D). On a fault the
// field is 0 and the fault is left in the scratch.
Vec3 dielectric_row_field(FieldContext& ctx, const Vec3& point, int n, std::span<const double> charges, int iteration,
                          int k, int self, int D, DielectricRowScratch& scratch);

// The field at (x, y, z), without the Coulomb factor, of the pieces of
// source segment k (its charge charges(k) shared among them by the linear
// charge model), at the working inaccuracy of potentials and fields. The
// pieces are kept in the scratch. `count` is the number of segments of the
// run: with count + 9 >= 3000 there is said to be no room for the pieces, as
// the segment table would have none for them.
Vec3 FIELD_DIELECTRIC(FieldContext& ctx, double x, double y, double z, int count, std::span<const double> charges,
                      int k, DielectricRowScratch& scratch);

// Makes the pieces of segment k carrying `charge` in the scratch (kept when
// they are already those), with the records of all of them.
const DielectricPieces& make_dielectric_pieces(const FieldContext& ctx, int k, double charge,
                                               DielectricRowScratch& scratch);

// Shows the error box of a fault left in the scratch (and ends the run);
// nothing when there is none.
void report_dielectric_row_fault(Session& session, const DielectricRowScratch& scratch);

}  // namespace tyx
