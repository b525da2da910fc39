/*
 * Turns the lines of a beam or lens-coefficient set into the start values of rays, and writes the
 * reports on them. DEFINE_BEAM runs the steps of one BeamSetup2D in a fixed order: lines read,
 * geometry tested, counts limited, then rays written, normalised, moved and merged, each step
 * resting on members that earlier ones set. LENS_TRAJ writes two rays directly and leaves in
 * `rec.lens` the increment product by which write_coefficient_report later divides their
 * differences. Rays are numbered from 1 in `rec.ray_start`. Unusable input leaves through
 * stop_ray_pass.
 */
#include "rays2d/beam_sources_2d.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "rays3d/beam_sources.hpp"
#include "rays3d/ray_set_lines.hpp"

namespace tyx::rays2d {

namespace {

constexpr double beam_pi = 3.141592653589793;
constexpr const char* beam_help = "Search for \"beam...\" in the Help file.";

// A window or pupil in the meridional plane. Equal ends are allowed and describe a point;
// check_distances finds that case by its length and then uses a single subdivision for an edge
// beam.
struct Segment2 {
  double r1 = 0, z1 = 0, r2 = 0, z2 = 0;
  double length() const { return std::hypot(r2 - r1, z2 - z1); }
  double centre_r() const { return 0.5 * (r1 + r2); }
  double centre_z() const { return 0.5 * (z1 + z2); }
};

double clamp_coordinate(double v) {
  if (std::fabs(v) > 1.01e9) return v < 0.0 ? -1.0e9 : 1.0e9;
  return v;
}

// The point at fraction f along a segment; r by the equal-area rule when
// `area_rule` (rings of a rotationally symmetric system), z linear.
inline void segment_point(const Segment2& s, double fr, double fz, bool area_rule, double& r, double& z) {
  // Under the area rule r squared, not r, grows linearly with the fraction. From r1 = 0 to r2 = 2
  // the fraction 0.5 gives the root of 2, about 1.414, which leaves equal ring areas on both
  // sides; the linear rule would give 1.
  r = area_rule ? std::sqrt(s.r1 * s.r1 + (s.r2 * s.r2 - s.r1 * s.r1) * fr) : s.r1 + (s.r2 - s.r1) * fr;
  z = s.z1 + (s.z2 - s.z1) * fz;
}

void write_beam_note(Session& session, const std::string& text) {
  beam_rules::write_note(session, "");
  beam_rules::write_note(session, text);
}

// The beam of a "bea" set (`DEFINE_BEAM`), in its numbered steps: the
// members are the window and pupil, the counts, the energy and current and
// the particle, and what the steps derive from them.
class BeamSetup2D {
 public:
  // Keeps references to the session, the records and the call, so the object must not outlive
  // them; DEFINE_BEAM holds it just for the length of one call.
  BeamSetup2D(Session& s, RaySetRecords& records, const RaySetCall& c)
      : session(s), rec(records), call(c), p(records.pass), G(c.typical_length) {}

  // 1. The option line (first pass only): the distribution and its seed,
  // the non-meridional letter.
  void read_distribution_line();
  // 2, 3. Window and pupil; a window end at negative r.
  void read_geometry_lines();
  // 4. The count line (a random beam's holds the number of rays in every
  // pass) and the particle line.
  void read_count_lines();
  // 5 to 8. Centres, lengths and the degenerate forms, the pupil against
  // the r = 0 symmetry, a pupil at infinity or on the window line.
  void check_distances();
  // 9. The number of rays.
  void limit_ray_count();
  // 10, 11. The points and the start values.
  void make_rays();
  // 12, 13. Direction cosines of meridional rays; a parallel beam cleaned.
  void direction_cosines();
  // 14. Start points moved to the plane z = value.
  void move_to_start_plane();
  // 15. Consecutive duplicates dropped, the ray count and the particles.
  void drop_duplicates();

