/*
 * Places the charge carried by traced rays either into mesh cells or onto tubes that follow the
 * ray steps. The tracing is walked ray by ray: the charge of a step is its duration times the
 * ray's current, and it is either split among the crossed cells and gathered by cell, or stored as
 * one or two tube records. A cell is addressed by one integer code built from the mesh's offset
 * and extent, so the searches need the entries in code order and those two fields in step with the
 * table. In cell mode the mesh receives the new table only when the gathering is finished, while
 * tubes go straight into the shared state.
 */
#include "run2d/space_charge_deposit_2d.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "common/cell_pieces.hpp"
#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"

namespace tyx::run2d {

namespace {

// Callers carry on as if this cannot return, for instance straight into a table write, so the last
// call must end the run or throw.
[[noreturn]] void deposit_error_2d(Session& session, const std::string& records) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, records);
  STOP_MESSAGE2(session, lines);
}

// The coded range: at most 32767 positions along an axis, and codes below
// 2^30.
void check_extent_2d(Session& session, int axis, long long extent) {
  if (std::llabs(extent) > 32767) {
    deposit_error_2d(session, std::string("The number of mesh points in the ") + (axis == 0 ? 'r' : 'z') +
                                  " direction is too large, see Help");
  }
}

void check_codes_2d(Session& session, long long n1, long long n2) {
  // Adding logarithms tests the product without forming it; the threshold is 30 * ln 2. Both
  // counts must be at least 1.
  if (std::log(static_cast<double>(n1)) + std::log(static_cast<double>(n2)) > 20.79431541679836) {
    deposit_error_2d(session,
                     "the highest number used to code the coordinates of the mesh points will soon\n"
                     "exceed the maximum possible integer, 2**30");
  }
}

// The code of the cell of a point inside the coded range, -1 outside it.
long long code_inside(const SpaceChargeMesh2d& mesh, const Point2& p) {
  // This must number cells exactly as INTEGERPOSN_SC does, row by row with z running fastest. With
  // offset (2, 3) and extent (5, 10), cell (1, -2) becomes position (3, 1) and code 31. The range
  // test comes first because a position outside would otherwise share its code with another cell.
  const std::array<int, 2> m = cell_indices_2d(mesh, p);
  const long long i1 = static_cast<long long>(mesh.offset[0]) + m[0];
  const long long i2 = static_cast<long long>(mesh.offset[1]) + m[1];
  if (i1 < 0 || i1 >= mesh.extent[0] || i2 < 0 || i2 >= mesh.extent[1]) return -1;
  return i1 * mesh.extent[1] + i2;
}

}  // namespace

std::array<int, 2> cell_indices_2d(const SpaceChargeMesh2d& mesh, const Point2& p) {
  return {cell_index_along(p[0], mesh.origin[0], mesh.spacing), cell_index_along(p[1], mesh.origin[1], mesh.spacing)};
}

int INTEGERPOSN_SC(Session& session, SpaceChargeMesh2d& mesh, double c1, double z) {
  const std::array<int, 2> m = cell_indices_2d(mesh, {c1, z});
  for (std::size_t c = 0; c < 2; ++c) {
    const int at = mesh.offset[c] + m[c];
    // Look-up mode leaves offset and extent untouched. The returned 0 is also the code of a real
    // cell, so a miss shows only in the flag.
    if (mesh.cell_lookup_only == 1 && (at < 0 || at + 1 > mesh.extent[c])) {
      mesh.cell_out_of_range = 1;
      return 0;
    }
    if (at >= 0) {
      mesh.extent[c] = std::max(mesh.extent[c], at + 1);
    } else {
      // Growing downwards moves the offset and widens the extent by the same amount, so the upper
      // end stays put. Offset 2 and extent 5 cover cells -2..2; cell -4 makes them 4 and 7,
      // covering -4..2.
      const int fresh = -m[c];
      mesh.extent[c] += fresh - mesh.offset[c];
      mesh.offset[c] = fresh;
    }
    check_extent_2d(session, static_cast<int>(c), mesh.extent[c]);
  }
  check_codes_2d(session, mesh.extent[0], mesh.extent[1]);
  // The code is formed only after both axes have grown and passed their checks, since it depends
  // on the final z extent; the checks also keep the product within an int.
  return (mesh.offset[0] + m[0]) * mesh.extent[1] + mesh.offset[1] + m[1];
}

