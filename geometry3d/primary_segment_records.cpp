/*
 * Writes the primary segments to the processed data file as text records and reads that file back
 * into the segment and curvature tables. PRINT_PROC appends one record per call: type line,
 * corners, surface, voltages, subdivision and colour line. READPC takes the header lines, then
 * records in the same sequence of lines until a line without a known type word opens the trailer,
 * so a change to the lines of one must be matched in the other. Both refuse more segments than the
 * tables hold, and both set the dielectric flags in GeometryRunState. A line that cannot be read
 * ends the run and deletes the file.
 */
#include "geometry3d/primary_segment_records.hpp"

#include <algorithm>
#include <initializer_list>
#include <vector>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/count_limits.hpp"
#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "common/whole_numbers.hpp"
#include "geometry3d/processed_data_file.hpp"
#include "geometry3d/triangle_thinness.hpp"

namespace tyx {

namespace {

using fio::IoStat;

constexpr int unit3 = channel::processed_data;
constexpr int max_primary_segments = PrimarySegmentTable::max_segments;
constexpr int max_final_segments = SegmentTable::max_segments;
// Both tables must have this one capacity, because the writer and the reader share the limits and
// the messages about them.
static_assert(max_final_segments == most_segments && max_primary_segments == most_segments);
constexpr int most_voltages = 500;    // voltages of a run
constexpr int most_electrodes = 3000;  // records of the electrode section
// Curvature radius of a flat segment (mm).
constexpr double flat_curvature_radius = 1.0e10;

// ---- type lines ------------------------------------------------------------------

constexpr std::string_view flat_triangle_line = "tri        flat triangle";
// Differs from the line above only in its spacing. The reader looks at the first three characters,
// so both come back as a flat triangle.
constexpr std::string_view disc_triangle_line = "tri      flat triangle";
constexpr std::string_view spherical_triangle_line = "str      spherical triangle";
constexpr std::string_view conical_triangle_line = "ctr      conical triangle";
constexpr std::string_view flat_rectangle_line = "rec      flat rectangle";
constexpr std::string_view cylindrical_rectangle_line = "cre      cylindrical rectangle";
constexpr std::string_view elliptical_rectangle_line = "ecr      elliptical cylindrical rectangle";
constexpr std::string_view end_spherical_line = "est      end spherical triangle";
constexpr std::string_view end_conical_line = "ect      end conical triangle";
constexpr std::string_view end_disc_line = "edt      end disc triangle";

struct TypeChoice {
  std::string_view line;
  int code = 0;
};

// The type line and code of a segment of `kind`; a stretched curved segment
// becomes flat and loses its end-circle index.
TypeChoice choose_type(const std::string& kind, bool stretched, int& index) {
  using namespace segment_type;
  // The index is a reference to the caller's end_circle_index, so flattening a segment also clears
  // it in the caller's arguments.
  const auto flattened = [&index](std::string_view line, int code) {
    index = 0;
    return TypeChoice{line, code};
  };
  if (kind == "tri") return {flat_triangle_line, flat_triangle};
  if (kind == "sph" || kind == "str") {
    if (stretched) return flattened(flat_triangle_line, flat_triangle);
    // A non-zero index turns a plain spherical triangle into an end triangle: "str" with index 2
    // is written as "est", and its centre then comes from the second circle row.
    return index == 0 ? TypeChoice{spherical_triangle_line, spherical_triangle}
                      : TypeChoice{end_spherical_line, end_spherical_triangle};
  }
  if (kind == "est") {
    if (stretched) return flattened(flat_triangle_line, flat_triangle);
    return {end_spherical_line, end_spherical_triangle};
  }
  if (kind == "con" || kind == "ctr") {
    if (stretched) return flattened(flat_triangle_line, flat_triangle);
    return index == 0 ? TypeChoice{conical_triangle_line, conical_triangle}
                      : TypeChoice{end_conical_line, end_conical_triangle};
  }
  if (kind == "ect") {
    if (stretched) return flattened(flat_triangle_line, flat_triangle);
    return {end_conical_line, end_conical_triangle};
  }
  if (kind == "dis" || kind == "edi") {
    if (stretched) return flattened(flat_triangle_line, flat_triangle);
    return index == 0 ? TypeChoice{disc_triangle_line, flat_triangle} : TypeChoice{end_disc_line, end_disc_triangle};
  }
  if (kind == "edt") {
    if (stretched) return flattened(flat_triangle_line, flat_triangle);
    return {end_disc_line, end_disc_triangle};
  }
  if (kind == "rec") return {flat_rectangle_line, flat_rectangle};
  if (kind == "cyl" || kind == "cre") {
    if (stretched) return {flat_rectangle_line, flat_rectangle};
    return {cylindrical_rectangle_line, cylindrical_rectangle};
  }
  if (kind == "ecr") {
    if (stretched) return {flat_rectangle_line, flat_rectangle};
    // The type line keeps its own word, but the code is that of a cylindrical rectangle, so the
    // record carries a radius and two axis points just like "cre". type_code_of maps both words to
    // the same code.
    return {elliptical_rectangle_line, cylindrical_rectangle};
  }
  throw std::invalid_argument("primary segment of unknown kind \"" + kind + "\"");
}

// The segment type code named by the first three characters of a type line,
// or 0 for any other line (the end of the records).
int type_code_of(std::string_view line) {
  // A line shorter than three characters is allowed here: substr returns what there is, no word
  // matches and the result is 0, which the reader takes as the end of the records.
  const std::string_view word = line.substr(0, 3);
  if (word == "tri") return segment_type::flat_triangle;
  if (word == "str") return segment_type::spherical_triangle;
  if (word == "ctr") return segment_type::conical_triangle;
  if (word == "rec") return segment_type::flat_rectangle;
  if (word == "cre" || word == "ecr") return segment_type::cylindrical_rectangle;
  if (word == "est") return segment_type::end_spherical_triangle;
  if (word == "ect") return segment_type::end_conical_triangle;
  if (word == "edt") return segment_type::end_disc_triangle;
  return 0;
}

bool is_spherical(int code) {
  return code == segment_type::spherical_triangle || code == segment_type::end_spherical_triangle;
}
bool has_axis(int code) {
  return code == segment_type::conical_triangle || code == segment_type::cylindrical_rectangle ||
         code == segment_type::end_conical_triangle;
}

// ---- formats of the record lines ------------------------------------------------

struct RecordFormats {
  // The 1P scale factor puts one digit before the decimal point, so 12.5 is written as
  // 1.25000000E+01. The text after the numbers is a label for people; the reader takes only the
  // values in front of it.
  fio::Format point{"(1P,3E16.8,A)"};
  fio::Format sphere_radius{"(1P,2E16.8,48X,A)"};
  fio::Format sphere_centre{"(1P,3E16.8,12X,A)"};
  fio::Format cone_angle{"(1P,E16.8,43X,A)"};
  fio::Format cone_apex{"(1P,3E16.8,15X,A)"};
  fio::Format cylinder_radius{"(1P,E16.8,50X,A)"};
  fio::Format axis_point{"(1P,3E16.8,11X,A)"};
  fio::Format voltage_numbers{"(2I5,11X,A)"};
  fio::Format gradient{"(I1,1X,1P,2E16.8,5X,A)"};
  fio::Format dielectric_numbers{"(A,I3,A)"};
  fio::Format dielectric_constants{"(1P,2E16.8,10X,A)"};
  fio::Format reference_point{"(1P,3E16.8,10X,A)"};
  fio::Format rectangle_counts{"(I4,1X,I4,6X,A)"};
  fio::Format triangle_count{"(I4,11X,A)"};
  // The text "colour = " fills columns 1 to 9, so the numbers begin in column 10, where READPC
  // starts to read. A prefix of another length needs the same change there.
  fio::Format colour{"(A,I5,1P,2E12.4,A)"};
};

void write_point(Session& session, const fio::Format& format, const Vec3& p, std::string_view label) {
  write_processed_lines(session, fio::write(format, p.x, p.y, p.z, label));
}

// Curvature radius (mm) of a conical segment: tan of the half-angle times
// the distance from the apex to the centroid for a single final segment,
// otherwise to a point between the nearest corner and the centroid that
// approaches the nearest corner as the segment is cut finer.
double cone_curvature_radius(const PrimarySegmentRecordArgs& a, int final_count) {
  const Vec3& A = a.cone_points[0];
  const Vec3 G = (a.corners[0] + a.corners[1] + a.corners[2]) / 3.0;
  const double d_c = distance(A, G);
  const double t = std::tan(std::abs(a.cone_half_angle));
  if (final_count == 1) return t * d_c;
  // The start value is a squared distance, that is 1e5 mm, so the minimum is meaningful for cones
  // with a corner nearer to the apex than that.
  double d_min2 = 1.0e10;
  for (int i = 0; i < 3; ++i) d_min2 = std::min(d_min2, norm2(A - a.corners[i]));
  const double d_min = std::sqrt(d_min2);
  // With t = 1, d_c = 10 and d_min = 6, four final segments give 4 / 2 + 6 = 8 mm and a hundred
  // give 4 / 10 + 6 = 6.4 mm.
  return t * ((d_c - d_min) / std::sqrt(static_cast<double>(final_count)) + d_min);
}

// ---- errors of the reader -----------------------------------------------------------

// Closes the files of the run after a read fault: the processed data file
// and the three side files are deleted, the input data file and the ray
// output file closed.
void close_run_files_after_fault(Session& session) {
  for (int unit : {channel::processed_data, channel::ray_coordinates, channel::inverse_matrix, channel::binary}) {
    session.units.close(unit, fio::CloseStatus::del);
  }
  session.units.close(channel::input_data);
  session.units.close(channel::ray_output);
}

// Callers depend on this never returning: after a failed read they go straight on to use the
// values without another test.
[[noreturn]] void read_fault(Session& session) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines,
                           "A fault has been encountered in reading the processed data file,\n"
                           "which has now been deleted.  Please run the program again\n"
                           "And apologies -it has not been possible to tell you before now");
  close_run_files_after_fault(session);
  // With abort_run already set, STOP_MESSAGE2 is passed over and abort_run_now ends the call.
  // Neither may return, or the [[noreturn]] promise is broken.
  if (session.flags.abort_run == 0) STOP_MESSAGE2(session, lines);
  abort_run_now(session);
}

