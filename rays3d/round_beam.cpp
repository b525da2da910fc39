// Disc and cylinder beams: rays from points of a source disc, aimed at
// points of a pupil disc, on concentric rings or at random, filling only the
// sector of the disc that the reflection symmetries of the rays leave.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "rays3d/beam_sources.hpp"
#include "rays3d/ray_set_lines.hpp"

namespace tyx {

namespace {

using beam_rules::BeamRay;

// The circle constants of this routine.
constexpr double circle_two_pi = 6.283186;
constexpr double circle_pi = 3.141593;
constexpr int max_rings = 500;
constexpr int max_rays = ray_pass::max_set_rays;

const char* const help_line = "Search for \"beam specification...\" in the Help menu.";

struct Ring {
  int rays = 0;
  double radius = 0.0;  // relative to the disc or pupil radius
};

// The ring form of a count: square (s = 0 and every ring pupil), triangular
// (s = 1 or 2) or paired (s = 3).
enum class RingForm { square, triangular, paired };

// The rings of `count` points for the letters e, m and u; `count` becomes
// the number the rings hold. False when they would exceed 500 rings.
bool make_rings(char letter, int& count, RingForm form, int s, bool pupil, std::vector<Ring>& rings) {
  rings.clear();
  if (letter == 'e') {
    if (pupil && count == 0) count = 1;
    rings.push_back({count, 1.0});
    return true;
  }
  const int N = count;
  if (form == RingForm::square) {
    long long p = std::max(1LL, static_cast<long long>(std::sqrt(static_cast<double>(N)) + 1e-5));
    if ((p + 1) * (p + 1) - N < N - p * p) ++p;
    if (p > max_rings) return false;
    count = static_cast<int>(p * p);
    for (int q = 1; q <= p; ++q) {
      rings.push_back({2 * q - 1, p == 1 ? 0.0 : static_cast<double>(q - 1) / static_cast<double>(p - 1)});
    }
  } else if (form == RingForm::triangular) {
    long long p = std::max(1LL, static_cast<long long>((std::sqrt(8.0 * N + 1.0) - 1.0) / 2.0 + 1e-5));
    if ((p + 1) * (p + 2) - 2LL * N < 2LL * N - p * (p + 1)) ++p;
    if (p > max_rings) return false;
    count = static_cast<int>(static_cast<double>(p * (p + 1)) * 0.5 + 1e-5);
    double r0 = 0.0, dr = 0.0;
    if (p > 1) {
      if (s == 1) {
        r0 = 0.0;
        dr = 1.0 / (p - 1);
      } else {
        r0 = dr = 1.0 / p;
      }
    }
    for (int q = 1; q <= p; ++q) rings.push_back({q, r0 + (q - 1) * dr});
  } else {
    if (N == 1) {
      rings.push_back({1, 0.0});
    } else {
      long long p = static_cast<long long>((std::sqrt(4.0 * N + 1.0) - 1.0) / 2.0 + 1e-5);
      if ((p + 1) * (p + 2) - N < N - p * (p + 1)) ++p;
      if (2 * p > max_rings) return false;
      count = static_cast<int>(p * (p + 1));
      const double dr = p > 0 ? 1.0 / (2 * p) : 0.0;
      for (int q = 1; q <= p; ++q) {
        rings.push_back({q, (2 * q - 1) * dr});
        rings.push_back({q, 2 * q * dr});
      }
    }
  }
  if (letter == 'u' && !rings.empty()) {
    // Each ring at the middle of an annulus whose area goes with its rays.
    std::vector<double> b(rings.size() + 1, 0.0);
    b[1] = s == 1 ? std::sqrt(2.0) : 1.0;
    for (std::size_t q = 2; q <= rings.size(); ++q) b[q] = std::sqrt(b[q - 1] * b[q - 1] + rings[q - 1].rays);
    for (std::size_t q = 1; q <= rings.size(); ++q) rings[q - 1].radius = (b[q] + b[q - 1]) / 2.0;
    if (pupil || s == 0 || s == 1) rings[0].radius = 0.0;
    for (Ring& ring : rings) ring.radius /= b.back();
  }
  return true;
}

// A random point of a disc (or of its sector of angle `angle`).
Vec3 random_point(RunRandom& random, const Vec3& centre, const Vec3& e1, const Vec3& e2, double radius,
                  double angle) {
  const double phi = random.uniform() * angle;
  const double rho = std::sqrt(random.uniform()) * radius;
  return centre + (e1 * std::cos(phi) + e2 * std::sin(phi)) * rho;
}

// The points of rings: ring after ring, the rays of an even ring turned by
// half a turn when `turn_even`.
void ring_points(const std::vector<Ring>& rings, const Vec3& centre, const Vec3& e1, const Vec3& e2, double radius,
                 double sector, bool turn_even, bool exact_centre, std::vector<Vec3>& points) {
  points.clear();
  for (std::size_t qi = 0; qi < rings.size(); ++qi) {
    const Ring& ring = rings[qi];
    if (ring.rays <= 0) continue;
    const int q = static_cast<int>(qi) + 1;
    const double dphi = sector / ring.rays;
    double phi = -dphi / 2.0 + (turn_even && q % 2 == 0 ? circle_pi : 0.0);
    for (int k = 0; k < ring.rays; ++k) {
      phi += dphi;
      if (q == 1 && ring.rays == 1 && exact_centre) {
        points.push_back(centre);
      } else {
        points.push_back(centre + (e1 * std::cos(phi) + e2 * std::sin(phi)) * (ring.radius * radius));
      }
    }
  }
}

std::string in_width(int value, int width) {
  const std::string text = std::to_string(value);
  const std::size_t w = static_cast<std::size_t>(width);
  return text.size() < w ? std::string(w - text.size(), ' ') + text : text;
}

[[noreturn]] void too_many_rays(Session& session, long long total) {
  stop_ray_pass(session, "Total number of rays is " + in_width(static_cast<int>(std::min<long long>(total, 2000000000)), 5) +
                             "\nwhich is greater than the maximum allowed number " + in_width(max_rays, 5));
}

// The set-up of one disc or cylinder beam: what its steps share, with one
// member function a step, run in order by ROUND_BEAM.
class RoundBeamSetup {
 public:
  RoundBeamSetup(Session& s, TracerRecords& records)
      : session(s),
        r(records),
        p(records.pass),
        G(records.general_reference_length),
        print_level(records.ray_options.print_level) {}

