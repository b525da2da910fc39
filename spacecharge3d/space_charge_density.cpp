// Densities of the ray space charge: the charge (or current) density at a
// point from the cells or tubes, the density report of the cells inside a
// user region, and the nearest points of the last deposit's trajectories.
//
// Every tube carries the number of its ray (element 23), and the walks here
// take a ray's tubes by that number: so each ray gets exactly the tubes its
// deposit made, whatever the first and last points of that ray were.
#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"
#include "spacecharge3d/space_charge.hpp"
#include "spacecharge3d/space_charge_internal.hpp"

namespace tyx {

namespace {

// Answers questions about the charge of the last deposit: the density at a point, the average over
// a region, and the tube points closest to a point. Charge is stored once, not for each mirror
// copy, so a query on cells folds its point into the minimum sector, while a query on tubes
// repeats its walk for the images of the point. Cells and tubes share the table space_charges,
// cells from entry 0 and tubes from entry 1. The queries leave the mesh and the tubes unchanged,
// and must follow the deposit that fills them.
struct SignedImage {
  Vec3 P;
  double sx, sy, sz, sxy;
};

// The images of a point in the order x = 0 outermost, then y = 0, z = 0,
// x = y; the second x = y member exchanges x and y after the signs.
int point_images(const Vec3& P, const SymmetryIntegers& S, std::array<SignedImage, 16>& out) {
  // A plane whose integer is 1 doubles the list, so it holds 1 to 16 images, the point itself
  // first. With x = 0 and x = y in use, (1, 2, 3) gives (1, 2, 3), (2, 1, 3), (-1, 2, 3) and (2,
  // -1, 3).
  int n = 0;
  for (int i1 = 1; i1 <= (S[0] == 1 ? 2 : 1); ++i1) {
    for (int i2 = 1; i2 <= (S[1] == 1 ? 2 : 1); ++i2) {
      for (int i3 = 1; i3 <= (S[2] == 1 ? 2 : 1); ++i3) {
        for (int i4 = 1; i4 <= (S[3] == 1 ? 2 : 1); ++i4) {
          const double sx = i1 == 1 ? 1.0 : -1.0;
          const double sy = i2 == 1 ? 1.0 : -1.0;
          const double sz = i3 == 1 ? 1.0 : -1.0;
          const double sxy = i4 == 1 ? 1.0 : -1.0;
          Vec3 Q{sx * P.x, sy * P.y, sz * P.z};
          if (sxy < 0.0) std::swap(Q.x, Q.y);
          out[static_cast<std::size_t>(n++)] = SignedImage{Q, sx, sy, sz, sxy};
        }
      }
    }
  }
  return n;
}

// The cell holding a point, found without changing the mesh: -1 when no
// entry holds it. The entries are sorted by their cell indices, x first.
int find_cell(const SpaceChargeMesh& mesh, const Vec3& P) {
  const std::array<int, 3> k = cell_indices(mesh, P);
  int lo = 0;
  int hi = mesh.highest_cell;
  while (lo <= hi) {
    const int m = lo + (hi - lo) / 2;
    // The index of an entry is worked out from its stored point, so that point must lie in the
    // cell it stands for. Arrays compare x first, then y, then z, which is the order of the cell
    // codes.
    const std::array<int, 3> km = cell_indices(mesh, mesh.cell_points[static_cast<std::size_t>(m)]);
    if (km == k) return m;
    if (km < k) {
      lo = m + 1;
    } else {
      hi = m - 1;
    }
  }
  return -1;
}

// The same range test as in INTEGERPOSN_SC, but without growing the mesh or setting its flag. With
// offset 3 and extent 8, indices -3 to 4 are covered.
bool outside_covered(const SpaceChargeMesh& mesh, const Vec3& P) {
  const std::array<int, 3> k = cell_indices(mesh, P);
  for (std::size_t j = 0; j < 3; ++j) {
    if (k[j] + mesh.mesh_offset[j] < 0 || mesh.mesh_offset[j] + k[j] + 1 > mesh.mesh_extent[j]) return true;
  }
  return false;
}

}  // namespace

double SPACE_CHARGE_DENSITY(SpaceChargeState& sc, Session& session, const DensityQueryRecords& q, const Vec3& point,
                            const SymmetryIntegers& S, double r, int exclude_ray, const Vec3& start_reference) {
  (void)session;
  if (q.inside_solid && q.inside_solid(point)) return 0.0;
  const bool cd_mode = sc.current_density_mode != 0;
  Vec3 Sv;
  double W = 0.0;
  double density = 0.0;
  if (sc.run.tube_method == 0) {
    // The deposit folds its pieces in this same order, signs first and then the exchange, so
    // another order could miss the cell. With x = 0 and x = y in use, (-1, 2, 3) becomes (2, 1,
    // 3).
    Vec3 P = point;
    if (S[0] == 1) P.x = std::abs(P.x);
    if (S[1] == 1) P.y = std::abs(P.y);
    if (S[2] == 1) P.z = std::abs(P.z);
    if (S[3] == 1 && P.x < P.y) std::swap(P.x, P.y);
    // Outside the mesh of a frozen search there is no charge; the lookup
    // itself never grows the mesh.
    if (sc.mesh.mesh_frozen != 0 && outside_covered(sc.mesh, P)) return 0.0;
    if (q.abort_run != 0 || sc.mesh.cell_size <= 0.0) return 0.0;
    const int i = find_cell(sc.mesh, P);
    if (i < 0) return 0.0;
    const double h = sc.mesh.cell_size;
    density = sc.mesh.space_charges[static_cast<std::size_t>(i)] / (h * h * h);
  } else {
    // The tube density is the charge inside a sphere of radius r around the point, divided by the
    // sphere's volume. r must be above zero, since it is a divisor further down.
    double V = 4.1888 * r * r * r;
    double Qs = 0.0;
    std::array<SignedImage, 16> images{};
    const int n = point_images(point, S, images);
    const SpaceChargeFieldSettings& f = sc.field;
    const int tubes = std::min(sc.run.tube_count, sc.tubes.count());
    // Moving the point to its images stands for mirroring all the tubes. A point on a plane gives
    // two equal images, and both must count, one for each side of the plane.
    for (int im = 0; im < n; ++im) {
      const Vec3& P = images[static_cast<std::size_t>(im)].P;
      for (int k = 1; k <= tubes; ++k) {
        // A ray being traced does not see the charge of its own tubes.
        if (f.tracing_active != 0 && sc.tubes.ray_of(k) == exclude_ray) continue;
        Vec3 p1 = sc.tubes.vec(k, tube::start);
        Vec3 p2 = sc.tubes.vec(k, tube::end);
        double L = sc.tubes.value(k, tube::length);
        const double R = sc.tubes.value(k, tube::radius);
        const double Q = sc.mesh.space_charges[static_cast<std::size_t>(k)];
        double w = 1.0;
        if (f.pulsed_beam != 0) {
          const double t0 = f.tracing_active != 0 ? f.pulse_start_time : f.plot_time;
          const double t1 = sc.tubes.value(k, tube::t_start);
          const double t2 = sc.tubes.value(k, tube::t_end);
          // Only the part of the tube whose times fall in the pulse window counts. With tube times
          // 0 to 4 and a window of 1 to 5, lo is 1 and hi is 4, so a quarter is cut from the start
          // and w is 0.75.
          const double lo = std::max(t1, t0 - 0.5 * f.pulse_length);
          const double hi = std::min(t2, t0 + 0.5 * f.pulse_length);
          if (lo > hi) continue;
          const double span = t2 - t1;
          if (std::abs(span) > 1.0e-30 && (lo != t1 || hi != t2)) {
            const double f1 = (lo - t1) / span;
            const double f2 = (t2 - hi) / span;
            // Both new ends are worked out before either is stored, because each needs the old p1
            // and p2.
            const Vec3 a = p1 + f1 * (p2 - p1);
            const Vec3 b = p2 - f2 * (p2 - p1);
            p1 = a;
            p2 = b;
            w = (hi - lo) / span;
            L = w * L;
          }
        }
        const Vec3 a = p1 - P;
        const Vec3 b = p2 - P;
        bool skip = false;
        for (int d = 0; d < 3; ++d) {
          // No point of the tube's axis is further than L from an end, so an end beyond L + r
          // along one coordinate puts the whole axis out of the sphere's reach.
          if (std::abs(a[d]) > L + r && std::abs(b[d]) > L + r) skip = true;
        }
        if (skip) continue;
        const Vec3 vmean = 0.5 * (sc.tubes.vec(k, tube::v_start) + sc.tubes.vec(k, tube::v_end));
        if (L <= 1.0e-10) {
          // A tube of no length: a point charge at its midpoint.
          const Vec3 m = 0.5 * (a + b);
          if (dot(m, m) < r * r) {
            Qs += Q;
            Sv += Q * vmean;
            W += Q;
          }
          continue;
        }
        const Vec3 ba = b - a;
        if (r < 2.0 * R) {
          // c runs from the point to the foot of the perpendicular on the tube's axis, rho is its
          // length, and s is the distance of the foot from the tube's start. With a = (-3, 4, 0)
          // and b = (7, 4, 0), rho is 4 and s is 3.
          const Vec3 c = a - ba * (dot(a, ba) / (L * L));
          const double rho = norm(c);
          const double s = dot(ba, c - a) / L;
          const double F = r < R ? 1.0 : R / r;
          // The radial share falls linearly from full cover to 0 at rho = R + r, and F caps it
          // when the tube is narrower than the sphere. With R = 3, r = 2 and rho = 4 it is 1 / 4.
          const double fr = std::min(std::max((R + r - rho) / (2.0 * r), 0.0), F);
          const double overlap = std::max(0.0, std::min(s + r, L) - std::max(s - r, 0.0));
          const double fz = overlap / (2.0 * r);
          // The charge density of the tube times the volume shared with the
          // sphere; a tube clipped by the pulse window keeps its density.
          const double share = Q * w * (fz * fr * V) / (3.1416 * R * R * L);
          Qs += share;
          Sv += share * vmean;
          W += share;
        } else {
          // A thin tube is treated as a line, and u1 and u2 are where it enters and leaves the
          // sphere, as fractions of its length. With a = (-3, 0, 0), L = 10 along x and r = 2, B
          // is 0.3 and the root 0.2, so u runs from 0.1 to 0.5.
          const double B = -dot(a, ba) / (L * L);
          const double disc = B * B + (r * r - dot(a, a)) / (L * L);
          if (disc > 0.0) {
            const double u1 = std::clamp(B - std::sqrt(disc), 0.0, 1.0);
            const double u2 = std::clamp(B + std::sqrt(disc), 0.0, 1.0);
            const double du = u2 - u1;
            if (du > 1.0e-6) {
              Qs += Q * du * w;
              Sv += du * vmean;
              W += du;
            }
          }
        }
      }
    }
    double d2 = 1.0e10;
    for (int im = 0; im < n; ++im) {
      const Vec3& P = images[static_cast<std::size_t>(im)].P;
      // A reference x of 1.0e8 or more in size means that no single start point is given, so the
      // nearest of all the ray starts is used.
      if (std::abs(start_reference.x) >= 1.0e8) {
        for (const Vec3& s : sc.rays.ray_start_points) d2 = std::min(d2, dot(P - s, P - s));
      } else {
        d2 = std::min(d2, dot(P - start_reference, P - start_reference));
      }
    }
    const double g = d2 / (r * r);
    // Near a start, the sphere's volume is scaled down, to half at the start itself and rising to
    // the full volume at distance r. At half of r, g is 0.25 and the factor 0.75.
    if (g < 1.0) V *= g <= 1.0e-10 ? 0.5 : (1.0 + std::sqrt(g)) * 0.5;
    density = Qs / V;
  }
  density *= 1.0e6;
  if (!cd_mode) return density;
  double J2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    // Sv / W is a weighted mean velocity. The cell branch gathers no velocities, so W stays zero
    // there and the current density comes out as 0.
    sc.current_density_vector[k] = std::abs(W) > 1.0e-20 ? Sv[k] / W * density : 0.0;
    J2 += sc.current_density_vector[k] * sc.current_density_vector[k];
  }
  if (J2 <= 1.0e-20) return 0.0;
  // The magnitude takes the sign of the charge density, so the direction of flow has to be read
  // from current_density_vector.
  return density < 0.0 ? -std::sqrt(J2) : std::sqrt(J2);
}