void FINDADDRESS_SC(Session& session, SpaceChargeMesh2d& mesh, const Point2& point, int& found, int& index) {
  // On an aborted run, and on a look-up miss below, `found` and `index` keep the values the caller
  // gave them.
  if (session.flags.abort_run != 0) return;
  // The key comes first because this call may grow the range, and growth changes the code of every
  // cell. For the same reason codes are not stored: code_of works them out again from the
  // centroids, which keeps them comparable with the key.
  const int key = INTEGERPOSN_SC(session, mesh, point[0], point[1]);
  if (mesh.cell_lookup_only == 1 && mesh.cell_out_of_range == 1) return;
  auto code_of = [&](int i) {
    const Point2& c = mesh.cell_centroid[static_cast<std::size_t>(i)];
    return static_cast<long long>(INTEGERPOSN_SC(session, mesh, c[0], c[1]));
  };
  const int N = mesh.cell_count;
  // The search starts from the previous hit, or from the middle if that index lies past the end of
  // the table.
  find_coded_entry(key, N, mesh.last_found > N ? N / 2 : mesh.last_found, code_of, found, index);
  mesh.last_found = index;
}

int find_cell_entry_2d(const SpaceChargeMesh2d& mesh, const Point2& point) {
  const long long key = code_inside(mesh, point);
  if (key < 0) return -1;
  const int N = mesh.cell_count;
  int found = 0;
  int index = 0;
  // Starting from the middle instead of last_found lets the mesh stay const.
  find_coded_entry(key, N, N / 2,
                   [&](int i) { return code_inside(mesh, mesh.cell_centroid[static_cast<std::size_t>(i)]); }, found,
                   index);
  return found == 1 ? index : -1;
}

void DEPOSIT_CHARGE(Session& session, const SpaceChargeMesh2d& mesh, double q, const Point2& A, const Point2& B,
                    int& n, DepositPieces2d& pieces) {
  n = split_step_into_cells<2>(mesh.spacing, mesh.origin, A, B, q,
                               [&](int m, const std::array<int, 2>& k, double piece_q, const Point2& offset) {
    // Pieces are counted from 1 and piece m goes into slot m - 1. The test stops the run before a
    // write could pass the end of the work tables.
    if (m > most_deposit_pieces_2d - 1) {
      deposit_error_2d(session, "Ray step crosses too many mesh cells\n-maximum allowed number is " +
                                    fio::write("(I7)", most_deposit_pieces_2d) +
                                    "\nSearch for \"maximum...\" in the Help file.\n"
                                    "Use shorter steps or larger cells.\n"
                                    "Or consider using trajectory space-charge tubes\n"
                                    "instead of space-charge mesh cells.\n"
                                    "Search for \"tubes...\" in the Help file.");
    }
    const std::size_t i = static_cast<std::size_t>(m - 1);
    pieces.cells[i] = k;
    pieces.charges[i] = piece_q;
    pieces.offsets[i] = offset;
  });
}

// The table is seeded with entry 0 of the mesh and of the charges, so both must hold at least one
// element before construction.
CellDeposit2d::CellDeposit2d(Session& session, SpaceChargeMesh2d& mesh, SpaceChargeRun2d& run)
    : session_(session), mesh_(mesh), run_(run), cells_(mesh.cell_centroid[0], run.charge[0]) {}

