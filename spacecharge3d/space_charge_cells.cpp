// Space-charge mesh cells: the coded cell address, the search of the
// sorted cell table, and the split of one ray step among the cells it
// crosses.
#include <algorithm>
#include <cmath>

#include "common/cell_pieces.hpp"
#include "common/coded_cells.hpp"
#include "common/fortran_format.hpp"
#include "spacecharge3d/space_charge.hpp"
#include "spacecharge3d/space_charge_internal.hpp"

namespace tyx {

// Turns points into cells of a cubic mesh and ray steps into the cell table that later searches
// read. A deposit cuts a step into pieces with DEPOSIT_CHARGE, passes them to CellDeposit::add and
// calls finish at the end, which writes the table, offsets and extents into the mesh. Lookups
// through FINDADDRESS_SC need that finished, sorted table. A cell index plus mesh_offset runs from
// 0 to mesh_extent - 1, and three such indices fold into one integer code. A mesh or step past its
// limits ends in report_space_charge_error, which shows the message and stops the run.
[[noreturn]] void report_space_charge_error(Session& session, const std::string& records) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, records);
  STOP_MESSAGE2(session, lines);
}

// Indices count from mesh_origin and can be negative. The offset is not added here, so growth of
// the mesh does not change them.
std::array<int, 3> cell_indices(const SpaceChargeMesh& mesh, const Vec3& p) {
  const double h = mesh.cell_size;
  return {cell_index_along(p.x, mesh.mesh_origin[0], h), cell_index_along(p.y, mesh.mesh_origin[1], h),
          cell_index_along(p.z, mesh.mesh_origin[2], h)};
}

// The extent is a long long so that CellDeposit::add can test a width before narrowing it to int.
// The axis counts from 1, as the message prints it.
void check_mesh_extent(Session& session, int axis, long long extent) {
  if (std::abs(extent) > space_charge::max_axis_cells) {
    report_space_charge_error(
        session, "The number of mesh points in direction " + fio::write("(I1)", axis) +
                     " (1,2,3=x,y,z) is too large: 32768\n"
                     "Is there helical motion in a magnetic field and the step length\n"
                     "contains too many rotations\n"
                     "-which can cause the integration routine to fail, for unknown reasons.");
  }
}

// The largest code is n[0] * n[1] * n[2] - 1. Adding logarithms tests that product without forming
// it, so the test itself cannot overflow. The limit lies just under the logarithm of 2**30:
// extents 1024, 1024, 1024 are refused, while 1024, 1024, 1023 pass.
void check_mesh_codes(Session& session, const std::array<int, 3>& n) {
  if (std::log(static_cast<double>(n[0])) + std::log(static_cast<double>(n[1])) +
          std::log(static_cast<double>(n[2])) >
      20.79431541679836) {
    report_space_charge_error(session,
                              "The highest number used to code the coordinates of the mesh points will soon\n"
                              "exceed the maximum possible integer, 2**30\n"
                              "Try using a larger mesh size.\n"
                              "Or is there helical motion in a magnetic field and the step length\n"
                              "contains too many rotations\n"
                              "-which can cause the integration routine to fail, for unknown reasons.");
  }
}

// x is the most significant part of the code and z the least, so codes sort like index triples.
// With extents 4, 5, 6 and shifted indices 2, 3, 1 the code is (2 * 5 + 3) * 6 + 1 = 79. A point
// outside a frozen mesh returns 0, which is also the code of a real cell, so callers must test
// point_outside too.
int INTEGERPOSN_SC(Session& session, SpaceChargeMesh& mesh, double x, double y, double z) {
  const std::array<int, 3> k = cell_indices(mesh, Vec3{x, y, z});
  std::array<int, 3>& n = mesh.mesh_extent;
  std::array<int, 3>& o = mesh.mesh_offset;
  for (int j = 0; j < 3; ++j) {
    const std::size_t J = static_cast<std::size_t>(j);
    if (k[J] + o[J] < 0) {
      if (mesh.mesh_frozen != 0) {
        mesh.point_outside = 1;
        return 0;
      }
      // The offset and the extent grow by the same amount, so the upper end stays put. With offset
      // 2, extent 5 and index -4, the offset becomes 4 and the extent 7.
      const int o_new = -k[J];
      n[J] += o_new - o[J];
      o[J] = o_new;
    } else if (o[J] + k[J] + 1 > n[J]) {
      if (mesh.mesh_frozen != 0) {
        mesh.point_outside = 1;
        return 0;
      }
      n[J] = o[J] + k[J] + 1;
    }
    check_mesh_extent(session, j + 1, n[J]);
  }
  check_mesh_codes(session, n);
  return ((o[0] + k[0]) * n[1] + o[1] + k[1]) * n[2] + o[2] + k[2];
}

