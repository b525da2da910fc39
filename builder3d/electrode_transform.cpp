/*
 * Applies one scale, shift, reflection and rotation to a range of electrodes, all of them or none.
 * transform_primary_data backs up the list, then hands a copy of each electrode to
 * RecordTransform, which knows which fields of a type are points, lengths, angles or planes and
 * passes them in groups to transform with a code for their meaning. A refused rotation is 1 from
 * transform and false from there upwards; the first one ends the loop, and the range is restored
 * from the backup. start_transform resets the settings and returns false for a list that holds
 * users-equation electrodes.
 */
#include "builder3d/electrode_transform.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "builder3d/electrode_list.hpp"

namespace tyx::builder3d {

namespace {

constexpr double pi = 3.1415926535;
constexpr double smallest_angle = 1e-10;       // degrees; below it no rotation about that axis
constexpr double smallest_rotated = 1e-15;     // a rotated component below it becomes 0
constexpr double smallest_coordinate = 1e-13;  // a transformed coordinate below it becomes 0

bool rotation_requested(const TransformSettings& s) {
  return std::any_of(s.rotation.begin(), s.rotation.end(), [](double a) { return std::fabs(a) > smallest_angle; });
}

bool rotates_about(const TransformSettings& s, int axis) { return std::fabs(s.rotation[axis]) > smallest_angle; }

// Gives -1 for a letter that is no coordinate, which is how transform scales a length 's' without
// shifting or reflecting it.
int axis_of(char letter) { return letter == 'x' ? 0 : (letter == 'y' ? 1 : (letter == 'z' ? 2 : -1)); }

const char* const axis_names[] = {"x", "y", "z"};

// A rotation about `axis` turns the two coordinate planes that contain the
// axis: a reflection symmetry of the header in either of them would no
// longer hold.
bool rotation_refused_by_symmetry(int axis, const symmetry_info& symmetry, BuilderUi& ui) {
  // The two other axes are sorted so that the warning names the planes in x, y, z order: for a
  // rotation about y (1) they come out as 2 and 0, so low is 0, high is 2 and the planes are x=0
  // and z=0.
  const int other1 = (axis + 1) % 3;
  const int other2 = (axis + 2) % 3;
  const int low = std::min(other1, other2);
  const int high = std::max(other1, other2);
  // A symmetry in the third plane, the one normal to the rotation axis, is no obstacle because the
  // rotation maps that plane onto itself.
  if (symmetry.plane_value[low] == 0 && symmetry.plane_value[high] == 0) return false;
  ui.warning(std::string("You have asked for a rotation about the ") + axis_names[axis] +
             " axis,\nbut one or both of the planes " + axis_names[low] + "=0 and " + axis_names[high] +
             "=0 are planes of reflection symmetry,\n"
             "so this rotation is not allowed\n"
             "(because the reflection symmetries would become invalid).\n"
             "You might be able to remove the reflection symmetries, then save,\n"
             "then rotate, then restore the suitably transformed reflection symmetries.\n");
  return true;
}

// The application coordinates of a gradient along `axis` stay right only
// under a rotation about that same axis.
bool gradient_rotation_refused(int axis, const TransformSettings& s, BuilderUi& ui) {
  const int other1 = (axis + 1) % 3;
  const int other2 = (axis + 2) % 3;
  // The angle about the gradient's own axis is not tested here, since such a turn leaves the
  // coordinate along that axis unchanged.
  if (!rotates_about(s, other1) && !rotates_about(s, other2)) return false;
  const int low = std::min(other1, other2);
  const int high = std::max(other1, other2);
  ui.warning(std::string("You have asked for a rotation about the ") + axis_names[low] + " or " + axis_names[high] +
             " axis of an\n"
             "electrode that has two different voltages applied to it.\n"
             "The " +
             axis_names[axis] +
             " values of the points of application of the voltages\n"
             "would then be incorrect.\n"
             "To rotate the electrode, start by making the two voltage\n"
             "numbers the same, then rotate the electrode, then make\n"
             "the voltage numbers different and calculate the new\n"
             "values of the points of application.\n"
             "Check by looking at a potential contour plot.\n");
  return true;
}

// Rotates the point (x, y, z) about x, then y, then z by the angles of the
// settings. Returns false, after its warning, when a rotation is refused.
bool rotate_point(double& x, double& y, double& z, const TransformSettings& s, const symmetry_info& symmetry,
                  BuilderUi& ui) {
  // Each turn acts on the point as the previous one left it, and rotations about different axes do
  // not commute, so the loop order is part of the result. A refusal at a later axis leaves x, y
  // and z partly turned, and the caller must discard them.
  for (int axis = 0; axis < 3; ++axis) {
    if (!rotates_about(s, axis)) continue;
    if (rotation_refused_by_symmetry(axis, symmetry, ui)) return false;
    const double angle = s.rotation[axis] * pi / 180.0;
    const double cos_a = std::cos(angle);
    const double sin_a = std::sin(angle);
    if (axis == 0) {
      // Both new values are computed before either is stored, since each needs both old ones. A
      // positive angle turns +y towards +z, +z towards +x and +x towards +y in the three branches.
      const double y1 = cos_a * y - sin_a * z;
      const double z1 = sin_a * y + cos_a * z;
      y = y1;
      z = z1;
    } else if (axis == 1) {
      const double z1 = cos_a * z - sin_a * x;
      const double x1 = cos_a * x + sin_a * z;
      z = z1;
      x = x1;
    } else {
      const double x1 = cos_a * x - sin_a * y;
      const double y1 = sin_a * x + cos_a * y;
      x = x1;
      y = y1;
    }
  }
  for (double* v : {&x, &y, &z})
    if (std::fabs(*v) < smallest_rotated) *v = 0.0;
  return true;
}

void zero_tiny(double& v) {
  // This also turns -0.0, which reflecting a zero coordinate produces, into plain 0.0.
  if (std::fabs(v) < smallest_coordinate) v = 0.0;
}
void zero_tiny(Point& p) {
  for (double& v : p) zero_tiny(v);
}

// The group transforms of one record.
class RecordTransform {
 public:
  // Only references are kept, so the settings, the symmetry and the user interface must outlive
  // this object.
  RecordTransform(const TransformSettings& settings, const symmetry_info& symmetry, BuilderUi& ui)
      : settings_(settings), symmetry_(symmetry), ui_(ui) {}

