/*
 * Replaces a ray that hits a surface by the secondary it releases, and reports the currents that
 * result. The hit point is rewritten in place: first its energy, then its velocity at that energy,
 * and last the ray's present current is multiplied by a fixed or empirical factor, with or without
 * a Poisson draw. The draw reads the same ray's starting and present currents, so it has to come
 * before the present current is overwritten. All random choices share one generator, seeded once.
 * The multiplied current is also kept per ray, and the closing report adds these up.
 */
#include "rays3d/secondaries.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"

namespace tyx {

// The 100 entries ascend and are picked with equal chance, so their spacing alone shapes the
// energy distribution. The picked entry is scaled by `energy_value` and shifted by `energy_upper`:
// a draw of 0.25 takes index 25, 0.61671, which with scale 2 and shift 0 gives 1.23342 eV.
const std::array<double, 100> maxwellian_table{
    0.03586, 0.07579, 0.1079,  0.13657, 0.16317, 0.18838, 0.21257, 0.236,   0.25882, 0.28116, 0.30313, 0.32478,
    0.34618, 0.36738, 0.38842, 0.40933, 0.43014, 0.45089, 0.47158, 0.49226, 0.51292, 0.5336,  0.5543,  0.57504,
    0.59584, 0.61671, 0.63766, 0.65871, 0.67987, 0.70114, 0.72255, 0.74409, 0.76579, 0.78766, 0.8097,  0.83193,
    0.85435, 0.87699, 0.89985, 0.92295, 0.94629, 0.96989, 0.99376, 1.01792, 1.04239, 1.06716, 1.09227, 1.11772,
    1.14354, 1.16974, 1.19634, 1.22335, 1.25081, 1.27872, 1.30712, 1.33602, 1.36546, 1.39545, 1.42603, 1.45724,
    1.4891,  1.52164, 1.55491, 1.58896, 1.62381, 1.65953, 1.69616, 1.73376, 1.77239, 1.81213, 1.85305, 1.89522,
    1.93875, 1.98373, 2.03027, 2.07851, 2.12859, 2.18065, 2.2349,  2.29153, 2.35079, 2.41294, 2.47832, 2.5473,
    2.62033, 2.69794, 2.7808,  2.86971, 2.96566, 3.06994, 3.18419, 3.31065, 3.45232, 3.61357, 3.80089, 4.02475,
    4.30348, 4.67421, 5.23252, 6.78293};

// Used in the same way as the table above, for emission energy 'u'; both need exactly 100 entries
// because the index is made from 100 times the draw.
const std::array<double, 100> second_energy_table{
    0.11297,  0.21629,  0.29695,  0.36848,  0.43484,  0.49789,  0.55866,  0.61779,  0.67572,  0.73278,
    0.7892,   0.84517,  0.90085,  0.95634,  1.01177,  1.06721,  1.12275,  1.17845,  1.23437,  1.29058,
    1.34712,  1.40405,  1.46141,  1.51924,  1.57758,  1.63649,  1.69599,  1.75613,  1.81694,  1.87848,
    1.94077,  2.00385,  2.06777,  2.13257,  2.19829,  2.26497,  2.33265,  2.40139,  2.47123,  2.54221,
    2.61439,  2.68783,  2.76256,  2.83866,  2.91619,  2.9952,   3.07576,  3.15795,  3.24183,  3.32749,
    3.415,    3.50446,  3.59595,  3.68958,  3.78545,  3.88368,  3.98437,  4.08766,  4.1937,   4.30262,
    4.41458,  4.52976,  4.64834,  4.77053,  4.89653,  5.0266,   5.16099,  5.29998,  5.44388,  5.59304,
    5.74784,  5.90868,  6.07605,  6.25046,  6.43249,  6.62279,  6.82211,  7.03127,  7.25125,  7.48313,
    7.7282,   7.98793,  8.26406,  8.55865,  8.87416,  9.21355,  9.58046,  9.97939,  10.41602, 10.89765,
    11.43385, 12.03751, 12.7266,  13.52711, 14.47868, 15.64596, 17.14498, 19.21627, 22.50049, 32.95967};

namespace {


// Zero counts as positive, so the result is never 0 and cannot wipe out a current it multiplies.
double sign_of(double s) { return s < 0.0 ? -1.0 : 1.0; }

// The secondary lines go to both files; the information box gets the point
// lines in two rows.
void write_secondary_point(Session& session, const RayPoint& p, const char* comma_layout, int comma_output) {
  // Only the file line follows the comma option; the information box keeps its fixed columns
  // either way.
  const std::string file = comma_output == 1
                               ? fio::write(comma_layout, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9])
                               : fio::write("(1P,6E14.6,2X,4E14.6)", p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7],
                                            p[8], p[9]);
  session.units.write(channel::ray_output, file);
  session.units.write(channel::info_box, fio::write("(1P,6E14.6/25X,4E14.6)", p[0], p[1], p[2], p[3], p[4], p[5], p[6],
                                                    p[7], p[8], p[9]));
}

