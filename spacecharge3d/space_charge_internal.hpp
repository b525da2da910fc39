// Helpers shared by the space-charge sources (not part of the interface).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/coded_cells.hpp"
#include "spacecharge3d/space_charge.hpp"

namespace tyx {

// Fills the message lines, writes them to the information box and the ray
// output file, and ends the run.
[[noreturn]] void report_space_charge_error(Session& session, const std::string& records);

// The cell indices of a point (1.0e-10 mm below a face counts as above it).
std::array<int, 3> cell_indices(const SpaceChargeMesh& mesh, const Vec3& p);
void check_mesh_extent(Session& session, int axis, long long extent);
void check_mesh_codes(Session& session, const std::array<int, 3>& extent);

// The pieces of a deposit gathered by cell (common/coded_cells.hpp): the
// table is written in the order of the coded addresses (x index first, then
// y, then z) with the extents and offsets of the cells deposited.
class CellDeposit {
 public:
  CellDeposit(Session& session, SpaceChargeMesh& mesh);
  void add(const Vec3& P, double q);
  void finish();
  int cell_count() const { return static_cast<int>(cells_.size()); }

 private:
  Session& session_;
  SpaceChargeMesh& mesh_;
  CodedCellTable<3, Vec3> cells_;
};

// The steps of a set of rays sorted into slabs of z, so that the radius of
// the beam at one plane visits only the steps that may cross it; the sums
// are then formed in the order of `BEAM_RADIUS` (ray by ray, step by step).
class BeamRadiusIndex {
 public:
  BeamRadiusIndex(const RayStartData& points, int n, std::span<const int> last_points);
  double radius(double z, double D, int mode) const;

 private:
  const RayStartData& points_;
  std::vector<int> steps_;  // the stored point ending each step, in walk order
  double z_low_ = 0.0;
  double slab_ = 1.0;
  std::vector<std::vector<int>> slabs_;  // positions in steps_
};

}  // namespace tyx
