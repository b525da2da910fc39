// The shared records of the ray space charge: resets and the run loop's
// copies of the ray tables before a deposit.
#include "spacecharge3d/space_charge.hpp"

#include <algorithm>

#include "spacecharge3d/space_charge_index.hpp"

namespace tyx {

void SpaceChargeMesh::reset() {
  mesh_extent = {1, 1, 1};
  mesh_offset = {0, 0, 0};
  highest_cell = 0;
  last_cell_found = 0;
  cell_points.assign(1, Vec3{mesh_origin[0], mesh_origin[1], mesh_origin[2]});
  space_charges.assign(1, 0.0);
}

void SpaceChargeRayTables::before_deposit(int set_ray_count, std::span<const int> ray_step_counts) {
  const int n = std::min({set_ray_count, space_charge::max_reflected_rays, static_cast<int>(ray_step_counts.size())});
  ray_first_points[0] = n;
  for (int r = 1; r <= n; ++r) {
    tube_ray_last[static_cast<std::size_t>(r)] = ray_step_counts[static_cast<std::size_t>(r - 1)];
    tube_ray_first_copy[static_cast<std::size_t>(r)] = ray_first_points[static_cast<std::size_t>(r)];
  }
}

void SpaceChargeState::rebuild_index() { index = std::make_shared<const SpaceChargeIndex>(*this); }

}  // namespace tyx
