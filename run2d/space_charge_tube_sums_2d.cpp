// The ring tubes' field sum of SPCH_E a block at a time in vector lanes
// (see space_charge_tube_sums_2d.hpp).
#include "run2d/space_charge_tube_sums_2d.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "common/vector_clones.hpp"
#include "run2d/space_charge_bands_2d.hpp"
#include "run2d/space_charge_lines_2d.hpp"

namespace tyx::run2d {

namespace {

namespace tubes_t2 = tube2d;

constexpr int tube_block = RingTubeFieldSum::block;
// The lanes' loops run over whole vectors of 8 doubles (AVX-512), with
// repeats of a valid entry after the last, so that no part of them is
// taken one by one.
constexpr int lanes = 8;
int whole_lanes(int n) { return (n + lanes - 1) / lanes * lanes; }


// Tables of doubles (columns) in one store, each starting on a 64-byte
// boundary with room for whole vectors after its last entry, and lying 64
// bytes more than a multiple of 4 KiB after the one before: a load from one
// column would otherwise wait on the stores to another at the same entry.
class Columns {
 public:
  // Room for `count` columns of n entries.
  void shape(int count, std::size_t n) {
    const std::size_t stride = (n + lanes + 511) / 512 * 512 + lanes;
    const std::size_t want = static_cast<std::size_t>(count) * stride + lanes;
    if (stride_ == stride && store_.size() >= want) return;
    stride_ = stride;
    store_.assign(want, 0.0);
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(store_.data());
    base_ = store_.data() + ((64 - a % 64) % 64) / sizeof(double);
  }
  double* operator[](int k) { return base_ + static_cast<std::size_t>(k) * stride_; }

 private:
  std::vector<double> store_;
  double* base_ = nullptr;
  std::size_t stride_ = 0;
};

// The columns of the members that the far forms leave (the point, the
// band; what the zones give), and of the grouped azimuth sums.
enum Near : int {
  n_r, n_z, n_r1, n_z1, n_r2, n_z2, n_L, n_st, n_ct, n_Dn, n_d, n_rp,
  n_zone, n_nh, n_wall, n_a4, n_r_in, n_z_in, n_r_out, n_z_out, n_some, n_sa4, n_sc, n_stretch, near_columns
};
enum Group : int {
  g_r, g_z, g_r1, g_z1, g_L, g_inv_L, g_st, g_ct, g_d, g_a4, g_c, g_stretch, g_acc0, g_acc1, group_columns
};
enum Tube : int { t_r1, t_z1, t_r2, t_z2, t_L, t_M, t_far, tube_columns = t_far + 6 };
enum Row : int { w_cphi, w_sphi, w_w, w_plain, row_columns };

}  // namespace

// The block's tables, one per thread, off the stack (a block is worked out
// within one sum).
struct RingTubeFieldSum::Tables {
  static constexpr int members = 2 * tube_block;  // a tube and its image

