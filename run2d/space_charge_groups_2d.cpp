/*
 * Sums the potential or field of many line charges at a point by walking a binary tree, with
 * distant nodes replaced by a series in 1 / u and near leaves summed member by member. The
 * constructor gathers the charged members, build reorders them into the tree and forms the
 * moments, and only then are the charge and tube columns copied, so that they share the members'
 * positions. The two sums differ only in the near and far parts they hand to walk. Both must be
 * given a sum of the same kind, tubes or cells, as the tree was built from.
 */
#include "run2d/space_charge_groups_2d.hpp"

#include <algorithm>
#include <cmath>

namespace tyx::run2d {

namespace {

// No leaf exceeds this, because build splits any longer range; field relies on that for its fixed
// block buffer.
constexpr int leaf_size = 32;

using cplx = std::complex<double>;

cplx as_complex(const Point2& p) { return {p[0], p[1]}; }

// 1 / u for a node's offset u (of the system's size, never 0 where a node
// is accepted): conj(u) / |u|^2, one division, where the library's complex
// division scales against overflow that cannot occur here.
cplx node_reciprocal(const cplx& u) {
  const double s = 1.0 / (u.real() * u.real() + u.imag() * u.imag());
  return {u.real() * s, -u.imag() * s};
}

// Whether the bound of the field's remainder, (P + 2) x^(P + 1) / (1 - x)^2
// with x = s / D, which also bounds the potential's, is below eps.
bool remainder_within(double x, double eps) {
  constexpr int P = PlanarGroups2d::order;
  // With P = 12, x = 0.25 gives 14 * 0.25^13 / 0.5625, about 3.7e-7, and x = 0.5 gives about
  // 6.8e-3. At eps = 1e-6 a point four radii away therefore takes the node whole and one two radii
  // away does not.
  return (P + 2) * std::pow(x, P + 1) / ((1.0 - x) * (1.0 - x)) < eps;
}

}  // namespace

PlanarAcceptance2d::PlanarAcceptance2d(double eps) : eps_(eps) {
  // The threshold of x by bisection of the exact test's bound: lo passes,
  // hi does not.
  auto passes = [this](double x) { return remainder_within(x, eps_); };
  // The bound is zero at x = 0, infinite at x = 1 and grows between them, so bisection finds a
  // single threshold. The fixed 200 halvings go past the resolution of a double for any ordinary
  // eps.
  double lo = 0.0;
  double hi = 1.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (passes(mid) ? lo : hi) = mid;
  }
  constexpr double margin = 1.0e-6;
  const double x_take = lo * (1.0 - margin);
  const double x_leave = hi * (1.0 + margin);
  // Since x = s / D, the test x < x_take is D^2 > s^2 / x_take^2, which needs no root or power in
  // the call. A threshold of 0.25 gives about 16 for both factors.
  take_ = 1.0 / (x_take * x_take);  // infinite when no x passes
  leave_ = 1.0 / (x_leave * x_leave);
}

bool PlanarAcceptance2d::exact(double s, double dx, double dz) const {
  const double D = std::hypot(dx, dz);
  // The negated form also refuses a NaN distance, and it keeps x below 1, where the series
  // converges.
  if (!(D > s)) return false;
  return remainder_within(s / D, eps_);
}

PlanarGroups2d::PlanarGroups2d(const SpaceChargeSum2d& s, double eps) : accept_(eps) {
  namespace t2 = tube2d;
  // Must be set before build runs, because build adds it to each node's radius.
  rod_radius_ = s.use_tubes ? 0.0 : s.mesh.effective_radius;
  // Tube entries count from 1 and cell entries from 0; the loop includes last in both cases.
  const int first = s.use_tubes ? 1 : 0;
  const int last = s.use_tubes ? s.run.tube_count : s.mesh.cell_count;
  for (int m = first; m <= last; ++m) {
    const double q = s.run.charge[static_cast<std::size_t>(m)];
    // Written as a negation so that a NaN charge is dropped along with the negligible ones.
    if (!(std::abs(q) > 1.0e-24)) continue;
    if (s.use_tubes) {
      const TubeRecord2d& t = s.tubes[m];
      members_.push_back({{t(t2::first_end), t(t2::first_end + 1)}, {t(t2::second_end), t(t2::second_end + 1)}, q, m});
    } else {
      const Point2& c = s.mesh.cell_centroid[static_cast<std::size_t>(m)];
      members_.push_back({c, c, q, m});
    }
  }
  // With no members the tree stays empty, and walk then leaves both sums at zero.
  if (!members_.empty()) build(0, static_cast<int>(members_.size()));
  charges_.reserve(members_.size());
  for (const Member& m : members_) charges_.push_back(m.q);
  // The tubes' records in the members' (the tree's) order, so that a leaf's
  // near members are read one after another rather than across the table.
  if (s.use_tubes) {
    tubes_.reserve(members_.size());
    strips_.reserve(members_.size());
    for (const Member& m : members_) {
      tubes_.push_back(s.tubes[m.index]);
      strips_.add(s.tubes[m.index]);
    }
  }
}