  bool point(Point& p) {
    double unused = 0.0;
    return transform(3, p[0], p[1], p[2], unused, "xyzb", settings_, symmetry_, ui_) == 0;
  }
  // The letters of the code must follow the order of the arguments: the length is only scaled,
  // while the point takes all four operations.
  bool length_and_point(double& length, Point& p) {
    return transform(4, length, p[0], p[1], p[2], "sxyz", settings_, symmetry_, ui_) == 0;
  }
  bool length(double& v) {
    double b = 0.0, c = 0.0, d = 0.0;
    return transform(1, v, b, c, d, "sbbb", settings_, symmetry_, ui_) == 0;
  }
  // An angle is the same after a uniform scaling, a shift, a reflection or a rotation, so
  // transform returns at once for this code and v keeps its value.
  bool constant(double& v) {
    double b = 0.0, c = 0.0, d = 0.0;
    return transform(1, v, b, c, d, "cbbb", settings_, symmetry_, ui_) == 0;
  }
  bool one(double& v, const char* code) {
    double b = 0.0, c = 0.0, d = 0.0;
    return transform(1, v, b, c, d, code, settings_, symmetry_, ui_) == 0;
  }
  bool two(double& a, double& b, const char* code) {
    double c = 0.0, d = 0.0;
    return transform(2, a, b, c, d, code, settings_, symmetry_, ui_) == 0;
  }
  bool plane(std::array<double, 4>& p) {
    return transform(4, p[0], p[1], p[2], p[3], "xyzd", settings_, symmetry_, ui_) == 0;
  }
  bool corners(Electrode& e, int count) {
    // A refusal can come after the point has been scaled and shifted, so e is of no use after
    // false; record therefore has to be given a copy.
    for (int k = 0; k < count; ++k)
      if (!point(e.corners[static_cast<std::size_t>(k)])) return false;
    return true;
  }

  // A rectangle in a plane x, y or z = constant becomes, before a rotation,
  // a general rectangle with four corners.
  void make_general_rectangle(Electrode& e) {
    // The values go into locals first because the corners are overwritten below. The new corners
    // run round the rectangle with side 1-2 along the first coordinate of the pair and side 2-3
    // along the second, for rey z and then x, so the two subdivision numbers keep their
    // directions.
    const double v = e.radius1;
    const double p1 = e.corners[0][0], q1 = e.corners[0][1];
    const double p2 = e.corners[1][0], q2 = e.corners[1][1];
    if (e.type_word == "rex") {  // diagonal ends (y, z)
      e.corners = {Point{v, p1, q1}, Point{v, p2, q1}, Point{v, p2, q2}, Point{v, p1, q2}};
    } else if (e.type_word == "rey") {  // diagonal ends (z, x)
      e.corners = {Point{q1, v, p1}, Point{q1, v, p2}, Point{q2, v, p2}, Point{q2, v, p1}};
    } else {  // rez: diagonal ends (x, y)
      e.corners = {Point{p1, q1, v}, Point{p2, q1, v}, Point{p2, q2, v}, Point{p1, q2, v}};
    }
    // The new type stays in the list after a successful rotation; a later transform sees four
    // corners and no longer a plane value.
    e.type_word = "rec";
  }

