#include "fields3d/linear_charges.hpp"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "common/whole_numbers.hpp"
#include "fields3d/segment_integrals.hpp"

namespace tyx {

namespace {

// Lists of the neighbour search between two updates of its progress bar,
// at least.
constexpr int rows_per_update = 32;
// Neighbour entries at or beyond this distance are empty.
constexpr double no_neighbour = 1.0e9;

int corner_count_of(const SegmentRecord& s) { return is_rectangle_code(whole(s(seg::type_code))) ? 4 : 3; }

Vec3 corner_of(const SegmentRecord& s, int c) { return s.vec(seg::corner1 + 3 * c); }

// Every image of a segment, in the order x=0 outermost to x=y innermost.
std::vector<ImageIndices> image_combinations(const ReflectionSymmetry& reflection) {
  std::vector<ImageIndices> out;
  const auto& n = reflection.image_count;
  for (int a = 1; a <= n[0]; ++a)
    for (int b = 1; b <= n[1]; ++b)
      for (int c = 1; c <= n[2]; ++c)
        for (int d = 1; d <= n[3]; ++d)
          out.push_back({static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(c),
                         static_cast<std::uint8_t>(d)});
  return out;
}

// One pass of the touch test: whether a corner Q of `corners` lies on a side
// A->B of `sides` (within t of the line of the side and between its ends),
// or coincides with A (within coincide).
bool corner_on_side(const std::array<Vec3, 4>& sides, int side_count, const std::array<Vec3, 4>& corners,
                    int corner_count, double t, double coincide) {
  for (int c = 0; c < side_count; ++c) {
    const Vec3& A = sides[static_cast<std::size_t>(c)];
    const Vec3& B = sides[static_cast<std::size_t>((c + 1) % side_count)];
    const Vec3 d1 = A - B;
    const double L2 = norm2(d1);
    for (int q = 0; q < corner_count; ++q) {
      const Vec3 d2 = A - corners[static_cast<std::size_t>(q)];
      if (norm(d2) < coincide) return true;
      // The square of the distance of Q from the line through A and B.
      const double off2 = L2 > 0.0 ? norm2(cross(d2, d1)) / L2 : norm2(d2);
      if (off2 < t * t && dot(d1, d2) >= 0.0 && dot(d1, d1 - d2) >= 0.0) return true;
    }
  }
  return false;
}

using NeighbourList = std::array<NeighbourEntry, NeighbourTable::entries_per_segment>;

// Inserts (j, image, d) into a sorted list: after entries at an equal
// distance; the last entry drops out.
void insert_neighbour(NeighbourList& list, int j, const ImageIndices& image, double d) {
  const std::size_t last = list.size();
  std::size_t k = 0;
  while (k < last && !(list[k].distance > d)) ++k;
  if (k == last) return;
  for (std::size_t a = last - 1; a > k; --a) list[a] = list[a - 1];
  list[k] = NeighbourEntry{j, image, d};
}

// The neighbour list of segment i, made apart and then stored, so that the
// threads that make neighbouring lists do not write into the same memory.
void find_neighbours(const SegmentTable& segments, int m, int i, const std::vector<ImageIndices>& images,
                     const std::vector<Vec3>& image_centres, NeighbourTable& table) {
  NeighbourList list{};
  const Vec3 ci = segments[i].vec(seg::centre);
  const bool conductor_i = segments[i](seg::voltage1) > 0.0;
  const std::size_t per_image = static_cast<std::size_t>(m);
  for (int j = 1; j <= m; ++j) {
    const double vj = segments[j](seg::voltage1);
    // Conductors with conductors, interface segments with interface segments.
    if (conductor_i ? !(vj > 0.0) : !(vj < 0.0)) continue;
    for (std::size_t c = 0; c < images.size(); ++c) {
      if (j == i && c == 0) continue;
      double d = norm(ci - image_centres[c * per_image + static_cast<std::size_t>(j - 1)]);
      if (!(d < list.back().distance)) continue;
      if (COMMON_SIDE(segments, m, i, j, images[c]) == 0) d = NeighbourEntry::empty_distance;
      insert_neighbour(list, j, images[c], d);
    }
  }
  for (int a = 1; a <= NeighbourTable::entries_per_segment; ++a) table.entry(i, a) = list[static_cast<std::size_t>(a - 1)];
}

}  // namespace

Vec3 image_of_point(const Vec3& p, const ImageIndices& image) {
  Vec3 q = p;
  if (image[0] == 2) q.x = -q.x;
  if (image[1] == 2) q.y = -q.y;
  if (image[2] == 2) q.z = -q.z;
  if (image[3] == 2) std::swap(q.x, q.y);
  return q;
}

double image_voltage_sign(const ReflectionSymmetry& reflection, const ImageIndices& image) {
  double sign = 1.0;
  for (std::size_t p = 0; p < 4; ++p) sign *= reflection.image_sign[p][static_cast<std::size_t>(image[p] - 1)];
  return sign;
}

int COMMON_SIDE(const SegmentTable& segments, int m, int i, int j, const ImageIndices& image) {
  if (j > m) return 0;
  const SegmentRecord& si = segments[i];
  const SegmentRecord& sj = segments[j];
  if (std::fabs(si(seg::electrode_number) - sj(seg::electrode_number)) < 0.1) return 1;
  const double t = 0.001 * std::min(si(seg::radius), sj(seg::radius));
  // A point within t of both segments lies within their radii of their
  // centres: centres farther apart than that cannot touch.
  const double reach = si(seg::radius) + sj(seg::radius) + t;
  if (norm2(si.vec(seg::centre) - image_of_point(sj.vec(seg::centre), image)) > reach * reach) return 0;
  const int ni = corner_count_of(si);
  const int nj = corner_count_of(sj);
  std::array<Vec3, 4> ci{}, cj{};
  for (int c = 0; c < ni; ++c) ci[static_cast<std::size_t>(c)] = corner_of(si, c);
  for (int c = 0; c < nj; ++c) cj[static_cast<std::size_t>(c)] = image_of_point(corner_of(sj, c), image);
  // A corner of i on a side of j's image; failing that, a corner of j's
  // image on a side of i, where a shared corner must coincide closely.
  if (corner_on_side(cj, nj, ci, ni, t, t)) return 1;
  if (corner_on_side(ci, ni, cj, nj, t, 0.01 * t)) return 1;
  return 0;
}

void SETUP_NEIGHBOURS(Session& session, const SegmentTable& segments, const ReflectionSymmetry& reflection, int m,
                      NeighbourTable& table) {
  table.reset(std::max(m, 0));
  if (m <= 1) return;
  auto window =
      session.ui->open_progress("Improving dielectric calculation", "Finding neighbours of dielectric segments", nullptr);
  const std::vector<ImageIndices> images = image_combinations(reflection);
  // The centres of every image of every segment, image by image.
  std::vector<Vec3> image_centres(images.size() * static_cast<std::size_t>(m));
  for (std::size_t c = 0; c < images.size(); ++c)
    for (int j = 1; j <= m; ++j)
      image_centres[c * static_cast<std::size_t>(m) + static_cast<std::size_t>(j - 1)] =
          image_of_point(segments[j].vec(seg::centre), images[c]);
  // Each segment's list depends on nothing but the geometry, so the lists
  // are made side by side; the first thread, the one that shows the
  // window, moves the bar as lists are done.
  std::atomic<int> done{0};
  const int step = std::max(rows_per_update, m / 25);
#pragma omp parallel
  {
    int next_update = step;
#pragma omp for schedule(dynamic, 8)
    for (int i = 1; i <= m; ++i) {
      find_neighbours(segments, m, i, images, image_centres, table);
      const int count = ++done;
      if (omp_get_thread_num() == 0 && count >= next_update) {
        window->set_fraction(static_cast<double>(count) / m);
        next_update = count + step;
      }
    }
  }
  window->set_fraction(1.0);
}

void SETUP_LINEAR_CHARGES(const SegmentTable& segments, const ReflectionSymmetry& reflection, int m,
                          std::span<const double> charges, const NeighbourTable& neighbours,
                          LinearChargeTable& table) {
  m = std::max(m, 0);
  table.segment_count = m;
  table.density.assign(static_cast<std::size_t>(m), LinearDensity{});
  ++table.generation;
  constexpr int most = NeighbourTable::entries_per_segment;
  for (int i = 1; i <= m; ++i) {
    const SegmentRecord& si = segments[i];
    LinearDensity& out = table.density[static_cast<std::size_t>(i - 1)];
    const double sigma0 = charges[static_cast<std::size_t>(i - 1)] / si(seg::area);
    out.sigma0 = sigma0;
    if (i > neighbours.segment_count) continue;
    const Vec3 c = si.vec(seg::centre);
    const Vec3 u = si.vec(seg::axis1);
    const Vec3 v = si.vec(seg::axis2);
    std::array<double, most> sigma{};
    std::array<Vec3, most> d{};
    int nb = 0;
    Vec3 G{};
    double S2 = sigma0 * sigma0;
    for (int a = 1; a <= most; ++a) {
      const NeighbourEntry& e = neighbours.entry(i, a);
      if (!(e.distance < no_neighbour)) break;
      const SegmentRecord& sj = segments[e.segment];
      const double sigma_a =
          charges[static_cast<std::size_t>(e.segment - 1)] * image_voltage_sign(reflection, e.image) / sj(seg::area);
      // From the centre of i to the centre of the image of j, in the plane of i.
      const Vec3 D = image_of_point(sj.vec(seg::centre), e.image) - c;
      const Vec3 da = dot(D, u) * u + dot(D, v) * v;
      sigma[static_cast<std::size_t>(nb)] = sigma_a;
      d[static_cast<std::size_t>(nb)] = da;
      G += (sigma_a - sigma0) * da;
      S2 += sigma_a * sigma_a;
      ++nb;
    }
    if (nb == 0) continue;
    // The slope along G that fits the neighbours' densities best.
    double num = 0.0;
    double den = 0.0;
    for (int a = 0; a < nb; ++a) {
      const double p = dot(d[static_cast<std::size_t>(a)], G);
      num += (sigma[static_cast<std::size_t>(a)] - sigma0) * p;
      den += p * p;
    }
    const double r = si(seg::radius);
    if (den >= 1.0e-6 * (r * r) * (r * r) * S2) {
      const double tau = num / den;
      out.gradient1 = tau * dot(G, u);
      out.gradient2 = tau * dot(G, v);
    }
  }
}

double USE_LINEAR_CHARGES(const FieldContext& ctx, const Vec3& P, int k, double rho, double s, double q_in) {
  const FieldEvalSettings& eval = ctx.records.eval;
  const LinearChargeTable& table = eval.linear_charges;
  if (eval.linear_charges_on == 0 || k > table.segment_count || k < 1 || rho > 4.0) return q_in;
  const SegmentRecord& sk = ctx.segments[k];
  const Vec3 centre = sk.vec(seg::centre);
  const Vec3 N = sk.vec(seg::normal);
  const double dn = dot(P - centre, N);
  if (std::fabs(dn) > 4.0 * s) return q_in;

  // Where the normal through P meets the segment, or else the point of its
  // edges nearest to the foot F of that normal.
  const Vec3 F = P - dn * N;
  const double eps = 1.0e-4 * sk(seg::radius);
  Vec3 A = 1.05 * P - 0.05 * F;
  Vec3 B = 1.05 * F - 0.05 * P;
  if (std::fabs(dn) <= eps) {
    A = P + 2.0 * eps * N;
    B = P - 2.0 * eps * N;
  }
  SegmentCorners corners;
  corners.corner_count = corner_count_of(sk);
  for (int c = 0; c < corners.corner_count; ++c) corners.corner[static_cast<std::size_t>(c)] = corner_of(sk, c);
  const SegmentHit hit = ctx.services.hit_segment(corners, N, eps, dot(N, corners.corner[0]),
                                                  whole(sk(seg::projection_axis1)), whole(sk(seg::projection_axis2)),
                                                  A, B, 2);
  Vec3 X;
  if (hit.hit) {
    X = A + hit.fraction * (B - A);
  } else {
    double best = 1.0e10;
    for (int c = 0; c < corners.corner_count; ++c) {
      const Vec3& Vc = corners.corner[static_cast<std::size_t>(c)];
      const Vec3& Ve = corners.corner[static_cast<std::size_t>((c + 1) % corners.corner_count)];
      const double t = dot(Vc - Ve, F - Ve) / norm2(Vc - Ve);
      const Vec3 Xc = t > 1.0 ? Vc : (t < 0.0 ? Ve : t * Vc + (1.0 - t) * Ve);
      const double d2 = norm2(F - Xc);
      if (d2 < best) {
        best = d2;
        X = Xc;
      }
    }
  }
  const LinearDensity& lin = table.of(k);
  const Vec3 x = X - centre;
  double q_out = sk(seg::area) * (lin.sigma0 + lin.gradient1 * dot(x, sk.vec(seg::axis1)) +
                                  lin.gradient2 * dot(x, sk.vec(seg::axis2)));
  // Blended towards the uniform charge from twice the segment size.
  const double r = hit.hit ? std::fabs(dn) / s : rho;
  if (r > 2.0) {
    const double w = r / 2.0;
    q_out = (w - 1.0) * q_in + (2.0 - w) * q_out;
  }
  return q_out;
}

}  // namespace tyx