// Makes the node of members [begin, end) and, above leaf_size, its two halves. The slot is taken
// before the children are built, so the root is node 0. Reordering stays inside the range, so the
// ranges and moments of the nodes above remain valid.
int PlanarGroups2d::build(int begin, int end) {
  const int id = static_cast<int>(nodes_.size());
  nodes_.emplace_back();
  double lo[2] = {1e300, 1e300};
  double hi[2] = {-1e300, -1e300};
  for (int i = begin; i < end; ++i) {
    for (const Point2& e : {members_[static_cast<std::size_t>(i)].a, members_[static_cast<std::size_t>(i)].b}) {
      for (int c = 0; c < 2; ++c) {
        lo[c] = std::min(lo[c], e[static_cast<std::size_t>(c)]);
        hi[c] = std::max(hi[c], e[static_cast<std::size_t>(c)]);
      }
    }
  }
  Node n;
  n.begin = begin;
  n.end = end;
  n.centre = {0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1])};
  const cplx c = as_complex(n.centre);
  for (int i = begin; i < end; ++i) {
    const Member& m = members_[static_cast<std::size_t>(i)];
    n.radius = std::max({n.radius, std::abs(as_complex(m.a) - c), std::abs(as_complex(m.b) - c)});
    n.charge += m.q;
    n.abs_charge += std::abs(m.q);
    // The moments of the member's line charge: the mean of (w - c)^k along it.
    const cplx a = as_complex(m.a) - c;
    const cplx b = as_complex(m.b) - c;
    const cplx d = b - a;
    cplx pa = a;
    cplx pb = b;
    cplx pk = 1.0;  // a^k for a point member
    for (int k = 1; k <= order; ++k) {
      // pa and pb become a^(k+1) and b^(k+1), and the mean of w^k from a to b is (b^(k+1) -
      // a^(k+1)) / ((k + 1) (b - a)). For a = -1, b = 1 the second moment is 2 / (3 * 2) = 1/3.
      // When the ends coincide, as for a cell, this would be 0 / 0, so a^k is used.
      pa *= a;
      pb *= b;
      pk = k == 1 ? a : pk * a;
      const cplx mk = std::abs(d) > 1.0e-12 * (std::abs(a) + std::abs(b) + 1e-300) ? (pb - pa) / (double(k + 1) * d) : pk;
      n.moments[static_cast<std::size_t>(k)] += m.q * mk;
    }
  }
  n.radius += rod_radius_;
  n.moments[0] = n.charge;
  if (end - begin > leaf_size) {
    // Halving by count across the longer side keeps the depth logarithmic even when many members
    // coincide: 33 members give leaves of 16 and 17.
    const int axis = hi[0] - lo[0] >= hi[1] - lo[1] ? 0 : 1;
    const int mid = begin + (end - begin) / 2;
    std::nth_element(members_.begin() + begin, members_.begin() + mid, members_.begin() + end,
                     [axis](const Member& x, const Member& y) {
                       const double u = x.a[static_cast<std::size_t>(axis)] + x.b[static_cast<std::size_t>(axis)];
                       const double v = y.a[static_cast<std::size_t>(axis)] + y.b[static_cast<std::size_t>(axis)];
                       // The index breaks ties, so which members fall in each half does not depend
                       // on how equal midpoints happen to be arranged.
                       return u < v || (u == v && x.index < y.index);
                     });
    // The recursion appends to nodes_ and may move its storage, so the node is stored by index and
    // looked up again for the child links; a reference held across the calls would dangle.
    nodes_[static_cast<std::size_t>(id)] = n;
    const int l = build(begin, mid);
    const int r = build(mid, end);
    nodes_[static_cast<std::size_t>(id)].left = l;
    nodes_[static_cast<std::size_t>(id)].right = r;
    return id;
  }
  nodes_[static_cast<std::size_t>(id)] = n;
  return id;
}

