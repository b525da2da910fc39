// Space-charge mesh cells: the coded cell address, the search of the
// sorted cell table, and the split of one ray step among the cells it
// crosses.
#include <algorithm>
#include <cmath>

#include "common/coded_cells.hpp"
#include "common/fortran_format.hpp"
#include "spacecharge3d/space_charge.hpp"
#include "spacecharge3d/space_charge_internal.hpp"

namespace tyx {

namespace {

// Index of the cell along one axis: a point within 1.0e-10 mm below a face
// belongs to the upper cell.
int cell_index(double p, double x0, double h) {
  double t = (p - x0 + 1.0e-10) / h;
  if (t < 0.0) t -= 1.0;
  return static_cast<int>(t);
}

}  // namespace

[[noreturn]] void report_space_charge_error(Session& session, const std::string& records) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, records);
  STOP_MESSAGE2(session, lines);
}

std::array<int, 3> cell_indices(const SpaceChargeMesh& mesh, const Vec3& p) {
  return {cell_index(p.x, mesh.mesh_origin[0], mesh.cell_size), cell_index(p.y, mesh.mesh_origin[1], mesh.cell_size),
          cell_index(p.z, mesh.mesh_origin[2], mesh.cell_size)};
}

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
  const double h = mesh.cell_size;
  const Vec3 x0{mesh.mesh_origin[0], mesh.mesh_origin[1], mesh.mesh_origin[2]};
  const Vec3 D = p2 - p1;
  const std::array<int, 3> ka = cell_indices(mesh, p1);
  const std::array<int, 3> kb = cell_indices(mesh, p2);
  auto corner = [&](const std::array<int, 3>& k) {
    return Vec3{x0.x + h * k[0], x0.y + h * k[1], x0.z + h * k[2]};
  };
  auto put = [&](int m, const std::array<int, 3>& k, double q, const Vec3& from, const Vec3& to) {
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
    Vec3 off = 0.5 * (from + to) - corner(k);
    for (int j = 0; j < 3; ++j) off[j] = std::clamp(off[j], 0.02 * h, 0.98 * h);
    pieces.piece_offsets[i] = off;
  };
  const Vec3 u = p1 - corner(ka);
  int differing = 0;
  int J = 0;
  for (int j = 0; j < 3; ++j) {
    if (ka[static_cast<std::size_t>(j)] != kb[static_cast<std::size_t>(j)]) {
      ++differing;
      J = j;
    }
  }
  if (differing == 0) {
    n = 1;
    put(1, ka, dq, p1, p2);
    return;
  }
  if (differing == 1) {
    const double s = D[J] >= 0.0 ? 1.0 : -1.0;
    const double aD = std::abs(D[J]);
    const double l1 = s > 0.0 ? h - u[J] : u[J];
    Vec3 end = p1 + D * (l1 / aD);
    n = 1;
    put(1, ka, dq * l1 / aD, p1, end);
    std::array<int, 3> k = ka;
    double face = s > 0.0 ? h : 0.0;
    for (;;) {
      const double r = (u[J] + D[J] - face) * s;
      if (r <= 0.0) return;
      ++n;
      k[static_cast<std::size_t>(J)] += static_cast<int>(s);
      if (r <= h) {
        put(n, k, dq * r / aD, end, p2);
        return;
      }
      const Vec3 next = end + D * (h / aD);
      put(n, k, dq * h / aD, end, next);
      end = next;
      face += s * h;
    }
  }
  // Two or three axes: walk the cells along the major axis M.
  int M = 0;
  for (int j = 1; j < 3; ++j) {
    if (std::abs(D[j]) > std::abs(D[M])) M = j;
  }
  Vec3 d = D;
  Vec3 A = u;
  for (int i = 0; i < 3; ++i) {
    if (i == M) continue;
    if (std::abs(d[i]) < 1.0e-5 * h) {
      if (A[i] < 1.0e-5 * h) {
        d[i] = 0.0;
        A[i] = 1.0e-5 * h;
      } else if (A[i] > 0.99999 * h) {
        d[i] = 0.0;
        A[i] = 0.99999 * h;
      }
    }
  }
  Vec3 B = u + D;
  std::array<double, 3> s{};
  for (int j = 0; j < 3; ++j) s[static_cast<std::size_t>(j)] = d[j] < 0.0 ? -1.0 : 1.0;
  const double target = s[static_cast<std::size_t>(M)] > 0.9 ? h : 0.0;
  std::array<int, 3> k = ka;
  Vec3 from = p1;
  double used = 0.0;
  for (n = 1;; ++n) {
    double tau = (target - A[M]) / d[M];
    int exit_axis = M;
    for (int i = 0; i < 3; ++i) {
      if (i == M || d[i] == 0.0) continue;
      const double Ai = A[i] + tau * d[i];
      const double si = s[static_cast<std::size_t>(i)];
      if ((si < 0.0 && Ai < 0.0) || (si > 0.0 && Ai > h)) {
        const double ti = ((si > 0.0 ? h : 0.0) - A[i]) / d[i];
        if (ti < tau) {
          tau = ti;
          exit_axis = i;
        }
      }
    }
    bool last = false;
    for (int j = 0; j < 3; ++j) {
      A[j] += tau * d[j];
      const double sj = s[static_cast<std::size_t>(j)];
      if (!last && std::abs(d[j]) > 1.0e-4 * h && (B[j] - A[j]) * sj < 0.0) {
        tau += (B[j] - A[j]) * sj / std::abs(d[j]);
        last = true;
      }
    }
    // The whole step is spent (a backstop for steps too short for the
    // overshoot test along every axis).
    if (!last && used + tau >= 1.0) {
      tau = 1.0 - used;
      last = true;
    }
    used += tau;
    const Vec3 to = last ? p2 : from + tau * D;
    put(n, k, dq * tau, from, to);
    if (last) return;
    from = to;
    const double se = s[static_cast<std::size_t>(exit_axis)];
    k[static_cast<std::size_t>(exit_axis)] += static_cast<int>(se);
    A[exit_axis] -= se * h;
    B[exit_axis] -= se * h;
  }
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
  mesh_.highest_cell = static_cast<int>(cells_.size()) - 1;
  for (std::size_t j = 0; j < 3; ++j) {
    mesh_.mesh_offset[j] = -cells_.lowest()[j];
    mesh_.mesh_extent[j] = cells_.highest()[j] - cells_.lowest()[j] + 1;
  }
  mesh_.last_cell_found = 0;
}

}  // namespace tyx