  // ---- 1. distribution line and seeding
  void read_distribution_line() {
    const std::string distribution_line = read_ray_set_line(session, p);
    letter = line_column(distribution_line, 1);
    if (letter == 'f' || letter == 'n' || letter == 'v') {
      letter = letter == 'f' ? 'e' : letter == 'n' ? 'm' : 'u';
      random_pupil = true;
    }
    const char seeding = line_column(distribution_line, 10);
    if (seeding == 's') {
      p.run_random.seed(1111);
    } else if (seeding == 'c') {
      double seed = 0.0;
      const std::string field = line_columns(distribution_line, 11, 70);
      if (fio::read_list(std::string_view(field), seed) != fio::IoStat::ok) {
        if (session.units.is_open(channel::ray_output)) {
          session.units.write(channel::ray_output, "A line in the input data file has a format error.\n" +
                                                       padded_text(distribution_line, 80) +
                                                       "\nHave you forgotten to specify the type of distribution?");
        }
        MessageLines lines;
        CLEAR_S(lines);
        lines.set(1, "The following line in the input data file has a format error:");
        lines.set(2, padded_text(distribution_line, 80));
        lines.set(3, "Have you forgotten to specify the type of distribution?");
        STOP_MESSAGE2(session, lines);
      }
      p.run_random.seed_real(seed);
    } else if (seeding == 'r') {
      p.run_random.seed_from_clock();
    }
  }

  // ---- 2. disc, axis, pupil and count lines; 3. zero current
  void read_geometry_lines() {
    read_ray_set_values(session, p, cd.x, cd.y, cd.z, Rd);
    if (letter == 'u') {
      const std::string axis_line = read_ray_set_line(session, p);
      double v[5] = {0, 0, 0, 0, 0};
      if (beam_rules::read_from_text(axis_line, v, 5)) {
        thickness_on = true;
        thickness = v[3];
        Q = beam_rules::count_of(v[4]);
        if (thickness < 1.0e-10 * G) Q = 1;
        if (Q < 2) {
          Q = 1;
          thickness = 0.0;
        }
      } else if (!beam_rules::read_from_text(axis_line, v, 3)) {
        ray_set_format_error(session, p, fio::IoStat::bad_value);
      }
      axis_point = {v[0], v[1], v[2]};
    } else {
      read_ray_set_values(session, p, axis_point.x, axis_point.y, axis_point.z);
    }
    read_ray_set_values(session, p, cp.x, cp.y, cp.z, Rp);
    if (letter == 'r') {
      read_ray_set_values(session, p, Nd, energy, current);
    } else {
      read_ray_set_values(session, p, Nd, Np, energy, current);
    }
    // A negative count makes no points.
    Nd = std::max(Nd, 0);
    Np = std::max(Np, 0);
    Nd_read = Nd;
    Np_read = Np;
    if (std::fabs(current) < 1.0e-10) p.zero_current_set = 1;
  }

