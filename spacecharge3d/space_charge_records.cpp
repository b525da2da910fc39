// The shared records of the ray space charge: resets, the run loop's
// copies of the ray tables before a deposit, and the save block read back.
#include "spacecharge3d/space_charge.hpp"

#include <algorithm>
#include <cmath>

#include "common/untrusted_reals.hpp"
#include "spacecharge3d/space_charge_index.hpp"

namespace tyx {

// Leaves one entry, number 0, at the mesh origin with no charge, so code that reads entry 0 of
// either array still finds one. The origin and the cell size are not touched.
void SpaceChargeMesh::reset() {
  mesh_extent = {1, 1, 1};
  mesh_offset = {0, 0, 0};
  highest_cell = 0;
  last_cell_found = 0;
  cell_points.assign(1, Vec3{mesh_origin[0], mesh_origin[1], mesh_origin[2]});
  space_charges.assign(1, 0.0);
}

// Entry 0 of the first-point table carries the ray count; rays themselves start at 1, while the
// step counts start at 0, hence r - 1. The smallest of the three limits wins: with 5 rays set but
// 3 step counts, n is 3 and entries above 3 keep their earlier values.
void SpaceChargeRayTables::before_deposit(int set_ray_count, std::span<const int> ray_step_counts) {
  const int n = std::min({set_ray_count, space_charge::max_reflected_rays, static_cast<int>(ray_step_counts.size())});
  ray_first_points[0] = n;
  for (int r = 1; r <= n; ++r) {
    tube_ray_last[static_cast<std::size_t>(r)] = ray_step_counts[static_cast<std::size_t>(r - 1)];
    tube_ray_first_copy[static_cast<std::size_t>(r)] = ray_first_points[static_cast<std::size_t>(r)];
  }
}

// The index holds its own copies of the members, so a change to cells or tubes reaches it only
// through a new call here.
void SpaceChargeState::rebuild_index() { index = std::make_shared<const SpaceChargeIndex>(*this); }

namespace {

// The save block value by value, read as untrusted
// (common/untrusted_reals.hpp): reals that must be finite numbers within
// the range of a side file, and whole numbers within their ranges.
using SaveBlockValues = UntrustedReals;

// The caller must have sized the charges to count + 1; entry 0 is not read and keeps its zero. A
// false return leaves the state partly filled.
bool read_tubes(SaveBlockValues& in, int count, int set_ray_count, SpaceChargeState& sc) {
  SpaceChargeRun& run = sc.run;
  for (int k = 1; k <= count; ++k) {
    if (!in.real(sc.mesh.space_charges[static_cast<std::size_t>(k)])) return false;
  }
  if (!in.real(run.averaging_radius) || !in.real(run.averaging_diameter)) return false;
  sc.tubes.records.assign(static_cast<std::size_t>(count) * tube::values, 0.0);
  // The block is stored value by value, not tube by tube: for two tubes, value 1 of tube 1, value
  // 1 of tube 2, then value 2 of tube 1.
  for (int e = 1; e <= tube::values; ++e) {
    for (int k = 1; k <= count; ++k) {
      if (!in.real(sc.tubes.value(k, e))) return false;
    }
  }
  // The rays of the set: where each one's points end in the store and
  // where it started.
  const int rays = std::min(set_ray_count, space_charge::max_reflected_rays);
  SpaceChargeRayTables& t = sc.rays;
  t.ray_first_points[0] = rays;
  t.ray_start_points.assign(static_cast<std::size_t>(std::max(set_ray_count, 0)), Vec3{});
  int previous_end = 0;
  // Runs over the whole set, beyond the table limit too, because the values of the further rays
  // still have to be taken from the block.
  for (int r = 1; r <= set_ray_count; ++r) {
    int end = 0;
    // The lower bound keeps the ends from falling. Ends of 4 and 9 give first points 1 and 5.
    if (!in.whole(previous_end, 1000000000LL, end)) return false;
    Vec3& start = t.ray_start_points[static_cast<std::size_t>(r - 1)];
    if (!in.real(start.x) || !in.real(start.y) || !in.real(start.z)) return false;
    if (r <= rays) {
      t.ray_first_points[static_cast<std::size_t>(r)] = previous_end + 1;
      t.tube_ray_last[static_cast<std::size_t>(r)] = end;
    }
    previous_end = end;
  }
  run.tube_method = 1;
  run.tube_count = count;
  run.base_averaging_radius = run.averaging_radius;
  run.ray_averaging_radius = run.averaging_radius;
  return true;
}

// Unlike the tubes, the cells are read from entry 0, so count + 1 charges and points are taken,
// with all x first, then all y, then all z.
bool read_cells(SaveBlockValues& in, int count, SpaceChargeState& sc) {
  SpaceChargeMesh& mesh = sc.mesh;
  for (int k = 0; k <= count; ++k) {
    if (!in.real(mesh.space_charges[static_cast<std::size_t>(k)])) return false;
  }
  mesh.cell_points.assign(static_cast<std::size_t>(count) + 1, Vec3{});
  for (int j = 0; j < 3; ++j) {
    for (int k = 0; k <= count; ++k) {
      if (!in.real(mesh.cell_points[static_cast<std::size_t>(k)][j])) return false;
    }
  }
  for (double& c : mesh.mesh_origin) {
    if (!in.real(c)) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const std::size_t J = static_cast<std::size_t>(j);
    if (!in.whole(1, space_charge::max_axis_cells, mesh.mesh_extent[J])) return false;
    if (!in.whole(-space_charge::max_axis_cells, space_charge::max_axis_cells, mesh.mesh_offset[J])) return false;
  }
  mesh.last_cell_found = 0;
  mesh.mesh_frozen = 0;
  mesh.point_outside = 0;
  sc.tubes.records.clear();
  sc.run.tube_method = 0;
  sc.run.tube_count = 0;
  return true;
}

}  // namespace

// Reads the segment charges, mode, count and cell size, then the part for tubes or cells. On
// failure the values already stored stay, but the index and the on switch are left alone.
bool read_space_charge_save_block(const std::function<double()>& next, int segment_count, int set_ray_count,
                                  SpaceChargeState& sc, std::vector<double>& segment_charges) {
  SaveBlockValues in([&next](double& value) {
    value = next();
    return true;
  });
  // Only grows the array; a longer one keeps its tail.
  if (segment_charges.size() < static_cast<std::size_t>(std::max(segment_count, 0))) {
    segment_charges.resize(static_cast<std::size_t>(segment_count), 0.0);
  }
  for (int s = 0; s < segment_count; ++s) {
    if (!in.real(segment_charges[static_cast<std::size_t>(s)])) return false;
  }
  double mode = 0.0;
  if (!in.real(mode)) return false;
  // The mode is stored as a real: close to 1 means tubes, close to 0 cells, and a value such as
  // 0.5 is refused.
  const bool tubes = std::abs(mode - 1.0) < 1.0e-6;
  if (!tubes && std::abs(mode) >= 1.0e-6) return false;
  int count = 0;
  if (!in.whole(0, tubes ? space_charge::max_tubes : space_charge::max_cells, count)) return false;
  double h = 0.0;
  if (!in.real(h) || !(h > 0.0)) return false;
  sc.mesh.cell_size = h;
  sc.mesh.highest_cell = count;
  sc.mesh.space_charges.assign(static_cast<std::size_t>(count) + 1, 0.0);
  if (!(tubes ? read_tubes(in, count, set_ray_count, sc) : read_cells(in, count, sc))) return false;
  sc.run.space_charge_on = 1;
  sc.run.ray_cell_size = h;
  // Must follow the reading of the members, since the index is built from them.
  sc.rebuild_index();
  return true;
}

}  // namespace tyx