// Ends the run for errors in the data rather than in the file format. Unlike read_fault it does
// not itself close or delete any file.
[[noreturn]] void stop_with(Session& session, const std::string& text) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  STOP_MESSAGE2(session, lines);
}

// Texts joined into '\n'-separated records.
std::string records(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) {
    // The separator depends on text being there already, so an empty first part leaves no blank
    // line, while an empty part in the middle does.
    if (!out.empty()) out += '\n';
    out += part;
  }
  return out;
}

std::string help_on_maximum() { return "Search for \"maximum...\" in the Help menu."; }

// The two limits of the tables, as the reader and the writer report them.
std::string table_error_text() {
  return records({fio::write("(A,I5)", "Number of segments or electrodes is greater than maximum allowed,",
                             max_primary_segments),
                  help_on_maximum()});
}

// The total in five columns, or in as many as a larger one needs.
std::string total_error_text(long long total) {
  const std::string digits = std::to_string(total);
  // 812 becomes "  812" and 123456 keeps its six digits, where a Fortran I5 field would show only
  // asterisks.
  const std::string field = digits.size() < 5 ? std::string(5 - digits.size(), ' ') + digits : digits;
  return records({"Number of segments (" + field + ") is greater than maximum allowed, " +
                      fio::write("(I5)", max_final_segments),
                  help_on_maximum()});
}