void write_current_line(Session& session, double current) {
  const std::string line = fio::write("('Current after collision = ',1P,E9.2)", current);
  session.units.write(channel::ray_output, line);
  session.units.write(channel::info_box, line);
}

// Callers rely on this not returning: they have no fallback for the value they have just refused.
[[noreturn]] void stop_with_lines(Session& session, const std::string& text) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  STOP_MESSAGE2(session, lines);
}

}  // namespace

// Draws a whole number N of particles around the mean M = mu * g and returns N / g, so the
// multiplied current is a whole multiple of the starting current. With mu 2, starting current 1
// and present current 3, g is 3 and M is 6; a draw of N = 9 returns 3 and the current becomes 9.
// The mean comes back undrawn when either current is practically zero or M exceeds 60.
double FNMBR_POISSON(double mu, const OneBasedTable<double>& ray_currents, int ray, RunRandom& random) {
  const double a = ray_currents(1, ray);
  const double b = ray_currents(2, ray);
  if (std::fabs(a) <= 1.0e-20) return mu;
  // The particles the ray stands for per starting particle; a plug-in that
  // set the present current to 0 leaves none to draw over.
  const double g = std::fabs(b / a);
  if (g < 1.0e-20) return mu;
  const double M = mu * g;
  if (M > 60.0) return mu;
  std::array<double, 101> p{};
  p[0] = std::exp(-M);
  const double lnM = M > 0.0 ? std::log(M) : -1.0e300;
  double ln_factorial = 0.0;
  double largest = 0.0;
  int kmax = 100;
  for (int k = 1; k <= 100; ++k) {
    // The terms are built from logarithms, since 100! and high powers of M would be awkward to
    // form directly.
    ln_factorial += std::log(static_cast<double>(k));
    p[static_cast<std::size_t>(k)] = std::exp(-M + k * lnM - ln_factorial);
    largest = std::max(largest, p[static_cast<std::size_t>(k)]);
    // While the terms still rise, each is itself the largest, so this cut can act only on the
    // falling side of the distribution.
    if (p[static_cast<std::size_t>(k)] < 1.0e-4 * largest) {
      kmax = k;
      break;
    }
  }
  const double u = random.uniform();
  // The cut tail and rounding can leave the sum just short of 1; a draw above it then gets the
  // last term kept.
  int N = kmax;
  double sum = 0.0;
  for (int k = 0; k <= kmax; ++k) {
    sum += p[static_cast<std::size_t>(k)];
    if (sum > u) {
      N = k;
      break;
    }
  }
  return N / g;
}

double FNMBR_SECONDARY_EMPIRICAL(double c, double E, double angle_factor, double peak_energy, double peak,
                                 const OneBasedTable<double>& ray_currents, int ray, int poisson, RunRandom& random) {
  const double x = std::sqrt(c) * E / peak_energy;
  const double y = 4.0 * peak * std::exp((1.0 - c) * angle_factor) / ((x + 1.0) * (x + 1.0));
  // The mean itself is the result without Poisson statistics; otherwise it becomes the mean of the
  // draw.
  if (poisson == 0) return y;
  return FNMBR_POISSON(y, ray_currents, ray, random);
}

