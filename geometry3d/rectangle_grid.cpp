#include "geometry3d/rectangle_grid.hpp"

#include <algorithm>
#include <cmath>

#include "geometry3d/subdivision_messages.hpp"

namespace tyx {

namespace {

// Corner 1 to corner 2 of a cylindrical rectangle as an arc about the axis:
// E(s) is the point at fraction s of the arc (by angle), on the circle, or on
// the ellipse whose minor semi-axis is the cylinder radius a.
class CylinderArc {
 public:
  CylinderArc(const Vec3& c1, const Vec3& c2, const CurvatureRecord& row) {
    a_ = std::fabs(row(curv::radius_or_angle));
    const Vec3 A1 = row.vec(curv::point1);
    u_ = unit(row.vec(curv::point2) - A1);
    F_ = A1 + dot(c1 - A1, u_) * u_;  // foot of corner 1, used for both corners
    r1_ = c1 - F_;
    r2_ = c2 - F_;
    l1_ = norm(r1_);
    l2_ = norm(r2_);
    elliptical_ = l2_ - l1_ > 1e-5 * a_;
    cos_th_ = std::clamp(dot(r1_, r2_) / (l1_ * l2_), -1.0, 1.0);
    th_ = std::acos(cos_th_);
    opposite_ = cos_th_ <= -0.999;
    if (elliptical_ && !too_wide()) ellipse_shape();
  }

  // An elliptical piece may span at most pi/2 at the axis.
  bool too_wide() const { return elliptical_ && th_ > 1.5708; }

  Vec3 E(double s) const {
    if (!elliptical_ && opposite_) {
      return F_ + r1_ * std::cos(s * th_) + cross(u_, r1_) * std::sin(s * th_);
    }
    double p = 0.0;
    double q = 0.0;
    weights(s, p, q);
    if (!elliptical_) return F_ + p * r1_ + q * r2_;
    const double w = phi0_ + s * th_;
    const double rho = 1.0 / std::sqrt(std::cos(w) * std::cos(w) / (a_ * a_) + std::sin(w) * std::sin(w) / (b_ * b_));
    return F_ + rho * (p * r1_ / l1_ + q * r2_ / l2_);
  }

 private:
  // Weights of r1 and r2 of the direction at angle s th from r1.
  void weights(double s, double& p, double& q) const {
    const double sin2 = 1.0 - cos_th_ * cos_th_;
    if (sin2 < 1e-12) {
      // Corners at (nearly) the same angle: the limit of the weights.
      p = 1.0 - s;
      q = s;
      return;
    }
    p = (std::cos(s * th_) - std::cos((1.0 - s) * th_) * cos_th_) / sin2;
    q = (std::cos((1.0 - s) * th_) - std::cos(s * th_) * cos_th_) / sin2;
  }

  // The angle phi0 of corner 1 from the ellipse's a-axis and the other
  // semi-axis b, from the distances of corners 1 and 2 from the axis.
  void ellipse_shape() {
    const double e1 = l1_ / a_;
    const double e2 = l2_ / a_;
    // Neither corner lies inside the minor radius; rounding may make these
    // a hair negative.
    const double g1 = std::max(0.0, e1 * e1 - 1.0);
    const double g2 = std::max(0.0, e2 * e2 - 1.0);
    const double sin_th = std::sin(th_);
    if (g2 < 2e-5) {
      phi0_ = 0.0;
      b_ = a_;
      return;
    }
    if (g2 < 1e-3) {
      phi0_ = std::atan(std::sqrt(g1) * sin_th / (std::sqrt(g1) * cos_th_ + std::sqrt(g2)));
    } else {
      double Nm = -cos_th_ * sin_th * g1 * e2 * e2;
      if (g1 * g2 > 1e-5) Nm -= std::sqrt(g1 * g2) * sin_th * e1 * e2;
      const double D = e1 * e1 - e2 * e2 * cos_th_ * cos_th_ - e1 * e1 * e2 * e2 * sin_th * sin_th;
      phi0_ = std::atan(Nm / D);
    }
    const double sw = std::sin(phi0_ + th_);
    const double cw = std::cos(phi0_ + th_);
    b_ = a_ * std::sqrt(e2 * e2 * sw * sw / (1.0 - e2 * e2 * cw * cw));
  }

  double a_ = 0.0;
  double b_ = 0.0;
  Vec3 u_, F_, r1_, r2_;
  double l1_ = 0.0;
  double l2_ = 0.0;
  bool elliptical_ = false;
  bool opposite_ = false;
  double cos_th_ = 1.0;
  double th_ = 0.0;
  double phi0_ = 0.0;
};

}  // namespace

std::vector<SegmentCorners> SUBREC(Session& session, const RectangleToCut& parent, int n_b, int n_a) {
  const SegmentCorners& c = parent.corners;
  const Vec3 T = c[3] - c[0];  // along side 4
  const bool cylindrical = parent.type == segment_type::cylindrical_rectangle;

  std::vector<Vec3> side1(static_cast<std::size_t>(n_a) + 1);
  if (cylindrical) {
    const CylinderArc arc(c[0], c[1], parent.curvature);
    if (arc.too_wide()) {
      report_elliptical_piece_too_wide(session, c[0], c[1], parent.curvature.vec(curv::point1),
                                       parent.curvature.vec(curv::point2));
    }
    for (int i = 0; i <= n_a; ++i) side1[static_cast<std::size_t>(i)] = arc.E(static_cast<double>(i) / n_a);
  } else {
    for (int i = 0; i <= n_a; ++i) {
      side1[static_cast<std::size_t>(i)] = c[0] + (static_cast<double>(i) / n_a) * (c[1] - c[0]);
    }
  }

  std::vector<SegmentCorners> pieces;
  pieces.reserve(static_cast<std::size_t>(n_a) * static_cast<std::size_t>(n_b));
  for (int i = 1; i <= n_a; ++i) {
    const Vec3& E0 = side1[static_cast<std::size_t>(i - 1)];
    const Vec3& E1 = side1[static_cast<std::size_t>(i)];
    for (int j = 1; j <= n_b; ++j) {
      const double t0 = static_cast<double>(j - 1) / n_b;
      const double t1 = static_cast<double>(j) / n_b;
      pieces.push_back({E0 + t0 * T, E1 + t0 * T, E1 + t1 * T, E0 + t1 * T});
    }
  }
  return pieces;
}

}  // namespace tyx
