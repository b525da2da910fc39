/*
 * Condenses the final ray states of a set into a compact list, an enclosing square and, on
 * request, the place where the freely drifting beam is narrowest, then writes the list and the
 * square as consecutive records. Compaction has to come first, because the centre, the square and
 * the search all loop over 1..points. The search takes its first step from the closed-form
 * estimate and then evaluates the spread directly on ever finer grids. With no valid state the
 * square stays zero, and the records are still written unless previous rays are reused.
 */
#include "rays3d/beam_section.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "fields3d/side_files.hpp"
#include "rays3d/ray_set_lines.hpp"

namespace tyx {

namespace {

// The counter advances before the write, so it names the record being written, also in the stop
// message, and the next call continues right behind it.
void put_record(Session& session, int& record_count, double value) {
  ++record_count;
  int status = 0;
  READWRITE_BINARY(session, channel::ray_coordinates, "write", record_count, status, value);
  if (status != 0) {
    stop_ray_pass(session,
                  fio::write("('Record',I8,' of the Ray coordinates file could not be written'/"
                             "'(is the file open, is the disk full?).')",
                             record_count));
  }
}

// Drift coordinate k (1 x, 2 y) of state i to zs.
double drifted(const OneBasedTable<double>& s, int i, int k, double z0, double zs) {
  // A state with vz = 0 cannot be carried to another z, so its coordinate stays put; the
  // first-step estimate gives such a state slope 0 to match.
  const double vz = s(6, i);
  const double q = s(k, i);
  return vz != 0.0 ? q + s(3 + k, i) * (zs - z0) / vz : q;
}

}  // namespace

double phase_space_first_step(const OneBasedTable<double>& s, int n, int k, double floor) {
  // Spread S(d) = sum (a_i + b_i d)^2 about the means, d = zs - z0: a
  // quadratic whose minimum lies at d* = -sum a b / sum b^2.
  double mean_a = 0.0, mean_b = 0.0;
  for (int i = 1; i <= n; ++i) {
    mean_a += s(k, i);
    mean_b += s(6, i) != 0.0 ? s(3 + k, i) / s(6, i) : 0.0;
  }
  mean_a /= n;
  mean_b /= n;
  double ab = 0.0, bb = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double a = s(k, i) - mean_a;
    const double b = (s(6, i) != 0.0 ? s(3 + k, i) / s(6, i) : 0.0) - mean_b;
    ab += a * b;
    bb += b * b;
  }
  double dz = floor;
  // Parallel rays give bb = 0 and keep the floor. Example: a = -1, 1 with b = 0.1, -0.1 gives ab =
  // -0.2 and bb = 0.02, a minimum 10 away from z0 and a step of 2.5, so five steps reach 12.5.
  if (bb > 0.0 && std::isfinite(ab / bb)) dz = std::max(floor, std::fabs(ab / bb) / 4.0);
  return dz;
}

