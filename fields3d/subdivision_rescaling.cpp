/*
 * Chooses how many pieces each primary segment is cut into, either by scaling the present codes by
 * one ratio or by sharing out a target number by weight. Both ways first round each count to one
 * the cutting allows, then may spend what is left of the target in a top-up in table order. For a
 * refinement stage, CONVER turns the solved segments into primaries, segment_weights rates them,
 * and CHANGE_SUB has DECIDE_SUB rewrite their codes, then stops the run if the table would
 * overflow.
 */
#include "fields3d/subdivision_rescaling.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "common/fortran_format.hpp"
#include "common/whole_numbers.hpp"
#include "geometry3d/triangle_thinness.hpp"

namespace tyx {

namespace {

constexpr int table_limit = SegmentTable::max_segments;

int power_of(int base, int exponent) {
  int v = 1;
  for (int k = 0; k < exponent; ++k) v *= base;
  return v;
}

// The power of `base` (2 or 4) at or below m >= 1.
int power_at_or_below(int m, int base) {
  // The added 1e-6 keeps an exact power from dropping a step when the quotient of logarithms comes
  // out slightly low: 8 gives 3 and stays 8, while 7 gives 2.8, cut to 2, and becomes 4.
  return power_of(base, static_cast<int>(std::log(m + 1e-6) / std::log(static_cast<double>(base))));
}

bool is_rectangle_code(double code) { return segment_type::is_rectangle(whole(code)); }

struct RectangleCounts {
  int n_a = 1;  // along the side from corner 1 to corner 2
  int n_b = 1;  // along the side from corner 1 to corner 4
};

// Code 3002.01 decodes to n_a = 3 and n_b = 2. The packing holds only while n_b stays below 1000,
// since a larger one would carry into n_a.
RectangleCounts rectangle_counts(const PrimarySegmentRecord& p) {
  const int code = whole(p(prim::subdivision_code));
  return {code / 1000, code - 1000 * (code / 1000)};
}

double rectangle_code(int n_a, int n_b) { return n_b + 1000.0 * n_a + 0.01; }

// L1 = |corner 1 - corner 4|, L2 = |corner 1 - corner 2| (mm).
double side_14(const PrimarySegmentRecord& p) { return distance(p.vec(prim::corner1), p.vec(prim::corner4)); }
double side_12(const PrimarySegmentRecord& p) { return distance(p.vec(prim::corner1), p.vec(prim::corner2)); }

bool thin(const PrimarySegmentRecord& p) { return p(prim::thinness_sign) < 0.0; }

}  // namespace

// ---- fixed rescaling ----------------------------------------------------------

RescalingResult rescale_subdivision_codes(PrimarySegmentTable& primaries, int nprim, int initial_count,
                                          int final_count) {
  const double rho = static_cast<double>(final_count) / static_cast<double>(initial_count);
  const double log2_rho = std::log2(rho);
  // Going from 100 to 400 segments gives rho = 4, kappa = 2 and M = 4; going to 300 gives a
  // logarithm of 1.585 and takes the rounding branches. The cast truncates toward zero, so a
  // reduction such as rho = 0.5 gives kappa = 0 and does not count as a power of two.
  const int kappa = static_cast<int>(log2_rho + 1e-10);
  const bool power_of_two = std::fabs(log2_rho - kappa) < 1e-8;
  const int M = power_of_two && kappa >= 0 ? power_of(2, kappa) : 1;

  RescalingResult result;
  bool power_of_four_rounding = false;
  std::vector<int> old_count(static_cast<std::size_t>(nprim) + 1, 0);
  int T = 0;
  for (int i = 1; i <= nprim; ++i) {
    PrimarySegmentRecord& p = primaries[i];
    if (!is_rectangle_code(p(prim::type_code))) {
      const int n = whole(p(prim::subdivision_code));
      int m = 0;
      // Thin triangles are rounded to a power of 4 even when rho is an exact power of two: n = 4
      // with rho = 2 gives 8, then 4.
      if (thin(p)) {
        m = std::max(1, static_cast<int>(n * rho + 1e-6));
        m = power_at_or_below(m, 4);
        power_of_four_rounding = true;
      } else if (!power_of_two) {
        m = std::max(1, static_cast<int>(n * rho + 1e-6));
        m = power_at_or_below(m, 2);
      } else {
        m = n * M;
      }
      p(prim::subdivision_code) = stored_count(m);
      T += m;
      old_count[static_cast<std::size_t>(i)] = n;
      if (m != n) result.changed = true;
      continue;
    }
    const RectangleCounts c = rectangle_counts(p);
    const int n_a = c.n_a;
    const int n_b = c.n_b;
    const double L1 = side_14(p);
    const double L2 = side_12(p);
    int m_a = n_a;
    int m_b = n_b;
    if (!power_of_two) {
      // Pieces as near square as the new mean area allows.
      const double s = std::sqrt(L1 * L2 / (n_a * n_b) / rho);
      // s is the edge of a square piece: L1 = 10 and L2 = 30 in one piece with rho = 12 give s =
      // 5, so m_b = 2 and m_a = 6.
      m_b = std::max(1, static_cast<int>(L1 / s + 1e-6));
      m_a = std::max(1, static_cast<int>(L2 / s + 1e-6));
      if (rho > 1.01) {
        const double a = static_cast<double>(m_a * m_b) / (n_a * n_b);
        // Raising a count to 1 can overshoot on a long strip: L1 = 1 and L2 = 100 in one piece
        // with rho = 3 give s = 5.77, m_b = 1 and m_a = 17. The count along the long side is then
        // taken from the wanted total, here 3.
        if (1.01 * rho < a) {
          if (m_b == 1 && n_b == 1)
            m_a = static_cast<int>(n_a * n_b * rho + 1e-6);
          else if (m_a == 1 && n_a == 1)
            m_b = static_cast<int>(n_a * n_b * rho + 1e-6);
        }
        // Never fewer pieces along a side than before.
        if (m_b < n_b) {
          m_b = n_b;
          m_a = std::max(1, static_cast<int>(n_a * n_b * rho / m_b + 1e-6));
        } else if (m_a < n_a) {
          m_a = n_a;
          m_b = std::max(1, static_cast<int>(n_a * n_b * rho / m_a + 1e-6));
        }
      }
      // Truncation on both sides would leave such a rectangle whole: L1 = L2 = 10 with rho = 3
      // gives s = 5.77 and 1 by 1. One cut of the longer side is forced instead, a tie going to
      // m_b.
      if (n_a == 1 && n_b == 1 && m_a == 1 && m_b == 1 && rho >= 2.0 && rho <= 4.0) {
        if (L2 > L1)
          m_a = 2;
        else
          m_b = 2;
      }
    } else {
      // Double the count along the side whose pieces are longer, kappa times.
      double d_b = L1 / n_b;
      double d_a = L2 / n_a;
      for (int k = 0; k < kappa; ++k) {
        // L1 = 10 and L2 = 40 in one piece with kappa = 2 double m_a twice, giving four pieces of
        // 10 by 10. A tie goes to m_a.
        if (d_a < d_b) {
          m_b *= 2;
          d_b /= 2.0;
        } else {
          m_a *= 2;
          d_a /= 2.0;
        }
      }
    }
    p(prim::subdivision_code) = rectangle_code(m_a, m_b);
    T += m_a * m_b;
    old_count[static_cast<std::size_t>(i)] = n_a * n_b;
    if (m_a != n_a || m_b != n_b) result.changed = true;
  }

  // Top-up: more segments in table order while the total stays within N_f.
  if (initial_count < final_count && T < final_count && !power_of_four_rounding) {
    for (int i = 1; i <= nprim; ++i) {
      PrimarySegmentRecord& p = primaries[i];
      if (!is_rectangle_code(p(prim::type_code))) {
        const int n = whole(p(prim::subdivision_code));
        const int stepped = thin(p) ? 4 * n : 2 * n;
        // The first segment whose step does not fit ends the top-up, even if a later one would
        // still fit.
        if (T - n + stepped > final_count) break;
        p(prim::subdivision_code) = stepped;
        T += stepped - n;
      } else {
        const RectangleCounts c = rectangle_counts(p);
        const int now = c.n_a * c.n_b;
        const int stepped = c.n_a * (c.n_b + 1);
        if (T - now + stepped > final_count) break;
        p(prim::subdivision_code) = rectangle_code(c.n_a, c.n_b + 1);
        T += stepped - now;
      }
    }
  }
  // Whether any segment now gives another number than before.
  for (int i = 1; i <= nprim && !result.changed; ++i) {
    const PrimarySegmentRecord& p = primaries[i];
    const int now = is_rectangle_code(p(prim::type_code)) ? rectangle_counts(p).n_a * rectangle_counts(p).n_b
                                                          : whole(p(prim::subdivision_code));
    // The first pass has already flagged its own changes; this comparison catches counts raised by
    // the top-up alone.
    if (now != old_count[static_cast<std::size_t>(i)]) result.changed = true;
  }
  result.total = T;
  return result;
}

// ---- adaptive refinement ------------------------------------------------------

void CONVER(const SegmentTable& segments, PrimarySegmentTable& primaries, int& nfinal, int& nprim) {
  nprim = nfinal;
  for (int i = 1; i <= nfinal; ++i) {
    const SegmentRecord& s = segments[i];
    PrimarySegmentRecord& p = primaries[i];
    for (int k = 1; k <= 13; ++k) p(k) = s(k);  // type code and corners
    for (int k = 0; k < 4; ++k) p(prim::voltage1 + k) = s(seg::voltage1 + k);
    // Either value decodes to a single piece, so DECIDE_SUB starts from present counts of 1 and
    // its rule against reducing a side has no effect.
    p(prim::subdivision_code) = is_rectangle_code(s(seg::type_code)) ? 1001.01 : 1.01;
    p(prim::curvature_row) = s(seg::curvature_row);
    p(prim::colour) = s(seg::colour);
    p(prim::curvature_radius) = s(seg::curvature_radius);
    p(prim::electrode_number) = s(seg::electrode_number);
    p(prim::thinness_sign) = s(seg::thinness_sign);
    for (int k = 0; k < 3; ++k) p(prim::reference_point + k) = s(seg::reference_point + k);
    p(prim::sphere_offset) = s(seg::sphere_offset);
    p(prim::gradient_direction) = s(seg::gradient_direction);
  }
}

std::vector<double> segment_weights(Session& session, const SegmentTable& segments, int n, int voltage_count,
                                    const std::function<double(int segment, int voltage)>& unit_charge,
                                    const WeightSettings& settings) {
  std::vector<double> w(static_cast<std::size_t>(n), 0.0);
  for (int j = 1; j <= n; ++j) {
    const SegmentRecord& s = segments[j];
    double qmax = 0.0;
    for (int v = 1; v <= voltage_count; ++v) qmax = std::max(qmax, std::fabs(unit_charge(j, v)));
    // With a positive exponent a segment without charge weighs 0, yet DECIDE_SUB still grants it
    // one piece. An exponent of 0 makes the charge irrelevant.
    double weight = std::pow(qmax, settings.wtchrg);
    if (settings.aspect_weighting != 0) {
      double a_r = 0.0;
      if (segment_type::is_rectangle(whole(s(seg::type_code)))) {
        a_r = distance(s.vec(seg::corner1), s.vec(seg::corner2)) / distance(s.vec(seg::corner2), s.vec(seg::corner3));
        if (a_r < 1.0) a_r = 1.0 / a_r;
      } else {
        const std::array<Vec3, 3> corners{s.vec(seg::corner1), s.vec(seg::corner2), s.vec(seg::corner3)};
        double scratch_sign = 1.0;
        a_r = TEST_THINNESS(session, corners, scratch_sign).ratio;
      }
      weight *= std::pow(a_r, settings.wt_aspect);
    }
    if (j <= settings.concentration_count) weight *= settings.concentration_factor;
    w[static_cast<std::size_t>(j - 1)] = weight;
  }
  return w;
}

int stage_target(int initial_count, int final_count, int s, int k) {
  // Interpolates between the logarithms: from 100 to 1000 in k = 3 stages, s = 1 gives 10^2.5 =
  // 316.2, cut to 316. k must be at least 2, because k - 1 is the divisor.
  const double l0 = std::log10(static_cast<double>(initial_count));
  const double lf = std::log10(static_cast<double>(final_count));
  return static_cast<int>(std::pow(10.0, l0 + (lf - l0) * s / (k - 1)));
}

std::vector<int> DECIDE_SUB(PrimarySegmentTable& primaries, std::span<const double> type_codes, int nprim, int& target,
                            std::span<const double> weights, int no_top_up, int& concentration_count) {
  double W = 0.0;
  for (int i = 0; i < nprim; ++i) W += weights[static_cast<std::size_t>(i)];
  // The negated test also sends a NaN sum to equal shares.
  const bool equal_shares = !(W > 0.0) || !std::isfinite(W);
  // The entry value is kept because concentration_count is overwritten while both loops still need
  // the old bound.
  const int c0 = concentration_count;

  std::vector<int> count(static_cast<std::size_t>(nprim), 0);
  int T = 0;
  for (int i = 1; i <= nprim; ++i) {
    PrimarySegmentRecord& p = primaries[i];
    const double w = equal_shares ? 1.0 : weights[static_cast<std::size_t>(i - 1)];
    // Target 100 with weights 1 and 3 gives shares of 25 and 75; triangles that are not thin round
    // these to 16 and 64, total 80. The top-up lifts the first to 32, total 96, and stops at the
    // second, whose doubling would give 160.
    const double share = target * w / (equal_shares ? nprim : W);
    int n = std::max(1, static_cast<int>(share));
    if (!segment_type::is_rectangle(whole(type_codes[static_cast<std::size_t>(i - 1)]))) {
      n = power_at_or_below(n, thin(p) ? 4 : 2);
      p(prim::subdivision_code) = n;
    } else {
      const double L1 = side_14(p);
      const double L2 = side_12(p);
      const double s = std::sqrt(L1 * L2 / share);
      int m_b = std::max(1, static_cast<int>(L1 / s + 1e-6));
      int m_a = std::max(1, static_cast<int>(L2 / s + 1e-6));
      const RectangleCounts c = rectangle_counts(p);
      const double r = share / (c.n_a * c.n_b);
      if (c.n_a == 1 && c.n_b == 1 && m_a == 1 && m_b == 1 && r >= 2.0 && r <= 4.0) {
        if (L2 > L1)
          m_a = 2;
        else
          m_b = 2;
      }
      if (m_b < c.n_b) {
        m_b = c.n_b;
        m_a = std::max(1, static_cast<int>(share / m_b + 1e-6));
      } else if (m_a < c.n_a) {
        m_a = c.n_a;
        m_b = std::max(1, static_cast<int>(share / m_a + 1e-6));
      }
      n = m_a * m_b;
      p(prim::subdivision_code) = rectangle_code(m_a, m_b);
    }
    count[static_cast<std::size_t>(i - 1)] = n;
    T += n;
    // A running total that ends at segment c0: with c0 = 2 and counts 4 and 8 it becomes 12. A c0
    // of zero or less leaves the caller's value alone.
    if (i <= c0) concentration_count = T;
  }
  // The floor of one piece per segment can carry T past the target, so the caller gets back the
  // total really chosen.
  if (target <= T || no_top_up != 0) {
    target = T;
    return count;
  }

  // Top-up: one step more per segment, in table order, while within the target.
  for (int i = 1; i <= nprim; ++i) {
    PrimarySegmentRecord& p = primaries[i];
    const int old = count[static_cast<std::size_t>(i - 1)];
    int stepped = 0;
    double code = 0.0;
    if (!segment_type::is_rectangle(whole(type_codes[static_cast<std::size_t>(i - 1)]))) {
      stepped = thin(p) ? 4 * old : 2 * old;
      code = stepped;
    } else {
      RectangleCounts c = rectangle_counts(p);
      const double d_b = side_14(p) / c.n_b;
      const double d_a = side_12(p) / c.n_a;
      // The side with the longer pieces gets the extra cut: 2 by 3 pieces with d_a = 10 and d_b =
      // 4 become 3 by 3.
      if (d_a < d_b)
        c.n_b += 1;
      else
        c.n_a += 1;
      stepped = c.n_a * c.n_b;
      code = rectangle_code(c.n_a, c.n_b);
    }
    if (T - old + stepped > target) {
      target = T;
      return count;
    }
    p(prim::subdivision_code) = code;
    count[static_cast<std::size_t>(i - 1)] = stepped;
    T += stepped - old;
    if (i <= c0) concentration_count += stepped - old;
  }
  target = T;
  return count;
}

void CHANGE_SUB(Session& session, const SegmentTable& segments, PrimarySegmentTable& primaries, int printing_level,
                int nprim, int& target, std::span<const double> weights, int no_top_up, int& concentration_count,
                int output_headers) {
  std::vector<double> type_codes(static_cast<std::size_t>(nprim));
  for (int i = 1; i <= nprim; ++i) type_codes[static_cast<std::size_t>(i - 1)] = segments[i](seg::type_code);
  const std::vector<int> count =
      DECIDE_SUB(primaries, type_codes, nprim, target, weights, no_top_up, concentration_count);
  const int total = std::accumulate(count.begin(), count.end(), 0);
  target = total;

  const bool to_ray_output = output_headers != 0 && session.units.is_open(channel::ray_output);
  auto write_info = [&](std::string_view text) {
    if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, text);
    if (to_ray_output) session.units.write(channel::ray_output, text);
  };
  if (printing_level >= 1) {
    write_info(
        "\n"
        "Information on segments:                                     \n"
        "coordinates of centres, charges and intended subdivisions    \n"
        "(the charge used here for a segment is the maximum that it can have when any one\n"
        "of the applied voltages is unity and all the others are zero)\n"
        "     xm         ym         zm         q          n         ");
    static const fio::Format segment_line("(1P,4E11.4,I7)");
    for (int i = 1; i <= nprim; ++i) {
      const Vec3 c = segments[i].vec(seg::centre);
      const std::string line = fio::write(segment_line, c.x, c.y, c.z, weights[static_cast<std::size_t>(i - 1)],
                                          count[static_cast<std::size_t>(i - 1)]);
      for (int unit : {channel::info_box, channel::ray_output}) {
        if (session.units.is_open(unit)) session.units.write(unit, line);
      }
    }
    write_info(fio::write("('Total number of segments is now ',I4)", total));
  }
  // By this point the listing is out and the codes in `primaries` are already rewritten; the stop
  // keeps a total beyond the table from going any further.
  if (total > table_limit) {
    MessageLines lines;
    CLEAR_S(lines);
    write_message_everywhere(session, lines,
                             fio::write("('New total number of segments (',I4,') is greater than')", total) + "\n" +
                                 fio::write("('maximum allowed, ',I5)", table_limit) +
                                 "\nSearch for \"maximum...\" in the Help menu.");
    STOP_MESSAGE2(session, lines);
  }
}

}  // namespace tyx
