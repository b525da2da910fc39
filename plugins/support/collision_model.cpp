/*
 * Gives a ray random velocity kicks from close encounters with its neighbours, using a table of z
 * regions read from a data file. read_collision_data has to run before collide, which divides by
 * the sub-step count and takes its row from the table. The model carries the neighbour index, the
 * row, the closest encounter and its end time from one call to the next. Random numbers are drawn
 * only as branches need them, so changing the order or number of draws changes every later result.
 * Within a call the kicks add up in result, while the ray's own velocity u stays fixed.
 */
#include "plugins/support/collision_model.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace tyx::plugins {

namespace {

constexpr int N = CollisionModel::neighbours;

struct V3 {
  double x = 0.0, y = 0.0, z = 0.0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(V3 a) { return std::sqrt(dot(a, a)); }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 at(const double* p) { return {p[0], p[1], p[2]}; }

// The frame of the pair: its velocity V (m/s), |V|, the unit vector along V
// and the Lorentz factor; `relativistic` when the ray is faster than c/10.
struct PairFrame {
  bool relativistic = false;
  double speed = 0.0;
  V3 n{};
  double gamma = 1.0;
};

// The ray's velocity u seen from the pair's frame.
V3 into_pair_frame(const PairFrame& f, V3 u, V3 V) {
  constexpr double c2 = CollisionModel::c * CollisionModel::c;
  // Slow rays take the plain difference; speed, n and gamma are then left at their defaults and
  // must not be used.
  if (!f.relativistic) return u - V;
  if (f.speed == 0.0) return u;  // the pair's frame is the laboratory's
  const double u_par = dot(u, f.n);
  const V3 u_perp = u - u_par * f.n;
  const double u_perp_length = length(u_perp);
  // Relativistic addition of velocities: for u_par = 0.6c and a frame speed of 0.3c, D = 0.82 and
  // g_par = 0.366c.
  const double D = 1.0 - u_par * f.speed / c2;
  const double g_par = (u_par - f.speed) / D;
  const double g_perp = u_perp_length / (D * f.gamma);
  V3 g = g_par * f.n;
  if (u_perp_length > 0.0) g = g + (g_perp / u_perp_length) * u_perp;
  return g;
}

// A velocity g of the pair's frame seen from the laboratory.
V3 out_of_pair_frame(const PairFrame& f, V3 g, V3 V) {
  constexpr double c2 = CollisionModel::c * CollisionModel::c;
  if (!f.relativistic) return g + V;
  if (f.speed == 0.0) return g;
  const double g_par = dot(g, f.n);
  const V3 g_perp = g - g_par * f.n;
  const double g_perp_length = length(g_perp);
  // Opposite sign to into_pair_frame, so the two undo each other: g_par = 0.366c at a frame speed
  // of 0.3c gives D = 1.11 and 0.6c again.
  const double D = 1.0 + g_par * f.speed / c2;
  const double u_par = (g_par + f.speed) / D;
  const double u_perp = g_perp_length / (D * f.gamma);
  V3 u = u_par * f.n;
  if (g_perp_length > 0.0) u = u + (u_perp / g_perp_length) * g_perp;
  return u;
}

}  // namespace

void read_collision_data(DataFile& file, double* store, CollisionModel& model, SampleRand& random) {
  const double seed = file.read_real("the random seed");
  const int substeps = file.read_int("the number of sub-steps");
  const int rows = file.read_int("the number of region rows");
  // Keeps the conversion to int below defined, since converting a double outside the range of int
  // is undefined behaviour.
  if (std::fabs(seed) >= 2147483648.0) file.fail("the random seed is beyond the range of a whole number.");
  if (substeps < 1) file.fail("the number of sub-steps must be at least 1.");
  if (rows < 1 || rows > CollisionModel::max_rows) {
    file.fail("the number of region rows must be 1 to " + std::to_string(CollisionModel::max_rows) + ".");
  }
  for (int i = 0; i < rows; ++i) {
    CollisionRow& row = model.rows[static_cast<std::size_t>(i)];
    row.z_lo = file.read_real("z_lo of a region row");
    row.z_hi = file.read_real("z_hi of a region row");
    row.b_lo = file.read_real("b_lo of a region row");
    row.b_hi = file.read_real("b_hi of a region row");
    row.unused = file.read_real("the fifth value of a region row");
    row.t_cut = file.read_real("t_cut of a region row");
    // collide divides by z_hi - z_lo when it interpolates the impact parameter.
    if (row.z_hi == row.z_lo) file.fail("region row " + std::to_string(i + 1) + " has z_hi equal to z_lo.");
  }
  store[0] = seed;
  // The step through int matters for negative seeds, because a negative double of -1 or less has
  // no defined conversion to unsigned. A seed of 3.7 acts as 3.
  random.seed(static_cast<unsigned int>(static_cast<int>(std::trunc(seed))));
  model.row_count = rows;
  model.neighbour_index = 0;
  model.substeps = substeps;
  model.last_ray = 0.0;
  model.t_int = 0.0;
  // No row has this index, so the next collide call restarts the encounter state, b_min and w_t
  // included, whatever ray it gets.
  model.current_row = -1000;
  if (model.chosen_row >= rows) model.chosen_row = 0;  // a row of an earlier, longer table
}

void collide(CollisionModel& model, SampleRand& random, const double* ray_data, const double* step_end,
             double* result, int* take_result, bool lens_and_collision) {
  constexpr double c2 = CollisionModel::c * CollisionModel::c;
  constexpr double K = CollisionModel::collision_constant;
  // With N = 10 the velocities fill words 13-42, the ray numbers 113-122, the ray's own number is
  // word 123 and the neighbour count word 124.
  const double* neighbour_velocity = ray_data + 13;        // 3 words per neighbour
  const double* neighbour_number = ray_data + 13 + 10 * N;  // ray number + 0.1
  const double own = ray_data[13 + 11 * N];
  const double count_word = ray_data[14 + 11 * N];
  const double count = std::trunc(std::min(std::fabs(count_word), 1.0e9));
  if (lens_and_collision && !(count_word >= 0.0 && neighbour_number[0] >= 0.9)) return;

  int& k = model.neighbour_index;
  const auto advance = [&]() {
    k += 1;
    // Wraps at the smaller of N and the count: 4 neighbours give 0, 1, 2, 3, 0. A count of 0 holds
    // the index at 0.
    if (k > N - 1 || k > count - 1) k = 0;
  };
  const auto skip_self = [&]() {
    if (std::fabs(neighbour_number[k] - own) < 0.1) advance();
  };
  skip_self();

  // A new ray, or the ray in another row, starts without encounters.
  const auto restart = [&]() {
    model.b_min = 1.0e10;
    model.w_t = 0.0;
    model.t_int = 0.0;
  };
  if (std::fabs(model.last_ray - own) > 0.1) {
    model.last_ray = own;
    restart();
    model.current_row = -1000;
  }
  const double zm = ray_data[2] * 0.001;
  for (int i = 0; i < model.row_count; ++i) {
    const CollisionRow& row = model.rows[static_cast<std::size_t>(i)];
    // The last matching row wins, so a z on a shared border belongs to the later row. Outside all
    // rows the previous choice stays, and its line for b_max is extrapolated.
    if (row.z_lo <= zm && zm <= row.z_hi) model.chosen_row = i;
  }
  if (model.chosen_row != model.current_row) {
    model.current_row = model.chosen_row;
    restart();
  }
  const CollisionRow& row = model.rows[static_cast<std::size_t>(model.current_row)];

  const double dt = (step_end[8] - ray_data[8]) / model.substeps * 0.001;  // s
  // Starts one sub-step early because the loop adds dt first. A step from 2 to 2.4 ms in 4
  // sub-steps has dt = 0.0001 s, and its first sub-step begins at 0.002 s.
  double t = ray_data[8] * 0.001 - dt;
  const V3 u = 0.5 * (at(ray_data + 3) + at(step_end + 3));
  const int substeps = static_cast<int>(model.substeps);
  for (int step = 0; step < substeps; ++step) {
    // Half of the drift is added here and half at the end of the sub-step, so an encounter in
    // between changes only the second half. The growing b_min gradually lets wider encounters
    // count again.
    model.b_min += 0.5 * model.w_t * dt;
    t += dt;
    // A component above 1e9 m/s, faster than light, marks an empty slot. One further slot is
    // tried; if that is empty too, the sub-step draws no random numbers.
    if (neighbour_velocity[3 * k] > 1.0e9) {
      advance();
      skip_self();
    }
    const V3 wn = at(neighbour_velocity + 3 * k);
    if (wn.x < 1.0e9 && wn.y < 1.0e9 && wn.z < 1.0e9) {
      // The mean velocity is the centre-of-mass velocity of two equal masses at low speed.
      const V3 V = 0.5 * (u + wn);
      PairFrame frame;
      frame.relativistic = dot(u, u) >= 0.01 * c2;
      if (frame.relativistic) {
        frame.speed = length(V);
        frame.gamma = 1.0 / std::sqrt(1.0 - frame.speed * frame.speed / c2);
        if (frame.speed > 0.0) frame.n = (1.0 / frame.speed) * V;
      }
      V3 g = into_pair_frame(frame, u, V);
      double g_length = length(g);
      // Avoids dividing by a vanishing speed below, where g_length scales e1 and the end time.
      if (g_length < 1.0) {
        g_length = 1.0;
        g = {0.0, 0.0, 1.0};
      }

      // The impact parameter of this sub-step's encounter.
      const double L = 2.0 * g_length * std::fabs(dt);
      const double n_e = std::fabs(ray_data[12]) / CollisionModel::elementary_charge;
      const double lambda = std::max(3.14159265 * n_e * L, 1.0);
      double r = 1.0 - random_unit(random);
      // Near 0 the logarithm grows without bound and near 1 it vanishes, so such a value is drawn
      // once more. For r = 0.5 and lambda = 1e10, b is about 4.2e-6 m.
      if (r < 1.0e-10 || r > 0.9999999) r = 1.0 - random_unit(random);
      const double b = std::sqrt(std::fabs(std::log(r)) / lambda) / 2.0;
      // A t_int of 0 means that no encounter is pending. Once the end time has passed, the
      // threshold rises tenfold so that wider encounters can count.
      if (model.t_int > 1.0e-10 && t > model.t_int) {
        model.t_int = 0.0;
        model.b_min = 10.0 * model.b_min;
      }
      const double b_max = row.b_lo + (row.b_hi - row.b_lo) * (zm - row.z_lo) / (row.z_hi - row.z_lo);

      if (b < b_max && b < model.b_min) {
        model.b_min = b;
        const V3 e1 = (1.0 / g_length) * g;
        V3 s;
        s.x = 2.0 * random_unit(random) - 1.0;
        s.y = 2.0 * random_unit(random) - 1.0;
        s.z = 2.0 * random_unit(random) - 1.0;
        // The cross product with a random vector gives a random direction at right angles to g. If
        // the vector lies almost along g, the product is too short to normalise and the x axis is
        // used.
        const V3 e = cross(e1, s);
        const double e_length = length(e);
        const V3 e2 = e_length > 0.0001 ? (1.0 / e_length) * e : V3{1.0, 0.0, 0.0};
        double tau = random_unit(random);
        if (tau < 1.0e-5) tau = random_unit(random);
        tau = dt * tau;
        const double t1 = t + tau;

        // The deflection angle of the encounter.
        const double q = g_length * g_length * b;
        double chi = 1.5708;
        // Below this limit the angle stays at its cap of a right angle, which also avoids dividing
        // by a q near 0.
        if (q >= 0.001) {
          const double p1 = -tau * g_length;
          const double p2 = (row.t_cut - t1) * g_length;
          // The Coulomb deflection over a finite path, from the start of the sub-step to t_cut.
          // For a long path on both sides the bracket tends to 2 and h to K / q: |g| = 1000 m/s
          // and b = 0.001 m give q = 1000, h = 0.063 and chi = 0.126.
          const double h = (K / q) * 0.5 * (p2 / std::sqrt(b * b + p2 * p2) - p1 / std::sqrt(b * b + p1 * p1));
          chi = h <= 0.002 ? 2.0 * h : 2.0 * std::atan(h);
          chi = std::min(chi, 1.5708);
        }
        // The cap of 1 rad keeps the tangent at or below 1.56; at a right angle it would be huge.
        model.w_t = std::tan(std::min(std::fabs(chi), 1.0)) * g_length;

        const V3 g_new = g_length * (std::cos(chi) * e1 + std::sin(chi) * e2);
        // At low speed the frame velocity cancels, so the difference can be taken in the pair's
        // frame. Relativistic velocities do not simply add, so g_new goes back to the laboratory
        // first.
        const V3 change = frame.relativistic ? out_of_pair_frame(frame, g_new, V) - u : g_new - g;
        result[3] += change.x;
        result[4] += change.y;
        result[5] += change.z;
        model.t_int = std::min(2.0 * b / g_length + t1, row.t_cut);
      }
      *take_result = 1;
    }
    advance();
    model.b_min += 0.5 * model.w_t * dt;
  }
}

}  // namespace tyx::plugins