// Reads one line of the processed data file; a missing line is a read fault.
std::string read_line(Session& session) {
  std::string line;
  if (session.units.read_record(unit3, line) != IoStat::ok) read_fault(session);
  return line;
}

template <class... T>
void read_free(Session& session, T&... targets) {
  if (fio::read_list(session.units.source(unit3), targets...) != IoStat::ok) read_fault(session);
}

Vec3 read_point(Session& session) {
  Vec3 p;
  read_free(session, p.x, p.y, p.z);
  return p;
}

// Columns first..last (1-based) of a record, blank-padded.
std::string columns(std::string_view record, std::size_t first, std::size_t last) {
  // Positions past the end count as blanks, so columns 2 to 5 of "abc" are "bc" and two blanks.
  // Short lines therefore need no test by the caller.
  std::string out;
  for (std::size_t c = first; c <= last; ++c) out += c <= record.size() ? record[c - 1] : ' ';
  return out;
}

}  // namespace

// ---- writer ---------------------------------------------------------------------------

void set_electrode_data(PrimarySegmentRecordArgs& a, const ElectrodeSegmentData& d) {
  // Copies only what all segments of an electrode have in common. The kind, corners, surface data
  // and subdivision counts must be set separately before the record is printed.
  a.nv1 = d.nv1;
  a.nv2 = d.nv2;
  a.value1 = d.value1;
  a.value2 = d.value2;
  a.gradient_direction = d.gradient_direction;
  a.colour = d.colour;
  a.electrode_number = d.electrode_number;
  a.reference_point = d.reference_point;
  a.field_numbers = d.field_numbers;
}