void CellDeposit2d::add(const Point2& p, double q) {
  const std::array<int, 2> k = cell_indices_2d(mesh_, p);
  // The range is widened to take in the new cell and checked before the piece is added, so a mesh
  // that is too large stops the run at the first piece that makes it so.
  const std::array<long long, 2> n = cells_.widen(k);
  check_extent_2d(session_, 0, n[0]);
  check_extent_2d(session_, 1, n[1]);
  check_codes_2d(session_, n[0], n[1]);
  if (!cells_.add(k, p, q, static_cast<std::size_t>(most_space_charge_members_2d))) {
    deposit_error_2d(session_, "maximum number," + fio::write("(I8)", most_space_charge_members_2d) +
                                   ", of mesh points exceeded.\nSearch for \"maximum...\" in the Help menu.");
  }
}

void CellDeposit2d::finish() {
  // Both arrays get their full size first because the callback writes by index.
  mesh_.cell_centroid.resize(cells_.size());
  run_.charge.resize(cells_.size());
  cells_.finish([&](std::size_t i, const Point2& point, double charge) {
    mesh_.cell_centroid[i] = point;
    run_.charge[i] = charge;
  });
  mesh_.cell_count = static_cast<int>(cells_.size()) - 1;
  for (std::size_t j = 0; j < 2; ++j) {
    // The offset makes the lowest used cell position 0. Lowest -3 and highest 6 give offset 3 and
    // extent 10.
    mesh_.offset[j] = -cells_.lowest()[j];
    mesh_.extent[j] = cells_.highest()[j] - cells_.lowest()[j] + 1;
  }
  // An index remembered from the previous table means nothing in this one.
  mesh_.last_found = 0;
}

// ---- tubes -------------------------------------------------------------------------

double BEAM_RADIUS(double z, std::span<const StoredRayPoint> points, double D, int n, std::span<const int> ends,
                   int mode) {
  double sum = 0.0;
  int count = 0;
  int first = 1;
  for (int i = 1; i <= n; ++i) {
    // Point numbers run on from 1 across all rays and j is the later point of a segment, hence the
    // indices j - 2 and j - 1. Moving `first` past `last` keeps the end of one ray from being
    // joined to the start of the next.
    const int last = ends[static_cast<std::size_t>(i - 1)];
    for (int j = first + 1; j <= last; ++j) {
      const StoredRayPoint& a = points[static_cast<std::size_t>(j - 2)];
      const StoredRayPoint& b = points[static_cast<std::size_t>(j - 1)];
      const double dz = b[1] - a[1];
      // A segment that hardly moves in z is skipped, as the division by dz would give a
      // meaningless position.
      if (!(std::abs(dz) > 1.0e-6 * D)) continue;
      const double t = (z - a[1]) / dz;
      // The half-open interval counts a plane through a shared point once: t = 1 in one segment is
      // refused and t = 0 in the next accepted.
      if (!(t >= 0.0 && t < 1.0)) continue;
      const double r = a[0] + t * (b[0] - a[0]);
      if (mode == 1) {
        sum += r * r;
      } else {
        sum = std::max(sum, std::abs(r));
      }
      ++count;
    }
    first = last + 1;
  }
  const double floor = (1.0e-6 * D) * (1.0e-6 * D);
  if (count == 0 || sum < floor) return 0.0;
  // For an evenly filled round beam the mean of r^2 is half the squared edge radius, so mode 1
  // gives the edge. Crossings at r = 1 and 3 give sqrt(2 * 10 / 2) = 3.16.
  return mode == 1 ? std::sqrt(2.0 * sum / count) : sum;
}

