// The tables of the linear charge model of dielectric problems: for every
// segment the touching segments nearest to it (reflection images included),
// and the surface density that varies linearly across it, estimated from
// theirs.
//
// Both tables cover segments 1..m, m the linear-charge segment count (the
// final segments less the virtual cathode segments and the segments whose
// charges are imported); a segment beyond m has no entries and keeps its
// uniform charge. An empty table (count 0) means the model has not been set
// up: every segment is then uniformly charged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tyx {

// One neighbour of a segment: segment j, or the reflection image of j that
// touches it, and the distance (mm) between the two centres.
struct NeighbourEntry {
  static constexpr double empty_distance = 1.0e10;

  int segment = 0;  // 0 in an empty entry
  // Per plane x=0, y=0, z=0, x=y: 1 not reflected, 2 reflected in that plane.
  std::array<std::uint8_t, 4> image{1, 1, 1, 1};
  double distance = empty_distance;
};

// Up to 10 neighbours of each segment, in order of increasing distance.
struct NeighbourTable {
  static constexpr int entries_per_segment = 10;

  int segment_count = 0;
  std::vector<NeighbourEntry> entries;

  // Empties the table for segments 1..m.
  void reset(int m) {
    segment_count = m;
    entries.assign(static_cast<std::size_t>(m) * entries_per_segment, NeighbourEntry{});
  }
  // Entry a (1..10) of segment i (1..segment_count).
  NeighbourEntry& entry(int i, int a) { return entries[index(i, a)]; }
  const NeighbourEntry& entry(int i, int a) const { return entries[index(i, a)]; }

 private:
  static std::size_t index(int i, int a) {
    return static_cast<std::size_t>(i - 1) * entries_per_segment + static_cast<std::size_t>(a - 1);
  }
};

// The linear surface density of segment i: sigma0 + gradient1 x + gradient2 y,
// x and y along the segment's first and second axis from its centre.
struct LinearDensity {
  double sigma0 = 0.0;     // charge / area (charge units per mm^2)
  double gradient1 = 0.0;  // per mm, along the first axis
  double gradient2 = 0.0;  // per mm, along the second axis
};

struct LinearChargeTable {
  int segment_count = 0;
  std::vector<LinearDensity> density;  // segment i at index i - 1
  // Raised every time the table is set up again, so that pieces made from
  // an earlier model are known to be stale.
  std::uint64_t generation = 0;

  const LinearDensity& of(int i) const { return density[static_cast<std::size_t>(i - 1)]; }
};

}  // namespace tyx