// Also changes its arguments: the curvature letter is set, the end-circle index may be altered,
// and a "cyl" gets subdivision counts of 1.
void PRINT_PROC(Session& session, GeometryRunState& state, PrimarySegmentRecordArgs& a) {
  using namespace segment_type;
  static const RecordFormats f;
  a.new_curvature_letter = 'n';

  // The number of final segments the record stands for.
  long long final_count = a.m;
  if (a.kind == "sph" || a.kind == "con" || a.kind == "dis") {
    final_count = 1;
  } else if (a.kind == "cyl") {
    a.n_b = 1;
    a.n_a = 1;
    final_count = 1;
  } else if (a.kind == "rec" || a.kind == "cre" || a.kind == "ecr") {
    // The cast comes before the multiplication, since 50000 times 50000 would overflow an int
    // before the limit test could see it. Once that test is passed the total fits an int again.
    final_count = static_cast<long long>(a.n_a) * a.n_b;
  }
  // A record beyond the tables is refused before it is written, with the
  // reader's messages, so that no subdivision can fill the disk with
  // records the reader would refuse.
  const std::string electrode_line = "This is electrode number " + fio::write("(I5)", a.electrode_number);
  // The counter holds records already written, so equality means that the table is full and this
  // record would be one too many. READPC counts first and therefore tests with >.
  if (state.primary_records_written >= max_primary_segments) {
    stop_with(session, records({table_error_text(), electrode_line}));
  }
  const long long final_total = state.final_segments_written + final_count;
  if (final_total > max_final_segments) {
    session.flags.quickview_rerun = 0;
    stop_with(session, records({total_error_text(final_total), electrode_line}));
  }
  state.primary_records_written += 1;
  state.final_segments_written = static_cast<int>(final_total);

  const TypeChoice type = choose_type(a.kind, state.stretch.electrode_stretched == 1, a.end_circle_index);
  const int code = type.code;
  write_processed_lines(session, type.line);

  for (int i = 0; i < corner_count(code); ++i) write_point(session, f.point, a.corners[i], "   x,y,z of corner");

  // The centre of an end disc comes from the first circle row whatever index came in. This must
  // precede the test below, which accepts only 1 and 2.
  if (code == end_disc_triangle) a.end_circle_index = 1;
  if (is_end_triangle(code)) {
    if (a.end_circle_index != 1 && a.end_circle_index != 2) {
      throw std::invalid_argument("end triangle without its bounding circle (index 1 or 2)");
    }
    write_point(session, f.point, a.circle_rows[a.end_circle_index - 1], " centre of circle of an end triangle");
  }

  if (is_spherical(code)) {
    // The radius is written negative whatever sign the caller gave. In the electrode reader a
    // negative value likewise goes with inscribing switched off.
    write_processed_lines(session,
                          fio::write(f.sphere_radius, -std::abs(a.sphere_radius), state.sphere_offset, "radius"));
    write_point(session, f.sphere_centre, a.sphere_centre, "centre of sphere");
  } else if (code == conical_triangle || code == end_conical_triangle) {
    write_processed_lines(session, fio::write(f.cone_angle, -std::abs(a.cone_half_angle), "angle of cone"));
    write_point(session, f.cone_apex, a.cone_points[0], "point of cone");
    write_point(session, f.point, a.cone_points[1], " another point on axis, towards opening");
  } else if (code == cylindrical_rectangle) {
    write_processed_lines(session, fio::write(f.cylinder_radius, -a.cylinder_radius, "radius"));
    write_point(session, f.axis_point, a.circle_rows[0], "1st point on axis");
    write_point(session, f.axis_point, a.circle_rows[1], "2nd point on axis");
  }

  if (a.nv1 < 0) {
    // The first number is written as -1 whatever negative value nv1 has; nv2 carries the side of
    // the reference point, so nv2 = 2 gives " -1  2".
    write_processed_lines(session, fio::write(f.dielectric_numbers, " -1", a.nv2,
                                              "    -1 for dielectric interface, -2(+2) for ref pt in(out)side"));
    write_processed_lines(session, fio::write(f.dielectric_constants, a.value1, a.value2, "dielectric constants"));
    write_point(session, f.reference_point, a.reference_point, "reference point");
    // READPC sets the same four flags when it meets a dielectric record, so writing and reading
    // leave them alike.
    state.dielectric_present = 1;
    state.builder_dielectric_or_neumann = 1;
    state.near_surface_correction = 0;
    state.near_surface_off = 1;
  } else {
    write_processed_lines(session, fio::write(f.voltage_numbers, a.nv1, a.nv2,
                                              "voltage numbers at lowest and highest values of z"));
    // The line exists only when the two numbers differ. READPC uses the same comparison to decide
    // whether to read it, and would lose its place in the file if the two tests disagreed.
    if (a.nv2 != a.nv1) {
      write_processed_lines(session, fio::write(f.gradient, a.gradient_direction, a.value1, a.value2,
                                                "direction and points of application of voltages"));
    }
  }

  if (a.kind == "rec") {
    write_processed_lines(session, fio::write(f.rectangle_counts, a.n_a, a.n_b,
                                              "number of segments in initial subdivision of a rectangle"));
  } else if (a.kind == "cre" || a.kind == "cyl" || a.kind == "ecr") {
    write_processed_lines(session, fio::write(f.rectangle_counts, a.n_b, a.n_a,
                                              "number of segments in initial subdivision of a rectangle"));
  } else {
    write_processed_lines(session, fio::write(f.triangle_count, static_cast<int>(final_count),
                                              "number of segments in initial subdivision"));
  }

  // The choice goes by the code, not the kind, so a curved segment that was flattened by
  // stretching keeps this flat value.
  double r = flat_curvature_radius;
  if (is_spherical(code)) {
    // A sphere bends in two directions, a cylinder in one. A sphere of radius 10 is entered as 5,
    // the radius of the cylinder with the same mean curvature.
    r = std::abs(a.sphere_radius) / 2.0;
  } else if (code == cylindrical_rectangle) {
    r = std::abs(a.cylinder_radius);
  } else if (code == conical_triangle || code == end_conical_triangle) {
    r = cone_curvature_radius(a, static_cast<int>(final_count));
  }
  // The added 0.1 keeps the number clear of rounding: electrode 1234 is written as 1.2341E+03, and
  // truncation gives 1234 back.
  write_processed_lines(session, fio::write(f.colour, "colour = ", a.colour, r, a.electrode_number + 0.1,
                                            " =rad of curvature, Users electrode number"));
}