  bool geometry(Electrode& e) {
    const std::string w = e.type_word;
    const bool rotating = rotation_requested(settings_);
    // Each chain of && stops at the first refusal, so an electrode gives one warning and not one
    // for each of its points. A type that matches no test keeps its geometry and returns true.
    if (w == "cyl" || w == "edi") return length_and_point(e.radius1, e.point1) && point(e.point2);
    if (w == "con" || w == "dis") return length_and_point(e.radius1, e.point1) && length_and_point(e.radius2, e.point2);
    if (w == "sph") {
      // The off-set distance of an off-centred sphere is a length too.
      e.offset *= settings_.scale;
      return length_and_point(e.radius1, e.point1) && point(e.point2) && point(e.point3);
    }
    if (w == "tri") return corners(e, 3);
    if (w == "rec") return corners(e, 4);
    if (w == "edt") return corners(e, 3) && point(e.point1);
    if (w == "str") return corners(e, 3) && length(e.radius1) && point(e.point1);
    if (w == "est") return corners(e, 3) && point(e.point1) && length(e.radius1) && point(e.point2);
    if (w == "ctr") return corners(e, 3) && constant(e.cone_angle) && point(e.axis_a) && point(e.axis_b);
    if (w == "ect") {
      return corners(e, 3) && point(e.point1) && constant(e.cone_angle) && point(e.axis_a) && point(e.axis_b);
    }
    if (w == "cre" || w == "ecr") return corners(e, 4) && length(e.radius1) && point(e.axis_a) && point(e.axis_b);
    if (w == "rex" || w == "rey" || w == "rez") {
      // transform does not rotate a lone coordinate or a pair of different ones, it would only
      // scale, shift and reflect them; a rectangle that is to be rotated therefore needs full
      // points first.
      if (rotating) {
        make_general_rectangle(e);
        return corners(e, 4);
      }
      const char* value_code = w == "rex" ? "xbbb" : (w == "rey" ? "ybbb" : "zbbb");
      // The pairs are stored in cyclic order, z before x for rey, and the letters must match or
      // each value would get the shift of the wrong axis.
      const char* pair_code = w == "rex" ? "yzbb" : (w == "rey" ? "zxbb" : "xybb");
      return one(e.radius1, value_code) && two(e.corners[0][0], e.corners[0][1], pair_code) &&
             two(e.corners[1][0], e.corners[1][1], pair_code);
    }
    return true;
  }

  bool voltages(Electrode& e) {
    if (is_interface(e)) return point(e.ref_point);
    // With equal voltage numbers there is no gradient, so the application coordinates do not
    // matter and cannot cause a rotation to be refused.
    if (e.volt1 == e.volt2) return true;
    const char* code = e.gradient_dir == 1 ? "xxbb" : (e.gradient_dir == 2 ? "yybb" : "zzbb");
    return two(e.apply1, e.apply2, code);
  }

  bool options(Electrode& e) {
    const std::string& w = e.type_word;
    if (!(w == "sph" || w == "cyl" || w == "con" || w == "dis")) return true;
    if (e.stretch_on != 0 && !(point(e.stretch_from) && point(e.stretch_to) && point(e.stretch_mid))) return false;
    if (e.clip_on != 0) {
      // The clamp keeps the index inside the array whatever the count says. The min or max kind of
      // a plane needs no change, because transform moves the normal and d together and, for a
      // positive scale, the same side of the electrode is still removed.
      const int planes = std::clamp(e.clip_count, 0, max_clip_planes);
      for (int k = 0; k < planes; ++k)
        if (!plane(e.clip_planes[static_cast<std::size_t>(k)])) return false;
    }
    return true;
  }

  // Transforms every group of `e`; false when a rotation was refused.
  bool record(Electrode& e) {
    if (e.type_word == "usr") return true;
    if (!geometry(e) || !voltages(e) || !options(e)) return false;
    for (Point& p : e.corners) zero_tiny(p);
    for (Point* p : {&e.point1, &e.point2, &e.point3, &e.axis_a, &e.axis_b, &e.ref_point, &e.stretch_from,
                     &e.stretch_to, &e.stretch_mid})
      zero_tiny(*p);
    for (auto& plane : e.clip_planes)
      for (double& v : plane) zero_tiny(v);
    if (!is_interface(e)) {
      zero_tiny(e.apply1);
      zero_tiny(e.apply2);
    }
    return true;
  }

