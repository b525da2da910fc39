/*
 * Writes primary segment records with PRINT_PROC, reads them back with READPC, and checks both the
 * exact text and the numbers that land in the tables. ProcessedFile owns a session with the
 * processed data file open; Records builds on it to lay down a header, segment records and a
 * trailer, in that order, and ReadBack holds what the reader fills in. Text written to the unit
 * can be read only after the unit has been closed and opened again, which puts it back at the
 * first line. A refusal shows up as a RunAborted exception plus a message in the recorded user
 * interface, and for unreadable data and flat triangles the run's files are deleted as well. Two
 * fixtures, golden_records.txt and multi_electrode.prc, pin the format byte for byte.
 */
#include "geometry3d/primary_segment_records.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "common/whole_numbers.hpp"
#include "geometry3d/processed_data_file.hpp"
#include "geometry_test_support.hpp"

namespace tyx {
namespace {

using testing::file_text;
using testing::RecordedSession;
using testing::make_file;
using testing::kProcfileFixtures;

// A session with the processed data file open on unit 3 in a fresh
// directory.
struct ProcessedFile {
  // The order of these members matters: `session` binds to `recorded`, and `path` is built from
  // `dir`, so both must be declared after what they use. A copy of the struct would still refer to
  // the first one's session.
  testing::ScratchDir dir;
  RecordedSession recorded;
  Session& session = recorded.session;
  GeometryRunState state;
  std::string path = dir.file("run.dat");

