/*
 * Finds the size of a planar system and warns about electrodes whose ends or mid-points are badly
 * placed. `ENDS` first works out the size, then, if the printing level allows, tests both ends of
 * each electrode against the ends of all electrodes and their mirror images, and lastly compares
 * mid-points to find overlaps. Warnings go to the open output channels, and the end warnings also
 * to a pause message at higher printing levels. The electrode records are only read.
 */
#include "geometry2d/electrode_ends.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "common/whole_numbers.hpp"

namespace tyx::geometry2d {

namespace {

struct Point {
  double r = 0.0;
  double z = 0.0;
};

double squared_distance(const Point& a, const Point& b) {
  const double dr = a.r - b.r;
  const double dz = a.z - b.z;
  return dr * dr + dz * dz;
}

// The reflections of a point in the planes of symmetry, the point itself first.
std::vector<Point> images(const Point& p, const ReflectionSigns& signs) {
  // The second reflection works on the list as it stands after the first, so two planes give four
  // points: (1, 2) yields (1, 2), (-1, 2), (1, -2) and (-1, -2). The original must stay at index
  // 0, because the free-end test skips that entry.
  std::vector<Point> out{p};
  if (signs[0] != 0) out.push_back({-p.r, p.z});
  if (signs[1] != 0) {
    // The length is fixed before the loop, since the loop itself lengthens `out`.
    const std::size_t n = out.size();
    for (std::size_t i = 0; i < n; ++i) out.push_back({out[i].r, -out[i].z});
  }
  return out;
}

// Such electrodes get no warnings of their own and are left out of the mid-point test, but their
// ends still count as neighbours in the free-end test.
bool is_users_equation(const SegmentRecord& r) { return r(el::type_code) > 10.0; }

Point first_end(const SegmentRecord& r) { return {r(el::first_end), r(el::first_end + 1)}; }
Point second_end(const SegmentRecord& r) { return {r(el::second_end), r(el::second_end + 1)}; }
Point mid_point(const SegmentRecord& r) { return {r(el::mid_point), r(el::mid_point + 1)}; }

// The two position lines of an electrode; `indent` blanks before "and".
std::string position_lines(const std::string& lead, const std::string& label, const SegmentRecord& r, int indent) {
  // The label must be 4 characters wide for `A4`. The callers choose `indent` so that the two
  // brackets line up: 14 blanks and "and " take the 18 columns of "Electrode between ".
  const fio::Format f("(A,A4,A,F9.4,A,F9.4,A)");
  const Point a = first_end(r);
  const Point b = second_end(r);
  return fio::write(f, lead, label, ",z) = (", a.r, ",", a.z, ")") + "\n" +
         fio::write(f, std::string(static_cast<std::size_t>(indent), ' ') + "and ", label, ",z) = (", b.r, ",", b.z,
                    ")");
}

// A channel that is not open is passed over, so `ENDS` can run before the information box or the
// ray output file exists.
void write_out(Session& session, const ElectrodeInputRecords& records, const std::string& text) {
  if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, text);
  if (records.output_headers != 0 && session.units.is_open(channel::ray_output)) {
    session.units.write(channel::ray_output, text);
  }
}

}  // namespace