// `hit` comes in as the arriving primary and goes out as the starting point of the secondary, so
// whatever is needed of the primary is copied before it is overwritten.
SecondaryOutcome emit_secondary(Session& session, SecondaryEmission& em, const SecondaryHit& where, int ray,
                                const RayPoint& start, RayPoint& hit, int& generations, int print_level,
                                int comma_output) {
  const SecondaryOptions& o = em.options;
  const RayLimits& L = em.limits;
  SecondaryOutcome out;
  em.created = 1;
  const double Ep = hit[6];
  const Vec3 v{hit[3], hit[4], hit[5]};
  // A primary below the minimum stops here with its hit point, generation count and current
  // untouched; one exactly at the minimum still emits.
  if (Ep < o.min_primary_energy) {
    out.stops = 1;
    return out;
  }
  out.produced = 1;

  // The run's generator, seeded at the first secondary of the run.
  if (em.seeded == 0) {
    // A positive seed makes the run repeatable. Seeding at every hit instead would give each
    // secondary the same draws.
    if (o.random_seed > 0.0) {
      em.random.seed_real(o.random_seed);
    } else {
      em.random.seed_from_clock();
    }
    em.seeded = 1;
  }

  // The energy of the secondary.
  double Es = Ep;
  // `energy_value` is an energy for 'c', a fraction of the primary energy for 'f' and a scale for
  // 'm' and 'u'; `energy_upper` is the top of the range for 'r' but a shift for 'm' and 'u'. Any
  // other letter keeps the primary energy.
  switch (o.emission_energy) {
    case 'c':
      Es = o.energy_value;
      break;
    case 'f':
      Es = Ep * o.energy_value;
      break;
    case 'r':
      Es = o.top_hat_min + em.random.uniform() * (o.energy_upper - o.top_hat_min);
      break;
    case 'm':
    case 'u': {
      // The entry number runs from 1 to 100; the minimum keeps a draw of 1 from reaching past the
      // table.
      const int k = std::min(1 + static_cast<int>(std::floor(100.0 * em.random.uniform())), 100);
      const auto& table = o.emission_energy == 'm' ? maxwellian_table : second_energy_table;
      Es = table[static_cast<std::size_t>(k - 1)] * o.energy_value + o.energy_upper;
      break;
    }
    default:
      break;
  }
  hit[6] = Es;

  // A secondary of its own species.
  const bool new_particle = L.secondary_species_differs != 0;
  // This must come before the speed is worked out, which uses the mass set here.
  if (new_particle) {
    em.charge_number = L.secondary_charge_number;
    em.particle_mass = L.secondary_atomic_mass * amu_over_electron_mass * electron_mass;
  }

  // Its direction, at the speed of its energy.
  const double w = std::sqrt(2.0 * Es * elementary_charge / em.particle_mass);
  // The normal is turned to face the side the ray came from, so that secondaries leave into that
  // side. A ray going from z = 0 to z = 1 onto a surface with normal +z gets -z.
  const Vec3 P0{start[0], start[1], start[2]};
  const Vec3 H{hit[0], hit[1], hit[2]};
  const Vec3 nh = where.normal;
  // (0 - n keeps the zero components of the reversed normal positive.)
  const Vec3 nn = dot(H - P0, nh) <= 0.0 ? nh : Vec3{0.0 - nh.x, 0.0 - nh.y, 0.0 - nh.z};
  Vec3 vs{};
  switch (o.emission_direction) {
    case 'b':
      if (new_particle) {
        vs = (-w / norm(v)) * v;
      } else {
        // For an unchanged mass the speed goes as the root of the energy: 100 eV in and 25 eV out
        // gives -0.5 v. A new species has another mass, so it needs the full speed w instead.
        vs = (-std::sqrt(Es / Ep)) * v;
      }
      break;
    case 'n':
      vs = w * nn;
      break;
    case 's': {
      // Turns round the part of v along the normal and keeps the rest: (3, 0, 4) on normal (0, 0,
      // -1) becomes (3, 0, -4). This needs a normal of unit length.
      const Vec3 reflected = v - (2.0 * dot(nn, v)) * nn;
      vs = (w / norm(reflected)) * reflected;
      break;
    }
    case 'r': {
      // Halving the angle of a uniform cosine gives the cosine law about the normal; a draw of 0.5
      // gives 45 degrees. The clamp holds theta below about 89.1 degrees, so no secondary starts
      // along the surface. The speed comes out as w only if the two axes and the normal are
      // perpendicular unit vectors.
      const double c = std::clamp(2.0 * em.random.uniform() - 1.0, -0.9995, 0.9995);
      const double theta = std::acos(c) / 2.0;
      const double phi = two_pi * em.random.uniform();
      vs = w * (std::sin(theta) * std::cos(phi) * where.axis1 + std::cos(theta) * nn +
                std::sin(theta) * std::sin(phi) * where.axis2);
      break;
    }
    default:
      break;
  }
  hit[3] = vs.x, hit[4] = vs.y, hit[5] = vs.z;

  // The multiplication of the current.
  ++generations;
  // The generation is already counted here: with `hybrid_poisson_hits` 3, generations 1 and 2 are
  // drawn and later ones use the mean.
  const bool poisson = L.poisson_multiplication != 0 ||
                       (L.hybrid_multiplication != 0 && generations < L.hybrid_poisson_hits);
  double f = 1.0;
  if (L.empirical_multiplication == 0) {
    f = L.multiplication_factor;
    if (poisson) f = FNMBR_POISSON(f, em.ray_currents, ray, em.random);
  } else {
    if (o.emission_direction == 'b') {
      stop_with_lines(session,
                      "The empirical distribution for secondary electron multiplication\n"
                      "cannot be used with backward scattering.");
    }
    const Vec3 v0{start[3], start[4], start[5]};
    // The absolute value is needed because `nn` faces against the incoming ray.
    const double c = std::fabs(dot(v0, nn)) / norm(v0);
    f = FNMBR_SECONDARY_EMPIRICAL(c, Ep, -L.empirical_constants[0], L.empirical_constants[1], L.empirical_constants[2],
                                  em.ray_currents, ray, poisson ? 1 : 0, em.random);
    out.yield = f;
  }
  double& present = em.ray_currents(2, ray);
  // Secondaries of the primaries' species keep the sign of their charge
  // (electron currents stay negative); those of their own species take the
  // sign of their charge number.
  const double sign = new_particle ? sign_of(L.secondary_charge_number) : sign_of(em.charge_number);
  present = sign * std::fabs(present * f);
  // A negative sign times zero gives -0.0, which compares equal to 0 and is replaced by plain 0.
  if (present == 0.0) present = 0.0;  // no current is written without a sign
  // Every generation multiplies the current again: a factor far too large
  // would carry an infinite current into the results.
  if (!std::isfinite(present)) {
    stop_with_lines(session, fio::write("('The current of ray',I5,' has grown beyond any number after',I4,"
                                        "' generations'/'of secondaries, with a multiplication factor of',1P,E11.3,"
                                        "'.'/'Is the multiplication factor far too large?')",
                                        ray, generations, f));
  }
  // Each generation overwrites the entry, so it holds the latest current and not a sum over
  // generations.
  em.multiplied_currents(ray) = present;

  // The secondary lines.
  if (print_level == 0) {
    write_secondary_point(session, start, "(1P,E14.6,9(',',E13.6))", comma_output);
    write_current_line(session, present);
    write_secondary_point(session, hit, "(1X,1P,E13.6,9(',',E13.6))", comma_output);
  } else if (print_level >= 1) {
    write_current_line(session, present);
  }
  return out;
}

void write_multiplied_currents(Session& session, const OneBasedList<double>& multiplied_currents, int ray_count,
                               int output_headers) {
  double S = 0.0;
  // Signed currents are added, so rays of opposite charge reduce the total.
  for (int n = 1; n <= ray_count; ++n) S += multiplied_currents(n);
  const std::string text =
      "\nThe secondaries option is in use, so all the currents given below\n"
      "are the final currents after the last multiplication by the\n"
      "production of secondaries.\n"
      "This is done independently of whether a ray reaches the end of the system,\n"
      "or crosses all the test planes.\n"
      "The total of the multiplied currents (before symmetry reflections) is \n" +
      fio::write("(1P,E10.3,' mA')", S) + "\n";
  session.units.write(channel::info_box, text);
  if (output_headers == 1) {
    session.units.write(channel::ray_output, text);
  } else {
    // Without headers the file gets the bare total only, while the information box has already
    // received the full text.
    session.units.write(channel::ray_output, fio::write("(1P,E10.3)", S));
  }
}

}  // namespace tyx