// ---- reader ----------------------------------------------------------------------------

void READPC(Session& session, GeometryRunState& state, PrimarySegmentTable& table, CurvatureTable& curvature,
            PrimarySegmentCounts& counts, std::array<int, 8>& plane_codes, int& number_of_voltages,
            double& consistency_error, double& general_reference_length) {
  using namespace segment_type;
  // Curvature rows are handed out from the last one downwards, one for each curved segment; flat
  // segments use none.
  int curvature_counter = CurvatureTable::max_rows;
  state.sphere_offset = 0.0;

  // Line C1: the reflection planes.
  std::array<int, 4> c{};
  read_free(session, c[0], c[1], c[2], c[3]);
  for (int code : c) {
    if (code < -1 || code > 1) read_fault(session);
  }
  for (int k = 0; k < 4; ++k) plane_codes[k] = c[k];
  // Entries 4 to 7 are only ever set to 1 here, so the array must come in with zeros. Codes 1, -1,
  // 1, 0 set entry 4, because a plane is in use, and entry 6, because the first and third are both
  // 1. The fourth code takes no part.
  if (c[0] != 0 || c[1] != 0 || c[2] != 0) plane_codes[4] = 1;
  if (c[0] == 1 && c[1] == 1) plane_codes[7] = 1;
  if (c[0] == 1 && c[2] == 1) plane_codes[6] = 1;
  if (c[1] == 1 && c[2] == 1) plane_codes[5] = 1;
  for (int k = 0; k < 4; ++k) state.reflection.set_plane(k, c[k]);

  // Line C2: voltages and time dependence.
  {
    const std::string line = read_line(session);
    std::string letter;
    // Fixed columns: the number stands in columns 1 to 4 and the letter in column 6, so "  12 y"
    // gives 12 and 'y'.
    if (fio::read("(I4,1X,A1)", line, number_of_voltages, letter) != IoStat::ok) read_fault(session);
    if (number_of_voltages < 0 || number_of_voltages > most_voltages) read_fault(session);
    state.time_dependence = letter.empty() ? ' ' : letter[0];
  }

  // Line C3: length tolerance and largest side ratio.
  double max_ratio = 0.0;
  read_free(session, consistency_error, max_ratio);
  state.max_side_ratio = std::abs(max_ratio);

  // The counts and flags start afresh for this file; a dielectric record further down switches its
  // flags on again.
  counts = PrimarySegmentCounts{};
  state.dielectric_present = 0;
  state.builder_dielectric_or_neumann = 0;
  state.neumann_data = 0;

  while (true) {
    const std::string type_line = read_line(session);
    const int code = type_code_of(type_line);

    // The line that ended the loop is used up here and its text is not looked at; the reference
    // length follows on the next line.
    if (code == 0) {
      // The trailer.
      counts.initial_number_of_segments = counts.number_of_final_segments;
      // Counts of 0 pass the range tests below, so this also catches a file whose records all have
      // no final segments, not just one without records.
      if (counts.number_of_final_segments == 0) {
        stop_with(session, "Number of segments is zero.\nHave you clipped too much?");
      }
      read_free(session, general_reference_length);
      // Only a lower-case y in the first column means yes; a leading blank or a capital gives 0.
      state.stretch.any_stretched = read_line(session).starts_with("y") ? 1 : 0;
      state.inscribing_used = read_line(session).starts_with("y") ? 1 : 0;
      return;
    }

    ++counts.n;
    if (counts.n > max_primary_segments) stop_with(session, table_error_text());
    PrimarySegmentRecord& r = table[counts.n];
    r = PrimarySegmentRecord{};
    // Whole numbers are kept in a row of doubles with a small fraction added, so that truncation
    // cannot fall one short: a code of 3 is stored as 3.1.
    r(prim::type_code) = code + 0.1;

    // Corners, and the circle centre of an end triangle.
    std::array<Vec3, 4> corners{};
    // Relies on the numbering of the codes: those up to conical_triangle are the plain triangles.
    // An end triangle has its circle centre as fourth point, stored in the slot of a fourth
    // corner, nine places after the first.
    const int point_count = code <= conical_triangle ? 3 : 4;
    for (int i = 0; i < point_count; ++i) {
      corners[i] = read_point(session);
      r.set_vec(prim::corner1 + 3 * i, corners[i]);
    }

    // The curved surface, in a curvature row of its own.
    if (!is_curved(code)) {
      // Truncates to row 0, which marks a segment without a curvature row.
      r(prim::curvature_row) = 0.1;
      state.sphere_offset = 0.0;
      r(prim::sphere_offset) = 0.0;
    } else {
      const int a = curvature_counter--;
      r(prim::curvature_row) = a + 0.1;
      CurvatureRecord& row = curvature[a];
      if (is_spherical(code)) {
        double radius = 0.0;
        double offset = 0.0;
        // In a record without an offset the label text stands where the second number should be,
        // so this read fails. The backspace below returns to the start of that line for a second
        // try.
        if (fio::read_list(session.units.source(unit3), radius, offset) == IoStat::ok) {
          state.sphere_offset = offset;
        } else {
          // An older record holds the radius alone.
          state.sphere_offset = 0.0;
          session.units.backspace(unit3);
          read_free(session, radius);
        }
        row(curv::radius_or_angle) = radius;
        r(prim::sphere_offset) = state.sphere_offset;
      } else {
        read_free(session, row(curv::radius_or_angle));
      }
      row.set_vec(curv::point1, read_point(session));
      if (has_axis(code)) {
        row.set_vec(curv::point2, read_point(session));
        const Vec3 p1 = row.vec(curv::point1);
        const Vec3 p2 = row.vec(curv::point2);
        if (distance(p1, p2) < 1e-4 * general_reference_length) {
          const fio::Format point_format("(3E12.3)");
          stop_with(session, records({"An axis of a cylinder seems to have a zero length",
                                      "The axis has ends at x, y, z =", fio::write(point_format, p1.x, p1.y, p1.z),
                                      fio::write(point_format, p2.x, p2.y, p2.z)}));
        }
      }
    }

    // Voltage numbers. The second number of a dielectric interface says on
    // which side its reference point lies and is no voltage number.
    {
      const std::string line = read_line(session);
      int nv1 = 0;
      int nv2 = 0;
      if (fio::read_list(line, nv1, nv2) != IoStat::ok) read_fault(session);
      if (nv1 > number_of_voltages || (nv1 >= 0 && nv2 > number_of_voltages)) {
        stop_with(session,
                  records({fio::write("(A,2I5,A)", "Either voltage numbers (nv1,nv2=", nv1, nv2, ") are"),
                           fio::write("(A,I5,A)", "higher than the number of voltages (", number_of_voltages, "),"),
                           "or format is incorrect (2F6.3,I3)"}));
      }
      // Only the sign of nv2 survives, as -2.1 or 2.1. Truncation towards zero turns these into -2
      // and 2, and -1.1 into -1.
      if (nv1 < 1) {
        r(prim::voltage1) = -1.1;
        r(prim::voltage2) = nv2 < 0 ? -2.1 : 2.1;
      } else {
        r(prim::voltage1) = nv1 + 0.1;
        r(prim::voltage2) = nv2 + 0.1;
      }
      // For a dielectric segment these stay as 1.1 and 2.1; for other segments the code below
      // replaces them where needed.
      r(prim::field_number1) = std::abs(r(prim::voltage1));
      r(prim::field_number2) = std::abs(r(prim::voltage2));
      if (nv1 < 0) {
        state.dielectric_present = 1;
        state.builder_dielectric_or_neumann = 1;
        state.near_surface_correction = 0;
        state.near_surface_off = 1;
        read_free(session, r(prim::application1), r(prim::application2));
        r.set_vec(prim::reference_point, read_point(session));
      } else if (nv2 == nv1) {
        // Equal numbers mean that there is no gradient line in the file, so nothing is read and
        // fixed values fill the fields.
        r(prim::application1) = 0.0;
        r(prim::application2) = 0.0;
        r(prim::gradient_direction) = 1.0;
        r(prim::field_number1) = 1.1;
        r(prim::field_number2) = 1.1;
      } else {
        read_free(session, r(prim::gradient_direction), r(prim::application1), r(prim::application2));
        // The direction is an axis number, 1 to 3.
        if (!(r(prim::gradient_direction) >= 1.0 && r(prim::gradient_direction) < 4.0)) read_fault(session);
      }
      // Must stay after the branches above, because the one for equal voltage numbers has just set
      // both field numbers to 1.1.
      if (nv1 >= 1) {
        r.set_vec(prim::reference_point, Vec3{});
        r(prim::field_number1) = 0.0;
        r(prim::field_number2) = 0.0;
      }
    }

    // Subdivision numbers: counts the writer never exceeds, so a number
    // out of their range is a fault of the file.
    int n_a = 1;
    int n_b = 1;
    if (is_rectangle(code)) {
      if (code == flat_rectangle) {
        read_free(session, n_a, n_b);
      } else {
        read_free(session, n_b, n_a);
      }
      for (int n : {n_a, n_b}) {
        if (n < 0 || n > most_rectangle_divisions) read_fault(session);
      }
      // Packs both counts into one number: 12 and 5 give 12005.01. They can be separated again
      // only while n_b stays below 1000.
      r(prim::subdivision_code) = n_a * 1000 + n_b + 0.01;
      counts.number_of_final_segments += n_a * n_b;
    } else {
      int m = 0;
      read_free(session, m);
      if (m < 0 || m > max_final_segments) read_fault(session);
      r(prim::subdivision_code) = m + 0.01;
      counts.number_of_final_segments += m;
    }
    // Testing after each record stops the sum at the first excess instead of letting it grow
    // through the file.
    if (counts.number_of_final_segments > max_final_segments) {
      session.flags.quickview_rerun = 0;
      stop_with(session, total_error_text(counts.number_of_final_segments));
    }

    // Colour, curvature radius and electrode number, from column 10 on.
    {
      const std::string line = read_line(session);
      int colour = 0;
      double radius = 0.0;
      double electrode = 0.0;
      // Reading starts after the nine characters of "colour = ", and the nine blanks bring the
      // string back to 80 characters. The three numbers are taken before the label is reached.
      if (fio::read_list(columns(line, 10, 80) + std::string(9, ' '), colour, radius, electrode) != IoStat::ok) {
        read_fault(session);
      }
      // The electrode number (written with 0.1 added) names a record of
      // the electrode section.
      if (!(electrode >= 0.0 && electrode < most_electrodes + 1.0)) read_fault(session);
      r(prim::colour) = colour + 0.01;
      r(prim::curvature_radius) = radius;
      r(prim::electrode_number) = electrode;
      // Must be set before the thinness test below, which is handed this field; for a rectangle it
      // stays at 1.
      r(prim::thinness_sign) = 1.0;
    }
    const int electrode_number = whole(r(prim::electrode_number));

    // Side ratio.
    double ratio = 0.0;
    bool after_subdivision = false;
    if (is_rectangle(code)) {
      double L12 = distance(corners[0], corners[1]);
      double L23 = distance(corners[1], corners[2]);
      double L34 = distance(corners[2], corners[3]);
      // A product of at least 2 means that neither count is 0, so the divisions are defined. Sides
      // of 10 and 2 mm with n_a = 5 and n_b = 1 become 2 and 2, and the ratio falls from 5 to 1.
      if (n_a * n_b >= 2) {
        L23 /= n_b;
        L12 /= n_a;
        L34 /= n_a;
        after_subdivision = true;
      }
      double shortest = 1.0e6;
      double longest = -1.0e6;
      for (double L : {L12, L23, L34}) {
        shortest = std::min(shortest, L);
        longest = std::max(longest, L);
      }
      // Avoids a division by zero: a side of no length, or corners that all coincide, gives the
      // huge ratio 1e10.
      ratio = longest * 1e-6 >= shortest ? 1.0e10 : longest / shortest;
    } else {
      // A flat triangle stops the run through the thinness test, which
      // reports it; the processed data file and the side files go as after
      // a read fault.
      try {
        // Only the first three points are passed, which leaves out the circle centre that an end
        // triangle holds as its fourth.
        ratio = TEST_THINNESS(session, std::span<const Vec3, 3>(corners.data(), 3), r(prim::thinness_sign)).ratio;
      } catch (const RunAborted&) {
        close_run_files_after_fault(session);
        throw;
      }
    }
    if (ratio > state.max_side_ratio) {
      const fio::Format corner_format("(A,E12.4,A,E12.4,A,E12.4)");
      const bool rectangle = is_rectangle(code);
      std::vector<std::string> text;
      text.push_back(fio::write("(A,I6)", "Electrode number :", electrode_number));
      text.emplace_back(rectangle ? "A rectangle segment with corners at" : "A triangular segment with corners at");
      for (int i = 0; i < (rectangle ? 4 : 3); ++i) {
        text.push_back(fio::write(corner_format, " x=", corners[i].x, ", y=", corners[i].y, ", z=", corners[i].z));
      }
      text.emplace_back(rectangle ? " has ratio (length of longest side)/(length of shortest side"
                                  : " has ratio base length to height");
      text.push_back(fio::write("(A,E10.2)", " equal to ", ratio));
      if (after_subdivision) text.back() += " (after subdivision)";
      text.push_back(fio::write("(A,E10.2)", " -which is greater than the maximum value defined by the User,",
                                state.max_side_ratio));
      text.emplace_back("So you probably need to go to \"consistency check\" in the data builder");
      text.emplace_back("and use a larger value.");
      text.emplace_back("See \"consistency check...\" in the Help menu.");
      std::string joined;
      // The number of lines varies, so they are joined here rather than by records(), which takes
      // a fixed list.
      for (const std::string& line : text) {
        if (!joined.empty()) joined += '\n';
        joined += line;
      }
      stop_with(session, joined);
    }
  }
}

}  // namespace tyx