void BEAM_SECTION_SQUARE(Session& session, OneBasedTable<double>& s, int ray_count,
                         const std::array<double, 3>& normal, std::array<std::array<double, 3>, 4>& square,
                         int& points, const BeamSectionOptions& options, int& ray_record_count) {
  // ---- 1. valid states
  points = 0;
  // The target index never exceeds i, so copying down in place cannot overwrite a state still to
  // be read. A NaN in x fails the comparison and is dropped as well.
  for (int i = 1; i <= ray_count; ++i) {
    if (std::fabs(s(1, i)) < 1.0e8) {
      ++points;
      for (int v = 1; v <= 6; ++v) s(v, points) = s(v, i);
    }
  }
  for (auto& corner : square) corner = {0.0, 0.0, 0.0};

  if (points > 0) {
    // ---- 3. the square
    std::array<double, 3> c{0, 0, 0};
    for (int i = 1; i <= points; ++i) {
      for (int k = 0; k < 3; ++k) c[static_cast<std::size_t>(k)] += s(k + 1, i);
    }
    for (double& v : c) v /= points;
    double largest = 0.0;
    for (int i = 1; i <= points; ++i) {
      double d2 = 0.0;
      for (int k = 0; k < 3; ++k) d2 += std::pow(s(k + 1, i) - c[static_cast<std::size_t>(k)], 2);
      largest = std::max(largest, std::sqrt(d2));
    }
    // Half the side of the square: the farthest ray lies at most `largest` from the centre, which
    // leaves a 10% margin. A single ray gives R = 0 and four equal corners.
    const double R = 1.1 * largest;
    int t = 0;
    // The largest component of the normal becomes the divisor below, which keeps the quotients
    // within 1 in size; the normal must not be zero. For (0, 0, 1), t = 2, m = 0 and o = 1, so u =
    // (0, 1, 0) and w = (1, 0, 0).
    for (int k = 1; k < 3; ++k) {
      if (std::fabs(normal[static_cast<std::size_t>(k)]) > std::fabs(normal[static_cast<std::size_t>(t)])) t = k;
    }
    const int m = (t + 1) % 3, o = (m + 1) % 3;
    const auto at = [](int i) { return static_cast<std::size_t>(i); };
    std::array<double, 3> u{}, w{};
    u[at(m)] = 0.0;
    u[at(o)] = 1.0;
    u[at(t)] = -normal[at(o)] / normal[at(t)];
    w[at(m)] = 1.0;
    w[at(o)] = 0.0;
    w[at(t)] = -normal[at(m)] / normal[at(t)];
    const auto normalise = [](std::array<double, 3>& a) {
      const double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
      for (double& v : a) v /= l;
    };
    normalise(u);
    const double dotwu = w[0] * u[0] + w[1] * u[1] + w[2] * u[2];
    if (std::fabs(dotwu) >= 1.0e-5) {
      // As u has unit length, its product with u - w / dotwu is 1 - 1 = 0; being a mix of two
      // in-plane vectors, the new w also stays in the plane.
      for (int k = 0; k < 3; ++k) w[at(k)] = u[at(k)] - w[at(k)] / dotwu;
    }
    normalise(w);
    for (std::size_t k = 0; k < 3; ++k) {
      // The corners follow the outline, so neighbours in the array share a side.
      square[0][k] = c[k] + (w[k] + u[k]) * R;
      square[1][k] = c[k] + (u[k] - w[k]) * R;
      square[2][k] = c[k] - (w[k] + u[k]) * R;
      square[3][k] = c[k] + (w[k] - u[k]) * R;
    }

    // ---- 4. phase space
    if (options.phase_space_on == 1 && points >= 9) {
      const double z0 = s(3, 1);
      const double floor = std::max(1.0e-3, 0.1 * R);
      for (int k = 1; k <= 2; ++k) {
        double dz = phase_space_first_step(s, points, k, floor);
        // Starts one step early because the loop advances before it evaluates: the 11 points run
        // from z0 - 5 dz to z0 + 5 dz.
        double zs = z0 - 6.0 * dz;
        double best = 1.0e10, zmin = zs + dz;
        for (int stage = 1; stage <= 7; ++stage) {
          for (int step = 1; step <= 11; ++step) {
            zs += dz;
            double mean = 0.0;
            for (int i = 1; i <= points; ++i) mean += drifted(s, i, k, z0, zs);
            mean /= points;
            double S = 0.0;
            for (int i = 1; i <= points; ++i) S += std::pow(drifted(s, i, k, z0, zs) - mean, 2);
            if (S < best) {
              best = S;
              zmin = zs;
            }
          }
          // Each stage centres a 10.5 times finer grid on the best point so far. `best` carries
          // over, so a later stage can only improve the result.
          dz /= 10.5;
          zs = zmin - 6.0 * dz;
        }
        double vv = 0.0;
        for (int i = 1; i <= points; ++i) vv += s(3 + k, i) * s(3 + k, i);
        // The position spread is taken about the mean at zmin, the velocity value about zero.
        const double rms_position = std::sqrt(best / points);
        const double rms_velocity = std::sqrt(vv / points);
        if (k == 1 && options.output_headers == 1) {
          const std::string header =
              "A guide to the rms ranges of coordinate and velocity phase space\n"
              "and z position of minimum of coordinate phase space,\n"
              "for x and then y direction, in mm and m/s\n"
              "(assuming a field-free region).";
          if (session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, header);
          if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, header);
        }
        const std::string line = fio::write("(1P,2E11.2,E13.4)", rms_position, rms_velocity, zmin);
        if (session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, line);
        if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, line);
      }
    }
  }

  // ---- 5. the records
  if (options.reuse_previous_rays == 1) return;
  // The count is stored as a real; the added 0.1 makes 25 rays read 25.1, which truncates to 25
  // despite small rounding.
  put_record(session, ray_record_count, points + 0.1);
  for (int i = 1; i <= points; ++i) {
    for (int k = 1; k <= 3; ++k) put_record(session, ray_record_count, s(k, i));
  }
  for (const auto& corner : square) {
    for (double v : corner) put_record(session, ray_record_count, v);
  }
}

}  // namespace tyx