void CREATE_SPTUBE(SpaceChargeState2d& sc, const TubeDeposit2d& c, const Point2& P, const Point2& Q, double length,
                   double mean_time, double energy, TubeRecord2d& tube, int ray) {
  namespace t2 = tube2d;
  const bool ring = c.geometry_kind == 'c';
  // The ends are put in order of rising z. With the nudge below, b[1] - a[1] is then positive for
  // any step of non-zero length, and it is later passed to BEAM_RADIUS as the length scale.
  Point2 a = P[1] <= Q[1] ? P : Q;
  Point2 b = P[1] <= Q[1] ? Q : P;
  if (ring) {
    a[0] = std::abs(a[0]);
    b[0] = std::abs(b[0]);
  }
  const double e = 1.0e-6 * length;
  if (std::abs(b[1] - a[1]) < e) b[1] = a[1] + e;
  // A ring band that touches the axis keeps a hole of the tube's radius
  // (a planar strip has no axis).
  const double h = sc.mesh.spacing;
  if (ring && (a[0] < 0.5 * h || b[0] < 0.5 * h)) {
    // Both ends move even if only one is near the axis, so the band becomes a narrow cylinder:
    // with h = 1, radii 0.2 and 3 both become 0.5.
    a[0] = 0.5 * h;
    b[0] = 0.5 * h;
  }
  if (std::abs(b[0] - a[0]) < e) b[0] = a[0] + e;
  const double angle = std::atan2(b[0] - a[0], b[1] - a[1]);
  tube(t2::first_end) = a[0];
  tube(t2::first_end + 1) = a[1];
  tube(t2::second_end) = b[0];
  tube(t2::second_end + 1) = b[1];
  tube(t2::length) = length;
  tube(t2::sin_angle) = std::sin(angle);
  tube(t2::cos_angle) = std::cos(angle);
  if (ring) {
    const double rmax = std::max(a[0], b[0]);
    const double rmean = 0.5 * (a[0] + b[0]);
    // The inaccuracy must be positive. At 1e-3, lg is -3, the near distance is 1.5 * rmax and the
    // ring gets 4 points, stored as 4.1 so that truncation to an integer still gives 4.
    const double lg = std::log10(c.inaccuracy);
    const double ct = tube(t2::cos_angle);
    const double st = tube(t2::sin_angle);
    tube(t2::near_distance) = std::max(-lg * rmax * 0.5, rmax);
    tube(t2::ring_points) = std::max(static_cast<int>(0.01 - lg) + 1, 2) + 0.1;
    tube(t2::axial_moment) = (12.0 * rmean * rmean + (1.0 - 3.0 * ct * ct) * length * length) / 16.0;
    tube(t2::cross_moment) = length * length * ct * st * rmean / 8.0;
  }
  tube(t2::ray_number) = ray + 1.0e-6;
  tube(t2::thickness) = h;
  if (c.size_option == 0) return;
  if (c.size_kind == 0) {
    const double zm = 0.5 * (a[1] + b[1]);
    const double variable = c.range_letter == 'z' ? zm : (c.range_letter == 't' ? mean_time : energy);
    const std::size_t ranges = std::min(c.range_lower.size(), sc.tubes.range_thickness.size());
    for (std::size_t k = 0; k < ranges; ++k) {
      const double d = sc.tubes.range_thickness[k];
      // The bounds are exclusive and the loop does not stop at a match, so of overlapping ranges
      // the last one with a positive thickness wins. Without a match the mesh spacing set above
      // stays.
      if (c.range_lower[k] < variable && variable < c.range_upper[k] && d > 0.0) tube(t2::thickness) = d;
    }
    return;
  }
  const double R = BEAM_RADIUS(0.5 * (a[1] + b[1]), c.points, b[1] - a[1], c.ray_count, c.ends,
                               c.size_variant == 1 ? 1 : 0);
  // The new thickness also replaces the mesh spacing, so the next tube takes its axis hole and
  // starting thickness from it. With factor 0.1 and base 0.5, R = 4 gives 0.8, and R = 0 falls
  // back to 0.5.
  sc.mesh.spacing = std::max(2.0 * sc.tubes.thickness_factor * R, sc.tubes.base_thickness);
  tube(t2::thickness) = sc.mesh.spacing;
}