void SPCH_DENSITY(Session& session, const SpaceChargeState& sc, int printing_level, int density_report,
                  int output_headers, int comma_output) {
  const bool box = sc.tubes.density_shape == 'x';
  const bool headers = output_headers != 0;
  auto info = [&](const std::string& t) {
    if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, t);
  };
  auto rays = [&](const std::string& t) {
    if (session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, t);
  };
  // The information box gets the wording in any case, the ray output only when headers are wanted,
  // so that it can stay purely numeric.
  auto both = [&](const std::string& t) {
    info(t);
    if (headers) rays(t);
  };
  // The first index picks the minimum (0) or maximum (1), the second the coordinate: x, y, z for a
  // box, otherwise radius and z.
  const auto& lim = sc.tubes.density_limits;
  if (density_report == 0) {
    both(std::string("Information on the space charge density inside the region\n"
                     "defined by the following minimum and maximum limits\n") +
         (box ? "in x, y and z respectively:" : "in radius (ie distance from z axis) and z respectively:"));
    for (int j = 0; j < (box ? 3 : 2); ++j) {
      const std::string line = fio::write("(1P,2E12.4)", lim[0][static_cast<std::size_t>(j)], lim[1][static_cast<std::size_t>(j)]);
      rays(line);
      info(line);
    }
    both("The density inside the cathode region is not included.");
    if (printing_level >= 1) {
      both("The density is given only for the cells that are within the region\n"
           "and that are within the minimum sector\n"
           "and that contain a non-zero charge.\n"
           "The information is put in the ray output file, not in the information box.");
      both(std::string(box ? "The xyz coordinates of the centre of gravity of each cell"
                           : "The r,phi,z coordinates of the centre of gravity of each cell") +
           "\nare given, followed by the charge density in Coulomb per metre cubed:");
    }
  }
  const double h = sc.mesh.cell_size;
  const double h3 = h * h * h;
  double sum = 0.0;
  int count = 0;
  for (int i = 0; i <= sc.mesh.highest_cell; ++i) {
    const Vec3& c = sc.mesh.cell_points[static_cast<std::size_t>(i)];
    const double Q = sc.mesh.space_charges[static_cast<std::size_t>(i)];
    // A cell is judged by its stored centre of gravity, so one cut by the region's edge is taken
    // whole or left out whole.
    const double rho = std::hypot(c.x, c.y);
    bool taken = false;
    if (box) {
      taken = c.x >= lim[0][0] && c.x <= lim[1][0] && c.y >= lim[0][1] && c.y <= lim[1][1] && c.z >= lim[0][2] &&
              c.z <= lim[1][2];
    } else {
      taken = rho >= lim[0][0] && rho <= lim[1][0] && c.z >= lim[0][1] && c.z <= lim[1][1];
    }
    if (!taken) continue;
    sum += Q;
    ++count;
    if (printing_level >= 1 && density_report == 0) {
      const double a = box ? c.x : rho;
      // On the z axis the angle has no meaning and is given as 0; elsewhere it is in radians.
      const double b = box ? c.y : (rho < 1.0e-10 ? 0.0 : std::atan2(c.y, c.x));
      const double d = Q * 1.0e6 / h3;
      rays(comma_output != 0 ? fio::write("(1P,E11.4,',',E11.4,',',E11.4,',',E9.2)", a, b, c.z, d)
                             : fio::write("(1P,3E12.4,E12.2)", a, b, c.z, d));
    }
  }
  // The volume is that of the cells taken, not of the region, so empty space does not lower the
  // average. With no cell taken, 1.0e10 is printed in place of a division by zero.
  const double average = count > 0 ? sum * 1.0e6 / (h3 * count) : 1.0e10;
  const std::string worded = "The average space-charge density in the defined volume is approximately\n" +
                             fio::write("(1P,E10.2)", average) +
                             " Coulomb per metre cubed\n"
                             "(not taking into account the positions of the centres of gravity of the cells)\n\n";
  rays(headers ? worded : fio::write("(1P,E10.2)", average) + "\n\n");
  info(worded);
}