// The table is sorted by code, so the entry of a code is found by bisection,
// starting from the last cell found (usually the cell of the previous piece);
// the result is the one the interpolation search of the codes gives.
void FINDADDRESS_SC(Session& session, SpaceChargeMesh& mesh, const Vec3& point, int& found, int& index) {
  if (session.flags.abort_run != 0) return;
  const int c = INTEGERPOSN_SC(session, mesh, point.x, point.y, point.z);
  if (mesh.mesh_frozen != 0 && mesh.point_outside != 0) return;
  // Entries are coded afresh from their points, because a code changes with the offsets and
  // extents. The searched point was coded first, so any growth it caused is already in these
  // codes.
  auto code_of = [&](int i) {
    const Vec3& p = mesh.cell_points[static_cast<std::size_t>(i)];
    return static_cast<long long>(INTEGERPOSN_SC(session, mesh, p.x, p.y, p.z));
  };
  const int N = mesh.highest_cell;
  find_coded_entry(c, N, mesh.last_cell_found, code_of, found, index);
  mesh.last_cell_found = std::min(index, N);
}

void DEPOSIT_CHARGE(Session& session, const SpaceChargeMesh& mesh, double dq, const Vec3& p1, const Vec3& p2,
                    int& n, DepositPieces& pieces) {
  const Vec3 x0{mesh.mesh_origin[0], mesh.mesh_origin[1], mesh.mesh_origin[2]};
  n = split_step_into_cells<3>(mesh.cell_size, x0, p1, p2, dq,
                               [&](int m, const std::array<int, 3>& k, double q, const Vec3& offset) {
    // m counts from 1 and piece m goes to slot m - 1, so the limit is tested before anything is
    // written.
    if (m > space_charge::max_pieces) {
      report_space_charge_error(session,
                                "Ray step crosses too many mesh cells.\n"
                                "Maximum allowed number is " +
                                    fio::write("(I5)", space_charge::max_pieces) +
                                    "\n"
                                    "Search for \"maximum...\" in the Help menu.\n"
                                    "Use shorter steps or larger cells.\n"
                                    "Or consider using trajectory space-charge tubes\n"
                                    "instead of space-charge mesh cells.\n"
                                    "Search for \"tubes...\" in the Help file.");
    }
    const std::size_t i = static_cast<std::size_t>(m - 1);
    pieces.piece_cells[i] = k;
    pieces.piece_charges[i] = q;
    pieces.piece_offsets[i] = offset;
  });
}

// ---- the deposit of pieces into the table --------------------------------

CellDeposit::CellDeposit(Session& session, SpaceChargeMesh& mesh)
    : session_(session), mesh_(mesh), cells_(mesh.cell_points[0], mesh.space_charges[0]) {}

void CellDeposit::add(const Vec3& P, double q) {
  const std::array<int, 3> k = cell_indices(mesh_, P);
  const std::array<long long, 3> n = cells_.widen(k);
  for (int j = 0; j < 3; ++j) check_mesh_extent(session_, j + 1, n[static_cast<std::size_t>(j)]);
  check_mesh_codes(session_, {static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2])});
  if (!cells_.add(k, P, q, static_cast<std::size_t>(space_charge::max_cells))) {
    report_space_charge_error(session_, "maximum number, " + fio::write("(I8)", space_charge::max_cells) +
                                            ", of mesh points exceeded.\n"
                                            "Search for \"maximum...\" in the Help menu.");
  }
}

void CellDeposit::finish() {
  mesh_.cell_points.resize(cells_.size());
  mesh_.space_charges.resize(cells_.size());
  cells_.finish([&](std::size_t i, const Vec3& point, double charge) {
    mesh_.cell_points[i] = point;
    mesh_.space_charges[i] = charge;
  });
  // This is the last index, not the count. The offset and extent below follow from the index
  // range: lowest -3 and highest 4 give offset 3 and extent 8.
  mesh_.highest_cell = static_cast<int>(cells_.size()) - 1;
  for (std::size_t j = 0; j < 3; ++j) {
    mesh_.mesh_offset[j] = -cells_.lowest()[j];
    mesh_.mesh_extent[j] = cells_.highest()[j] - cells_.lowest()[j] + 1;
  }
  // A start cell kept from the previous table could lie past the end of this one.
  mesh_.last_cell_found = 0;
}

}  // namespace tyx