  ProcessedFile() { open(); }
  // Also used to rewind: opening the unit again after a close places it at the first line.
  void open() { EXPECT_EQ(session.units.open(channel::processed_data, path), fio::IoStat::ok); }
  // Closes unit 3 and returns what it holds.
  std::string contents() {
    // The unit stays closed afterwards, so a test that goes on to read or write has to call open()
    // again. holds() may follow directly, since it closes, replaces the text and opens by itself.
    session.units.close(channel::processed_data);
    return file_text(path);
  }
  // Puts `text` into the file and opens it positioned at its first line.
  void holds(const std::string& text) {
    session.units.close(channel::processed_data);
    make_file(path, text);
    open();
  }
  // The arguments are taken by value because PRINT_PROC changes some of them, such as
  // end_circle_index and the subdivision counts. The caller's copy stays as it was and can be
  // printed again; a test that wants to see the changes calls PRINT_PROC itself.
  void print(PrimarySegmentRecordArgs args) { PRINT_PROC(session, state, args); }
  // A record as another writer (an edit by hand, say) may have put it there:
  // past the limits that this writer keeps.
  void print_past_limits(PrimarySegmentRecordArgs args) {
    // The writer keeps its limits by counters in the state. Each call works on a copy with both
    // counters at zero, so no record is measured against the earlier ones, and the totals in
    // `state` don't grow either.
    GeometryRunState fresh = state;
    fresh.primary_records_written = 0;
    fresh.final_segments_written = 0;
    PRINT_PROC(session, fresh, args);
  }
};

Vec3 P(double x, double y, double z) { return {x, y, z}; }

// The five records of golden_records.txt.
PrimarySegmentRecordArgs flat_triangle() {
  // Base 2 and height 1, so the triangle is far from thin. Many tests start from this one and
  // alter a single property.
  PrimarySegmentRecordArgs a;
  a.kind = "tri";
  a.corners = {P(0, 0, 0), P(2, 0, 0), P(1, 1, 0), P(0, 0, 0)};
  a.nv1 = a.nv2 = 1;
  a.m = 4;
  a.colour = 1;
  a.electrode_number = 1;
  return a;
}

PrimarySegmentRecordArgs end_spherical_dielectric() {
  PrimarySegmentRecordArgs a;
  a.kind = "str";
  // The index counts from 1, so 2 picks the second entry of circle_rows, (0, 0, 1.5). The point
  // (9, 9, 9) is not on the segment and would show in the text if the wrong row were written.
  a.end_circle_index = 2;
  a.corners = {P(3, 0, 0), P(0, 3, 0), P(0, 0, 3), P(0, 0, 0)};
  a.sphere_radius = -3.0;
  a.sphere_centre = P(0, 0, 0);
  a.circle_rows = {P(9, 9, 9), P(0, 0, 1.5)};
  // The negative first number makes this a dielectric interface instead of an electrode at a
  // voltage; value1 and value2 then come back as application1 and application2.
  a.nv1 = -1;
  a.nv2 = 2;
  a.value1 = 1.0;
  a.value2 = 4.0;
  a.reference_point = P(10, 0, 0);
  a.m = 2;
  a.colour = 3;
  a.electrode_number = 12;
  return a;
}

PrimarySegmentRecordArgs cylinder_gradient() {
  PrimarySegmentRecordArgs a;
  a.kind = "cre";
  a.corners = {P(1, 0, 0), P(0, 1, 0), P(0, 1, 5), P(1, 0, 5)};
  // Given as a positive radius here, while the curvature table holds it negated, as -1.0. args_of
  // turns the sign round again.
  a.cylinder_radius = 1.0;
  a.circle_rows = {P(0, 0, 0), P(0, 0, 5)};
  a.nv1 = 1;
  a.nv2 = 2;
  a.gradient_direction = 3;
  a.value1 = 0.0;
  a.value2 = 5.0;
  // The two counts differ on purpose, so that swapping them shows. The record of a cylindrical
  // rectangle has n_b first, "3 7", and the segment is cut into 3 x 7 = 21 pieces.
  a.n_b = 3;
  a.n_a = 7;
  a.colour = 2;
  a.electrode_number = 3;
  return a;
}

PrimarySegmentRecordArgs conical_four() {
  PrimarySegmentRecordArgs a;
  a.kind = "ctr";
  a.corners = {P(3, 0, 0), P(0, 3, 0), P(0, 0, 3), P(0, 0, 0)};
  a.cone_half_angle = -0.5;
  a.cone_points = {P(0, 0, 0), P(0, 0, 1)};
  a.nv1 = a.nv2 = 2;
  a.m = 4;
  a.colour = 4;
  a.electrode_number = 5;
  return a;
}

PrimarySegmentRecordArgs end_disc() {
  PrimarySegmentRecordArgs a;
  a.kind = "edt";
  a.corners = {P(1, 0, -2), P(0, 1, -2), P(-1, 0, -2), P(0, 0, 0)};
  // A disc uses the first circle row, here the centre (0, 0, -2) of the arc through its corners;
  // (5, 5, 5) must not appear.
  a.circle_rows = {P(0, 0, -2), P(5, 5, 5)};
  a.nv1 = a.nv2 = 1;
  a.m = 2;
  a.colour = 16;
  a.electrode_number = 7;
  return a;
}

TEST(PrimarySegmentRecords, WriterMatchesTheGoldenRecordsByteForByte) {
  ProcessedFile file;
  // The sphere offset is not part of the arguments: the writer takes it from the run state, so it
  // has to be set before the spherical record is printed.
  file.state.sphere_offset = 0.5;
  // The order is that of the golden file, and one state runs through the five calls, so flags set
  // by the dielectric record are still there at the end.
  for (const auto& args : {flat_triangle(), end_spherical_dielectric(), cylinder_gradient(), conical_four(),
                           end_disc()}) {
    file.print(args);
  }
  EXPECT_EQ(file.contents(), file_text(kProcfileFixtures + "golden_records.txt"));
  // The dielectric interface marks the data as holding dielectrics.
  EXPECT_EQ(file.state.dielectric_present, 1);
  EXPECT_EQ(file.state.builder_dielectric_or_neumann, 1);
  EXPECT_EQ(file.state.near_surface_correction, 0);
  EXPECT_EQ(file.state.near_surface_off, 1);
}

TEST(PrimarySegmentRecords, WriterChoosesTypeLinesAndReturnsItsChanges) {
  struct Case {
    const char* kind;
    int stretch;
    int index_in;
    const char* type_line;
    int index_out;
  };
  // The kind that goes in need not be the one written. "sph" becomes "str" without an end circle
  // and "est" with one, while stretching the electrode turns it into "tri" and clears the index. A
  // disc comes back with index 1 whether it went in as 2 or 0. The spacing counts too: a stretched
  // triangle has eight blanks after "tri", an ordinary one six.
  const Case cases[] = {
      {"sph", 1, 1, "tri        flat triangle", 0},
      {"sph", 0, 0, "str      spherical triangle", 0},
      {"sph", 0, 1, "est      end spherical triangle", 1},
      {"con", 0, 2, "ect      end conical triangle", 2},
      {"ect", 1, 2, "tri        flat triangle", 0},
      {"dis", 0, 0, "tri      flat triangle", 0},
      {"edi", 0, 2, "edt      end disc triangle", 1},
      {"edt", 0, 0, "edt      end disc triangle", 1},
      {"cyl", 0, 0, "cre      cylindrical rectangle", 0},
      {"cyl", 1, 0, "rec      flat rectangle", 0},
      {"ecr", 0, 0, "ecr      elliptical cylindrical rectangle", 0},
  };
  for (const Case& c : cases) {
    ProcessedFile file;
    file.state.stretch.electrode_stretched = c.stretch;
    PrimarySegmentRecordArgs args = flat_triangle();
    args.kind = c.kind;
    args.end_circle_index = c.index_in;
    // Starts at the opposite of what is expected, so the 'n' checked below must have been set by
    // the writer. The counts 5 and 6 serve the same end for "cyl", which has to bring them back to
    // 1.
    args.new_curvature_letter = 'y';
    args.n_a = 5;
    args.n_b = 6;
    // The "cyl", "cre" and "ecr" cases need a real fourth corner; flat_triangle leaves it on top
    // of the first.
    args.corners[3] = P(0, 1, 0);
    // Called directly, not through print(), because the changes made to `args` are what is
    // checked.
    PRINT_PROC(file.session, file.state, args);
    const std::string text = file.contents();
    EXPECT_EQ(text.substr(0, text.find('\n')), c.type_line) << c.kind;
    EXPECT_EQ(args.end_circle_index, c.index_out) << c.kind;
    EXPECT_EQ(args.new_curvature_letter, 'n');
    if (std::string(c.kind) == "cyl") {
      EXPECT_EQ(args.n_a, 1);
      EXPECT_EQ(args.n_b, 1);
      EXPECT_NE(text.find("\n   1    1      number of segments in initial subdivision of a rectangle\n"),
                std::string::npos);
    }
    if (c.stretch == 1 && std::string(c.kind) != "cyl") {
      // A stretched curved segment is flat: three corners, no curvature lines.
      EXPECT_EQ(text.find("radius"), std::string::npos);
      EXPECT_EQ(text.find("angle of cone"), std::string::npos);
      // A flat segment carries the radius 1.0E+10 in place of a real curvature, as the plain
      // triangle in the fixture does.
      EXPECT_NE(text.find("1.0000E+10"), std::string::npos);
    }
  }
}

// ---- reading back ----------------------------------------------------------------

struct ReadBack {
  PrimarySegmentTable table;
  CurvatureTable curvature;
  PrimarySegmentCounts counts;
  std::array<int, 8> plane_codes{};
  int number_of_voltages = 0;
  double consistency_error = 0.0;
  // Has a value before the read and is replaced during it, so a test can preset it to see that the
  // reader sets it.
  double reference_length = 1.0;