 private:
  const TransformSettings& settings_;
  const symmetry_info& symmetry_;
  BuilderUi& ui_;
};

}  // namespace

bool start_transform(ElectrodeList& list, TransformSettings& settings, BuilderUi& ui) {
  // Later calls keep the range as it stands even when the count has changed;
  // transform_primary_data cuts it to the list.
  if (!settings.range_set) {
    settings.last = list.count;
    settings.range_set = true;
  }
  settings.scale = 1.0;
  settings.shift = {0.0, 0.0, 0.0};
  settings.reflect = {0, 0, 0};
  settings.rotation = {0.0, 0.0, 0.0};
  // The settings are reset and the backup is taken before the types are checked, so both have
  // happened even when false is returned.
  backup_electrodes(list);
  for (int k = 0; k < list.count; ++k) {
    if (list.items[static_cast<std::size_t>(k)].type_word == "usr") {
      ui.warning(
          "At least one of the electrodes is defined by users equations"
          "\nand so the transform option cannot be used.");
      return false;
    }
  }
  return true;
}

int transform(int count, double& a, double& b, double& c, double& d, const char* code,
              const TransformSettings& s, const symmetry_info& symmetry, BuilderUi& ui) {
  const std::string kind(code);
  if (kind == "cbbb") return 0;
  const bool rotating = rotation_requested(s);
  if (kind == "xyzd") {
    // The plane a*x + b*y + c*z = d of the scaled and shifted points.
    d = s.scale * d + a * s.shift[0] + b * s.shift[1] + c * s.shift[2];
    // Reflection changes the sign of the normal component and leaves d. With scale 2, x shift 1
    // and reflection in x, the plane x = 3 gets d = 2*3 + 1*1 = 7 and a = -1, that is -x = 7; the
    // point x = 3 goes through 6 and 7 to -7, which lies on it.
    if (s.reflect[0] != 0) a = -a;
    if (s.reflect[1] != 0) b = -b;
    if (s.reflect[2] != 0) c = -c;
    // Only the normal turns: a rotation about the origin does not change the plane's distance from
    // it, so d stays.
    if (rotating && !rotate_point(a, b, c, s, symmetry, ui)) return 1;
    return 0;
  }

  double* values[] = {&a, &b, &c, &d};
  const int n = std::clamp(count, 0, 4);
  for (int k = 0; k < n; ++k) {
    double& v = *values[k];
    // The scale is applied before the letter is looked at, so count must end before the 'b'
    // letters.
    v *= s.scale;
    const int axis = axis_of(kind[static_cast<std::size_t>(k)]);
    if (axis < 0) continue;
    v += s.shift[axis];
    if (s.reflect[axis] != 0) v = -v;
  }
  if (!rotating) return 0;
  if (kind.compare(0, 2, "sb") == 0) return 0;
  // Two application coordinates along one axis.
  if (kind == "xxbb" || kind == "yybb" || kind == "zzbb") {
    return gradient_rotation_refused(axis_of(kind[0]), s, ui) ? 1 : 0;
  }
  if (kind == "xyzb") return rotate_point(a, b, c, s, symmetry, ui) ? 0 : 1;
  if (kind == "sxyz") return rotate_point(b, c, d, s, symmetry, ui) ? 0 : 1;
  return 0;
}

void transform_primary_data(ElectrodeList& list, const TransformSettings& settings, const symmetry_info& symmetry,
                            BuilderUi& ui) {
  // This must come before the first change, as the backup is what a refused rotation is undone
  // from.
  backup_electrodes(list);
  // A range of 0 to 99 in a list of 5 becomes 1 to 5; a range left empty by the cut changes
  // nothing and shows nothing.
  const int first = std::max(settings.first, 1);
  const int last = std::min(settings.last, list.count);
  if (list.count == 0 || first > last) return;

  RecordTransform transformer(settings, symmetry, ui);
  bool refused = false;
  for (int number = first; number <= last && !refused; ++number) {
    Electrode e = list.items[static_cast<std::size_t>(number - 1)];
    if (transformer.record(e)) {
      list.items[static_cast<std::size_t>(number - 1)] = std::move(e);
    } else {
      refused = true;
    }
  }
  if (refused) {
    // Electrodes already replaced return to their old state; those from the refused one onwards
    // were never stored, so for them the copy changes nothing.
    for (int number = first; number <= last; ++number) {
      list.items[static_cast<std::size_t>(number - 1)] = list.backup[static_cast<std::size_t>(number - 1)];
    }
  }
  show_electrode(list, last - 1, ui);
}

}  // namespace tyx::builder3d