 private:
  Session& session;
  RaySetRecords& rec;
  const RaySetCall& call;
  RayPassState& p;
  // The length scale of the set. Tolerances such as 1e-6 * G and 1e-8 * G are taken relative to
  // it, so they follow the size of the system.
  const double G;
  char dist = 'e';
  bool meridional = true;
  Segment2 w, u;
  // Subdivisions of the window and the pupil for edge and uniform beams. A random beam places its
  // points without them and takes its number of rays from n_random.
  int nw = 1, np = 1, n_random = 0;
  double E = 0.0, total = 0.0;
  double charge_number = 0.0, mass_number = 0.0, mass_kg = 0.0;
  // The subdivisions as they came from the input line, kept so that limit_ray_count can tell
  // whether to report a change.
  int nw_read = 1, np_read = 1;
  // Distance between the centres, the two lengths, and the largest of the three. M is the scale
  // against which a window or pupil counts as a point.
  double D = 0.0, Lw = 0.0, Lp = 0.0, M = 0.0;
  bool window_on_axis = false;
  bool symmetry = false, pupil_symmetric = false, pupil_touches_axis = false;
  bool far_pupil = false;
  // True when the r = 0 symmetry holds but the pupil is not itself symmetric about r = 0, so the
  // other half of the beam must come from mirrored pupil points.
  bool mirrored = false;
  int limit = max_rays;
  int count = 0;
  bool to_plane = false;
  // Start and pupil point of each ray, at index ray number minus 1. Filled only for a beam that
  // starts on a plane, since by the time move_to_start_plane runs the ray table holds directions
  // and no pupil points.
  std::vector<std::array<double, 4>> aim;
};

void BeamSetup2D::read_distribution_line() {
  // The option line is read in the first pass alone. Later passes take the distribution from the
  // records and do not seed again, so a random beam goes on drawing from the sequence where it
  // stands.
  const bool first_pass = call.space_charge_iteration == 0;
  if (first_pass) {
    const std::string option = read_ray_set_line(session, p, 80);
    const char letter = line_column(option, 1);
    if (letter != 'e' && letter != 'u' && letter != 'r') {
      beam_rules::stop_with_last_lines(session, p,
                                       std::string("Beam distribution letter is not e(dge), u(niform) or r(andom)\n") +
                                           beam_help,
                                       "Last 2 data lines are:  ", 2);
    }
    rec.beam_distribution = letter;
    rec.beam_seed_letter = line_column(option, 10);
    // 's' gives a fixed seed and so the same beam in each run, 'c' takes the seed from columns 11
    // to 80, and 'r' uses the clock. Another letter leaves the generator as it is.
    if (rec.beam_seed_letter == 's') {
      p.run_random.seed(1111);
    } else if (rec.beam_seed_letter == 'c') {
      double seed = 0.0;
      read_field_values(session, p, line_columns(option, 11, 80), seed);
      p.run_random.seed_real(seed);
    } else if (rec.beam_seed_letter == 'r') {
      p.run_random.seed_from_clock();
    }
    const bool non = line_column(option, 8) == 'n';
    rec.meridional_flag = non ? 0 : 1;
    rec.nonmeridional_flag = non ? 1 : 0;
    rec.nonmeridional_plot_xy = non ? 1 : 0;
  }
  // Copied outside the first-pass branch, because the object is new in each pass and would
  // otherwise fall back to an edge beam with meridional rays.
  dist = rec.beam_distribution;
  meridional = rec.nonmeridional_flag == 0;
}

void BeamSetup2D::read_geometry_lines() {
  read_ray_set_values(session, p, w.r1, w.z1, w.r2, w.z2);
  read_ray_set_values(session, p, u.r1, u.z1, u.r2, u.z2);
  // The smaller distance from the axis must vanish for both segments. A window from r = 0 to 2
  // passes with a minimum of 0; one from 1 to 2 has a minimum of 1 and stops the run.
  if (!meridional && (std::min(std::fabs(w.r1), std::fabs(w.r2)) > 1e-10 ||
                      std::min(std::fabs(u.r1), std::fabs(u.r2)) > 1e-10)) {
    stop_ray_pass(session,
                  "When the rays are non-meridional both the window \n"
                  "and the pupil must be centred on the axis\n"
                  "-that is, one end of each must have r = 0.\n"
                  "(In systems with 2D cylindrical symmetry, off-axis windows\n"
                  "and pupils cannot be defined.)");
  }
  for (double* v : {&w.r1, &w.z1, &w.r2, &w.z2, &u.r1, &u.z1, &u.r2, &u.z2}) *v = clamp_coordinate(*v);
  // 3. A window end at negative r in a rotationally symmetric system.
  if (call.geometry_kind == 'c' && (w.r1 < 0.0 || w.r2 < 0.0) && call.print_level >= 0) {
    // A warning and not a stop: the beam is built with the negative r as given.
    warn_ray_pass(session,
                  "\n"
                  "The system has axial symmetry but you have specified \n"
                  "a beam that has one end at negative r.\n"
                  "This should not be necessary because each ray represents\n"
                  "a cut through a sheet that is symmetrical around the axis.\n"
                  "At the end of the ray tracing the program will automatically\n"
                  "show the cuts at negative and positive r (unless you have disabled\n"
                  "the ray symmetry for the r = 0 plane).\n"
                  "(But the pupil can have negative r.)\n"
                  "Errors will occur if you are using non-meridional rays.\n"
                  "\n"
                  "This message does not appear at lower print levels.\n");
  }
}

void BeamSetup2D::read_count_lines() {
  if (dist == 'r') {
    double n = 0.0;
    read_ray_set_values(session, p, n, E, total);
    n_random = beam_rules::count_of(n);
  } else {
    double a = 0.0, b = 0.0;
    read_ray_set_values(session, p, a, b, E, total);
    nw = beam_rules::count_of(a);
    np = beam_rules::count_of(b);
  }
  // The particle of the call is the default. With variable particles the next input line replaces
  // it, mass number first and then charge number.
  charge_number = call.charge_number;
  mass_number = call.mass_number;
  if (call.variable_charge_mass == 1) read_ray_set_values(session, p, mass_number, charge_number);
  mass_kg = mass_number * electron_mass * amu_over_electron_mass;
  const double charge_sign = charge_number < 0.0 ? -1.0 : 1.0;
  // The sign typed for the current is ignored and that of the charge is used: 5 or -5 with charge
  // number -1 both give -5.
  total = std::fabs(total) * charge_sign;
  nw_read = nw;
  np_read = np;
}

void BeamSetup2D::check_distances() {
  // 5, 6. Centres, lengths and the degenerate forms.
  D = std::hypot(u.centre_r() - w.centre_r(), u.centre_z() - w.centre_z());
  // Written as a negated comparison so that a distance that is not a number stops the run as well.
  if (!(D >= 1e-6 * G)) {
    stop_ray_pass(session, std::string("Distance between centres of window and pupil is zero.\n") + beam_help);
  }
  // An edge beam needs both ends of each segment, so the counts are raised to 2 before the tests
  // for points. A point window read with 0 subdivisions goes to 2 here and then to 1 below,
  // because its two ends would give the same ray twice.
  if (dist == 'e') {
    nw = std::max(nw, 2);
    np = std::max(np, 2);
  }
  Lw = w.length();
  Lp = u.length();
  M = std::max({Lw, Lp, D});
  if (dist == 'e') {
    if (Lw < 1e-10 * M) nw = 1;
    if (Lp < 1e-10 * M) np = 1;
    window_on_axis = Lw < 1e-10 * M && std::fabs(w.centre_r()) < 1e-10 * M;
  }
  // 7. The pupil against the r = 0 symmetry.
  symmetry = call.reflect_r != 0;
  if (symmetry) {
    const double tol = 1e-12 * G;
    const bool on1 = std::fabs(u.r1) < tol, on2 = std::fabs(u.r2) < tol;
    // Both ends on the axis: the pupil is its own mirror image and no mirrored points are wanted.
    // Otherwise it is symmetric when r1 and r2 are opposite, as in a pupil from -2 to 2.
    if (on1 && on2) {
      pupil_symmetric = true;
      np = 1;
    } else {
      pupil_symmetric = std::fabs(u.r1 + u.r2) < tol;
    }
    pupil_touches_axis = on1 || on2;
  }
  // 8. A pupil at infinity gives a parallel beam; a pupil end on the window
  // line has no direction.
  far_pupil = D > 1e8 * Lw && D > 1e8 * Lp;
  // Moves the pupil out along its coordinates, from 1e9 to 1e18 for D = 1e9, so that the
  // differences between window points vanish against the distance and the rays come out parallel.
  // A window shorter than 10 with a pupil at 1e9 gets here, since D must exceed 1e8 times each
  // length.
  if (far_pupil) {
    const double f = 1e18 / D;
    u.r1 *= f, u.z1 *= f, u.r2 *= f, u.z2 *= f;
  } else if (Lw > 1e-10 * M) {
    // The expression is a cross product that vanishes when the point lies on the line through the
    // window ends. For a window from (1, 0) to (2, 0) it reduces to Pz, so a pupil end at z = 0 is
    // refused. A point window defines no line and skips the test.
    const auto on_line = [&](double Pr, double Pz) {
      return std::fabs(w.r1 * w.z2 + (w.r2 - w.r1) * Pz + (w.z1 - w.z2) * Pr - w.r2 * w.z1) < 1e-10 * M;
    };
    if (on_line(u.r1, u.z1) || on_line(u.r2, u.z2)) {
      stop_ray_pass(session,
                    "In the definition of a beam an end of the pupil lies\n"
                    "on the line that connects the ends of the window.");
    }
  }
}

void BeamSetup2D::limit_ray_count() {
  mirrored = symmetry && !pupil_symmetric;
  // An edge or uniform beam may write two rays per pair of points when mirrored, so just half of
  // the table is open to nw * np. A random beam flips rays in place of adding them and is clamped
  // to the whole table.
  limit = mirrored ? max_rays / 2 : max_rays;
  if (dist == 'r') {
    const int read = n_random;
    n_random = std::clamp(n_random, 1, max_rays);
    if (n_random != read && call.print_level >= 1) {
      write_beam_note(session, fio::write("('Number of randomly distributed rays has been reset to:',I5/"
                                          "'-the maximum allowed value')",
                                          n_random));
    }
  } else {
    nw = std::max(nw, 1);
    np = std::max(np, 1);
    // Shrinks both counts by 5 percent a turn, rounding down: 100 by 100 becomes 95 by 95.
    // Rounding down takes at least one off each count above 1, so the loop ends. The product is
    // formed in 64 bits because two large counts could overflow an int.
    while (static_cast<long long>(nw) * np > limit) {
      nw = std::max(1, static_cast<int>(nw * 0.95));
      np = std::max(1, static_cast<int>(np * 0.95));
    }
    // With the symmetry the pupil count becomes even and at least 2: 5 gives 4, and 1 gives 2.
    if (symmetry) np = std::max(2, np - np % 2);
    // Rounding the pupil up to 2 may have doubled a product at the limit.
    if (static_cast<long long>(nw) * np > limit) nw = std::max(1, limit / np);
    if ((nw != nw_read || np != np_read) && call.print_level >= 1) {
      write_beam_note(session,
                      fio::write("('Subdivision numbers for window and/or pupil have been reset to:',2I5/"
                                 "'-either to turn them into required form (see Help) or to stop their'/"
                                 "'product being greater than maximum allowed number of rays (',I7,')')",
                                 nw, np, limit));
    }
  }
}

void BeamSetup2D::make_rays() {
  const bool area_rule = call.geometry_kind == 'c';
  // An edge beam that starts at a point on the axis and whose pupil has an end on the axis gets no
  // mirror rays: each would be the reflection in r = 0 of a ray already in the set.
  const bool mirror_e_u = mirrored && (dist == 'u' || (dist == 'e' && !(window_on_axis && pupil_touches_axis)));
  const int pupil_points = np;
  count = dist == 'r' ? n_random : nw * pupil_points * (mirror_e_u ? 2 : 1);
  // Each ray carries an equal share. With 3 window points, 4 pupil points and mirroring there are
  // 24 rays of total / 24 each. The count is at least 1 after limit_ray_count, so the division
  // holds.
  const double current = total / count;
  const double speed = E >= 1e-8 ? beam_rules::beam_speed(E, mass_kg) : 0.0;
  // The non-relativistic speed for E in electronvolts, used for non-meridional rays; a negative
  // energy counts as 0.
  const double slow_speed = std::sqrt(2.0 * elementary_charge * std::max(E, 0.0) / mass_kg);
  to_plane = rec.beam_z_letter == 'z';
  aim.assign(to_plane ? static_cast<std::size_t>(count) : 0, {});
  auto& S = rec.ray_start;
  int k = 0;
  // Appends one ray. Directions are stored at different scales here: a random ray keeps the raw
  // vector from window to pupil, the others a velocity, and direction_cosines later brings the
  // meridional ones to unit length.
  const auto put_ray = [&](double rw, double zw, double rp, double zp) {
    ++k;
    S(1, k) = rw;
    S(2, k) = zw;
    double dr = rp - rw, dz = zp - zw;
    if (dist != 'r') {
      const double L = std::hypot(dr, dz);
      if (!(L > 0.0)) {
        stop_ray_pass(session, fio::write("('Ray',I5,' of the beam starts at its pupil point'/"
                                          "'and so has no direction.'/"
                                          "'Search for \"beam...\" in the Help file.')",
                                          k));
      }
      if (E >= 1e-8) {
        dr *= speed / L;
        dz *= speed / L;
      } else {
        // The speed is 0 at such energies and would wipe out the direction, so the ray gets a
        // fixed one at 45 degrees.
        dr = dz = 0.7071067811865475;
      }
    }
    S(3, k) = dr;
    S(4, k) = dz;
    S(5, k) = E;
    S(6, k) = current;
    rec.start_phi(1, k) = 0.0;
    rec.start_phi(2, k) = 0.0;
    if (to_plane) aim[static_cast<std::size_t>(k - 1)] = {rw, zw, rp, zp};
  };
  if (dist == 'r') {
    RunRandom& random = p.run_random;
    for (int n = 1; n <= count; ++n) {
      double rw, zw, rp, zp;
      // Draws are taken in separate steps in a fixed order: two for the window, two for the pupil,
      // one for the mirror choice if it applies, one for the azimuth if non-meridional. Changing
      // the order or number changes the beam that a given seed produces.
      const double a = random.uniform(), b = random.uniform();
      segment_point(w, a, b, area_rule, rw, zw);
      const double c = random.uniform(), d = random.uniform();
      segment_point(u, c, d, area_rule, rp, zp);
      // Half of the rays on average go to the mirrored pupil, so the symmetric beam is covered
      // without raising the ray count.
      if (mirrored && random.uniform() < 0.5) rp = -rp;
      put_ray(rw, zw, rp, zp);
      if (!meridional) {
        // The pupil point turned about the axis by a random azimuth.
        const double psi = 2.0 * beam_pi * random.uniform() - beam_pi;
        // The window point stays at azimuth 0, so x is the radial and y the azimuthal direction
        // there. With rw = rp = 1 and a quarter turn the offset is -1 in x and 1 in y.
        const double px = rp * std::cos(psi), py = rp * std::sin(psi);
        const double dx = px - rw, dy = py, dz = zp - zw;
        const double L = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (!(L > 0.0)) {
          stop_ray_pass(session, fio::write("('Ray',I5,' of the beam starts at its pupil point'/"
                                            "'and so has no direction.'/"
                                            "'Search for \"beam...\" in the Help file.')",
                                            n));
        }
        // Overwrites what put_ray stored with velocity components: radial, axial and, in
        // start_phi, azimuthal. They keep their size, because direction_cosines normalises
        // meridional rays alone.
        S(3, n) = dx / L * slow_speed;
        S(4, n) = dz / L * slow_speed;
        rec.start_phi(2, n) = dy / L * slow_speed;
      }
    }
  } else {
    // Edge points include both ends, 0, 0.5 and 1 for n = 3, and a single point sits in the
    // middle, which also avoids 0 / 0. Uniform points are the centres of equal parts, 0.25 and
    // 0.75 for n = 2.
    const auto fraction = [&](int i, int n) {
      if (dist == 'e') return n == 1 ? 0.5 : (i - 1.0) / (n - 1.0);
      return (i - 0.5) / n;
    };
    const bool rule = dist == 'u' && area_rule;
    for (int i = 1; i <= nw; ++i) {
      double rw, zw;
      const double fw = fraction(i, nw);
      segment_point(w, fw, fw, rule, rw, zw);
      for (int j = 1; j <= pupil_points; ++j) {
        double rp, zp;
        const double fp = fraction(j, pupil_points);
        segment_point(u, fp, fp, rule, rp, zp);
        put_ray(rw, zw, rp, zp);
        // The mirror ray directly follows its partner. When the pupil point is at r = 0 the two
        // are equal and drop_duplicates merges them, leaving one ray with both shares of the
        // current.
        if (mirror_e_u) put_ray(rw, zw, -rp, zp);
      }
    }
  }
}

void BeamSetup2D::direction_cosines() {
  auto& S = rec.ray_start;
  for (int n = 1; n <= count; ++n) {
    if (meridional) {
      const double L = std::hypot(S(3, n), S(4, n));
      // A vector of zero length has no direction and is left as it stands.
      if (L > 0.0) {
        S(3, n) /= L;
        S(4, n) /= L;
      }
    }
    // A parallel beam keeps a tiny rest across its direction, such as 5e-18 for a window point at
    // r = 5 and a pupil at 1e18. It is set to exactly 0.
    if (far_pupil) {
      for (int c = 3; c <= 4; ++c)
        if (std::fabs(S(c, n)) < 1e-6 * G) S(c, n) = 0.0;
    }
  }
}

void BeamSetup2D::move_to_start_plane() {
  auto& S = rec.ray_start;
  if (to_plane) {
    for (int n = 1; n <= count; ++n) {
      const auto& a = aim[static_cast<std::size_t>(n - 1)];
      if (!(std::fabs(a[3] - a[1]) > 0.0)) {
        stop_ray_pass(session, fio::write("('Ray',I5,' of the beam runs parallel to its starting plane'/"
                                          "'z =',1P,E12.5,' and never reaches it.'/"
                                          "'Search for \"beam...\" in the Help file.')",
                                          n, rec.beam_z_value));
      }
      // Slides the start along the line to the pupil point. From (1, 0) towards (3, 10) in (r, z),
      // a plane at z = 5 gives t = 0.5 and r = 2. The plane may also lie outside the two points;
      // the direction does not change.
      const double t = (rec.beam_z_value - a[1]) / (a[3] - a[1]);
      S(1, n) = a[0] + (a[2] - a[0]) * t;
      S(2, n) = rec.beam_z_value;
    }
  }
}

void BeamSetup2D::drop_duplicates() {
  auto& S = rec.ray_start;
  // 15. Consecutive duplicates: a ray equal to the one before it (in the
  // list before removal) is dropped and its current goes to the ray kept in
  // its place, so the beam keeps its total current.
  const double tol = 1e-8 * G;
  int kept = count >= 1 ? 1 : 0;
  std::array<double, 6> before{};
  for (int c = 1; c <= 6; ++c) before[static_cast<std::size_t>(c - 1)] = S(c, 1);
  for (int n = 2; n <= count; ++n) {
    std::array<double, 6> now{};
    for (int c = 1; c <= 6; ++c) now[static_cast<std::size_t>(c - 1)] = S(c, n);
    const std::array<double, 2> phi_now{rec.start_phi(1, n), rec.start_phi(2, n)};
    bool same = true;
    for (std::size_t c = 0; c < 4; ++c) same = same && std::fabs(now[c] - before[c]) < tol;
    // The comparison is with the direct neighbour in the full list, so a row of rays each within
    // the tolerance of the next merges into one. `now` was copied before the table is written,
    // which lets the list close up in place.
    before = now;
    if (same) {
      S(6, kept) += now[5];
      continue;
    }
    ++kept;
    for (int c = 1; c <= 6; ++c) S(c, kept) = now[static_cast<std::size_t>(c - 1)];
    rec.start_phi(1, kept) = phi_now[0];
    rec.start_phi(2, kept) = phi_now[1];
  }
  rec.ray_count = kept;
  if (call.variable_charge_mass == 1) {
    for (int n = 1; n <= kept; ++n) {
      rec.ray_charge_mass(1, n) = charge_number;
      rec.ray_charge_mass(2, n) = mass_number;
    }
  }
}

}  // namespace

// Called once per pass. The three reading steps must keep the order of the input lines; the later
// ones depend on the distances, limits and directions found before them.
void DEFINE_BEAM(Session& session, RaySetRecords& rec, const RaySetCall& call) {
  BeamSetup2D beam(session, rec, call);
  beam.read_distribution_line();
  beam.read_geometry_lines();
  beam.read_count_lines();
  beam.check_distances();
  beam.limit_ray_count();
  beam.make_rays();
  beam.direction_cosines();
  beam.move_to_start_plane();
  beam.drop_duplicates();
}

void LENS_TRAJ(Session& session, RaySetRecords& rec) {
  RayPassState& p = rec.pass;
  LensCoefficients2D& lens = rec.lens;
  // Clears what an earlier set may have left, because coefficient_mode and the counts are only
  // partly assigned below.
  lens = LensCoefficients2D{};
  double r = 0, z = 0, vr = 0, vz = 0, E = 0;
  read_ray_set_values(session, p, r, z, vr, vz, E);
  if (std::fabs(vr) < 1e-6 && std::fabs(vz) < 1e-6) stop_ray_pass(session, "Both velocity components of the ray are zero");
  // The start direction as an angle from the z axis. The size of the velocity plays no further
  // part, since the energy is given separately.
  const double theta = std::atan2(vr, vz);
  std::array<double, 5> step{};
  std::array<int, 5> order{};
  read_ray_set_values(session, p, step[0], step[1], step[2], step[3], step[4]);
  read_ray_set_values(session, p, order[0], order[1], order[2], order[3], order[4]);
  if (order[4] >= 2) {
    stop_ray_pass(session,
                  "Energy cannot be 2nd or 3rd order -ie only 1 step allowed.\n"
                  "Search for \"coefficients...\" in the Help file.");
  }
  bool zero_step = false;
  int sum = 0;
  // Orders say how often each of the five parameters is differentiated. A zero step matters only
  // for a parameter that is varied, as the increment product would then be 0 and used as a
  // divisor.
  for (std::size_t k = 0; k < 5; ++k) {
    if (order[k] < 0) stop_ray_pass(session, "Order cannot be < 0 \nSearch for \"coefficients...\" in the Help file.");
    if (order[k] > 0) lens.coefficient_mode = 1;
    if (order[k] != 0 && std::fabs(step[k]) < 1e-10) zero_step = true;
    sum += order[k];
  }
  if (lens.coefficient_mode == 0) stop_ray_pass(session, "No coefficients requested");
  if (zero_step) stop_ray_pass(session, "A step length of a varied parameter is zero");
  if (sum < 1 || sum > 3) {
    stop_ray_pass(session, "The combined order cannot be < 1 nor > 3\nSearch for \"coefficients...\" in the Help menu.");
  }
  if (order[2] != 0 && order[3] != 0) {
    stop_ray_pass(session,
                  "2 directions cannot be changed simultaneously.\n"
                  "Go to \"Lens coefficients\" in \"Sources of rays...\"\n"
                  "in the data-builder menu.\n"
                  "Search for \"coefficients...\" in the Help file.");
  }
  // Places 1 to 4: r, z, the varied angle, the energy.
  std::array<int, 5>& counts = lens.parameter_counts;
  std::array<double, 4> inc{step[0], step[1], 0.0, step[4]};
  counts = {order[0], order[1], 0, order[4], 0};
  // Either the angle to r or the angle to z is varied, never both. With neither requested the
  // second branch runs and leaves a count of 0 in the angle place.
  if (order[2] != 0) {
    lens.angle_parameter_case = 3;
    lens.angle_parameter_name = {" a_r", " a_x"};
    counts[2] = order[2];
    inc[2] = step[2];
  } else {
    lens.angle_parameter_case = 4;
    lens.angle_parameter_name = {" a_z", " a_z"};
    counts[2] = order[3];
    inc[2] = step[3];
  }
  auto& S = rec.ray_start;
  for (int j = 1; j <= 2; ++j) {
    // The change applied to a start value: 0 for ray 1, the reference, and the step for ray 2
    // wherever the order is at least 1.
    const auto d = [&](int place) { return j == 2 && counts[static_cast<std::size_t>(place)] >= 1 ? inc[static_cast<std::size_t>(place)] : 0.0; };
    double to_r = 0.0, to_z = 0.0;
    // The two angles add up to a quarter turn, so the cosines form a unit vector. For a ray along
    // z and a step of 0.01, varying the angle to r gives an r cosine of about -0.01, varying the
    // angle to z one of about +0.01.
    if (lens.angle_parameter_case == 3) {
      to_r = (0.5 * beam_pi - theta) + d(2);
      to_z = 0.5 * beam_pi - to_r;
    } else {
      to_z = theta + d(2);
      to_r = 0.5 * beam_pi - to_z;
    }
    S(1, j) = r + d(0);
    S(2, j) = z + d(1);
    S(3, j) = std::cos(to_r);
    S(4, j) = std::cos(to_z);
    S(5, j) = E + d(3);
    S(6, j) = 0.0;
  }
  // The product of the steps raised to their orders. First order in r with step 0.1 and second
  // order in the angle with step 0.01 give 0.1 * 0.0001 = 1e-5.
  lens.coefficient_increment = 1.0;
  for (std::size_t k = 0; k < 4; ++k) {
    if (counts[k] >= 1) lens.coefficient_increment *= std::pow(inc[k], counts[k]);
  }
}

FocusDifferences2D focus_differences(const RaySetRecords& rec) {
  FocusDifferences2D f;
  const auto& F = rec.focus_plane_record;
  // A radius of 1e9 or more in the test plane record counts as a ray that did not arrive.
  for (int k = 1; k <= std::min(rec.ray_count, max_rays); ++k)
    if (std::fabs(F(1, k)) < 1e9) ++f.rays_reached;
  if (rec.ray_count >= 2) {
    const double to_z = F(5, 2) - F(5, 1);
    // The angles to r and z add up to a constant, so one difference is the negative of the other.
    f.differences = {F(1, 2) - F(1, 1), F(2, 2) - F(2, 1), -to_z, to_z};
  }
  return f;
}

void write_coefficient_report(Session& session, const RaySetRecords& rec, const RaySetCall& call) {
  const LensCoefficients2D& lens = rec.lens;
  if (lens.coefficient_mode != 1) return;
  const FocusDifferences2D f = focus_differences(rec);
  // A coefficient needs every ray of the set at the test plane; otherwise nothing is written.
  if (rec.ray_count != f.rays_reached) return;
  std::array<double, 4> c{};
  for (std::size_t k = 0; k < 4; ++k) {
    c[k] = f.differences[k] / lens.coefficient_increment;
    if (std::fabs(c[k]) < 1e-6) c[k] = 0.0;
  }
  const bool planar = call.geometry_kind == 'p';
  const auto worded = [&](const std::string& text) {
    if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, text);
    if (call.output_headers == 1 && session.units.is_open(channel::ray_output)) {
      session.units.write(channel::ray_output, text);
    }
  };
  if (call.print_level >= 0) {
    worded(" Initial              Coefficients for:");
    const std::string gap(11, ' ');
    worded(planar ? "parameters:" + gap + "x            z           angle_x" + "      angle_z"
                  : "parameters:" + gap + " r           z           angle_r" + "      angle_z");
  }
  std::array<std::string, 3> names{"    ", "    ", "    "};
  std::size_t next = 0;
  const std::array<std::string, 4> words{planar ? "  x " : "   r", "   z",
                                         lens.angle_parameter_name[planar ? 1 : 0], "  en"};
  // A parameter is named once per order, up to three names: second order in r and first in the
  // angle to r give r, r, a_r.
  for (std::size_t place = 0; place < 4; ++place)
    for (int m = 0; m < lens.parameter_counts[place] && next < 3; ++m) names[next++] = words[place];
  const std::string row =
      fio::write("(3A4,4X,1P,4E13.3)", names[0], names[1], names[2], c[0], c[1], c[2], c[3]);
  if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, row);
  if (session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, row);
}

