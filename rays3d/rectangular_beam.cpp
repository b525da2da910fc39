// Rectangular beams: rays from a rectangular window in a plane z = constant,
// aimed at points of a rectangular pupil further along +z, on regular grids
// or at random; the x=0 and y=0 ray symmetries halve the window.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "rays3d/beam_sources.hpp"
#include "rays3d/ray_set_lines.hpp"

namespace tyx {

namespace {

using beam_rules::BeamRay;

constexpr int max_rays = ray_pass::max_set_rays;

// The defaults of one point each way matter: the counts that a distribution does not read stay 1
// and drop out of the product for the number of rays.
struct Rectangle {
  double z = 0.0;
  double xa = 0.0, xb = 0.0, ya = 0.0, yb = 0.0;
  int nx = 1, ny = 1;
};

std::string in_width(long long value, int width) {
  const std::string text = std::to_string(value);
  const std::size_t w = static_cast<std::size_t>(width);
  return text.size() < w ? std::string(w - text.size(), ' ') + text : text;
}

// The grid of a rectangle: x outer, y inner; a single point lies at the
// range minimum, or in the middle of the range with the half switch.
std::vector<Vec3> grid_points(Rectangle rect, bool x_half, bool y_half) {
  // With the half switch the first point lies half a spacing from the symmetry plane, so that its
  // mirror image continues the grid. From 0 to 1 with nx = 3 the start becomes 0.5/2.5 = 0.2 and
  // the points 0.2, 0.6 and 1.0. `rect` is a copy, so the caller's window keeps its limits.
  if (x_half) rect.xa = rect.nx == 1 ? (rect.xa + rect.xb) / 2.0 : rect.xa + 0.5 * (rect.xb - rect.xa) / (rect.nx - 0.5);
  if (y_half) rect.ya = rect.ny == 1 ? (rect.ya + rect.yb) / 2.0 : rect.ya + 0.5 * (rect.yb - rect.ya) / (rect.ny - 0.5);
  std::vector<Vec3> points;
  for (int i = 1; i <= rect.nx; ++i) {
    // The divisor is at least 1, so a single point gives xa rather than 0/0.
    const double x = rect.xa + (rect.xb - rect.xa) * (i - 1) / std::max(1, rect.nx - 1);
    for (int j = 1; j <= rect.ny; ++j) {
      const double y = rect.ya + (rect.yb - rect.ya) * (j - 1) / std::max(1, rect.ny - 1);
      points.push_back({x, y, rect.z});
    }
  }
  return points;
}

// Two numbers are drawn per point, x before y; changing that order changes the rays that a given
// seed produces.
Vec3 random_point(RunRandom& random, const Rectangle& rect) {
  const double x = rect.xa + (rect.xb - rect.xa) * random.uniform();
  const double y = rect.ya + (rect.yb - rect.ya) * random.uniform();
  return {x, y, rect.z};
}

}  // namespace

void RECTANGULAR_BEAM(Session& session, TracerRecords& r) {
  RayPassState& p = r.pass;
  const double G = r.general_reference_length;
  RunRandom& random = p.run_random;

  // ---- 1. lines
  const std::string distribution_line = read_ray_set_line(session, p);
  const char letter = line_column(distribution_line, 1);
  if (letter != 'n' && letter != 'r' && letter != 'p') {
    MessageLines lines;
    CLEAR_S(lines);
    write_message_everywhere(session, lines, "Rectangular beam distribution letter is not n, r or p");
    lines.set(2, padded_text(distribution_line, 80));
    STOP_MESSAGE2(session, lines);
  }
  Rectangle w, u;  // window and pupil
  bool thickness_on = false;
  double thickness = 0.0;
  int Q = 1;
  int count = 0;  // r: the rays; p: the pupil points
  if (letter == 'n') {
    const std::string z_line = read_ray_set_line(session, p);
    double v[3] = {0, 0, 0};
    // Three values (z, thickness, layers) are tried first, then z alone. With fewer than two
    // layers or a negligible thickness, the beam falls back to a single layer of zero thickness.
    if (beam_rules::read_from_text(z_line, v, 3)) {
      thickness_on = true;
      thickness = v[1];
      Q = beam_rules::count_of(v[2]);
      if (thickness < 1.0e-10 * G) Q = 1;
      if (Q < 2) {
        Q = 1;
        thickness = 0.0;
      }
    } else if (!beam_rules::read_from_text(z_line, v, 1)) {
      ray_set_format_error(session, p, fio::IoStat::bad_value);
    }
    w.z = v[0];
    read_ray_set_values(session, p, w.xa, w.xb, w.nx);
    read_ray_set_values(session, p, w.ya, w.yb, w.ny);
    read_ray_set_values(session, p, u.z);
    read_ray_set_values(session, p, u.xa, u.xb, u.nx);
    read_ray_set_values(session, p, u.ya, u.yb, u.ny);
  } else {
    double seed = 0.0;
    read_ray_set_values(session, p, count, seed);
    // Only a positive seed gives a repeatable run; zero or a negative one seeds from the clock.
    if (seed > 0.0) {
      random.seed_real(seed);
    } else {
      random.seed_from_clock();
    }
    read_ray_set_values(session, p, w.z);
    if (letter == 'r') {
      read_ray_set_values(session, p, w.xa, w.xb);
      read_ray_set_values(session, p, w.ya, w.yb);
    } else {
      read_ray_set_values(session, p, w.xa, w.xb, w.nx);
      read_ray_set_values(session, p, w.ya, w.yb, w.ny);
    }
    read_ray_set_values(session, p, u.z);
    read_ray_set_values(session, p, u.xa, u.xb);
    read_ray_set_values(session, p, u.ya, u.yb);
    // The pupil count of letter p is carried in `u.nx` with `u.ny` left at 1, which is what the
    // ray total and the pupil loop below rely on.
    if (letter == 'p') u.nx = std::max(1, count);
  }
  for (Rectangle* rect : {&w, &u}) {
    rect->nx = std::max(1, rect->nx);
    rect->ny = std::max(1, rect->ny);
  }
  double energy = 0.0, current = 0.0;
  read_ray_set_values(session, p, energy, current);

  // ---- 2. current
  if (std::fabs(current) < 1.0e-10) p.zero_current_set = 1;
  current = std::fabs(current) * r.particle.charge_sign;

  // ---- 3. extent and checks
  double W = std::max({std::fabs(w.xb - w.xa), std::fabs(w.yb - w.ya), std::fabs(u.xb - u.xa), std::fabs(u.yb - u.ya)});
  // The floor keeps W above zero when window and pupil are both single points; otherwise any
  // positive distance would count as a far pupil.
  W = std::max(W, 1.0e-4 * G);
  const double Dz = u.z - w.z;
  // Dz is signed, so a pupil behind the window is refused as well. With W = 0.1 the distance must
  // be at least 1e-5.
  if (W * 1.0e-4 > Dz) {
    stop_ray_pass(session,
                  "Distance between window and pupil is zero or very small.\n"
                  "Search for \"beam specification...\" in the Help menu.");
  }
  bool far_pupil = false;
  if (W * 1.0e8 < Dz) {
    far_pupil = true;
    u.z = 1.0e18;
  }

  // ---- 4. symmetry
  bool x_half = false, y_half = false;
  // A window counts as centred when its limits cancel to within W * 1e-4. The half on the side of
  // `xb` is kept with half the current, and with both symmetries a quarter of each remains. W is
  // not recomputed, so both tests use the full extent.
  if (p.ray_symmetries[0] == 1 && std::fabs(w.xa + w.xb) < W * 1.0e-4) {
    w.xa = 0.0;
    current /= 2.0;
    x_half = true;
  }
  if (p.ray_symmetries[1] == 1 && std::fabs(w.ya + w.yb) < W * 1.0e-4) {
    w.ya = 0.0;
    current /= 2.0;
    y_half = true;
  }

  // ---- 5. number of rays
  long long T = 0;
  if (letter == 'n') {
    // The cast comes first so that the whole product is formed in 64 bits; the limit is checked
    // before T is narrowed to int.
    T = static_cast<long long>(w.nx) * w.ny * u.nx * u.ny * Q;
  } else if (letter == 'p') {
    T = static_cast<long long>(u.nx) * w.nx * w.ny;
  } else {
    T = count;
  }
  if (T > max_rays) {
    stop_ray_pass(session, "Total number of rays is " + in_width(T, 5) +
                               "\nwhich is greater than the maximum allowed number " + in_width(max_rays, 5));
  }
  // A negative count for letter r becomes zero rays, and the share of current per ray is then set
  // to 0 instead of being divided.
  const int rays_total = static_cast<int>(std::max<long long>(T, 0));
  beam_rules::read_particle_line(session, r, rays_total);
  // The sign is applied afresh, so the charge sign as it stands after the particle line is the one
  // that counts; the halvings are kept.
  current = std::fabs(current) * r.particle.charge_sign;

  // ---- 6 and 7. window points, then pupil points
  std::vector<Vec3> window_points, pupil_points;
  if (letter == 'r') {
    for (int n = 0; n < rays_total; ++n) window_points.push_back(random_point(random, w));
  } else {
    window_points = grid_points(w, x_half, y_half);
  }
  if (letter == 'n') {
    pupil_points = grid_points(u, false, false);
  } else {
    const int n_points = letter == 'r' ? rays_total : u.nx;
    // For letter p these points fix only how many rays leave each window point, since the ray loop
    // replaces them. They still advance the random sequence, so dropping them would change the
    // rays of a given seed.
    for (int n = 0; n < n_points; ++n) pupil_points.push_back(random_point(random, u));
  }

  // ---- 8. rays
  const double each = rays_total > 0 ? current / rays_total : 0.0;
  std::vector<BeamRay> rays;
  rays.reserve(static_cast<std::size_t>(rays_total));
  if (letter == 'r') {
    for (int n = 0; n < rays_total; ++n) rays.push_back({window_points[n], window_points[n], pupil_points[n], each});
  } else {
    for (const Vec3& a : window_points) {
      for (Vec3& b : pupil_points) {
        for (int q = 1; q <= Q; ++q) {
          // `b` is a reference into `pupil_points`, so each ray of letter p overwrites the entry
          // with a new aim point and no two window points share a pupil pattern.
          if (letter == 'p') b = random_point(random, u);
          Vec3 start = a;
          if (thickness_on) {
            const Vec3 d = b - a;
            const double length = norm(d);
            // The start moves along the ray itself, not along z, to the middle of layer q:
            // thickness 0.3 with Q = 3 gives shifts of 0.05, 0.15 and 0.25. The aim point is
            // unchanged.
            if (length > 0.0) start = a + d * ((q - 0.5) * thickness / Q / length);
          }
          rays.push_back({start, start, b, each});
        }
      }
    }
  }
  beam_rules::fill_source_table(session, r, rays.data(), static_cast<int>(rays.size()), energy, far_pupil);
}

}  // namespace tyx