  // ---- 4. distances and the far pupil
  void check_distances() {
    const double D = distance(cd, cp);
    if (D < 1.0e-6 * G) stop_ray_pass(session, std::string("Distance between disc and pupil is zero\n") + help_line);
    if (Rd * 1.0e5 < D && Rp * 1.0e5 < D && Rd * Rp > 1.0e-10) {
      far_pupil = true;
      cp = cd + (cp - cd) * (1.0e18 / D);
    }
    L = distance(cd, axis_point);
    if (L < 1.0e-6 * G) {
      beam_rules::stop_with_last_lines(session, p, "Length of \"axis\" of disc is zero.", "Last 3 data lines are:", 3);
    }
  }

  // ---- 5. axis frame
  void make_axis_frame() {
    a = (cd - axis_point) / L;
    for (int k = 1; k < 3; ++k) {
      if (std::fabs(a[k]) > std::fabs(a[i])) i = k;
    }
    const int j = (i + 1) % 3, k = (j + 1) % 3;
    if (std::fabs(a[i]) >= 0.9999) {
      e1[j] = 1.0;
    } else if (std::fabs(a[k]) < 1.0e-4) {
      e1[k] = 1.0;
    } else {
      const double t = a[j] / a[k];
      const double h = std::sqrt(t * t + 1.0);
      e1[j] = 1.0 / h;
      e1[k] = -t / h;
    }
  }

  // ---- 6. symmetry sector
  void choose_symmetry_sector() {
    const std::array<int, 4>& sym = p.ray_symmetries;
    const bool any_symmetry = sym[0] == 1 || sym[1] == 1 || sym[2] == 1 || sym[3] == 1;
    const double D_now = distance(cd, cp);
    if (std::fabs(dot(cd - axis_point, cd - cp)) >= 0.9999 * L * D_now && std::fabs(a[i]) >= 0.9999 && any_symmetry) {
      const Vec3 ux{1, 0, 0}, uy{0, 1, 0}, uz{0, 0, 1};
      if (i == 0) {
        const bool y0 = sym[1] == 1, z0 = sym[2] == 1;
        if (y0 && z0) s = 2, e1 = uz;
        else if (y0) s = 1, e1 = uz;
        else if (z0) s = 1, e1 = uy;
      } else if (i == 1) {
        const bool x0 = sym[0] == 1, z0 = sym[2] == 1;
        if (x0 && z0) s = 2, e1 = uz;
        else if (x0) s = 1, e1 = uz;
        else if (z0) s = 1, e1 = ux;
      } else {
        const bool x0 = sym[0] == 1, y0 = sym[1] == 1, xy = sym[3] == 1;
        if (x0 && y0 && xy) s = 3, e1 = uy;
        else if (x0 && y0) s = 2, e1 = uy;
        else if (x0) s = 1, e1 = uy;
        else if (y0) s = 1, e1 = ux;
      }
    }
    M = 1 << s;
    e2 = cross(a, e1);
    e2 = e2 / norm(e2);
  }

  // ---- 7 and 8. rings and the ray-count limit
  void make_rings_within_limit() {
    if (letter != 'e' && letter != 'm' && letter != 'u' && letter != 'r') {
      beam_rules::stop_with_last_lines(session, p,
                                       std::string("Disc distribution letter is not e, m, u, or r\n") + help_line,
                                       "Last 5 data lines are:", 5);
    }
    const RingForm disc_form = s == 0 ? RingForm::square : s == 3 ? RingForm::paired : RingForm::triangular;
    if (letter == 'r') {
      if (Nd > max_rays) Nd = max_rays;
    } else {
      if (Q > max_rays) too_many_rays(session, static_cast<long long>(Nd) * Np * Q);
      for (;;) {
        if (!make_rings(letter, Nd, disc_form, s, false, disc_rings) ||
            (!random_pupil && !make_rings(letter, Np, RingForm::square, s, true, pupil_rings))) {
          stop_ray_pass(session, "Number of rings in disc or pupil exceeds maximum, 500");
        }
        const long long total = static_cast<long long>(Nd) * Np * Q;
        if (total <= max_rays) break;
        const int Nd_next = std::max(1, static_cast<int>(Nd * 0.95));
        const int Np_next = std::max(1, static_cast<int>(Np * 0.95));
        // Counts that the rounding to their ring form brings back where they
        // were can never come under the limit.
        int Nd_check = Nd_next, Np_check = Np_next;
        std::vector<Ring> scratch;
        make_rings(letter, Nd_check, disc_form, s, false, scratch);
        if (!random_pupil) make_rings(letter, Np_check, RingForm::square, s, true, scratch);
        if (Nd_check == Nd && Np_check == Np) too_many_rays(session, total);
        Nd = Nd_next;
        Np = Np_next;
      }
    }
    if ((Nd != Nd_read || Np != Np_read) && print_level >= 1) {
      if (letter == 'r') {
        beam_rules::write_note(session, fio::write("(' '/'Number of randomly distributed rays has been reset to:',2I5/"
                                                   "'-the maximum allowed value')",
                                                   Nd, max_rays));
      } else {
        beam_rules::write_note(session,
                               fio::write("(' '/'Subdivision numbers for disc and/or pupil have been reset to:',2I5/"
                                          "'-either to turn them into the required form (see Help)'/"
                                          "'or to stop their product being greater than the maximum allowed'/"
                                          "'number of rays (',I7,')')",
                                          Nd, Np, max_rays));
      }
    }
    T = letter == 'r' ? Nd : Nd * Np * Q;
  }