void write_reuse_report(Session& session, const RaySetRecords& rec, const RaySetCall& call) {
  if (call.print_level < 1 || (rec.set_keyword != "bea" && rec.set_keyword != "zer")) return;
  const bool info = session.units.is_open(channel::info_box);
  const bool file = session.units.is_open(channel::ray_output);
  const std::string title = std::string("\nInitial ray information in a form suitable for\n") +
                            (rec.set_keyword == "bea" ? "re-use in an input data file, for beam option"
                                                      : "re-use in an input data file, for zero initial KE option");
  if (info) session.units.write(channel::info_box, title);
  if (file && call.output_headers == 1) session.units.write(channel::ray_output, title);
  const auto& S = rec.ray_start;
  for (int k = 1; k <= std::min(rec.ray_count, max_rays); ++k) {
    const fio::OutList v(S(1, k), S(2, k), S(3, k), S(4, k), S(5, k), S(6, k));
    const std::string plain = fio::write(fio::Format("(1P,6E13.5)"), v);
    if (file) {
      // The comma form goes to the file alone; the info box gets the fixed columns in either case.
      session.units.write(channel::ray_output,
                          call.comma_output == 1 ? fio::write(fio::Format("(1P,E12.5,5(',',E12.5))"), v) : plain);
    }
    if (info) session.units.write(channel::info_box, plain);
  }
  if (file) session.units.write(channel::ray_output, " ");
  if (info) session.units.write(channel::info_box, " ");
}

}  // namespace tyx::rays2d