void ENDS(Session& session, const ElectrodeInputRecords& records, const ReflectionSigns& signs, int electrode_count,
          double& system_size, int printing_level) {
  const SegmentTable& table = records.segments;
  const int n = electrode_count;
  const bool rotational = records.geometry_kind != 'p';

  // Done before the printing level is tested, so the size is set at every level. For rotational
  // symmetry `system_size` keeps the caller's value.
  if (!rotational) {
    double X = 0.0;
    double Z = 0.0;
    for (int j = 1; j <= n; ++j) {
      for (const Point& p : {first_end(table[j]), second_end(table[j])}) {
        X = std::max(X, std::fabs(p.r));
        Z = std::max(Z, std::fabs(p.z));
      }
    }
    // A plane of symmetry doubles the extent across it: with largest |x| 3 and |z| 5 and a plane
    // for x only, the size is max(6, 5) = 6.
    if (signs[0] != 0) X *= 2.0;
    if (signs[1] != 0) Z *= 2.0;
    system_size = std::max(X, Z);
  }
  if (printing_level < 1) return;

  const std::string label = rotational ? "(rho" : "  (x";
  std::vector<double> tolerance(static_cast<std::size_t>(n) + 1, 0.0);
  double end_tolerance = 0.0;
  for (int j = 1; j <= n; ++j) {
    tolerance[static_cast<std::size_t>(j)] = 0.001 * table[j](el::length);
    // The first electrode starts the minimum, as the initial 0.0 would otherwise win. Lengths 5
    // and 2 give tolerances 0.005 and 0.002 and an end tolerance of 0.002, so the shortest
    // electrode sets the limit for all.
    end_tolerance = j == 1 ? tolerance[1] : std::min(end_tolerance, tolerance[static_cast<std::size_t>(j)]);
  }
  const double end_tolerance2 = end_tolerance * end_tolerance;

  // An end is free when no end of any image of any electrode (electrode i
  // itself unmirrored excepted) lies within the end tolerance.
  const auto is_free = [&](int i, const Point& p) {
    if (rotational && std::fabs(p.r) <= tolerance[static_cast<std::size_t>(i)]) return false;  // on the axis
    for (int j = 1; j <= n; ++j) {
      for (const Point& end : {first_end(table[j]), second_end(table[j])}) {
        const std::vector<Point> mirrored = images(end, signs);
        // For the electrode itself the unmirrored ends are skipped, or each end would find itself
        // at distance zero and none would be free. Its mirror images still count, so an end lying
        // on a plane of symmetry is not free.
        for (std::size_t k = j == i ? 1 : 0; k < mirrored.size(); ++k) {
          if (squared_distance(p, mirrored[k]) <= end_tolerance2) return false;
        }
      }
    }
    return true;
  };

  for (int i = 1; i <= n; ++i) {
    const SegmentRecord& r = table[i];
    if (is_users_equation(r)) continue;
    const bool first_free = is_free(i, first_end(r));
    const bool second_free = is_free(i, second_end(r));
    const double t = r(el::subdivision_type);
    // The count is stored as a floating-point value in the record, hence the conversion. A single
    // subdivision does not suppress a warning; it adds the note that the warning can be ignored.
    const bool one_subdivision = whole(r(el::subdivisions)) == 1;

    const std::string positions = position_lines("Electrode between ", label, r, 14);
    std::string info;
    std::string pause;
    // The order of the cases matters, as at most one warning is given. With both ends free and a
    // type of 102 none of the three applies: the third needs a first end that is not free.
    if (first_free && second_free && t < 101.05) {
      info = "Warning:\n" + positions +
             "\nhas 2 free ends, which is not recommended\n -better to divide into two\n"
             " or to use option to concentrate subdivisions at both ends.\n";
      pause = "Warning:\n" + positions +
              "\nhas 2 free ends, which is not recommended\n -better to divide into two,\n"
              " or to use option to concentrate subdivisions at both ends.\n"
              "This pause message disappears at lower print levels.";
    } else if (first_free && t < 1.99) {
      info = "Warning:\n" + positions + "\nhas its first end free, but does not have subdivision type >= 2 (see Help).";
      pause = " Warning:\n" + positions +
              "\nhas its first end free, but does not have subdivision type >= 2 (see Help).\n"
              "This pause message disappears at lower print levels.";
    } else if (!first_free && second_free && t > -1.99) {
      info = "Warning:\n" + positions +
             "\nhas its second end free, but does not have subdivision type <= -2 (see Help).\n"
             "(Ignore this if adaptive segmentation will be used later.)";
      pause = " Warning:\n" + positions +
              "\nhas its second end free, but does not have subdivision type <= -2 (see Help).\n"
              "This pause message disappears at lower print levels.\n"
              "(Ignore this if adaptive segmentation will be used later.)";
    }
    if (!info.empty()) {
      write_out(session, records, info);
      // At level 1 the warnings are only written out; from level 2 the program also shows the
      // pause message.
      if (printing_level >= 2) {
        MessageLines lines;
        CLEAR_S(lines);
        lines.set_records(1, pause);
        if (one_subdivision) {
          lines.set(7, "");
          lines.set(8, "But the number of subdivisions is 1, so this message can be ignored");
          lines.set(9, "if the total number of segments is not increased later.");
        }
        PAUSE_MESSAGE(session, lines);
      }
      if (one_subdivision) {
        write_out(session, records,
                  "But the number of subdivisions is 1, so this message can be\n"
                  "ignored if the total number of segments is not increased later.");
      }
    }

    // Mid-points nearly the same as that of another electrode or an image of it.
    const double ti = tolerance[static_cast<std::size_t>(i)];
    // Each pair is visited from both sides, so an overlap is reported once under electrode i and
    // again under electrode j.
    for (int j = 1; j <= n; ++j) {
      if (j == i || is_users_equation(table[j])) continue;
      const double tj = tolerance[static_cast<std::size_t>(j)];
      // The smaller tolerance of the two applies, so a long electrode does not claim a short one
      // near its middle: lengths 5 and 2 give a limit of 0.002 squared, 4.0e-6.
      const double limit = std::min(ti * ti, tj * tj);
      for (const Point& m : images(mid_point(table[j]), signs)) {
        if (squared_distance(mid_point(r), m) < limit) {
          write_out(session, records,
                    " Warning:\n" + position_lines(" Electrode between ", label, r, 15) +
                        "\n has a mid-point very near to that of\n" +
                        position_lines(" electrode between ", label, table[j], 15) +
                        "\n -perhaps after reflection in a plane of symmetry.\n"
                        " Do they overlap (which is not allowed)?");
        }
      }
    }
  }
}

}  // namespace tyx::geometry2d
