// Test support for the division of axial electrodes: a session with a
// recording user interface, a recording primary-segment writer, and axial
// electrodes whose sector and frame come from the symmetry checks.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/session.hpp"
#include "geometry3d/axial_division.hpp"
#include "geometry3d/symmetry_checks.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx::test {

using tyx::testing::RecordingUserInterface;

inline double triangle_area(const Vec3& a, const Vec3& b, const Vec3& c) { return 0.5 * norm(cross(b - a, c - a)); }

inline double segment_area(const PrimarySegmentRecordArgs& s) {
  double area = triangle_area(s.corners[0], s.corners[1], s.corners[2]);
  if (s.kind == "cyl") area += triangle_area(s.corners[0], s.corners[2], s.corners[3]);
  return area;
}

inline int corner_count(const PrimarySegmentRecordArgs& s) { return s.kind == "cyl" ? 4 : 3; }

struct DivisionRun {
  RecordingUserInterface ui;
  Session session{ui};
  std::vector<PrimarySegmentRecordArgs> segments;
  bool aborted = false;

  // An axial electrode on the axis C1 -> C2 with its in-plane flags, sector
  // count and frame from VIOLAT and REMOVE for the plane codes given.
  AxialElectrode axial(const std::string& kind, Vec3 C1, Vec3 C2, double a1, double a2, int p, int q,
                       std::array<int, 4> codes = {0, 0, 0, 0}, Vec3 S = {}, double e = 0.001) {
    AxialElectrode el;
    el.kind = kind;
    el.centres = {C1, C2};
    el.radii = {a1, a2};
    el.sphere_centre = S;
    el.p = p;
    el.q = q;
    el.consistency_error = e;
    el.first_radius = a1;
    el.data.nv1 = 1;
    el.data.nv2 = 1;
    el.data.colour = 1;
    el.data.electrode_number = 1;
    el.plane_codes = codes;
    SymmetryArray symmetry{codes[0], codes[1], codes[2], codes[3], 0, 0, 0, 0};
    VIOLAT(session, kind, el.centres, symmetry, el.in_plane, e, 1, a1, -1, ViolationContext{});
    el.sector_count = 0;
    SectorFrame frame;
    REMOVE(el.in_plane, el.centres, e, el.sector_count, el.axis, el.length, frame, kind);
    el.frame = {frame.u, frame.v};
    return el;
  }

  // Runs DIVIDE; false when the run was stopped by an error box.
  bool divide(AxialElectrode& el, const DivisionSettings& settings = {}) {
    segments.clear();
    aborted = false;
    try {
      DIVIDE(session, el, settings, [this](PrimarySegmentRecordArgs& s) { segments.push_back(s); });
    } catch (const RunAborted&) {
      aborted = true;
    }
    return !aborted;
  }

  int count_with_index(int index) const {
    int n = 0;
    for (const PrimarySegmentRecordArgs& s : segments) n += s.end_circle_index == index ? 1 : 0;
    return n;
  }
  double total_area() const {
    double a = 0.0;
    for (const PrimarySegmentRecordArgs& s : segments) a += segment_area(s);
    return a;
  }
};

}  // namespace tyx::test
