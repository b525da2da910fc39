// Axial electrodes read from an input data file by the electrode reader and
// divided into primary segments: the counts of every kind, the split of a
// single subdivision number, and symmetric electrodes cut to their minimum
// sector, whose primary segments cover exactly that sector.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "common/constants.hpp"
#include "common/whole_numbers.hpp"
#include "geometry3d/final_subdivision.hpp"
#include "geometry_reader_harness.hpp"

namespace tyx::test {
namespace {

double area_of(const WrittenSegment& w) {
  const CornerTable& c = w.corner;
  double a = 0.5 * norm(cross(c[1] - c[0], c[2] - c[0]));
  if (w.type_word == "cyl") a += 0.5 * norm(cross(c[2] - c[0], c[3] - c[0]));
  return a;
}

int corners_of(const WrittenSegment& w) { return w.type_word == "cyl" ? 4 : 3; }

std::map<std::string, int> kinds_of(const std::vector<WrittenSegment>& segments) {
  std::map<std::string, int> n;
  for (const WrittenSegment& w : segments) n[w.type_word] += 1;
  return n;
}

int with_index(const std::vector<WrittenSegment>& segments, int index) {
  int n = 0;
  for (const WrittenSegment& w : segments) n += w.end_index == index ? 1 : 0;
  return n;
}

TEST(AxialElectrodes, EachKindIsDividedWithItsCounts) {
  GeometryReaderRun run;
  ASSERT_TRUE(run.run_fixture("axial_kinds.dat")) << run.error();
  const std::vector<DivideRecord>& d = run.division.divisions;
  ASSERT_EQ(d.size(), 7u);
  for (const DivideRecord& r : d) EXPECT_EQ(r.sector_count, 1) << r.type_word;

  // Hemisphere, 48 asked: an eighth of three triangles mirrored to 24.
  const auto hemisphere = run.segments_of(1);
  EXPECT_EQ(kinds_of(hemisphere), (std::map<std::string, int>{{"est", 8}, {"str", 16}}));
  for (const WrittenSegment& w : hemisphere) {
    EXPECT_EQ(w.triangle_subdivision, 1);
    EXPECT_DOUBLE_EQ(w.radius, 5.0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(norm(w.corner[k]), 5.0, 1e-12);
  }

  // Cylinder, 1 around asked: 3 around, 2 along.
  const auto cylinder = run.segments_of(2);
  EXPECT_EQ(kinds_of(cylinder), (std::map<std::string, int>{{"cyl", 6}}));
  for (const WrittenSegment& w : cylinder) {
    EXPECT_EQ(w.first_subdivision, 1);
    EXPECT_EQ(w.second_subdivision, 1);
    EXPECT_DOUBLE_EQ(w.radius, 5.0);
    EXPECT_EQ(w.axis_points[0], (Vec3{0, 0, 20}));
    EXPECT_EQ(w.axis_points[1], (Vec3{0, 0, 30}));
  }

  // Cone, 6 around asked: 4 around, 2 rings of 16 triangles.
  const auto cone = run.segments_of(3);
  EXPECT_EQ(kinds_of(cone), (std::map<std::string, int>{{"con", 32}}));
  EXPECT_EQ(with_index(cone, 1), 4);
  EXPECT_EQ(with_index(cone, 2), 4);
  EXPECT_EQ(cone.front().axis_points[0], (Vec3{0, 0, 60}));  // the apex
  for (const WrittenSegment& w : cone) {
    if (w.end_index == 2) {
      EXPECT_EQ(w.end_point, (Vec3{0, 0, 50}));
    }
    if (w.end_index == 1) {
      EXPECT_EQ(w.end_point, (Vec3{0, 0, 40}));
    }
  }

  // Annulus, 4 around: four triangles per quadrilateral, two on a ring.
  const auto disc = run.segments_of(4);
  EXPECT_EQ(kinds_of(disc), (std::map<std::string, int>{{"dis", 16}}));
  EXPECT_EQ(with_index(disc, 1), 8);

  // Evenly divided disc, 36 asked: 8 sectors of 3 triangles.
  const auto even = run.segments_of(5);
  EXPECT_EQ(kinds_of(even), (std::map<std::string, int>{{"edi", 24}}));
  EXPECT_EQ(with_index(even, 1), 8);
  for (const WrittenSegment& w : even) EXPECT_EQ(w.end_point, (Vec3{0, 0, 70}));

  // Sphere zone: the count made is handed back.
  const auto zone = run.segments_of(6);
  EXPECT_EQ(static_cast<int>(zone.size()), d[5].made);
  EXPECT_GT(d[5].made, 40);
  for (const WrittenSegment& w : zone)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(distance(w.corner[k], {0, 0, 100}), 5.0, 1e-12);

  // Cylinder given 100 and 0 whose length equals its circumference: 13 x 8.
  EXPECT_EQ(d[6].first_subdivision, 13);
  EXPECT_EQ(d[6].second_subdivision, 8);
  EXPECT_EQ(run.segments_of(7).size(), 104u);
}

// The segment type code the record writer gives a segment of `kind` with
// end-circle index `index`.
int type_code(const std::string& kind, int index) {
  if (kind == "cyl") return segment_type::cylindrical_rectangle;
  if (kind == "sph" || kind == "str" || kind == "est")
    return kind == "est" || index != 0 ? segment_type::end_spherical_triangle : segment_type::spherical_triangle;
  if (kind == "con") return index != 0 ? segment_type::end_conical_triangle : segment_type::conical_triangle;
  return index != 0 ? segment_type::end_disc_triangle : segment_type::flat_triangle;
}

TEST(AxialElectrodes, PrimarySegmentsReachTheProcessedDataFileAndTheFinalSubdivision) {
  GeometryReaderRun run;
  ASSERT_TRUE(run.run_fixture("axial_kinds.dat")) << run.error();
  auto table = std::make_unique<PrimarySegmentTable>();
  auto curvature = std::make_unique<CurvatureTable>();
  PrimarySegmentCounts counts;
  try {
    counts = run.read_back(*table, *curvature);
  } catch (const RunAborted&) {
    FAIL() << run.ui.error_text();
  }
  const std::vector<WrittenSegment>& written = run.division.written;
  ASSERT_EQ(counts.n, static_cast<int>(written.size())) << run.error();

  int finals = 0;
  for (int i = 1; i <= counts.n; ++i) {
    const WrittenSegment& w = written[static_cast<std::size_t>(i - 1)];
    const PrimarySegmentRecord& r = (*table)[i];
    EXPECT_EQ(whole(r(prim::type_code)), type_code(w.type_word, w.end_index)) << i;
    EXPECT_EQ(whole(r(prim::electrode_number)), w.electrode_number);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(distance(r.vec(prim::corner1 + 3 * k), w.corner[k]), 0.0, 1e-6);
    finals += w.type_word == "cyl" ? 1 : w.triangle_subdivision;
  }
  EXPECT_EQ(counts.number_of_final_segments, finals);

  // Every final segment of the two spheres has its corners on its sphere;
  // the ring corners (1 and 2) of the cone's segments lie on the cone, the
  // third is the centre of a ring quadrilateral, just inside.
  auto segments = std::make_unique<SegmentTable>();
  const int n = ELEC_DIV(run.session, *table, *curvature, *segments, counts.n, 0);
  ASSERT_EQ(n, finals);
  int on_spheres = 0;
  for (int i = 1; i <= n; ++i) {
    const SegmentRecord& f = (*segments)[i];
    const int electrode = whole(f(seg::electrode_number));
    for (int k = 0; k < 3; ++k) {
      const Vec3 p = f.vec(seg::corner1 + 3 * k);
      if (electrode == 1) {
        EXPECT_NEAR(norm(p), 5.0, 1e-6);
      }
      if (electrode == 6) {
        EXPECT_NEAR(distance(p, {0, 0, 100}), 5.0, 1e-6);
      }
      if (electrode == 3 && k < 2) {
        EXPECT_NEAR(std::hypot(p.x, p.y), (60.0 - p.z) / 2.0, 1e-6);
      }
    }
    on_spheres += electrode == 1 || electrode == 6 ? 1 : 0;
  }
  EXPECT_EQ(on_spheres, 24 + run.division.divisions[5].made);
}

// All corners of `segments` satisfy `inside` within 1e-9 mm.
template <class F>
void expect_all_corners(const std::vector<WrittenSegment>& segments, F inside, const char* what) {
  for (const WrittenSegment& w : segments)
    for (int k = 0; k < corners_of(w); ++k) EXPECT_TRUE(inside(w.corner[k])) << what << " corner " << k;
}

TEST(AxialElectrodes, ElectrodesOnTwoPlanesAreCutToAQuarter) {
  GeometryReaderRun run;
  ASSERT_TRUE(run.run_fixture("axial_symmetric.dat")) << run.error();
  const std::vector<DivideRecord>& d = run.division.divisions;
  ASSERT_EQ(d.size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d[i].sector_count, 4) << d[i].type_word;
  EXPECT_EQ(d[5].sector_count, 1);

  // The quarter from u = +x towards v = -y (the disc patterns' degree
  // conversions put their edges within 1e-6 of a radius of it).
  const auto quadrant = [](const Vec3& p) { return p.x >= -1e-5 && p.y <= 1e-5; };
  for (int n = 1; n <= 5; ++n) expect_all_corners(run.segments_of(n), quadrant, d[n - 1].type_word.c_str());

  // Cylinder: 3 around the quarter; with its images, 12 faces round the axis.
  const auto cylinder = run.segments_of(1);
  ASSERT_EQ(cylinder.size(), 6u);
  double area = 0.0;
  for (const WrittenSegment& w : cylinder) area += area_of(w);
  EXPECT_NEAR(4.0 * area, 12 * 2.0 * 5.0 * std::sin(pi / 12.0) * 10.0, 1e-9);

  // Hemisphere: half the count to each eighth, two eighths of three triangles.
  const auto hemisphere = run.segments_of(2);
  ASSERT_EQ(hemisphere.size(), 6u);
  double projected = 0.0;
  for (const WrittenSegment& w : hemisphere) {
    EXPECT_EQ(w.triangle_subdivision, 2);
    const CornerTable& c = w.corner;
    projected += 0.5 * std::fabs(cross(c[1] - c[0], c[2] - c[0]).z);
  }
  EXPECT_NEAR(projected, 2 * 0.5 * 25.0 * std::sin(pi / 4.0), 1e-9);

  EXPECT_EQ(run.segments_of(3).size(), 32u);  // cone: 4 around the quarter
  EXPECT_EQ(run.segments_of(4).size(), 8u);   // disc: 2 around the quarter
  const auto even = run.segments_of(5);       // 12 asked: 6 triangles of 2
  ASSERT_EQ(even.size(), 6u);
  for (const WrittenSegment& w : even) EXPECT_EQ(w.triangle_subdivision, 2);

  // The cylinder across x=0 keeps its half on the positive side, whole round.
  const auto cut = run.segments_of(6);
  ASSERT_EQ(cut.size(), 6u);
  expect_all_corners(cut, [](const Vec3& p) { return p.x >= -1e-12 && p.x <= 5.0 + 1e-12; }, "cut cylinder");
}

TEST(AxialElectrodes, ElectrodesOnThreePlanesAreCutToAnEighth) {
  GeometryReaderRun run;
  ASSERT_TRUE(run.run_fixture("axial_eighth.dat")) << run.error();
  const std::vector<DivideRecord>& d = run.division.divisions;
  ASSERT_EQ(d.size(), 3u);
  for (const DivideRecord& r : d) EXPECT_EQ(r.sector_count, 8);

  // Disc: the eighth between the x axis and the line x = y ("octan" 6). The
  // patterns' degree conversions put its edges within 1e-6 of a radius.
  const auto disc = run.segments_of(1);
  EXPECT_EQ(disc.size(), 6u);
  expect_all_corners(disc, [](const Vec3& p) { return p.y >= -4e-6 && p.x - p.y >= -4e-6; }, "disc");

  // Sphere and cylinder turn the other way from x = y, into the eighth
  // between x = y and the y axis.
  const auto eighth_above = [](const Vec3& p) { return p.x >= -1e-9 && p.y - p.x >= -1e-9; };
  const auto hemisphere = run.segments_of(2);
  EXPECT_EQ(hemisphere.size(), 3u);
  expect_all_corners(hemisphere, eighth_above, "hemisphere");
  const auto cylinder = run.segments_of(3);
  ASSERT_EQ(cylinder.size(), 2u);
  expect_all_corners(cylinder, eighth_above, "cylinder");
  double area = 0.0;
  for (const WrittenSegment& w : cylinder) area += area_of(w);
  EXPECT_NEAR(8.0 * area, 16 * 2.0 * 2.0 * std::sin(pi / 16.0) * 10.0, 1e-9);
}

TEST(AxialElectrodes, SymmetryViolationsStopTheReader) {
  struct Case {
    const char* symmetry;
    const char* record;
    const char* text;
  };
  const Case cases[] = {
      {"  0  0  1  0", "dis\n10 0 0 0\n5 0 0 1\n1 1\n1 4\n", "This is a disc that lies in the z=0 plane of reflection"},
      {"  0  1  0  0", "sph\n5.0 0 0 0\n0 -3 0\n0 4 0\n1 1\n8\n", "Axis of electrode crosses y=0 plane of symmetry"},
      {"  0  0  1  0", "cyl\n1.0 0 0 -7\n0 0 3\n1 1\n2 4\n", "does not have mid-point at plane"},
      {"  1  0  0  0", "tri\n-1 0 1\n1 0 1\n0 1 1\n1 1\n4\n", " crosses the x=0\nplane of reflection symmetry"},
  };
  for (const Case& c : cases) {
    GeometryReaderRun run;
    const std::string text = std::string("symmetry violation\nfixture.pdat\nfixture.ray\np  printing level\n") +
                             c.symmetry +
                             "   =reflection symmetries\n   2    =number of voltages\n"
                             "0.001 5.0 0 =consistency error\nn   =inscribing letter\n" +
                             c.record + "end of electrode information\n";
    EXPECT_FALSE(run.run_text(text));
    EXPECT_NE(run.error().find(c.text), std::string::npos) << run.error();
    EXPECT_TRUE(run.division.written.empty());
  }
}

}  // namespace
}  // namespace tyx::test