void NEAREST_RAYS(const SpaceChargeState& sc, const Vec3& P, const SymmetryIntegers& S, NearestRayTables& out,
                  const OneBasedTable<int>& ray_plane_flags, int cathode_flag) {
  // Ten rows are preset but only the first two can be filled below. A ray number of 0 and values
  // of 1.0e10 mark a row without a result.
  for (int k = 0; k < 10; ++k) {
    const std::size_t K = static_cast<std::size_t>(k);
    out.distances[K] = 1.0e10;
    out.positions[K] = Vec3{1.0e10, 1.0e10, 1.0e10};
    out.velocities[K] = Vec3{1.0e10, 1.0e10, 1.0e10};
    out.ray_numbers[K] = 0;
  }
  // What is needed to rebuild a point later, so that positions and velocities are worked out just
  // for the two winners.
  struct Kept {
    int tube = 0;
    double u = 0.0;
    SignedImage image{};
  };
  std::array<Kept, 2> kept{};
  // D is the second-best distance so far, the one a new candidate must beat. It stays at 1.0e10
  // until two are found, then shrinks and lets the tests below reject more tubes early.
  double D = 1.0e10;
  double D2 = D * D;
  std::array<SignedImage, 16> images{};
  const int n = point_images(P, S, images);
  const int tubes = std::min(sc.run.tube_count, sc.tubes.count());
  for (int t = 1; t <= tubes; ++t) {
    const int ray = sc.tubes.ray_of(t);
    // The range test comes first, because a ray number outside the table must not be used to index
    // it.
    if (cathode_flag != 0 && (ray < 1 || ray > ray_plane_flags.cols() || ray_plane_flags(1, ray) == 0)) continue;
    const Vec3 p1 = sc.tubes.vec(t, tube::start);
    const Vec3 p2 = sc.tubes.vec(t, tube::end);
    const double L = sc.tubes.value(t, tube::length);
    for (int im = 0; im < n; ++im) {
      const SignedImage& I = images[static_cast<std::size_t>(im)];
      const Vec3& Q = I.P;
      bool skip = false;
      for (int d = 0; d < 3; ++d) {
        if (std::abs(Q[d] - p1[d]) > L + D || std::abs(Q[d] - p2[d]) > L + D) skip = true;
      }
      if (skip) continue;
      double d2 = 0.0;
      double u = 0.0;
      if (L > 1.0e-10) {
        const Vec3 w = Q - p2;
        const Vec3 e = p1 - p2;
        // The squared distance to the endless line through the tube, held at zero because rounding
        // can make the difference slightly negative.
        d2 = std::max(dot(w, w) - dot(w, e) * dot(w, e) / (L * L), 0.0);
        if (d2 > D2) continue;
        u = dot(p2 - p1, Q - p1) / (L * L);
        if (u < -1.0 || u > 2.0) continue;
        // Beyond an end, the overshoot along the axis is added to give the distance to that end.
        // With L = 10 and u = 1.2 it adds 2 * 2 = 4. Points more than one length past an end were
        // dropped above.
        if (u < 0.0) d2 += (u * L) * (u * L);
        if (u > 1.0) d2 += ((u - 1.0) * L) * ((u - 1.0) * L);
      } else {
        d2 = dot(Q - p1, Q - p1);  // a tube of no length is its point
      }
      if (!(d2 < D2)) continue;
      const double dist = std::sqrt(d2);
      int k = 0;
      while (k < 2 && !(out.distances[static_cast<std::size_t>(k)] > dist)) ++k;
      if (k >= 2) continue;
      // A new best moves the old one to second place. Otherwise the candidate simply replaces the
      // second.
      if (k == 0) {
        kept[1] = kept[0];
        out.distances[1] = out.distances[0];
        out.ray_numbers[1] = out.ray_numbers[0];
      }
      kept[static_cast<std::size_t>(k)] = Kept{t, u, I};
      out.distances[static_cast<std::size_t>(k)] = dist;
      out.ray_numbers[static_cast<std::size_t>(k)] = ray;
      D = out.distances[1];
      D2 = D * D;
    }
  }
  for (int k = 0; k < 2; ++k) {
    const Kept& e = kept[static_cast<std::size_t>(k)];
    if (e.tube == 0) continue;
    const double u = e.u;
    Vec3 pos = (1.0 - u) * sc.tubes.vec(e.tube, tube::start) + u * sc.tubes.vec(e.tube, tube::end);
    Vec3 vel = (1.0 - u) * sc.tubes.vec(e.tube, tube::v_start) + u * sc.tubes.vec(e.tube, tube::v_end);
    // The point found belongs to an image, so the mapping is undone in reverse: exchange first,
    // then signs. With x = 0 and x = y both applied, (2, -1) goes back through (-1, 2) to (1, 2).
    // Velocities turn in the same way.
    if (e.image.sxy < 0.0) {
      std::swap(pos.x, pos.y);
      std::swap(vel.x, vel.y);
    }
    if (e.image.sx < 0.0) {
      pos.x = -pos.x;
      vel.x = -vel.x;
    }
    if (e.image.sy < 0.0) {
      pos.y = -pos.y;
      vel.y = -vel.y;
    }
    if (e.image.sz < 0.0) {
      pos.z = -pos.z;
      vel.z = -vel.z;
    }
    out.positions[static_cast<std::size_t>(k)] = pos;
    out.velocities[static_cast<std::size_t>(k)] = vel;
  }
}

}  // namespace tyx