  // The tubes: charge, window fraction, whether taken (the charge above the
  // threshold); for pulsed beams the block's records, cut to the window.
  double q[tube_block], fraction[tube_block];
  bool take[tube_block];
  int index[tube_block];  // 0, 1, 2, ...: the tubes of the block in order
  TubeRecord2d cut[tube_block];
  // For each image and tube: whether the far forms take it, and its field.
  Columns tube;
  // The members the far forms leave (tube li, image ll), and the positions
  // of their azimuth sums in the groups (-1: no azimuths, the field 0); the
  // set-up of the wall's faces.
  int listed = 0;
  int li[members], ll[members], sum_at[members][3];
  double face[members][2][4];  // some, a4, c, stretch
  Columns near;
  // The azimuth sums grouped by count and rule: group k at start[k] ..
  // start[k + 1], a whole number of vectors, the last ones repeating the
  // group's first sum.
  std::vector<int> start, next, source;
  Columns group;
  // One line of each sum of a group; the near azimuths' ends, row j for
  // end j.
  Columns row;
  Columns ends;
};

namespace {

using bands_2d::BandInaccuracy;

// The far forms of n tubes at (r, z) (bands_2d::band_far_field); the
// band's values in columns (the vectoriser does not take them from the
// records' stride).
TYX_VECTOR_CLONES
void far_lanes(int n, BandInaccuracy e, double r, double z, const double* __restrict r1,
               const double* __restrict z1, const double* __restrict r2, const double* __restrict z2,
               const double* __restrict L, const double* __restrict M, double* __restrict far,
               double* __restrict f0, double* __restrict f1) {
#pragma omp simd
  for (int i = 0; i < n; ++i) {
    far[i] = bands_2d::band_far_field(e, r, z, r1[i], z1[i], r2[i], z2[i], L[i], M[i], f0[i], f1[i]);
  }
}

// to[j] = from[index[j] stride] for j < n (gathers where the vector width
// has them).
TYX_VECTOR_CLONES
void gather_lanes(int n, const int* __restrict index, int stride, const double* __restrict from,
                  double* __restrict to) {
#pragma omp simd
  for (int j = 0; j < n; ++j) to[j] = from[index[j] * stride];
}

// The zones of n members that the far forms leave (bands_2d::band_near_zone).
TYX_VECTOR_CLONES
void near_lanes(int n, BandInaccuracy e, double* const* __restrict c) {
  const double* __restrict r = c[n_r];
  const double* __restrict z = c[n_z];
  const double* __restrict r1 = c[n_r1];
  const double* __restrict z1 = c[n_z1];
  const double* __restrict r2 = c[n_r2];
  const double* __restrict z2 = c[n_z2];
  const double* __restrict L = c[n_L];
  const double* __restrict st = c[n_st];
  const double* __restrict ct = c[n_ct];
  const double* __restrict Dn = c[n_Dn];
  const double* __restrict d = c[n_d];
  const double* __restrict rp = c[n_rp];
  double* __restrict zone = c[n_zone];
  double* __restrict nh = c[n_nh];
  double* __restrict wall = c[n_wall];
  double* __restrict a4 = c[n_a4];
  double* __restrict r_in = c[n_r_in];
  double* __restrict z_in = c[n_z_in];
  double* __restrict r_out = c[n_r_out];
  double* __restrict z_out = c[n_z_out];
  double* __restrict some = c[n_some];
  double* __restrict sa4 = c[n_sa4];
  double* __restrict sc = c[n_sc];
  double* __restrict stretch = c[n_stretch];
#pragma omp simd
  for (int i = 0; i < n; ++i) {
    const bands_2d::BandNear b = bands_2d::band_near_zone(e, r[i], z[i], r1[i], z1[i], r2[i], z2[i], L[i], st[i],
                                                          ct[i], Dn[i], d[i], rp[i]);
    zone[i] = b.zone;
    nh[i] = b.nh;
    wall[i] = b.wall;
    a4[i] = b.a4;
    r_in[i] = b.r_in;
    z_in[i] = b.z_in;
    r_out[i] = b.r_out;
    z_out[i] = b.z_out;
    some[i] = b.some;
    sa4[i] = b.sa4;
    sc[i] = b.sc;
    stretch[i] = b.stretch;
  }
}

// The near rule's azimuths of m sums, a line at a time (bands_2d::
// NearAzimuths): the state of each sum in columns.
enum NearState : int {
  a_ca, a_sa, a_C, a_S, a_ux, a_uy, a_phi, a_ex, a_ey, a_phi_nh, a_step, a_mx, a_my, a_cs, a_ss, near_state
};

// The columns of the state, taken once before a loop (so that the loop
// reads and writes through them alone).
struct StateColumns {
  double* ca;
  double* sa;
  double* C;
  double* S;
  double* ux;
  double* uy;
  double* phi;
  double* ex;
  double* ey;
  double* phi_nh;
  double* step;
  double* mx;
  double* my;
  double* cs;
  double* ss;
};

#define TYX_NEAR_STATE_COLUMNS(c)                                                                            \
  double* __restrict ca = (c).ca;                                                                           \
  double* __restrict sa = (c).sa;                                                                           \
  double* __restrict C = (c).C;                                                                             \
  double* __restrict S = (c).S;                                                                             \
  double* __restrict ux = (c).ux;                                                                           \
  double* __restrict uy = (c).uy;                                                                           \
  double* __restrict phi = (c).phi;                                                                         \
  double* __restrict ex = (c).ex;                                                                           \
  double* __restrict ey = (c).ey;                                                                           \
  double* __restrict phi_nh = (c).phi_nh;                                                                   \
  double* __restrict step = (c).step;                                                                       \
  double* __restrict mx = (c).mx;                                                                           \
  double* __restrict my = (c).my;                                                                           \
  double* __restrict cs = (c).cs;                                                                           \
  double* __restrict ss = (c).ss
#define TYX_NEAR_STATE_LOAD(s)                                                                               \
  bands_2d::NearAzimuths n{ca[s], sa[s], C[s],  S[s],  ux[s], uy[s], phi[s], ex[s],                          \
                           ey[s], phi_nh[s], step[s], mx[s], my[s], cs[s], ss[s]}
#define TYX_NEAR_STATE_STORE(s)                                                                              \
  ca[s] = n.ca;                                                                                             \
  sa[s] = n.sa;                                                                                             \
  C[s] = n.C;                                                                                               \
  S[s] = n.S;                                                                                               \
  ux[s] = n.ux;                                                                                             \
  uy[s] = n.uy;                                                                                             \
  phi[s] = n.phi;                                                                                           \
  ex[s] = n.ex;                                                                                             \
  ey[s] = n.ey;                                                                                             \
  phi_nh[s] = n.phi_nh;                                                                                     \
  step[s] = n.step;                                                                                         \
  mx[s] = n.mx;                                                                                             \
  my[s] = n.my;                                                                                             \
  cs[s] = n.cs;                                                                                             \
  ss[s] = n.ss

TYX_VECTOR_CLONES
void near_start_lanes(int m, int nh, const double* __restrict a4, const double* __restrict c,
                      const StateColumns& state) {
  TYX_NEAR_STATE_COLUMNS(state);
#pragma omp simd
  for (int s = 0; s < m; ++s) {
    const bands_2d::NearAzimuths n = bands_2d::near_start(a4[s], c[s], nh);
    TYX_NEAR_STATE_STORE(s);
  }
}

// kind 0: the next near interval's line; 1: the last near one; 2: the
// equal interval k.
TYX_VECTOR_CLONES
void near_row_lanes(int m, int kind, int k, const double* __restrict stretch, const StateColumns& state,
                    double* __restrict cphi, double* __restrict sphi, double* __restrict w) {
  TYX_NEAR_STATE_COLUMNS(state);
  if (kind == 0) {
#pragma omp simd
    for (int s = 0; s < m; ++s) {
      TYX_NEAR_STATE_LOAD(s);
      bands_2d::near_line(n, stretch[s], cphi[s], sphi[s], w[s]);
      TYX_NEAR_STATE_STORE(s);
    }
  } else if (kind == 1) {
#pragma omp simd
    for (int s = 0; s < m; ++s) {
      TYX_NEAR_STATE_LOAD(s);
      bands_2d::near_last(n, cphi[s], sphi[s], w[s]);
    }
  } else {
#pragma omp simd
    for (int s = 0; s < m; ++s) {
      TYX_NEAR_STATE_LOAD(s);
      bands_2d::beyond_line(n, k, cphi[s], sphi[s], w[s]);
      TYX_NEAR_STATE_STORE(s);
    }
  }
}

#undef TYX_NEAR_STATE_COLUMNS
#undef TYX_NEAR_STATE_LOAD
#undef TYX_NEAR_STATE_STORE

// One line of each of m sums in its plain form, added to the sums where it
// takes it (acc + w e, the sums' own order); returns how many lines lie
// within their thickness (plain 0: the caller adds them).
TYX_VECTOR_CLONES
double line_lanes(int m, const double* __restrict r, const double* __restrict z, const double* __restrict r1,
               const double* __restrict z1, const double* __restrict L, const double* __restrict inv_L,
               const double* __restrict st, const double* __restrict ct, const double* __restrict d,
               const double* __restrict cphi, const double* __restrict sphi, const double* __restrict w,
               double* __restrict plain, double* __restrict acc0, double* __restrict acc1) {
  // A count in a double (exact), so that every value of the loop is a
  // double and a vector holds 8 lanes of each.
  double within = 0.0;
#pragma omp simd reduction(+ : within)
  for (int s = 0; s < m; ++s) {
    double e1 = 0.0;
    double e2 = 0.0;
    double p = 0.0;
    bands_2d::plain_line_field(r[s], z[s], r1[s], z1[s], L[s], inv_L[s], st[s], ct[s], d[s], cphi[s], sphi[s], e1,
                               e2, p);
    plain[s] = p;
    const bool take = p != 0.0;
    acc0[s] = take ? acc0[s] + w[s] * e1 : acc0[s];
    acc1[s] = take ? acc1[s] + w[s] * e2 : acc1[s];
    within += take ? 0.0 : 1.0;
  }
  return within;
}

}  // namespace

RingTubeFieldSum::RingTubeFieldSum(const SpaceChargeKernels2d& k)
    : k_(k), t_([]() -> Tables& {
        thread_local std::unique_ptr<Tables> tables;
        if (!tables) {
          tables = std::make_unique<Tables>();
          tables->tube.shape(tube_columns, tube_block);
          for (int i = 0; i < tube_block; ++i) tables->index[i] = i;
          tables->near.shape(near_columns, Tables::members);
        }
        return *tables;
      }()) {}

Point2 RingTubeFieldSum::field(const SpaceChargeSum2d& s, double r, double z) {
  sum_ = {0.0, 0.0};
  const int count = s.run.tube_count;
  for (int first = 1; first <= count; first += block) block_field(s, first, std::min(block, count - first + 1), r, z);
  return sum_;
}

void RingTubeFieldSum::block_field(const SpaceChargeSum2d& s, int first, int n, double r, double z) {
  namespace t2 = tubes_t2;
  Tables& t = t_;
  const int images = s.images_z;
  const double* charge = s.run.charge.data() + first;
  // The tubes; for a pulsed beam the block's records, cut to the window
  // where it cuts them.
  const TubeRecord2d* recs = &s.tubes[first];
  for (int i = 0; i < n; ++i) {
    const double q = charge[i];
    t.q[i] = q;
    t.take[i] = std::abs(q) > 1.0e-24;
    t.fraction[i] = 1.0;
  }
  if (k_.pulsed_beam) {
    for (int i = 0; i < n; ++i) {
      const bands_2d::WindowedTube w = bands_2d::window_tube(k_, recs[i]);
      t.fraction[i] = w.fraction;
      t.cut[i] = *w.rec;
    }
    recs = t.cut;
  }
  double* band[6];
  for (int c = 0; c < 6; ++c) band[c] = t.tube[c];
  for (const auto& [to, element] : {std::pair{t_r1, t2::first_end}, {t_z1, t2::first_end + 1},
                                    {t_r2, t2::second_end}, {t_z2, t2::second_end + 1}, {t_L, t2::length},
                                    {t_M, t2::axial_moment}}) {
    gather_lanes(n, t.index, tubes_t2::values, recs[0].v.data() + (element - 1), band[to]);
  }
  const int nv = whole_lanes(n);
  for (double* a : band) std::fill(a + n, a + nv, a[0]);
  const BandInaccuracy e = bands_2d::band_inaccuracy(k_);
  // For each image: whether the far forms take the tube, and its field.
  double* far[2];
  double* f0[2];
  double* f1[2];
  for (int l = 0; l < images; ++l) {
    far[l] = t.tube[t_far + 3 * l];
    f0[l] = t.tube[t_far + 3 * l + 1];
    f1[l] = t.tube[t_far + 3 * l + 2];
    far_lanes(nv, e, r, l == 0 ? z : -z, band[t_r1], band[t_z1], band[t_r2], band[t_z2], band[t_L], band[t_M],
              far[l], f0[l], f1[l]);
  }
  // The members the far forms leave; a tube of no length is the ring cell
  // of its thickness at its midpoint, one outside the window adds 0.
  double* near[near_columns];
  for (int k = 0; k < near_columns; ++k) near[k] = t.near[k];
  // The next block's records are fetched into the cache meanwhile, a
  // record (both of its cache lines) per tube of this block.
  const int after = std::min(n, s.run.tube_count - (first + n) + 1);
  const char* next = after > 0 ? reinterpret_cast<const char*>(&s.tubes[first + n]) : nullptr;
  int listed = 0;
  for (int i = 0; i < n; ++i) {
    if (i < after) {
      __builtin_prefetch(next + static_cast<std::ptrdiff_t>(i) * sizeof(TubeRecord2d), 0, 1);
      __builtin_prefetch(next + static_cast<std::ptrdiff_t>(i) * sizeof(TubeRecord2d) + 64, 0, 1);
    }
    if (!t.take[i]) continue;
    const TubeRecord2d& b = recs[i];
    for (int l = 0; l < images; ++l) {
      const double zl = l == 0 ? z : -z;
      if (t.fraction[i] == 0.0) {
        f0[l][i] = 0.0;
        f1[l][i] = 0.0;
        continue;
      }
      if (bands_2d::pointlike(b)) {
        const Point2 c = bands_2d::tube_midpoint(b);
        const double d = b(t2::thickness);
        const double a = cell_effective_radius('c', d);
        Point2 f{};
        FIELD_CYL_SC(k_, f, r, zl, c[0], c[1], r * r, d, a, a * a);
        f0[l][i] = f[0];
        f1[l][i] = f[1];
        continue;
      }
      if (far[l][i] != 0.0) continue;
      const int m = listed++;
      t.li[m] = i;
      t.ll[m] = l;
    }
  }
  // Their points and bands, a column at a time.
  {
    const int* li = t.li;
    const int* ll = t.ll;
    for (int m = 0; m < listed; ++m) near[n_r][m] = r;
    for (int m = 0; m < listed; ++m) near[n_z][m] = ll[m] == 0 ? z : -z;
    for (const auto& [to, from] : {std::pair{n_r1, t_r1}, {n_z1, t_z1}, {n_r2, t_r2}, {n_z2, t_z2}, {n_L, t_L}}) {
      gather_lanes(listed, li, 1, band[from], near[to]);
    }
    for (const auto& [to, element] : {std::pair{n_st, t2::sin_angle}, {n_ct, t2::cos_angle}, {n_Dn, t2::near_distance},
                                     {n_d, t2::thickness}, {n_rp, t2::ring_points}}) {
      gather_lanes(listed, li, tubes_t2::values, recs[0].v.data() + (element - 1), near[to]);
    }
  }
  t.listed = listed;
  if (listed > 0) {
    const int mv = whole_lanes(listed);
    for (int k = 0; k <= n_rp; ++k) std::fill(near[k] + listed, near[k] + mv, near[k][0]);
    near_lanes(mv, e, near);
  }
  // The closed forms of the paraxial and line-charge zones one by one; the
  // quadratures' azimuth sums (the faces' set-up as the kernel forms it,
  // the point's from the lanes) put in their groups and worked out.
  for (int m = 0; m < listed; ++m) {
    const double zone = near[n_zone][m];
    if (zone == bands_2d::zone_quadrature) continue;
    const int i = t.li[m];
    const int l = t.ll[m];
    bands_2d::band_closed_field(zone, e, near[n_r][m], near[n_z][m], near[n_r1][m], near[n_z1][m], near[n_r2][m],
                                near[n_z2][m], near[n_L][m], near[n_st][m], near[n_ct][m], near[n_d][m],
                                f0[l][i], f1[l][i]);
  }
  azimuth_sums();
  // Each quadrature's field, the wall from its three sums.
  double* acc0 = t.group[g_acc0];
  double* acc1 = t.group[g_acc1];
  auto sum_of = [&](int p, double* f) {
    f[0] = p < 0 ? 0.0 : acc0[p];
    f[1] = p < 0 ? 0.0 : acc1[p];
  };
  for (int m = 0; m < listed; ++m) {
    if (near[n_zone][m] != bands_2d::zone_quadrature) continue;
    const int i = t.li[m];
    const int l = t.ll[m];
    double f[2];
    if (near[n_wall][m] != 0.0) {
      double inner[2];
      double outer[2];
      double here[2];
      sum_of(t.sum_at[m][0], inner);
      sum_of(t.sum_at[m][1], outer);
      sum_of(t.sum_at[m][2], here);
      bands_2d::wall_field(near[n_d][m], near[n_r][m], near[n_st][m], near[n_ct][m], near[n_a4][m], inner, outer,
                           here, f);
    } else {
      sum_of(t.sum_at[m][2], f);
    }
    f0[l][i] = f[0];
    f1[l][i] = f[1];
  }
  // FIELD_CYL_TUBE's fraction, the image's sign, then the sum in the
  // tubes' order, the image inner.
  double s0 = sum_[0];
  double s1 = sum_[1];
  for (int i = 0; i < n; ++i) {
    if (!t.take[i]) continue;
    const double q = t.q[i];
    const double fraction = t.fraction[i];
    for (int l = 0; l < images; ++l) {
      double g0 = f0[l][i];
      double g1 = f1[l][i];
      if (fraction != 0.0) {
        g0 = 1.0 * fraction * g0;
        g1 = fraction * g1;
      }
      if (l == 1) g1 = -g1;
      s0 += q * g0;
      s1 += q * g1;
    }
  }
  sum_ = {s0, s1};
}

// The block's azimuth sums, grouped by their count 2 nh and rule (near the
// generator lines, or equal intervals); in each group the azimuths and the
// lines are lanes over its sums, a line of every sum at a time in the sums'
// line order.
void RingTubeFieldSum::azimuth_sums() {
  Tables& t = t_;
  const int listed = t.listed;
  double* near[near_columns];
  for (int k = 0; k < near_columns; ++k) near[k] = t.near[k];
  // Group k = 2 nh + (1 near the lines, else 0) of each sum (-1: none);
  // sum 0 and 1 of a member are the wall's faces, sum 2 the point itself.
  int groups = 0;
  for (int m = 0; m < listed; ++m) {
    if (near[n_zone][m] == bands_2d::zone_quadrature) groups = std::max(groups, 2 * static_cast<int>(near[n_nh][m]) + 2);
  }
  if (groups == 0) return;
  std::vector<int>& start = t.start;
  start.assign(static_cast<std::size_t>(groups) + 1, 0);
  auto group_of = [](double some, double nh, double stretch) {
    return some == 0.0 ? -1 : 2 * static_cast<int>(nh) + (bands_2d::near_azimuths(stretch) ? 1 : 0);
  };
  for (int m = 0; m < listed; ++m) {
    int* at_m = t.sum_at[m];
    at_m[0] = at_m[1] = at_m[2] = -1;
    if (near[n_zone][m] != bands_2d::zone_quadrature) continue;
    const double nh = near[n_nh][m];
    if (near[n_wall][m] != 0.0) {
      for (int face = 0; face < 2; ++face) {
        double* v = t.face[m][face];
        v[0] = bands_2d::azimuth_setup(face == 0 ? near[n_r_in][m] : near[n_r_out][m],
                                       face == 0 ? near[n_z_in][m] : near[n_z_out][m], near[n_r1][m], near[n_z1][m],
                                       near[n_r2][m], near[n_st][m], near[n_ct][m], v[1], v[2], v[3]);
        at_m[face] = group_of(v[0], nh, v[3]);
      }
    }
    at_m[2] = group_of(near[n_some][m], nh, near[n_stretch][m]);
    for (int j = 0; j < 3; ++j) {
      if (at_m[j] >= 0) ++start[static_cast<std::size_t>(at_m[j]) + 1];
    }
  }
  for (std::size_t k = 0; k < static_cast<std::size_t>(groups); ++k) start[k + 1] = start[k] + whole_lanes(start[k + 1]);
  const std::size_t size = static_cast<std::size_t>(start.back());
  if (size == 0) return;
  t.group.shape(group_columns, size);
  double* g[group_columns];
  for (int k = 0; k < group_columns; ++k) g[k] = t.group[k];
  t.next.assign(start.begin(), start.end() - 1);
  // Each sum's place (sum_at then holds the place) and the member it
  // belongs to; the groups' last vectors repeat their first sum.
  t.source.assign(size, 0);
  int* source = t.source.data();
  for (int m = 0; m < listed; ++m) {
    int* at_m = t.sum_at[m];
    for (int j = 0; j < 3; ++j) {
      if (at_m[j] < 0) continue;
      const int p = t.next[static_cast<std::size_t>(at_m[j])]++;
      at_m[j] = p;
      source[p] = m;
    }
  }
  for (std::size_t k = 0; k < static_cast<std::size_t>(groups); ++k) {
    for (int p = t.next[k]; p < start[k + 1]; ++p) source[p] = source[start[k]];
  }
  // The bands and points of the sums, a column at a time; the faces'
  // points and set-up then put in their places (and in the repeats of a
  // group whose first sum is a face).
  const int places = static_cast<int>(size);
  for (const auto& [to, from] : {std::pair{g_r, n_r}, {g_z, n_z}, {g_r1, n_r1}, {g_z1, n_z1}, {g_L, n_L}, {g_st, n_st},
                                {g_ct, n_ct}, {g_d, n_d}, {g_a4, n_sa4}, {g_c, n_sc}, {g_stretch, n_stretch}}) {
    gather_lanes(places, source, 1, near[from], g[to]);
  }
  {
    double* __restrict inv_L = g[g_inv_L];
    const double* __restrict L = g[g_L];
    for (int p = 0; p < places; ++p) inv_L[p] = 1.0 / L[p];
  }
  std::fill(g[g_acc0], g[g_acc0] + places, 0.0);
  std::fill(g[g_acc1], g[g_acc1] + places, 0.0);
  auto face_at = [&](int p, int m, int face) {
    const double* v = t.face[m][face];
    g[g_r][p] = face == 0 ? near[n_r_in][m] : near[n_r_out][m];
    g[g_z][p] = face == 0 ? near[n_z_in][m] : near[n_z_out][m];
    g[g_a4][p] = v[1];
    g[g_c][p] = v[2];
    g[g_stretch][p] = v[3];
  };
  for (int m = 0; m < listed; ++m) {
    if (near[n_zone][m] != bands_2d::zone_quadrature || near[n_wall][m] == 0.0) continue;
    for (int face = 0; face < 2; ++face) {
      const int p = t.sum_at[m][face];
      if (p < 0) continue;
      face_at(p, m, face);
      for (std::size_t k = 0; k < static_cast<std::size_t>(groups); ++k) {
        if (start[k] != p) continue;
        for (int q = t.next[k]; q < start[k + 1]; ++q) face_at(q, m, face);
      }
    }
  }
  for (std::size_t k = 0; k < static_cast<std::size_t>(groups); ++k) {
    const std::size_t b0 = static_cast<std::size_t>(start[k]);
    const int m = t.next[k] - start[k];  // the group's sums
    if (m == 0) continue;
    const int mv = start[k + 1] - start[k];  // and its repeats
    const int nh = static_cast<int>(k / 2);
    const bool near_rule = (k & 1) != 0;
    const double* gr = g[g_r] + b0;
    const double* gz = g[g_z] + b0;
    const double* gr1 = g[g_r1] + b0;
    const double* gz1 = g[g_z1] + b0;
    const double* gL = g[g_L] + b0;
    const double* gst = g[g_st] + b0;
    const double* gct = g[g_ct] + b0;
    const double* gd = g[g_d] + b0;
    double* acc0 = g[g_acc0] + b0;
    double* acc1 = g[g_acc1] + b0;
    t.row.shape(row_columns, static_cast<std::size_t>(mv));
    double* cphi = t.row[w_cphi];
    double* sphi = t.row[w_sphi];
    double* w = t.row[w_w];
    double* plain = t.row[w_plain];
    const bands_2d::AzimuthRule* rule = near_rule ? nullptr : &bands_2d::azimuth_rule(1, 2 * nh);
    StateColumns state{};
    if (near_rule) {
      t.ends.shape(near_state, static_cast<std::size_t>(mv));
      state = {t.ends[a_ca], t.ends[a_sa], t.ends[a_C],      t.ends[a_S],    t.ends[a_ux],
               t.ends[a_uy], t.ends[a_phi], t.ends[a_ex],    t.ends[a_ey],   t.ends[a_phi_nh],
               t.ends[a_step], t.ends[a_mx], t.ends[a_my],   t.ends[a_cs],   t.ends[a_ss]};
      near_start_lanes(mv, nh, g[g_a4] + b0, g[g_c] + b0, state);
    }
    for (int j = 0; j < 2 * nh; ++j) {
      if (!near_rule) {
        const std::size_t i = static_cast<std::size_t>(j);
        std::fill(cphi, cphi + mv, rule->cos_phi[i]);
        std::fill(sphi, sphi + mv, rule->sin_phi[i]);
        std::fill(w, w + mv, rule->weight[i]);
      } else {
        near_row_lanes(mv, j + 1 < nh ? 0 : j + 1 == nh ? 1 : 2, j - nh, g[g_stretch] + b0, state, cphi, sphi, w);
      }
      const double within =
          line_lanes(mv, gr, gz, gr1, gz1, gL, g[g_inv_L] + b0, gst, gct, gd, cphi, sphi, w, plain, acc0, acc1);
      if (within == 0.0) continue;
      for (int s = 0; s < m; ++s) {
        if (plain[s] != 0.0) continue;
        double e1 = 0.0;
        double e2 = 0.0;
        charge_line_kernel(false, gr[s], gz[s], gr1[s], gz1[s], cphi[s], sphi[s], gL[s], gst[s], gct[s], e1, e2,
                           gd[s]);
        acc0[s] += w[s] * e1;
        acc1[s] += w[s] * e2;
      }
    }
  }
}

}  // namespace tyx::run2d
