// Geometry lines of the rotational electrodes: spheres and sphere zones,
// cylinders, cones, discs and evenly divided discs, with their solid forms.
// Every length is compared within the consistency error e, a fraction of a
// length of the electrode. Lengths in mm.
#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"
#include "geometry3d/electrode_record.hpp"
#include "geometry3d/reader_messages.hpp"

namespace tyx::reader {

namespace {

// Absolute floor in mm below which a radius counts as zero. The tests with e cannot do this,
// because their limits shrink along with the radius.
constexpr double smallest_radius = 1e-10;
// An inner radius of exactly a tenth of the outer one is still accepted.
constexpr double largest_radius_ratio = 10.001;

// The two forms differ by one blank before the four-column number, and each message below picks
// the one it prints.
std::string electrode_line(int electrode_number) {
  return "Electrode number" + int_field(electrode_number, 4);
}
std::string electrode_line_spaced(int electrode_number) {
  return "Electrode number " + int_field(electrode_number, 4);
}

[[noreturn]] void zero_radius_error(ReaderCall& call) {
  report_error(call.session, electrode_line(call.electrode_number) + " has a zero radius");
}

[[noreturn]] void axis_too_short_error(ReaderCall& call) {
  report_error(call.session, electrode_line_spaced(call.electrode_number) + "\nSpecified axis is too short.");
}

// Reads x, y, z of a point from the next line.
Vec3 read_point(ReaderCall& call) {
  Vec3 p;
  read_values(call, FormatHint::plain, p.x, p.y, p.z);
  return p;
}

// Enters the current solid electrode in SolidElectrodes: kind, axis between
// the two end-circle centres, end radii and the radius of a sphere about the
// axis midpoint that encloses it.
void enter_solid(ReaderCall& call, double kind) {
  ElectrodeRecord& r = call.record;
  SolidElectrodes& solids = call.records.solid_electrodes;
  // Tested before the count is raised, so a full table is not written past its end.
  if (solids.count + 1 > SolidElectrodes::max_solids)
    report_error(call.session, "Maximum number of solid electrodes is 100");

  const Vec3 c1 = r.geometry.end_centre[0];
  const Vec3 c2 = r.geometry.end_centre[1];
  const double L = distance(c1, c2);
  // Written as a negated comparison so that a NaN length is refused as well; the axis is divided
  // by L further down.
  if (!(L > 0.0)) {
    // Without an axis the solid has no direction and no length.
    report_error(call.session, electrode_line(call.electrode_number) +
                                   "\nA solid electrode must have an axis of non-zero length,"
                                   "\nbut the centres of its two end circles coincide.");
  }
  solids.count += 1;
  SolidElectrodeRecord& s = solids[solids.count];
  // Resetting the whole record matters because the sphere radius and centre are filled in for
  // spheres only.
  s = SolidElectrodeRecord{};
  // Cylinders and cones arrive here with the signs of their radii still on, as those are dropped
  // only later in their reader.
  const double r1 = std::fabs(r.geometry.end_radius[0]);
  const double r2 = std::fabs(r.geometry.end_radius[1]);
  s(solid::kind) = kind;
  s.set_vec(solid::midpoint, (c1 + c2) / 2.0);
  s.set_vec(solid::axis, (c2 - c1) / L);
  s(solid::axis_length) = L;
  s(solid::end_radius1) = r1;
  s(solid::end_radius2) = r2;
  if (kind == solid::sphere_kind) {
    s(solid::sphere_radius) = r.geometry.radius;
    s.set_vec(solid::sphere_centre, r.geometry.centre);
  }
  const double r_large = std::max(r1, r2);
  // This is the distance from the axis midpoint to the rim of the larger end circle: radius 3 and
  // length 8 give sqrt(9 + 16) = 5.
  s(solid::enclosing_radius) = std::sqrt(r_large * r_large + (L / 2.0) * (L / 2.0));
  // The number is kept in a real field; the added 0.1 makes truncation give it back, so 7 is
  // stored as 7.1 and truncates to 7.
  s(solid::electrode_number) = call.electrode_number + 0.1;
}

// The flag in the record is set for each electrode, but the one in the shared state is only ever
// raised here, so a later electrode without inscribing does not clear it.
void set_inscribing(ReaderCall& call, int on) {
  call.record.inscribing_on = on;
  if (on == 1) call.state.inscribing_used = 1;
}

[[noreturn]] void bounding_circle_error(ReaderCall& call, const char* which, const Vec3& circle_centre) {
  const ElectrodeRecord& r = call.record;
  const Vec3& C = r.geometry.centre;
  report_error(call.session, electrode_line(call.electrode_number) + " -a sphere\nCentre of " + which +
                                 " bounding circle is at x,y,z=\n" +
                                 exp_fields({circle_centre.x, circle_centre.y, circle_centre.z}, 10, 2) +
                                 "\nwhich is inconsistent with radius " + exp_fields({r.geometry.radius}, 10, 2) +
                                 "\nand centre of sphere at x,y,z=\n" + exp_fields({C.x, C.y, C.z}, 10, 2) +
                                 "\nIs the consistency error too small?"
                                 "\n-See \\databuilder\\consistency check"
                                 "\nor search for \"consistency...\" in the Help menu.");
}

// Reads the sphere line and then the centres of two bounding circles, and derives the circle radii
// from them. On return end 0 is the larger circle, and a circle that shrinks to a pole has radius
// exactly 0.
void read_sphere(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  RotationalGeometry& g = r.geometry;
  const double e = call.consistency_error();

  // Radius, centre and an optional off-set distance on one line.
  const std::string line = read_text_line(call, FormatHint::plain);
  double R = 0.0;
  Vec3 C;
  double offset = 0.0;
  // Five numbers are tried first because the off-set is optional. When that fails the off-set is
  // put back to 0 and four are tried; if these fail too, the unit steps back so that read_values
  // meets the same line again.
  if (fio::read_list(line, R, C.x, C.y, C.z, offset) != fio::IoStat::ok) {
    offset = 0.0;
    if (fio::read_list(line, R, C.x, C.y, C.z) != fio::IoStat::ok) {
      call.session.units.backspace(channel::input_data);
      read_values(call, FormatHint::plain, R, C.x, C.y, C.z);
    }
  }
  call.state.sphere_offset = offset;
  const char letter = call.header().inscribing_letter;
  // The sign of R must be used before the next line drops it: letter 'a' inscribes whatever the
  // sign, 's' only for a positive radius.
  set_inscribing(call, (letter == 'a' || (letter == 's' && R > 0.0)) ? 1 : 0);
  R = std::fabs(R);
  g.radius = R;
  g.centre = C;
  if (R < smallest_radius) zero_radius_error(call);

  const char* names[] = {"first", "second"};
  for (int k = 0; k < 2; ++k) {
    g.end_centre[k] = read_point(call);
    // Squared radius of the circle cut at this centre: R = 5 with the centre 3 away gives 25 - 9 =
    // 16, hence radius 4. With e = 0.01 a value down to -0.0025 passes as rounding, and anything
    // below +0.0025 becomes radius 0, so the square root never sees a negative number.
    const double d = R * R - norm2(C - g.end_centre[k]);
    if (d < -R * R * e * e) bounding_circle_error(call, names[k], g.end_centre[k]);
    g.end_radius[k] = d >= R * R * e * e ? std::sqrt(d) : 0.0;
  }
  // The cross product is the two distances times the sine of the angle between them, so it
  // vanishes for centres on one line through C. It is also zero when a circle lies at C itself,
  // which lets a hemisphere pass.
  if (norm(cross(g.end_centre[1] - C, g.end_centre[0] - C)) > R * R * e) {
    report_error(call.session, electrode_line(call.electrode_number) +
                                   "\nThe centres of the two bounding circles are not colinear"
                                   "\nwith the centre of the sphere at x,y,z=\n" +
                                   exp_fields({C.x, C.y, C.z}, 10, 2) +
                                   "\nIs the consistency error too small?"
                                   "\n-See \\databuilder\\consistency check"
                                   "\nor search for \"consistency...\" in the Help menu.");
  }
  // Radius and centre are swapped together so that each circle stays whole. The tests below rely
  // on end 0 being the larger.
  if (g.end_radius[1] > g.end_radius[0]) {
    std::swap(g.end_radius[0], g.end_radius[1]);
    std::swap(g.end_centre[0], g.end_centre[1]);
  }
  if (g.end_radius[1] < e * R) g.end_radius[1] = 0.0;
  // As end 0 is the larger, this means that both circles are mere points.
  if (g.end_radius[0] < e * R) {
    report_error(call.session, electrode_line(call.electrode_number) + "\nSphere centred at x,y,z=\n" +
                                   exp_fields({C.x, C.y, C.z}, 10, 2) +
                                   "\nDefining a whole sphere by 2 points at ends of a diameter"
                                   "\nis not allowed (because arbitrariness of direction of"
                                   "\naxis makes it impossible to deal with planes of"
                                   "\nreflection symmetry)  -use 2 hemispheres instead");
  }
  // The size is the radius of the larger bounding circle, not that of the sphere: circles of 4 and
  // 3 on a sphere of radius 5 give 4.
  r.electrode_size = g.end_radius[0];
  lower_reference_length(call);
  if (r.solid == 1) enter_solid(call, solid::sphere_kind);
}

// The radii keep their signs until the inscribing choice has been made, so the tests before that
// compare magnitudes. The steps must stay in this order: sort the ends, check the ratio and the
// axis, choose inscribing, drop the signs.
void read_cylinder_cone_disc(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  RotationalGeometry& g = r.geometry;
  const double e = call.consistency_error();
  const bool cone = r.type_word == "con";
  const bool disc = r.type_word == "dis";

  read_values(call, FormatHint::plain, g.end_radius[0], g.end_centre[0].x, g.end_centre[0].y, g.end_centre[0].z);
  // A cylinder gives only a point on its second line and takes over the first radius, sign
  // included; the other types start that line with a radius of their own.
  if (r.type_word == "cyl") {
    g.end_centre[1] = read_point(call);
    g.end_radius[1] = g.end_radius[0];
  } else {
    read_values(call, FormatHint::plain, g.end_radius[1], g.end_centre[1].x, g.end_centre[1].y,
                g.end_centre[1].z);
  }
  // These are references, so the swaps and assignments below change the record itself.
  double& r1 = g.end_radius[0];
  double& r2 = g.end_radius[1];
  if (std::fabs(r2) > std::fabs(r1)) {
    std::swap(r1, r2);
    // The first point of a disc becomes its centre at the end of this function, so swapping the
    // points would move the disc. The ends of a cone must follow their radii.
    if (cone) std::swap(g.end_centre[0], g.end_centre[1]);  // a disc keeps its two points
  }
  if (disc) {
    if (std::fabs(r2) < e * std::fabs(r1)) {
      report_error(call.session, electrode_line_spaced(call.electrode_number) +
                                     "\nA zero inner radius is not allowed for an ordinary disc"
                                     "\n(because some of the triangular segments near the centre"
                                     "\nmight be too long and thin when it is subdivided)."
                                     "\nUse the evenly divided type of disc."
                                     "\nOr put another disc (or series of discs) inside the inner hole.");
    }
    // With an outer radius of 10 an inner one of 1 passes (10.001 is not below 10), while 0.999
    // gives about 9.991 and is refused.
    if (std::fabs(r2) * largest_radius_ratio < std::fabs(r1)) {
      report_error(call.session, electrode_line_spaced(call.electrode_number) +
                                     "\nFor an ordinary disc the smaller radius should be"
                                     "\ngreater than the larger radius divided by 10"
                                     "\n(because some of the triangular segments near the centre"
                                     "\nmight be too long and thin when it is subdivided)."
                                     "\nDivide the present disc into a set of 2 or more"
                                     "\nnestled -ie touching- discs.");
    }
  }
  if (cone) {
    if (std::fabs(r2) < e * std::fabs(r1)) {
      // An exact zero matters below: with letter 's' inscribing needs both radii positive, so a
      // pointed cone gets it only with letter 'a'.
      r2 = 0.0;  // a pointed cone
      if (call.records.uneven_division == 1 && call.printing_level >= 1) {
        report_warning(call.session, "Warning\n" + electrode_line_spaced(call.electrode_number) +
                                         "\nAn uneven distribution of subdivisions in the axial"
                                         "\ndirection for a cone with a closed end"
                                         "\n -ie a pointed cone- can cause difficulties."
                                         "\nSearch for \"users equations\" or \"shap3d48\" in the Help menu"
                                         "\nfor a better and more controlled way to simulate a cone."
                                         "\nThis message is suppressed at lower printing levels.");
      }
    } else if (std::fabs(r2) * largest_radius_ratio < std::fabs(r1)) {
      report_error(call.session, electrode_line_spaced(call.electrode_number) +
                                     "\nFor a cone the smaller radius should either be zero"
                                     "\nor greater than the larger radius divided by 10"
                                     "\n(because some of the triangular segments might be too"
                                     "\nlong and thin when it is subdivided)."
                                     "\nDivide the present cone into a set of 2 or more"
                                     "\nnestled -ie touching- cones.");
    }
  }
  // Both sides are squares, so the axis must be at least 1e-5 of the larger radius: 1e-4 mm for a
  // radius of 10 mm. This holds for a disc too, whose two points must differ to give a direction.
  if (norm2(g.end_centre[0] - g.end_centre[1]) < r1 * r1 * 1e-10) axis_too_short_error(call);
  if (r.solid == 1) enter_solid(call, cone ? solid::cone_kind : solid::cylinder_kind);

  const char letter = call.header().inscribing_letter;
  // Has to come before the signs are dropped, since 's' takes a negative radius as a request for
  // no inscribing.
  int on = (letter == 'a' || (letter == 's' && r1 > 0.0 && r2 > 0.0)) ? 1 : 0;
  if (disc) on = 0;
  set_inscribing(call, on);

  r1 = std::fabs(r1);
  r2 = std::fabs(r2);
  // Two zero radii get past the ratio tests above, whose strict comparisons are false for 0
  // against 0, and are caught here.
  if (r1 < smallest_radius) zero_radius_error(call);
  // The difference is compared with e times the mean radius: for 10 and 9.95 with e = 0.01, 0.05
  // is below 0.09975 and the radii count as equal.
  if (std::fabs(r1 - r2) < (r1 + r2) * e / 2.0) {
    if (cone) {
      r.type_word = "cyl";  // a cone with equal ends is a cylinder
    } else if (disc) {
      report_error(call.session, electrode_line_spaced(call.electrode_number) + "\nThe 2 radii of a disc are " +
                                     exp_fields({r1, r2}, 10, 2) +
                                     "\nand so are within the inaccuracy of read-in data, " +
                                     exp_fields({call.consistency_error()}, 10, 2) +
                                     "\nas specified by the User."
                                     "\nUse \"consistency error\" in the data builder,"
                                     "\nor search for \"inaccuracy of read-in...\" in the Help menu.");
    }
  }
  if (disc) g.centre = g.end_centre[0];
  r.electrode_size = r1;
  lower_reference_length(call);
}

// Only one radius is read. The first point is the centre and the second serves to give the axis.
void read_evenly_divided_disc(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  RotationalGeometry& g = r.geometry;
  read_values(call, FormatHint::plain, g.end_radius[0], g.end_centre[0].x, g.end_centre[0].y, g.end_centre[0].z);
  g.end_centre[1] = read_point(call);
  // The sign of a radius only carries the inscribing choice, which an evenly
  // divided disc never takes: its size is the magnitude.
  g.end_radius[0] = std::fabs(g.end_radius[0]);
  const double r1 = g.end_radius[0];
  if (r1 < smallest_radius) zero_radius_error(call);
  // The limit is stricter than for the other types: 1e-4 on the squares means an axis of at least
  // 1% of the radius, or 0.1 mm for a radius of 10 mm.
  if (norm2(g.end_centre[0] - g.end_centre[1]) < r1 * r1 * 1e-4) axis_too_short_error(call);
  g.centre = g.end_centre[0];
  r.electrode_size = r1;
  lower_reference_length(call);
  set_inscribing(call, 0);
}

}  // namespace

// Any word other than "sph" and "edi" goes to the last reader, which treats one that is not "cyl",
// "con" or "dis" as having a radius on its second line, so the caller must pass rotational types
// only.
void read_rotational_geometry(ReaderCall& call) {
  const std::string& word = call.record.type_word;
  if (word == "sph") {
    read_sphere(call);
  } else if (word == "edi") {
    read_evenly_divided_disc(call);
  } else {
    read_cylinder_cone_disc(call);
  }
}

}  // namespace tyx::reader