  void read(ProcessedFile& file) {
    READPC(file.session, file.state, table, curvature, counts, plane_codes, number_of_voltages, consistency_error,
           reference_length);
  }
};

// `k` is the element number of the x coordinate; y and z sit in the two elements after it.
void expect_point(const PrimarySegmentRecord& r, int k, Vec3 p) {
  EXPECT_DOUBLE_EQ(r(k), p.x) << "element " << k;
  EXPECT_DOUBLE_EQ(r(k + 1), p.y) << "element " << k + 1;
  EXPECT_DOUBLE_EQ(r(k + 2), p.z) << "element " << k + 2;
}

TEST(PrimarySegmentRecords, MultiElectrodeFixtureReadsIntoTheTables) {
  ProcessedFile file;
  file.holds(file_text(kProcfileFixtures + "multi_electrode.prc"));
  // The fixture starts with a copy of the input data, so the unit must first be moved past the
  // marker line to the header. Files built by Records have no such copy and skip this step.
  ASSERT_EQ(position_after_marker(file.session), fio::IoStat::ok);
  ReadBack back;
  // Differs from the 12.346 expected below, which must therefore have come from the read.
  back.reference_length = 10.0;
  back.read(file);

  EXPECT_EQ(back.counts.n, 5);
  // One term for each record in order; the 21 is the cylindrical rectangle cut 3 by 7.
  EXPECT_EQ(back.counts.number_of_final_segments, 4 + 2 + 21 + 4 + 2);
  EXPECT_EQ(back.counts.initial_number_of_segments, 33);
  EXPECT_EQ(back.plane_codes, (std::array<int, 8>{1, 0, -1, 0, 1, 0, 0, 0}));
  // A plane code other than 0 gives two images, a code of 0 just one: the codes 1, 0, -1, 0 lead
  // to 2, 1, 2, 1. The -1 of the third code shows up as the sign of its second image.
  EXPECT_EQ(file.state.reflection.image_count, (std::array<int, 4>{2, 1, 2, 1}));
  EXPECT_EQ(file.state.reflection.image_sign[2][1], -1.0);
  EXPECT_EQ(back.number_of_voltages, 3);
  EXPECT_EQ(file.state.time_dependence, 's');
  EXPECT_DOUBLE_EQ(back.consistency_error, 1e-3);
  EXPECT_DOUBLE_EQ(file.state.max_side_ratio, 20.0);
  EXPECT_DOUBLE_EQ(back.reference_length, 12.346);
  EXPECT_EQ(file.state.stretch.any_stretched, 1);
  EXPECT_EQ(file.state.inscribing_used, 0);
  EXPECT_EQ(file.state.dielectric_present, 1);

  const PrimarySegmentRecord& tri = back.table[1];
  EXPECT_EQ(whole(tri(prim::type_code)), 1);
  expect_point(tri, prim::corner2, P(2, 0, 0));
  // Whole numbers are kept in the table of doubles with a small fraction added away from zero: 1
  // is held as 1.1, -1 as -1.1, and 4 as 4.01 in the subdivision code. whole() gets the integer
  // back. A curvature row of 0.1 therefore means row 0, no curvature.
  EXPECT_DOUBLE_EQ(tri(prim::voltage1), 1.1);
  EXPECT_DOUBLE_EQ(tri(prim::voltage2), 1.1);
  EXPECT_DOUBLE_EQ(tri(prim::subdivision_code), 4.01);
  EXPECT_DOUBLE_EQ(tri(prim::curvature_row), 0.1);
  EXPECT_DOUBLE_EQ(tri(prim::colour), 1.01);
  EXPECT_DOUBLE_EQ(tri(prim::curvature_radius), 1.0e10);
  EXPECT_DOUBLE_EQ(tri(prim::electrode_number), 1.1);
  EXPECT_DOUBLE_EQ(tri(prim::thinness_sign), 1.0);
  EXPECT_DOUBLE_EQ(tri(prim::gradient_direction), 1.0);
  EXPECT_DOUBLE_EQ(tri(prim::field_number1), 0.0);

  const PrimarySegmentRecord& est = back.table[2];
  EXPECT_EQ(whole(est(prim::type_code)), 6);
  expect_point(est, prim::corner4, P(0, 0, 1.5));
  // Curvature rows are handed out from 3000 downwards, one to each curved segment. The three
  // curved records here take 3000, 2999 and 2998 in file order; the flat triangle and the disc
  // take none.
  EXPECT_DOUBLE_EQ(est(prim::curvature_row), 3000.1);
  EXPECT_DOUBLE_EQ(back.curvature[3000](curv::radius_or_angle), -3.0);
  EXPECT_DOUBLE_EQ(est(prim::sphere_offset), 0.5);
  EXPECT_DOUBLE_EQ(est(prim::voltage1), -1.1);
  EXPECT_DOUBLE_EQ(est(prim::voltage2), 2.1);
  EXPECT_DOUBLE_EQ(est(prim::field_number1), 1.1);
  EXPECT_DOUBLE_EQ(est(prim::field_number2), 2.1);
  EXPECT_DOUBLE_EQ(est(prim::application1), 1.0);
  EXPECT_DOUBLE_EQ(est(prim::application2), 4.0);
  expect_point(est, prim::reference_point, P(10, 0, 0));
  EXPECT_DOUBLE_EQ(est(prim::curvature_radius), 1.5);
  EXPECT_DOUBLE_EQ(est(prim::electrode_number), 12.1);

  const PrimarySegmentRecord& cre = back.table[3];
  EXPECT_EQ(whole(cre(prim::type_code)), 5);
  expect_point(cre, prim::corner4, P(1, 0, 5));
  EXPECT_DOUBLE_EQ(cre(prim::curvature_row), 2999.1);
  EXPECT_DOUBLE_EQ(back.curvature[2999](curv::radius_or_angle), -1.0);
  // Element point2 + 2 is the z of the second axis point, so this checks the axis end (0, 0, 5).
  EXPECT_DOUBLE_EQ(back.curvature[2999](curv::point2 + 2), 5.0);
  EXPECT_DOUBLE_EQ(cre(prim::voltage2), 2.1);
  EXPECT_DOUBLE_EQ(cre(prim::gradient_direction), 3.0);
  EXPECT_DOUBLE_EQ(cre(prim::application2), 5.0);
  // Written as n_b = 3, n_a = 7 for a cylindrical rectangle.
  EXPECT_DOUBLE_EQ(cre(prim::subdivision_code), 7003.01);

  const PrimarySegmentRecord& ctr = back.table[4];
  EXPECT_DOUBLE_EQ(ctr(prim::curvature_row), 2998.1);
  EXPECT_DOUBLE_EQ(back.curvature[2998](curv::radius_or_angle), -0.5);
  EXPECT_DOUBLE_EQ(ctr(prim::curvature_radius), 1.2926);

  const PrimarySegmentRecord& edt = back.table[5];
  EXPECT_EQ(whole(edt(prim::type_code)), 8);
  // For the end kinds the fourth corner isn't a corner but the chosen circle point, here the
  // disc's centre.
  expect_point(edt, prim::corner4, P(0, 0, -2));
  EXPECT_DOUBLE_EQ(edt(prim::curvature_row), 0.1);
  EXPECT_DOUBLE_EQ(edt(prim::colour), 16.01);

  // The reader leaves the file at the summary.
  std::string line;
  ASSERT_EQ(file.session.units.read_record(channel::processed_data, line), fio::IoStat::ok);
  EXPECT_EQ(line, "  1  0 -1  0   =reflection symmetries");
}

// The writer's arguments that reproduce a record read back.
PrimarySegmentRecordArgs args_of(const PrimarySegmentRecord& r, const CurvatureTable& curvature,
                                 GeometryRunState& state) {
  // Indexed by the type code, 1 to 8, with an unused entry for 0. The order must match the
  // reader's codes: 1 is "tri", 5 "cre", 6 "est" and 8 "edt".
  static const char* const kinds[] = {"", "tri", "str", "ctr", "rec", "cre", "est", "ect", "edt"};
  PrimarySegmentRecordArgs a;
  const int code = whole(r(prim::type_code));
  a.kind = kinds[code];
  for (int i = 0; i < 4; ++i) a.corners[i] = r.vec(prim::corner1 + 3 * i);
  // Codes 6 to 8 are the end kinds. The table keeps just the circle point that was used, so it
  // goes into the first row whatever index the record was first written with.
  if (code >= 6) {
    a.end_circle_index = 1;
    a.circle_rows[0] = r.vec(prim::corner4);
  }
  const int row = whole(r(prim::curvature_row));
  if (row > 0) {
    const CurvatureRecord& c = curvature[row];
    // One table cell holds the radius of a sphere or cylinder or the angle of a cone. Both the
    // sphere and the cone arguments are filled from it, and the writer uses those that belong to
    // `kind`.
    a.sphere_radius = c(curv::radius_or_angle);
    a.sphere_centre = c.vec(curv::point1);
    a.cone_half_angle = c(curv::radius_or_angle);
    a.cone_points = {c.vec(curv::point1), c.vec(curv::point2)};
    // A cylinder takes its axis ends through circle_rows. Limiting this to code 5 keeps the end
    // circle set above from being overwritten for "est" and "ect", which have a curvature row too.
    if (code == 5) {
      a.cylinder_radius = -c(curv::radius_or_angle);
      a.circle_rows = {c.vec(curv::point1), c.vec(curv::point2)};
    }
  }
  // Changes the caller's state, because the writer looks there for the offset. Each call must be
  // followed by the printing of its own record before the next call, or the offset of another
  // record would be written.
  state.sphere_offset = r(prim::sphere_offset);
  a.nv1 = whole(r(prim::voltage1));
  a.nv2 = whole(r(prim::voltage2));
  a.value1 = r(prim::application1);
  a.value2 = r(prim::application2);
  a.reference_point = r.vec(prim::reference_point);
  a.gradient_direction = whole(r(prim::gradient_direction));
  // A triangle has a single count here, a rectangle has n_a * 1000 + n_b: 7003 splits into 7 and
  // 3. All three arguments are filled without asking which kind it is, since the writer picks
  // those that fit.
  const int subdivision = whole(r(prim::subdivision_code));
  a.m = subdivision;
  a.n_a = subdivision / 1000;
  a.n_b = subdivision % 1000;
  a.colour = whole(r(prim::colour));
  a.electrode_number = whole(r(prim::electrode_number));
  return a;
}

TEST(PrimarySegmentRecords, WritingAndRereadingTheFixtureGivesIdenticalTablesAndText) {
  const std::string fixture = file_text(kProcfileFixtures + "multi_electrode.prc");
  ProcessedFile first;
  first.holds(fixture);
  ASSERT_EQ(position_after_marker(first.session), fio::IoStat::ok);
  ReadBack one;
  one.read(first);

  // Write sections C, D and E again from what was read.
  ProcessedFile second;
  ElectrodeHeaderEcho header;
  // Just the first four codes go into the header, yet all eight are compared after the second
  // read.
  for (int k = 0; k < 4; ++k) header.plane_codes[k] = one.plane_codes[k];
  header.number_of_voltages = one.number_of_voltages;
  header.time_dependence = first.state.time_dependence;
  header.consistency_error = one.consistency_error;
  header.max_aspect_ratio = first.state.max_side_ratio;
  write_electrode_header(second.session, header);
  // Records in the table are numbered from 1.
  for (int i = 1; i <= one.counts.n; ++i) {
    PrimarySegmentRecordArgs args = args_of(one.table[i], one.curvature, second.state);
    PRINT_PROC(second.session, second.state, args);
  }
  write_segments_trailer(second.session, {one.reference_length, first.state.stretch.any_stretched,
                                          first.state.inscribing_used});
  const std::string rewritten = second.contents();

  // Byte for byte the fixture's sections C to E.
  const std::size_t c_start = fixture.find("end of copy of input data file, start of processed data\n") + 56;
  const std::size_t f_start = fixture.find("no inscribing corrections\n") + 26;
  EXPECT_EQ(rewritten, fixture.substr(c_start, f_start - c_start));

  // contents() closed the unit. No positioning is needed this time, as the rewritten text begins
  // at the header.
  second.open();
  ReadBack two;
  two.read(second);
  EXPECT_EQ(two.counts.n, one.counts.n);
  EXPECT_EQ(two.counts.number_of_final_segments, one.counts.number_of_final_segments);
  EXPECT_EQ(two.plane_codes, one.plane_codes);
  EXPECT_EQ(two.number_of_voltages, one.number_of_voltages);
  EXPECT_EQ(two.reference_length, one.reference_length);
  // Compares whole rows with exact equality, so elements the reader derives are covered as well as
  // those it copies from the text.
  for (int i = 1; i <= one.counts.n; ++i) EXPECT_EQ(two.table[i].v, one.table[i].v) << "record " << i;
  // These are the rows taken by the fixture's three curved segments.
  for (int a = 2998; a <= 3000; ++a) EXPECT_EQ(two.curvature[a].v, one.curvature[a].v) << "row " << a;
}

// ---- the reader's checks --------------------------------------------------------------

// A processed data file from line C1: header, the records, trailer.
struct Records {
  ProcessedFile file;
  void header(int voltages, double max_ratio) {
    ElectrodeHeaderEcho h;
    h.number_of_voltages = voltages;
    h.time_dependence = 'n';
    h.consistency_error = 1e-3;
    h.max_aspect_ratio = max_ratio;
    write_electrode_header(file.session, h);
  }
  void trailer() { write_segments_trailer(file.session, {1.0, 0, 0}); }
  // Closes and reopens the file and reads it.
  ReadBack back;
  void read() {
    // Closing and opening brings the unit back to the header line, where READPC expects to start.
    file.session.units.close(channel::processed_data);
    file.open();
    back.read(file);
  }
  // Gives the last message shown, or an empty text if there was none.
  std::string error() const {
    return file.recorded.ui.errors.empty() ? std::string() : file.recorded.ui.errors.back().text();
  }
};

TEST(PrimarySegmentRecords, ReaderStopsOnZeroSegmentsTooManyAndBadVoltageNumbers) {
  {
    Records r;
    r.header(1, 20.0);
    r.trailer();
    EXPECT_THROW(r.read(), RunAborted);
    EXPECT_EQ(r.error(), "Number of segments is zero.\nHave you clipped too much?");
  }
  {
    // A total of exactly 3000 final segments is accepted, one more is not.
    Records r;
    r.header(1, 20.0);
    PrimarySegmentRecordArgs a = flat_triangle();
    a.m = 1500;
    r.file.print(a);
    r.file.print(a);
    r.trailer();
    r.read();
    EXPECT_EQ(r.back.counts.number_of_final_segments, 3000);
  }
  {
    Records r;
    // Set beforehand so that the 0 checked after the abort proves that stopping clears it.
    r.file.session.flags.quickview_rerun = 1;
    r.header(1, 20.0);
    PrimarySegmentRecordArgs a = flat_triangle();
    a.m = 1500;
    r.file.print(a);
    a.m = 1501;
    // The writer would not let the total pass 3000 by itself, so this record is written with fresh
    // counters: 1500 + 1501 = 3001.
    r.file.print_past_limits(a);
    r.trailer();
    EXPECT_THROW(r.read(), RunAborted);
    EXPECT_EQ(r.error(),
              "Number of segments ( 3001) is greater than maximum allowed,  3000\n"
              "Search for \"maximum...\" in the Help menu.");
    EXPECT_EQ(r.file.session.flags.quickview_rerun, 0);
  }
  {
    // A voltage number equal to the number of voltages is accepted, one more
    // is not.
    Records r;
    r.header(3, 20.0);
    PrimarySegmentRecordArgs a = flat_triangle();
    a.nv1 = 3;
    a.nv2 = 3;
    r.file.print(a);
    // The first record, with 3 and 3, must pass; the message names 2 and 4, so it was the second
    // record that stopped the read.
    a.nv1 = 2;
    a.nv2 = 4;
    r.file.print(a);
    r.trailer();
    EXPECT_THROW(r.read(), RunAborted);
    EXPECT_EQ(r.error(),
              "Either voltage numbers (nv1,nv2=    2    4) are\n"
              "higher than the number of voltages (    3),\n"
              "or format is incorrect (2F6.3,I3)");
    // The same message is also written to the information output, with a line end added.
    EXPECT_EQ(r.file.recorded.info_text(), r.error() + "\n");
    // Not a read fault: the file stays.
    EXPECT_TRUE(std::filesystem::exists(r.file.path));
  }
}

TEST(PrimarySegmentRecords, DielectricWithOutsideReferencePointIsAcceptedWithOneVoltage) {
  Records r;
  r.header(1, 20.0);
  PrimarySegmentRecordArgs a = flat_triangle();
  // With a single voltage in the header, nv2 = 2 would be refused on an ordinary electrode. The
  // negative nv1 takes the record out of that check.
  a.nv1 = -1;
  a.nv2 = 2;
  a.value1 = 1.0;
  a.value2 = 2.5;
  r.file.print(a);
  r.trailer();
  r.read();
  EXPECT_TRUE(r.file.recorded.ui.errors.empty());
  EXPECT_DOUBLE_EQ(r.back.table[1](prim::voltage1), -1.1);
  EXPECT_DOUBLE_EQ(r.back.table[1](prim::voltage2), 2.1);
  EXPECT_DOUBLE_EQ(r.back.table[1](prim::application2), 2.5);
}

TEST(PrimarySegmentRecords, ReaderCountsPrimarySegmentsUpTo3000) {
  for (int count : {3000, 3001}) {
    Records r;
    r.header(1, 20.0);
    PrimarySegmentRecordArgs a = flat_triangle();
    // One final segment per record makes both totals reach 3001 together. The message expected is
    // the one about primary segments, so that limit is tested before the one on final segments.
    a.m = 1;
    for (int i = 0; i < count; ++i) r.file.print_past_limits(a);
    r.trailer();
    if (count == 3000) {
      r.read();
      EXPECT_EQ(r.back.counts.n, 3000);
    } else {
      EXPECT_THROW(r.read(), RunAborted);
      EXPECT_EQ(r.error(),
                "Number of segments or electrodes is greater than maximum allowed, 3000\n"
                "Search for \"maximum...\" in the Help menu.");
    }
  }
}

TEST(PrimarySegmentRecords, ZeroLengthAxisIsRefused) {
  Records r;
  r.header(1, 20.0);
  PrimarySegmentRecordArgs a = cylinder_gradient();
  a.nv2 = 1;
  // The axis is 0.00001 long, not exactly zero, so the reader must be using a tolerance. With
  // three digits printed, both ends look the same in the message.
  a.circle_rows = {P(0, 0, 1), P(0, 0, 1.00001)};
  r.file.print(a);
  r.trailer();
  r.back.reference_length = 1.0;
  EXPECT_THROW(r.read(), RunAborted);
  EXPECT_EQ(r.error(),
            "An axis of a cylinder seems to have a zero length\n"
            "The axis has ends at x, y, z =\n"
            "   0.000E+00   0.000E+00   0.100E+01\n"
            "   0.000E+00   0.000E+00   0.100E+01");
}

TEST(PrimarySegmentRecords, SideRatioOfRectanglesIsMeasuredAfterSubdivision) {
  struct Case {
    int n_a, n_b;
    double max_ratio;
    bool refused;
  };
  // Corners 40 x 1: sides 1-2 and 3-4 are 40 long, side 2-3 is 1.
  const Case cases[] = {{4, 1, 5.0, true}, {4, 1, 10.0, false}, {40, 1, 1.5, false}, {1, 1, 39.0, true}};
  for (const Case& c : cases) {
    Records r;
    r.header(1, c.max_ratio);
    // The electrode number is left at its default, which is the 1 that appears in the message.
    PrimarySegmentRecordArgs a;
    a.kind = "rec";
    a.corners = {P(0, 0, 0), P(40, 0, 0), P(40, 1, 0), P(0, 1, 0)};
    a.n_a = c.n_a;
    a.n_b = c.n_b;
    r.file.print(a);
    r.trailer();
    if (!c.refused) {
      r.read();
      EXPECT_TRUE(r.file.recorded.ui.errors.empty());
      continue;
    }
    EXPECT_THROW(r.read(), RunAborted);
    if (c.n_a == 4) {
      EXPECT_EQ(r.error(),
                "Electrode number :     1\n"
                "A rectangle segment with corners at\n"
                " x=  0.0000E+00, y=  0.0000E+00, z=  0.0000E+00\n"
                " x=  0.4000E+02, y=  0.0000E+00, z=  0.0000E+00\n"
                " x=  0.4000E+02, y=  0.1000E+01, z=  0.0000E+00\n"
                " x=  0.0000E+00, y=  0.1000E+01, z=  0.0000E+00\n"
                " has ratio (length of longest side)/(length of shortest side\n"
                " equal to   0.10E+02 (after subdivision)\n"
                " -which is greater than the maximum value defined by the User,  0.50E+01\n"
                "So you probably need to go to \"consistency check\" in the data builder\n"
                "and use a larger value.\n"
                "See \"consistency check...\" in the Help menu.");
    } else {
      EXPECT_NE(r.error().find(" equal to   0.40E+02\n"), std::string::npos);
    }
  }
}

TEST(PrimarySegmentRecords, ThinTrianglesAreMarkedAndTooThinOnesRefused) {
  {
    // Legs 1 and 10: ratio 10.1, thin, within a limit of 20.
    Records r;
    r.header(1, 20.0);
    PrimarySegmentRecordArgs a = flat_triangle();
    a.corners = {P(0, 0, 0), P(10, 0, 0), P(0, 1, 0), P(0, 0, 0)};
    r.file.print(a);
    r.trailer();
    r.read();
    // The base is the longest side, the square root of 101, and the height on it is 10 divided by
    // that root, which gives 101 / 10 = 10.1. The segment is kept, but the sign -1 marks it as
    // thin; flat_triangle, with a ratio of 2, gets +1.
    EXPECT_DOUBLE_EQ(r.back.table[1](prim::thinness_sign), -1.0);
  }
  {
    Records r;
    r.header(1, 5.0);
    PrimarySegmentRecordArgs a = flat_triangle();
    a.corners = {P(0, 0, 0), P(10, 0, 0), P(0, 1, 0), P(0, 0, 0)};
    a.electrode_number = 17;
    r.file.print(a);
    r.trailer();
    EXPECT_THROW(r.read(), RunAborted);
    // rfind from position 0 can match only at the start, so this checks how the message begins.
    EXPECT_EQ(r.error().rfind("Electrode number :    17\nA triangular segment with corners at\n", 0), 0u);
    EXPECT_NE(r.error().find("\n has ratio base length to height\n equal to   0.10E+02\n"), std::string::npos);
  }
}

// The side files and the input and ray output files of a run, open as the
// run driver leaves them.
struct RunFiles {
  std::string binary, inverse, rays, input, output;
  // EXPECT is used throughout because the ASSERT macros return from the function and can't be used
  // in a constructor. The files belong to the session of the ProcessedFile passed in, so that
  // object must outlive the run.
  explicit RunFiles(ProcessedFile& file) {
    binary = file.dir.file("run.yxx");
    inverse = file.dir.file("run.yyy");
    rays = file.dir.file("run.yzz");
    input = file.dir.file("input.dat");
    output = file.dir.file("output.txt");
    fio::OpenOptions direct;
    direct.access = fio::Access::direct;
    auto& units = file.session.units;
    EXPECT_EQ(units.open(channel::binary, binary, direct), fio::IoStat::ok);
    EXPECT_EQ(units.open(channel::inverse_matrix, inverse, direct), fio::IoStat::ok);
    EXPECT_EQ(units.open(channel::ray_coordinates, rays, direct), fio::IoStat::ok);
    // Puts one value into the direct access file, so a file with content is there to be deleted.
    units.write_real(channel::binary, 1, 1.0);
    make_file(input, "data\n");
    EXPECT_EQ(units.open(channel::input_data, input), fio::IoStat::ok);
    EXPECT_EQ(units.open(channel::ray_output, output), fio::IoStat::ok);
  }
};

TEST(PrimarySegmentRecords, FlatTriangleDeletesTheProcessedAndSideFiles) {
  Records r;
  r.header(1, 20.0);
  PrimarySegmentRecordArgs a = flat_triangle();
  // Base 2 and height 0.001 make a ratio of 2000, far over the limit of 20 as well. The message
  // about a flat triangle is the one given, so that test comes before the one on the ratio.
  a.corners = {P(0, 0, 0), P(2, 0, 0), P(1, 0.001, 0), P(0, 0, 0)};
  r.file.print(a);
  r.trailer();
  r.file.session.units.close(channel::processed_data);
  r.file.open();
  RunFiles files(r.file);
  EXPECT_THROW(r.back.read(r.file), RunAborted);
  EXPECT_EQ(r.error(),
            "A triangle has been found that is flat or nearly flat.\n"
            "Have you disabled the aspect ratio test,\n"
            "which is there for very good reasons.\n"
            "The corners have the following x,y,z values:\n"
            " 0.000E+00  0.000E+00  0.000E+00\n"
            " 2.000E+00  0.000E+00  0.000E+00\n"
            " 1.000E+00  1.000E-03  0.000E+00");
  for (const std::string& gone : {r.file.path, files.binary, files.inverse, files.rays}) {
    EXPECT_FALSE(std::filesystem::exists(gone)) << gone;
  }
  // The input file is the user's own and must survive; only the processed data and the three side
  // files go.
  EXPECT_TRUE(std::filesystem::exists(files.input));
  EXPECT_FALSE(r.file.session.units.is_open(channel::ray_output));
  // The message also went to the ray output file before it was closed.
  EXPECT_NE(file_text(files.output).find("flat or nearly flat"), std::string::npos);
}

TEST(PrimarySegmentRecords, ReadFaultsDeleteTheFilesAndApologise) {
  const std::string fault =
      "A fault has been encountered in reading the processed data file,\n"
      "which has now been deleted.  Please run the program again\n"
      "And apologies -it has not been possible to tell you before now";
  std::string whole_file;
  {
    Records r;
    r.header(2, 20.0);
    r.file.print(cylinder_gradient());
    r.trailer();
    whole_file = r.file.contents();
  }
  struct Case {
    const char* what;
    std::string text;
  };
  // The label searched for is 28 characters long, so the cut falls just behind it, with the rest
  // of the record gone.
  const std::size_t inside_record = whole_file.find("           1st point on axis") + 30;
  std::string bad_number = whole_file;
  // The replacement is 16 characters wide like the field it covers, so the later columns stay in
  // place and only the number itself is unreadable. The voltage numbers below are replaced in the
  // same way, 10 characters for 10.
  bad_number.replace(bad_number.find("  5.00000000E+00           2nd"), 16, "  5.0000000XE+00");
  std::string bad_voltages = whole_file;
  bad_voltages.replace(bad_voltages.find("    1    2 "), 10, "    one   ");
  // Numbers that read but that no writer puts there: each is a fault of the
  // file, never used as a count, a code or an index.
  const auto with_replaced = [&whole_file](const std::string& from, const std::string& to) {
    std::string text = whole_file;
    // Replaces the first match only. If the text isn't found, the check fails and the file is
    // returned unchanged, since replace() at npos would throw.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // A count of 1000 can't be kept because each count has three digits in the subdivision code: 7 *
  // 1000 + 1000 = 8000 would read back as 8 and 0. The electrode number of 3.1E+30 doesn't fit in
  // an int.
  const Case cases[] = {
      {"plane code out of range", with_replaced("  0  0  0  0", "  0  5  0  0")},
      {"more voltages than a run has", with_replaced("   2 n", "9999 n")},
      {"a side cut into 1000", with_replaced("   3    7      number", "1000    7      number")},
      {"a negative count", with_replaced("   3    7      number", "  -3    7      number")},
      {"a gradient along no axis", with_replaced("3   0.00000000E+00", "7   0.00000000E+00")},
      {"an electrode number past the section", with_replaced(" 3.1000E+00 =rad", " 3.1000E+30 =rad")},
      {"ends inside a record", whole_file.substr(0, inside_record)},
      {"ends before the trailer's reference length", whole_file.substr(0, whole_file.find("end of segments") + 16)},
      {"letters in a number", bad_number},
      {"letters as voltage numbers", bad_voltages},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    Records r;
    r.file.holds(c.text);
    RunFiles files(r.file);
    EXPECT_THROW(r.back.read(r.file), RunAborted) << c.what;
    EXPECT_EQ(r.error(), fault) << c.what;
    for (const std::string& gone : {r.file.path, files.binary, files.inverse, files.rays}) {
      EXPECT_FALSE(std::filesystem::exists(gone)) << c.what << ": " << gone;
    }
    EXPECT_FALSE(r.file.session.units.is_open(channel::input_data));
    // The whole output file is compared, so the message must be there once and with nothing else.
    EXPECT_EQ(file_text(files.output), fault + "\n") << c.what;
  }
}

TEST(PrimarySegmentRecords, SphereRadiusLineWithoutOffsetReadsOffsetZero) {
  Records r;
  r.header(1, 20.0);
  // Remains in the state during the read, so the 0.0 expected for the first record can't be a
  // value left from here.
  r.file.state.sphere_offset = 0.25;
  PrimarySegmentRecordArgs a = end_spherical_dielectric();
  a.nv1 = a.nv2 = 1;
  r.file.print(a);
  r.file.print(a);
  r.trailer();
  std::string text = r.file.contents();
  // The first record in the older form: the radius alone on its line.
  const std::string with_offset = " -3.00000000E+00  2.50000000E-01" + std::string(48, ' ') + "radius";
  // find() gives the first match, so the second record keeps its offset of 0.25 and shows that one
  // short line doesn't affect the next record.
  text.replace(text.find(with_offset), with_offset.size(), " -3.00000000E+00" + std::string(48, ' ') + "radius");
  r.file.holds(text);
  r.back.read(r.file);
  EXPECT_DOUBLE_EQ(r.back.table[1](prim::sphere_offset), 0.0);
  EXPECT_DOUBLE_EQ(r.back.curvature[3000](curv::radius_or_angle), -3.0);
  EXPECT_DOUBLE_EQ(r.back.table[2](prim::sphere_offset), 0.25);
  EXPECT_DOUBLE_EQ(r.back.table[2](prim::curvature_row), 2999.1);
}

TEST(PrimarySegmentRecords, RectangleCountsAreReadInTheOrderOfTheirCode) {
  for (const char* kind : {"rec", "cre"}) {
    Records r;
    // The limit is set so high that the ratio of the sides can't stop the read.
    r.header(1, 1e9);
    PrimarySegmentRecordArgs a = cylinder_gradient();
    a.kind = kind;
    a.nv2 = 1;
    a.n_a = 3;
    a.n_b = 7;
    r.file.print(a);
    r.trailer();
    const std::string text = r.file.contents();
    // contents() closed the unit, so it has to be opened before the read.
    r.file.open();
    r.back.read(r.file);
    if (std::string(kind) == "rec") {
      EXPECT_NE(text.find("\n   3    7      number of segments"), std::string::npos);
    } else {
      EXPECT_NE(text.find("\n   7    3      number of segments"), std::string::npos);
    }
    // The two kinds have their counts in opposite order in the text, yet both must give n_a * 1000
    // + n_b = 3007.
    EXPECT_DOUBLE_EQ(r.back.table[1](prim::subdivision_code), 3007.01) << kind;
    EXPECT_EQ(r.back.counts.number_of_final_segments, 21);
  }
}

TEST(PrimarySegmentRecords, CollapsedRectangleSideGivesTheLargeRatio) {
  Records r;
  r.header(1, 2e10);
  PrimarySegmentRecordArgs a;
  a.kind = "rec";
  // The short side is 0.000001, which counts as collapsed: the ratio is then taken as 1.0E+10, not
  // the 1.0E+06 that the lengths would give. A limit of 2.0E+10 lets it through and 0.99E+10
  // refuses it.
  a.corners = {P(0, 0, 0), P(1, 0, 0), P(1, 1e-6, 0), P(0, 1e-6, 0)};
  r.file.print(a);
  r.trailer();
  r.read();
  EXPECT_TRUE(r.file.recorded.ui.errors.empty());
  Records refused;
  refused.header(1, 0.99e10);
  refused.file.print(a);
  refused.trailer();
  EXPECT_THROW(refused.read(), RunAborted);
  EXPECT_NE(refused.error().find(" equal to   0.10E+11"), std::string::npos);
}

}  // namespace
}  // namespace tyx