void DEPOSIT_CHARGE_TUBE(Session& session, SpaceChargeState2d& sc, const TubeDeposit2d& c, double q,
                         const Point2& P, const Point2& Q, double mean_time, double energy, double tP, double tQ,
                         int ray) {
  namespace t2 = tube2d;
  const double L = std::hypot(Q[0] - P[0], Q[1] - P[1]);
  double ratio = 1.0;
  // A negative ratio means that the ends lie on opposite sides of the axis. An end practically on
  // the axis keeps ratio 1 and gives one tube, which also avoids dividing by zero.
  if (c.geometry_kind == 'c' && !(std::abs(P[0]) <= 1.0e-5 * L || std::abs(Q[0]) <= 1.0e-5 * L)) ratio = P[0] / Q[0];
  const int needed = ratio <= 0.0 ? 2 : 1;
  SpaceChargeRun2d& run = sc.run;
  // Room for both halves is checked before either is stored.
  if (run.tube_count + needed > most_space_charge_members_2d) {
    deposit_error_2d(session, "Too many trajectory space-charge tubes have been created.\nMaximum allowed number is " +
                                  fio::write("(I7)", most_space_charge_members_2d) +
                                  "\nSearch for \"maximum...\" in the Help file.\n"
                                  "Try using fewer rays or longer step lengths.");
  }
  auto append = [&](const Point2& from, const Point2& to, double charge, double length, double t_from,
                    double t_to) {
    TubeRecord2d tube;
    CREATE_SPTUBE(sc, c, from, to, length, mean_time, energy, tube, ray);
    tube(t2::start_time) = t_from;
    tube(t2::end_time) = t_to;
    ++run.tube_count;
    sc.tubes.records.resize(static_cast<std::size_t>(run.tube_count));
    sc.tubes[run.tube_count] = tube;
    // Tubes are numbered from 1, so the charges need one element more than the records; element 0
    // belongs to no tube.
    run.charge.resize(static_cast<std::size_t>(run.tube_count) + 1);
    run.charge[static_cast<std::size_t>(run.tube_count)] = charge;
  };
  if (needed == 1) {
    append(P, Q, q, L, tP, tQ);
    return;
  }
  const double a = std::abs(ratio);
  // w1 is the share of the step before the axis. From r = 1 to r = -3, a is 1/3, so w1 = 0.25 and
  // w2 = 0.75. Charge, length and time are divided alike, and the two charges add up to q.
  const double w1 = a / (a + 1.0);
  const double w2 = 1.0 / (a + 1.0);
  const Point2 X{0.0, Q[1] * w1 + P[1] * w2};
  const double tX = tQ * w1 + tP * w2;
  append(P, X, q * w1, w1 * L, tP, tX);
  append(X, Q, q * w2, w2 * L, tX, tQ);
}

// ---- the deposit of a tracing --------------------------------------------------------

