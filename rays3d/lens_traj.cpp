// The two rays of a lens coefficient: a reference ray and a ray whose varied
// parameters are all shifted by one step; the coefficient is their
// difference at the first test plane over the product of the steps raised
// to their orders.
#include <array>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "rays3d/beam_sources.hpp"
#include "rays3d/ray_set_lines.hpp"

namespace tyx {

namespace {
const char* const help_line = "Search for \"coefficients...\" in the Help menu.";

[[noreturn]] void lens_error(Session& session, const std::string& text) { stop_ray_pass(session, text); }
}  // namespace

// Reads three lines in a fixed order (start values, steps, orders), each as x, y, z, three
// direction components and energy. It leaves the reference ray in column 1 of ray_source_table,
// the shifted ray in column 2, and the divisor for write_lens_coefficients. A rejected input ends
// the pass through lens_error, which does not return, so the code after each check may rely on it.
void LENS_TRAJ(Session& session, TracerRecords& r) {
  RayPassState& p = r.pass;
  p.coefficient_set = 0;
  p.coefficient_orders.fill(0);

  // The lines come from the channel of the keyword line, so that a coe set
  // in the user's own ray data file reads its own lines.
  double v[7];
  read_ray_set_values(session, p, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
  Vec3 direction{v[3], v[4], v[5]};
  if (std::fabs(direction.x) < 1.0e-6 && std::fabs(direction.y) < 1.0e-6 && std::fabs(direction.z) < 1.0e-6) {
    lens_error(session, "All 3 velocity components of ray are zero");
  }
  // The steps of the direction are added to this unit vector, not to the components as entered:
  // (0, 0, 2) with a step of 0.001 in x becomes (0.001, 0, 1).
  direction = direction / norm(direction);
  double step[7];
  read_ray_set_values(session, p, step[0], step[1], step[2], step[3], step[4], step[5], step[6]);
  std::array<int, 7>& order = p.coefficient_orders;
  read_ray_set_values(session, p, order[0], order[1], order[2], order[3], order[4], order[5], order[6]);

  if (order[6] >= 2) {
    lens_error(session, std::string("Energy cannot be 2nd or 3rd order -ie only 1 step allowed.\n") + help_line);
  }
  bool zero_step = false;
  int sum = 0;
  for (int k = 0; k < 7; ++k) {
    // Negative orders must stop here, before the sum is judged: orders of -1 and 2 would otherwise
    // add up to an acceptable 1.
    if (order[k] < 0) lens_error(session, std::string("Order cannot be < 0\n") + help_line);
    if (order[k] >= 1) p.coefficient_set = 1;
    // Only a varied parameter needs a step, since its step goes into the divisor; the steps of the
    // others are ignored.
    if (order[k] != 0 && std::fabs(step[k]) < 1.0e-10) zero_step = true;
    sum += order[k];
  }
  if (p.coefficient_set == 0) lens_error(session, "No coefficients requested");
  if (zero_step) lens_error(session, std::string("A step length of a varied parameter is zero.\n") + help_line);
  if (sum < 1 || sum > 3) lens_error(session, std::string("The combined order cannot be < 1 nor > 3\n") + help_line);

  for (int j = 1; j <= 2; ++j) {
    double shift[7] = {0, 0, 0, 0, 0, 0, 0};
    if (j == 2) {
      // The shift is one step whatever the order; the order counts only in the divisor.
      for (int k = 0; k < 7; ++k) shift[k] = order[k] >= 1 ? step[k] : 0.0;
    }
    Vec3 d{direction.x + shift[3], direction.y + shift[4], direction.z + shift[5]};
    // The steps can cancel the direction, as a z step of -1 does for (0, 0, 1), and the
    // normalisation below would then divide by zero.
    if (std::fabs(d.x) < 1.0e-6 && std::fabs(d.y) < 1.0e-6 && std::fabs(d.z) < 1.0e-6) {
      lens_error(session, std::string("All 3 velocity components have become zero.\n") + help_line);
    }
    d = d / norm(d);
    for (int k = 0; k < 3; ++k) p.ray_source_table(k + 1, j) = v[k] + shift[k];
    p.ray_source_table(4, j) = d.x;
    p.ray_source_table(5, j) = d.y;
    p.ray_source_table(6, j) = d.z;
    p.ray_source_table(7, j) = v[6] + shift[6];
    p.ray_source_table(8, j) = 0.0;
  }
  p.coefficient_divisor = 1.0;
  for (int k = 0; k < 7; ++k) {
    // Order 2 in x with step 0.1 and order 1 in cosx with step 0.01 give 0.1^2 x 0.01 = 1e-4. The
    // sign of a step is kept at odd orders, so reversing the step reverses both difference and
    // divisor.
    if (order[k] >= 1) p.coefficient_divisor *= std::pow(step[k], order[k]);
  }
}

}  // namespace tyx

namespace tyx {

namespace {
// Right-aligned in two columns like a Fortran I2 field: 3 gives " 3", and a value that does not
// fit, such as 100, gives "**".
std::string i2(int value) {
  std::string text = std::to_string(value);
  if (text.size() > 2) return "**";
  return std::string(2 - text.size(), ' ') + text;
}

// The direction cosines of the velocity at the first test plane.
std::array<double, 3> final_cosines(const RayPassState& p, int ray) {
  double sum = 0.0;
  for (int m = 4; m <= 6; ++m) sum += p.final_ray_values(m, ray) * p.final_ray_values(m, ray);
  const double length = std::sqrt(sum);
  std::array<double, 3> c{};
  // A velocity of zero length gives three zero cosines instead of a division by zero.
  for (int k = 0; k < 3; ++k) c[static_cast<std::size_t>(k)] = length > 0.0 ? p.final_ray_values(4 + k, ray) / length : 0.0;
  return c;
}
}  // namespace

// Must be called for ray 1 before ray 2: the second call subtracts the cosines kept by the first,
// and reads the final position of ray 1, which must still be in final_ray_values.
void capture_lens_coefficient(RayPassState& p, int ray) {
  if (p.coefficient_set != 1) return;
  if (ray == 1) {
    p.reference_cosines = final_cosines(p, 1);
  } else if (ray == 2) {
    for (int k = 1; k <= 3; ++k) {
      p.coefficient_differences[static_cast<std::size_t>(k - 1)] = p.final_ray_values(k, 2) - p.final_ray_values(k, 1);
    }
    const std::array<double, 3> c = final_cosines(p, 2);
    for (std::size_t k = 0; k < 3; ++k) p.coefficient_differences[3 + k] = c[k] - p.reference_cosines[k];
  }
  // A final x of 1e9 or more in size is not counted as reached. The count then stays short of the
  // set's ray count and write_lens_coefficients writes nothing.
  if (std::fabs(p.final_ray_values(1, ray)) < 1.0e9) ++p.coefficient_rays_reached;
}

void write_lens_coefficients(Session& session, const TracerRecords& r) {
  const RayPassState& p = r.pass;
  if (p.coefficient_set != 1 || p.coefficient_rays_reached != p.set_ray_count) return;
  std::array<double, 6> c{};
  for (std::size_t j = 0; j < 6; ++j) {
    c[j] = p.coefficient_differences[j] / p.coefficient_divisor;
    // Coefficients smaller than 1e-6 in size are written as exactly zero, so 2e-7 appears as 0.
    if (std::fabs(c[j]) < 1.0e-6) c[j] = 0.0;
  }
  const int headers = r.general.output_headers;
  const auto info = [&](const std::string& text) {
    if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, text);
  };
  const auto ray_file = [&](const std::string& text) {
    if (session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, text);
  };
  if (r.ray_options.print_level >= 0) {
    const std::string heading =
        "Initial parameters (in digital and word forms),\n"
        "followed by coefficients for final x, y, z, cosx, cosy, cosz:";
    info(heading);
    if (headers == 1) ray_file(heading);
  }
  static const char* const words[7] = {"   x ", "   y ", "   z ", " cosx", " cosy", " cosz", "  en "};
  std::array<std::string, 3> word{"     ", "     ", "     "};
  std::size_t next = 0;
  for (int k = 0; k < 7; ++k) {
    // Each parameter's word is repeated as often as its order: 2 in x and 1 in cosx fill the slots
    // with x, x, cosx. Orders adding up to 3 at most fit the three slots, and unused slots stay
    // blank.
    for (int m = 0; m < p.coefficient_orders[static_cast<std::size_t>(k)] && next < 3; ++m) word[next++] = words[k];
  }
  std::string orders;
  for (int k = 0; k < 7; ++k) orders += i2(p.coefficient_orders[static_cast<std::size_t>(k)]);
  const std::string line1 = orders + " (ie" + word[0] + word[1] + word[2] + ")";
  const std::string line2 = fio::write("(1P,6E12.3)", c[0], c[1], c[2], c[3], c[4], c[5]);
  info(line1 + "\n" + line2);
  // The information box gets the worded form in each case; the ray file gets it only with headers,
  // which take precedence over comma output.
  if (headers == 1) {
    ray_file(line1 + "\n" + line2);
  } else if (r.general.comma_output == 1) {
    std::string a, b;
    for (int k = 0; k < 7; ++k) {
      if (k > 0) a += ',';
      a += i2(p.coefficient_orders[static_cast<std::size_t>(k)]);
    }
    for (std::size_t j = 0; j < 6; ++j) {
      if (j > 0) b += ',';
      // Without the 1P scale factor of the other layouts the mantissa starts with 0: 0.00123 is
      // written 0.123E-02 here and 1.230E-03 there.
      b += fio::write("(E10.3)", c[j]);
    }
    ray_file(a + "\n" + b);
  } else {
    ray_file(orders + "\n" + line2);
  }
}

}  // namespace tyx