bool PlanarGroups2d::accepted(const Node& n, const Point2& p) const {
  return accept_(n.radius, p[0] - n.centre[0], p[1] - n.centre[1]);
}

template <class Near, class Far>
void PlanarGroups2d::walk(const Point2& p, Near near, Far far) const {
  if (nodes_.empty()) return;
  // Each level descended adds at most one net entry, and halving an int count down to 32 takes
  // fewer than 30 levels, so 128 entries suffice.
  int stack[128];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Node& n = nodes_[static_cast<std::size_t>(stack[--top])];
    if (accepted(n, p)) {
      far(n);
    } else if (n.left < 0) {
      near(n);
    } else {
      // Right pushed first: the left child is taken first.
      stack[top++] = n.right;
      stack[top++] = n.left;
    }
  }
}

double PlanarGroups2d::potential(const SpaceChargeSum2d& s, const Point2& p) const {
  const SpaceChargeKernels2d& k = s.kernels;
  const cplx w = as_complex(p);
  double V = 0.0;
  const double log_a2 = s.use_tubes ? 0.0 : std::log(s.mesh.effective_radius_sq);
  walk(
      p,
      [&](const Node& n) {
        for (int i = n.begin; i < n.end; ++i) {
          const Member& m = members_[static_cast<std::size_t>(i)];
          double v = 0.0;
          if (s.use_tubes) {
            Point2 unused{};
            POTFIELD_PLA_TUBE(k, 'p', p, tube_of(m), v, unused);
          } else {
            v = POT_PLA_SC(k.planar_constant, p[0], p[1], m.a[0], m.a[1], s.mesh.effective_radius_sq, log_a2);
          }
          V += m.q * v;
        }
      },
      [&](const Node& n) {
        const cplx u = w - as_complex(n.centre);
        // Expands q ln(w - w') about the centre as M0 ln u minus the sum of Mj / (j u^j). Only the
        // real part is used, so the branch of the complex logarithm does not matter.
        cplx f = n.moments[0] * std::log(u);
        const cplx inv = node_reciprocal(u);
        cplx uk = inv;
        for (int j = 1; j <= order; ++j) {
          f -= n.moments[static_cast<std::size_t>(j)] * uk / double(j);
          uk *= inv;
        }
        // The kernels' constant belongs to each unit of charge, so the node's net charge
        // multiplies it.
        V += n.charge * k.planar_constant - 2.0 * f.real();
      });
  return V;
}

Point2 PlanarGroups2d::field(const SpaceChargeSum2d& s, const Point2& p) const {
  const SpaceChargeKernels2d& k = s.kernels;
  const cplx w = as_complex(p);
  Point2 E{};
  walk(
      p,
      [&](const Node& n) {
        if (s.use_tubes) {
          // The leaf's tubes a block at a time (their strips in vector
          // lanes), added in the members' order.
          Point2 f[leaf_size];
          // Positions n.begin onward mean the same members in strips_ and charges_, because both
          // were filled in tree order.
          FIELD_PLA_TUBES(k, p, strips_, n.begin, n.end - n.begin, f);
          const double* q = charges_.data() + n.begin;
          double E0 = E[0];
          double E1 = E[1];
          for (int i = 0; i < n.end - n.begin; ++i) {
            E0 += q[i] * f[i][0];
            E1 += q[i] * f[i][1];
          }
          E = {E0, E1};
          return;
        }
        for (int i = n.begin; i < n.end; ++i) {
          const Member& m = members_[static_cast<std::size_t>(i)];
          Point2 f{};
          FIELD_PLA_SC(p[0], p[1], f, m.a[0], m.a[1], s.mesh.effective_radius_sq);
          E[0] += m.q * f[0];
          E[1] += m.q * f[1];
        }
      },
      [&](const Node& n) {
        const cplx u = w - as_complex(n.centre);
        const cplx inv = node_reciprocal(u);
        cplx uk = inv;
        cplx d = n.moments[0] * inv;
        for (int j = 1; j <= order; ++j) {
          // Multiplying first makes uk equal u^-(j+1), the power that differentiating the
          // potential's j-th term leaves.
          uk *= inv;
          d += n.moments[static_cast<std::size_t>(j)] * uk;
        }
        E[0] += 2.0 * d.real();
        // The field is twice the conjugate of d, hence the minus sign. For a charge q at the
        // centre and a point 2 above it, u = 2i, d = -0.5i q, and E[1] comes out as +q.
        E[1] -= 2.0 * d.imag();
      });
  return E;
}

}  // namespace tyx::run2d