  // ---- 9 and 10. particle line, sign of the current; 11. single-ray radii
  void read_particle_line() {
    beam_rules::read_particle_line(session, r, T);
    current = std::fabs(current) * r.particle.charge_sign;
    if (Nd == 1 && letter != 'e') Rd = 0.0;
    if (Np == 1 && letter != 'r') Rp = 0.0;
    if (letter == 'r' && Nd == 1) Rp = 0.0;
  }

  // ---- 12. disc points, then pupil points
  void make_points() {
    RunRandom& random = p.run_random;
    const double sector = circle_two_pi / M;
    if (letter == 'r') {
      for (int n = 1; n <= Nd; ++n) disc_points.push_back(random_point(random, cd, e1, e2, Rd, sector));
    } else {
      ring_points(disc_rings, cd, e1, e2, Rd, sector, s == 0, s == 0, disc_points);
    }
    if (letter == 'r' || random_pupil) {
      const int count = letter == 'r' ? Nd : Np;
      for (int n = 1; n <= count; ++n) pupil_points.push_back(random_point(random, cp, e1, e2, Rp, circle_two_pi));
    } else {
      ring_points(pupil_rings, cp, e1, e2, Rp, circle_two_pi, true, s == 0, pupil_points);
    }
  }

  // ---- 13. rays; 14 to 16. speed, starting plane, far-pupil clean-up
  void make_rays() {
    RunRandom& random = p.run_random;
    std::vector<BeamRay> rays;
    rays.reserve(static_cast<std::size_t>(T));
    if (letter == 'r') {
      const double each = current / (static_cast<double>(M) * Nd);
      for (int n = 0; n < Nd; ++n) rays.push_back({disc_points[n], disc_points[n], pupil_points[n], each});
    } else {
      const double each = current / (static_cast<double>(M) * Nd * Np * Q);
      for (const Vec3& d : disc_points) {
        for (std::size_t pi_ = 0; pi_ < pupil_points.size(); ++pi_) {
          for (int q = 1; q <= Q; ++q) {
            if (random_pupil) pupil_points[pi_] = random_point(random, cp, e1, e2, Rp, circle_two_pi);
            const Vec3 start = thickness_on ? d - a * ((q - 0.5) * thickness / Q) : d;
            rays.push_back({start, d, pupil_points[pi_], each});
          }
        }
      }
    }
    beam_rules::fill_source_table(session, r, rays.data(), static_cast<int>(rays.size()), energy, far_pupil);
  }

 private:
  Session& session;
  TracerRecords& r;
  RayPassState& p;
  const double G;
  const int print_level;

  char letter = ' ';
  bool random_pupil = false;
  // The disc centre, the axis point, the pupil centre and the two radii.
  Vec3 cd, axis_point, cp;
  double Rd = 0.0, Rp = 0.0;
  // The cylinder: its thickness and the number Q of its layers.
  bool thickness_on = false;
  double thickness = 0.0;
  int Q = 1;
  // The counts as read and as made (the disc, the pupil, the total T).
  int Nd = 0, Np = 1, Nd_read = 0, Np_read = 0, T = 0;
  double energy = 0.0, current = 0.0;
  bool far_pupil = false;
  // The axis length and direction, its largest component i, the frame
  // e1, e2 of the disc, the symmetry sector s and its multiplicity M.
  double L = 0.0;
  Vec3 a, e1, e2;
  int i = 0, s = 0, M = 1;
  std::vector<Ring> disc_rings, pupil_rings;
  std::vector<Vec3> disc_points, pupil_points;
};

}  // namespace

void ROUND_BEAM(Session& session, TracerRecords& r) {
  RoundBeamSetup beam(session, r);
  beam.read_distribution_line();
  beam.read_geometry_lines();
  beam.check_distances();
  beam.make_axis_frame();
  beam.choose_symmetry_sector();
  beam.make_rings_within_limit();
  beam.read_particle_line();
  beam.make_points();
  beam.make_rays();
}

}  // namespace tyx