double deposit_rays_2d(Session& session, SpaceChargeState2d& sc, const RayDeposit2d& d, DepositPieces2d& pieces) {
  SpaceChargeMesh2d& mesh = sc.mesh;
  SpaceChargeRun2d& run = sc.run;
  if (!d.use_tubes) {
    mesh.extent = {1, 1};
    mesh.offset = {0, 0};
    mesh.cell_count = 0;
    mesh.last_found = 0;
    // One entry without charge at the origin is what the CellDeposit2d made below is seeded with,
    // so this reset has to come before it.
    mesh.cell_centroid.assign(1, mesh.origin);
    run.charge.assign(1, 0.0);
  } else if (!d.keep_tubes) {
    run.tube_count = 0;
    sc.tubes.records.clear();
    run.charge.assign(1, 0.0);
  }
  const bool ring = d.tubes.geometry_kind == 'c';
  double total = 0.0;
  CellDeposit2d* cells = nullptr;
  std::unique_ptr<CellDeposit2d> owned;
  if (!d.use_tubes) {
    owned = std::make_unique<CellDeposit2d>(session, mesh, run);
    cells = owned.get();
  }
  int first = 1;
  for (int i = 1; i <= d.ray_count; ++i) {
    const int e = d.ends[static_cast<std::size_t>(i - 1)];
    int f = first;
    // Advanced before any `continue`, so that a skipped ray does not shift the points of the next
    // one.
    first = e + 1;
    if (e == d.capacity) {
      deposit_error_2d(session, "Too many ray steps, maximum is " + fio::write("(I7)", d.capacity) +
                                    "\nso space-charge information cannot be saved.\n"
                                    "Search for \"maximum...\" in the Help menu.");
    }
    if (e == f || (d.deposited && !d.deposited(i))) continue;
    if (d.before_ray) d.before_ray(i);
    if (d.virtual_charge) {
      double virtual_total = 0.0;
      const int from = d.virtual_charge(i, f, e, virtual_total);
      total += virtual_total;
      // The hook has placed the whole ray, so no ordinary steps are left. Its charge is already in
      // the total, and `restore` must still run because the hook may have replaced a point.
      if (from == e) {
        if (d.restore) d.restore(i);
        continue;
      }
      f = from;
    }
    // Read only after before_ray, which may be what sets the current.
    const double current = d.current ? d.current(i) : 0.0;
    for (int j = f + 1; j <= e; ++j) {
      const StoredRayPoint& A = d.points[static_cast<std::size_t>(j - 2)];
      const StoredRayPoint& B = d.points[static_cast<std::size_t>(j - 1)];
      // Milliseconds times milliamperes are microcoulombs, and the factor 0.001 makes them
      // millicoulombs: 2 mA for 0.5 ms gives 0.001.
      const double q = 0.001 * std::abs(B[2] - A[2]) * current;
      if (d.use_tubes) {
        // The energy of the step's mean speed (mm per ms is m/s), for step
        // ranges of energy.
        double energy = 0.0;
        if (d.tubes.range_letter == 'n' && B[2] != A[2]) {
          const double v = std::hypot(B[0] - A[0], B[1] - A[1]) / std::abs(B[2] - A[2]);
          energy = 0.5 * d.particle_mass * v * v / elementary_charge;
        }
        // The ends keep their signs here because a change of sign is how an axis crossing is
        // recognised; the tube record folds them later.
        DEPOSIT_CHARGE_TUBE(session, sc, d.tubes, q, {A[0], A[1]}, {B[0], B[1]}, std::abs(A[2] + B[2]) / 2.0,
                            energy, A[2], B[2], i);
        total += q;
        continue;
      }
      int n = 0;
      DEPOSIT_CHARGE(session, mesh, q, {A[0], A[1]}, {B[0], B[1]}, n, pieces);
      for (int k = 0; k < n; ++k) {
        const std::size_t K = static_cast<std::size_t>(k);
        Point2 p{};
        for (std::size_t c = 0; c < 2; ++c) {
          p[c] = pieces.cells[K][c] * mesh.spacing + pieces.offsets[K][c] + mesh.origin[c];
          // Folded into the minimum sector; in rotational symmetry a point
          // at -r is the ring at r.
          if (d.symmetry[c] != 0 || (c == 0 && ring)) p[c] = std::abs(p[c]);
        }
        // The cell is worked out again from the folded point, so pieces from both sides of a
        // symmetry plane gather in the same entry.
        cells->add(p, pieces.charges[K]);
        total += pieces.charges[K];
      }
    }
    if (d.restore) d.restore(i);
  }
  if (cells != nullptr) cells->finish();
  // Code that loops up to cell_count then covers the tube charges as well.
  if (d.use_tubes) mesh.cell_count = run.tube_count;
  return total;
}

}  // namespace tyx::run2d
