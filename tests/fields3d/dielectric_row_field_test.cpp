#include "fields3d/dielectric_row_field.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "charge_recording_ui.hpp"
#include "common/constants.hpp"
#include "field_system.hpp"
#include "fields3d/field_at_point.hpp"
#include "fields3d/linear_charges.hpp"
#include "test_segments.hpp"

namespace tyx {
namespace {

// A tilted plane, so that no side lies along a coordinate axis.
Vec3 tilted(double x, double y) {
  const Vec3 u = unit(Vec3{1.0, 0.2, 0.3});
  const Vec3 v = unit(cross(Vec3{0.1, -0.3, 1.0}, u));
  return Vec3{0.4, -0.2, 0.7} + x * u + y * v;
}

struct Source {
  const char* name;
  SegmentRecord record;
  int pieces;
  int na, nb;
};

std::vector<Source> sources() {
  return {{"square", test::flat_rectangle(tilted(0, 0), tilted(1.5, 0), tilted(1.5, 1.5)), 9, 3, 3},
          {"1 x 2", test::flat_rectangle(tilted(0, 0), tilted(1, 0), tilted(1, 2)), 8, 2, 4},
          {"1 x 5", test::flat_rectangle(tilted(0, 0), tilted(1, 0), tilted(1, 5)), 5, 1, 5},
          {"triangle", test::flat_triangle(tilted(0, 0), tilted(1, 0), tilted(0.3, 0.8)), 9, 3, 3}};
}

// With the model off the pieces share the source's charge equally and tile
// it: their field is the source's, also half a segment size from it, where
// the exact field of every piece is taken. (Pieces that only stood in for
// the inverted triangles, or copies of the source at its centre beside the
// 2 x 4 or 1 x 5 pieces of a rectangle, are 0.5 and 10 percent off there.)
TEST(DielectricRowField, PiecesWithEqualSharesGiveTheSourcesField) {
  for (const Source& src : sources()) {
    SCOPED_TRACE(src.name);
    test::FieldSystem sys;
    sys.set({src.record}, 2.0e-10);
    sys.set_inaccuracy(3.0e-7);
    auto ctx = sys.ctx();
    DielectricRowScratch scratch;
    const DielectricPieces& pc = make_dielectric_pieces(ctx, 1, 2.0e-10, scratch);
    ASSERT_EQ(pc.count, src.pieces);
    EXPECT_EQ(pc.na, src.na);
    EXPECT_EQ(pc.nb, src.nb);
    double area = 0.0, charge = 0.0;
    const Vec3 c = src.record.vec(seg::centre);
    // Exactly na nb pieces, each in a place of its own, which cover the
    // source's area once.
    for (int p = 0; p < pc.count; ++p) {
      const SegmentRecord& r = pc.record[static_cast<std::size_t>(p)];
      area += r(seg::area);
      charge += pc.charge[static_cast<std::size_t>(p)];
      EXPECT_NEAR(r(seg::area), src.record(seg::area) / pc.count, 1e-14);
      for (int o = 0; o < p; ++o) EXPECT_GT(distance(r.vec(seg::centre), pc.centre[static_cast<std::size_t>(o)]), 0.1);
    }
    EXPECT_NEAR(area, src.record(seg::area), 1e-13);
    EXPECT_NEAR(charge, 2.0e-10, 1e-24);

    const double s = src.record(seg::radius);
    const Vec3 N = src.record.vec(seg::normal);
    const Vec3 u = src.record.vec(seg::axis1);
    for (const double d : {0.5, 1.0, 3.0}) {
      for (const Vec3& dir : {N, unit(0.6 * u + 0.8 * N), unit(-0.5 * u + 0.4 * cross(N, u) - 0.7 * N)}) {
        const Vec3 P = c + d * s * dir;
        const Vec3 whole = FIELD(ctx, P.x, P.y, P.z, 1, sys.charges, 1);
        const Vec3 parts = FIELD_DIELECTRIC(ctx, P.x, P.y, P.z, 1, sys.charges, 1, scratch);
        EXPECT_LT(norm(parts - whole), 1e-5 * norm(whole)) << d;
      }
    }
    EXPECT_EQ(scratch.fault, DielectricRowFault::none);
  }
}

// With the model on, each piece takes the charge of the linear density at
// its centre, and the shares still add up to the source's charge. A source
// whose density in the model's solution is nothing keeps equal shares.
TEST(DielectricRowField, PiecesShareTheChargeByTheLinearDensity) {
  for (const Source& src : sources()) {
    SCOPED_TRACE(src.name);
    test::FieldSystem sys;
    sys.set({src.record}, 1.0);
    auto ctx = sys.ctx();
    FieldEvalSettings& eval = sys.records.eval;
    const double sigma0 = 3.0, g1 = 0.8, g2 = -0.5;
    eval.linear_charges.segment_count = 1;
    eval.linear_charges.density = {LinearDensity{sigma0, g1, g2}};
    eval.linear_charges.generation = 1;
    eval.linear_charges_on = 1;
    DielectricRowScratch scratch;
    const double q = 5.0;
    const DielectricPieces& pc = make_dielectric_pieces(ctx, 1, q, scratch);
    const Vec3 c = src.record.vec(seg::centre);
    double total = 0.0;
    for (int p = 0; p < pc.count; ++p) {
      const Vec3 x = pc.centre[static_cast<std::size_t>(p)] - c;
      const double density = sigma0 + g1 * dot(x, src.record.vec(seg::axis1)) + g2 * dot(x, src.record.vec(seg::axis2));
      EXPECT_NEAR(pc.charge[static_cast<std::size_t>(p)], q * density / sigma0 / pc.count, 1e-12 * q);
      total += pc.charge[static_cast<std::size_t>(p)];
    }
    EXPECT_NEAR(total, q, 1e-12 * q);

    // No charge: the shares stay equal, with no division by nothing.
    eval.linear_charges.density = {LinearDensity{0.0, 0.0, 0.0}};
    eval.linear_charges.generation = 2;
    const DielectricPieces& even = make_dielectric_pieces(ctx, 1, q, scratch);
    for (int p = 0; p < even.count; ++p)
      EXPECT_DOUBLE_EQ(even.charge[static_cast<std::size_t>(p)], q / even.count);
  }
}

// Two interface segments of one type in one plane give nothing to each
// other's row in their own image (a flat sheet has no normal field in its
// plane), a conductor source in the same place does; a pair in the same
// plane but of different type codes is not left out either.
TEST(DielectricRowField, CoplanarInterfaceNeighboursGiveNothing) {
  test::FieldSystem sys;
  sys.records.general.dielectric_inaccuracy = 1.0e-3;
  SegmentRecord D = test::flat_rectangle({0, 0, 0}, {1, 0, 0}, {1, 1, 0});
  SegmentRecord K = test::flat_rectangle({1, 0, 0}, {2, 0, 0}, {2, 1, 0});
  SegmentRecord T = test::flat_triangle({0, 1, 0}, {1, 1, 0}, {0, 2, 0});
  for (SegmentRecord* r : {&D, &K, &T}) (*r)(seg::voltage1) = stored(-1);
  sys.set({D, K, T}, 1.0);
  auto ctx = sys.ctx();
  const Vec3 P = sys.segments[1].vec(seg::centre);
  DielectricRowScratch scratch;
  sys.records.conductor_segments = 0;
  EXPECT_EQ(norm(dielectric_row_field(ctx, P, 3, sys.charges, 0, 2, 0, 1, scratch)), 0.0);
  // In the plane the triangle's field has no normal component either, but
  // it has a field along the plane, which is not left out.
  EXPECT_GT(norm(dielectric_row_field(ctx, P, 3, sys.charges, 0, 3, 0, 1, scratch)), 0.0);
  sys.records.conductor_segments = 2;
  const Vec3 conductor = dielectric_row_field(ctx, P, 3, sys.charges, 0, 2, 0, 1, scratch);
  EXPECT_GT(norm(conductor), 0.0);
  EXPECT_EQ(scratch.fault, DielectricRowFault::none);
}

// The field of a source for a row is its field averaged over the row's
// segment with the weights of its quadrature rule: for a far source at a
// coarse dielectric inaccuracy the field at the centre, for a near one
// (and every one at 1e-5 or below) the mean over the quadrature points.
TEST(DielectricRowField, RowFieldIsTheMeanOverTheSegment) {
  test::FieldSystem sys;
  const SegmentRecord D = test::flat_triangle({0, 0, 0}, {1, 0, 0}, {0.4, 0.9, 0});
  const SegmentRecord K = test::flat_rectangle({0, 0, 2}, {1, 0, 2}, {1, 1, 2.5});
  const SegmentRecord F = test::flat_rectangle({30, 0, 0}, {31, 0, 0}, {31, 1, 0});
  sys.set({D, K, F}, 1.0);
  auto ctx = sys.ctx();
  const Vec3 P = D.vec(seg::centre);
  DielectricRowScratch scratch;
  const auto mean_over_D = [&](int k) {
    const std::span<const double> W = quadrature_rule_weights(whole(D(seg::quadrature_rule)));
    Vec3 E{};
    for (std::size_t j = 0; j < W.size(); ++j) {
      const Vec3 Q = D.vec(seg::quadrature_point(static_cast<int>(j) + 1));
      E += W[j] * CALC_E(ctx, Q, 3, sys.charges, 0, k, 0, 0);
    }
    return E;
  };
  for (const double dielectric : {1.0e-3, 1.0e-6}) {
    SCOPED_TRACE(dielectric);
    sys.records.general.dielectric_inaccuracy = dielectric;
    sys.set_inaccuracy(3.0 * dielectric);
    const Vec3 near = dielectric_row_field(ctx, P, 3, sys.charges, 0, 2, 0, 1, scratch);
    EXPECT_LT(norm(near - mean_over_D(2)), 1e-12 * norm(near));
    const Vec3 far = dielectric_row_field(ctx, P, 3, sys.charges, 0, 3, 0, 1, scratch);
    const Vec3 expected = dielectric < 1.0e-5 ? mean_over_D(3) : CALC_E(ctx, P, 3, sys.charges, 0, 3, 0, 0);
    EXPECT_LT(norm(far - expected), 1e-12 * norm(far));
  }
}

// The pieces need room for 9 more segments: 2990 segments have it, 2991
// are refused with the message, in the box of the thread that shows boxes.
TEST(DielectricRowField, NoRoomForThePiecesBeyond2990Segments) {
  test::RecordingUserInterface ui;
  Session session(ui);
  test::FieldSystem sys;
  sys.set({test::flat_triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0})}, 1.0);
  auto ctx = sys.ctx();
  DielectricRowScratch scratch;
  FIELD_DIELECTRIC(ctx, 0.2, 0.2, 1.0, 2990, sys.charges, 1, scratch);
  EXPECT_EQ(scratch.fault, DielectricRowFault::none);
  FIELD_DIELECTRIC(ctx, 0.2, 0.2, 1.0, 2991, sys.charges, 1, scratch);
  ASSERT_EQ(scratch.fault, DielectricRowFault::too_many_segments);
  EXPECT_THROW(report_dielectric_row_fault(session, scratch), RunAborted);
  ASSERT_EQ(ui.error_texts.size(), 1u);
  EXPECT_NE(ui.error_texts[0].find("The total number of segments  2991 is too near to the maximum allowed"),
            std::string::npos);
  EXPECT_NE(ui.error_texts[0].find("so there is not enough space for the  9 extra temporary segment"),
            std::string::npos);
  EXPECT_NE(ui.error_texts[0].find("needed for the dielectric calculation"), std::string::npos);

  // The row routine stops the same way, through CALC_E.
  sys.records.charge_options.dielectric_recalculation = 1;
  sys.session.units.attach_sink(channel::info_box, [](std::string_view) {});
  EXPECT_THROW(CALC_E(ctx, {0.2, 0.2, 0.0}, 2991, sys.charges, 0, 1, 1, 1), RunAborted);
}

}  // namespace
}  // namespace tyx
