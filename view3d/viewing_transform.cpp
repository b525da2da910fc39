/*
 * Changes one current matrix in place and sends points through it to a line drawer. The rotate,
 * scale and translate calls alter T and clear `inverse_valid`, so that `XFRMPL` and `TINVRT`
 * compute the inverse only when they need it. `TMOVE3` starts a polyline with a transformed point,
 * and `TDRAW3` adds the next one. Outside a fill each draw goes straight to `MDSHOW`; between
 * `TFILLB` and `TFILLE` the points gather and come out as one polyline. `MDCLIP` is a separate way
 * out, which cuts a copy of the buffered points at the window that `MDWIND` or `MDINIT` must have
 * set.
 */
#include "view3d/viewing_transform.hpp"

#include <cmath>
#include <utility>

namespace tyx::view3d {

namespace {

double& at(Matrix4& m, int i, int j) { return m[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)]; }
double at(const Matrix4& m, int i, int j) { return m[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)]; }

double radians(double degrees) { return degrees * package_pi / 180.0; }

// Without a receiver the text is dropped; calling an empty `std::function` would throw.
void say(const ViewTransform& t, std::string_view text) {
  if (t.report) t.report(text);
}

// Coordinate a (0 x, 1 y, 2 z, 3 w) of point p.
double c(const Point4& p, int a) { return p[static_cast<std::size_t>(a)]; }

}  // namespace

// Falls towards 1 as the angle grows; an angle of 0 gives infinity.
double perspective_distance(double angle) { return 1.0 / std::tanh(angle * package_pi / 180.0); }

void TIDARG(Matrix4& m) {
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) at(m, i, j) = i == j ? 1.0 : 0.0;
  }
}

void TINDENT(ViewTransform& t) {
  TIDARG(t.T);
  t.inverse_valid = 0;
}

void TINIT(ViewTransform& t) {
  t.depth = 0;
  t.inverse_valid = 0;
  TINDENT(t);
}

void TCOPY(const Matrix4& a, Matrix4& b) { b = a; }

// The product is built in a local matrix, so c may be the same object as a or b.
void TCONC(const Matrix4& a, const Matrix4& b, Matrix4& c) {
  Matrix4 r{};
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) {
      double s = 0.0;
      for (int k = 1; k <= 4; ++k) s += at(a, i, k) * at(b, k, j);
      at(r, i, j) = s;
    }
  }
  c = r;
}

// The inverse stays valid here because T does not change. A refused save stores nothing, so a
// matching `TRSTOR` would bring back an older copy.
void TSAVE(ViewTransform& t) {
  if (t.depth == save_stack_size) {
    say(t, "tsave: cant save because there is no room left.");
    return;
  }
  ++t.depth;
  t.stack[static_cast<std::size_t>(t.depth - 1)] = t.T;
}

void TRSTOR(ViewTransform& t) {
  if (t.depth == 0) {
    say(t, "trstor: Cant restore because nothing saved.");
    return;
  }
  t.T = t.stack[static_cast<std::size_t>(t.depth - 1)];
  --t.depth;
  t.inverse_valid = 0;
}

// Row operations that turn A into the identity turn B, which starts as the identity, into the
// inverse. For n below 4 the rest of B keeps its identity entries.
void MATINV(int n, Matrix4& a, Matrix4& b) {
  TIDARG(b);
  for (int col = 1; col <= n; ++col) {
    int pivot = col;
    for (int r = col + 1; r <= n; ++r) {
      if (std::fabs(at(a, r, col)) > std::fabs(at(a, pivot, col))) pivot = r;
    }
    if (pivot != col) {
      std::swap(a[static_cast<std::size_t>(pivot - 1)], a[static_cast<std::size_t>(col - 1)]);
      std::swap(b[static_cast<std::size_t>(pivot - 1)], b[static_cast<std::size_t>(col - 1)]);
    }
    // Copied first, because the loop sets the pivot element itself to 1 at j = col and the later
    // columns still need the old value. The factor f below is held for the same reason.
    const double p = at(a, col, col);
    for (int j = 1; j <= n; ++j) {
      at(a, col, j) /= p;
      at(b, col, j) /= p;
    }
    for (int r = 1; r <= n; ++r) {
      if (r == col) continue;
      const double f = at(a, r, col);
      if (f == 0.0) continue;
      for (int j = 1; j <= n; ++j) {
        at(a, r, j) -= f * at(a, col, j);
        at(b, r, j) -= f * at(b, col, j);
      }
    }
  }
}

void TINVRT(ViewTransform& t) {
  if (t.inverse_valid == 0) {
    // `MATINV` destroys its input, so it gets a copy and T survives.
    t.work = t.T;
    MATINV(4, t.work, t.inverse);
  }
  // After the swap the old T is the inverse of the new one, so the flag can be set without more
  // work, and a second call restores the old T exactly.
  std::swap(t.T, t.inverse);
  t.inverse_valid = 1;
}

// A positive angle turns +y towards +z. Both old columns are read before either is written, since
// each new one needs both.
void M4ROTATEX(Matrix4& m, double a) {
  const double co = std::cos(a);
  const double si = std::sin(a);
  for (int i = 1; i <= 4; ++i) {
    const double y = at(m, i, 2);
    const double z = at(m, i, 3);
    at(m, i, 2) = co * y - si * z;
    at(m, i, 3) = si * y + co * z;
  }
}

// A positive angle turns +z towards +x.
void M4ROTATEY(Matrix4& m, double a) {
  const double co = std::cos(a);
  const double si = std::sin(a);
  for (int i = 1; i <= 4; ++i) {
    const double x = at(m, i, 1);
    const double z = at(m, i, 3);
    at(m, i, 1) = co * x + si * z;
    at(m, i, 3) = co * z - si * x;
  }
}

// A positive angle turns +x towards +y.
void M4ROTATEZ(Matrix4& m, double a) {
  const double co = std::cos(a);
  const double si = std::sin(a);
  for (int i = 1; i <= 4; ++i) {
    const double x = at(m, i, 1);
    const double y = at(m, i, 2);
    at(m, i, 1) = co * x - si * y;
    at(m, i, 2) = si * x + co * y;
  }
}

void M4SCALE(Matrix4& m, double sx, double sy, double sz) {
  for (int i = 1; i <= 4; ++i) {
    at(m, i, 1) *= sx;
    at(m, i, 2) *= sy;
    at(m, i, 3) *= sz;
  }
}

// Adds multiples of column 4, so the shift acts after what T already does. Scaling by 2 and then
// shifting by 1 takes x = 3 to 3 * 2 + 1 = 7; the other order gives 8.
void M4TRANSLATE(Matrix4& m, double tx, double ty, double tz) {
  for (int i = 1; i <= 4; ++i) {
    const double w = at(m, i, 4);
    at(m, i, 1) += w * tx;
    at(m, i, 2) += w * ty;
    at(m, i, 3) += w * tz;
  }
}

// Adds z / d to w and then clears z, in that order because w needs the old z. With d = 2, a point
// with z = 2 and w = 1 gets w = 2, which halves x and y after the division by w. Column 3 is then
// all zero, so the matrix has no inverse.
void M4PERSPECTIVE(Matrix4& m, double d) {
  for (int i = 1; i <= 4; ++i) {
    at(m, i, 4) += at(m, i, 3) * (1.0 / d);
    at(m, i, 3) = 0.0;
  }
}

// An axis other than 1, 2 or 3 leaves T as it is.
void TROT3(ViewTransform& t, double angle, int axis) {
  t.inverse_valid = 0;
  switch (axis) {
    case 1: M4ROTATEX(t.T, radians(angle)); break;
    case 2: M4ROTATEY(t.T, radians(angle)); break;
    case 3: M4ROTATEZ(t.T, radians(angle)); break;
    default: break;
  }
}

void TSCAL3(ViewTransform& t, double sx, double sy, double sz) {
  M4SCALE(t.T, sx, sy, sz);
  t.inverse_valid = 0;
}

void TTRAN3(ViewTransform& t, double tx, double ty, double tz) {
  TIDARG(t.work);
  M4TRANSLATE(t.T, tx, ty, tz);
  t.inverse_valid = 0;
}

void TROT2(ViewTransform& t, double angle) { TROT3(t, angle, 3); }
void TSCAL2(ViewTransform& t, double sx, double sy) { TSCAL3(t, sx, sy, 1.0); }
void TTRAN2(ViewTransform& t, double tx, double ty) { TTRAN3(t, tx, ty, 0.0); }
void TPERSP(ViewTransform& t) { t.inverse_valid = 0; }

void TGET3(const ViewTransform& t, Matrix4& m) { m = t.T; }

void TSET3(ViewTransform& t, const Matrix4& m) {
  t.T = m;
  t.inverse_valid = 0;
}

void TGET2(const ViewTransform& t, std::array<std::array<double, 3>, 3>& m) {
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) m[i][j] = t.T[i][j];
  }
}

Point4 XFRM4P(const ViewTransform& t, const Point4& p) {
  Point4 r{};
  for (int j = 1; j <= 4; ++j) {
    r[static_cast<std::size_t>(j - 1)] =
        p[0] * at(t.T, 1, j) + p[1] * at(t.T, 2, j) + p[2] * at(t.T, 3, j) + p[3] * at(t.T, 4, j);
  }
  return r;
}

// Divides by the transformed w, which must not be 0.
std::array<double, 3> XFRM3P(const ViewTransform& t, double x, double y, double z) {
  const Point4 r = XFRM4P(t, {x, y, z, 1.0});
  return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
}

std::array<double, 2> XFRM2P(const ViewTransform& t, double x, double y) {
  const std::array<double, 3> r = XFRM3P(t, x, y, 0.0);
  return {r[0], r[1]};
}

// After a shift of 5 along x, the plane x = 0, given as (1, 0, 0, 0), becomes (1, 0, 0, -5), which
// is x = 5.
Point4 XFRMPL(ViewTransform& t, const Point4& plane) {
  if (t.inverse_valid == 0) {
    t.work = t.T;
    MATINV(4, t.work, t.inverse);
    t.inverse_valid = 1;
  }
  Point4 r{};
  for (int i = 1; i <= 4; ++i) {
    double s = 0.0;
    for (int k = 1; k <= 4; ++k) s += at(t.inverse, i, k) * plane[static_cast<std::size_t>(k - 1)];
    r[static_cast<std::size_t>(i - 1)] = s;
  }
  return r;
}

void MDWIND(MoveDrawBuffer& b, double xmin, double xmax, double ymin, double ymax) {
  b.window = {xmin, xmax, ymin, ymax};
}

// A point that does not fit is reported and dropped.
void MDAPND(const ViewTransform& t, const Point4& p, PointList& list) {
  if (list.count == buffer_points) {
    say(t, "Too many points in move/draw...");
    return;
  }
  ++list.count;
  list.p[static_cast<std::size_t>(list.count - 1)] = p;
}

// Leaves one point at the origin, so a draw without a move before it starts there.
void MDINIT(MoveDrawBuffer& b, double wx, double wy) {
  MDWIND(b, -wx, wx, -wy, wy);
  b.fill = 0;
  b.points.count = 0;
  ++b.points.count;
  b.points.p[0] = {0.0, 0.0, 0.0, 0.0};
}

void MDSHOW(MoveDrawBuffer& b, const Perspective& persp, MoveDrawTarget& target) {
  PointList& l = b.points;
  const int n = l.count;
  std::array<double, buffer_points> x{};
  std::array<double, buffer_points> y{};
  for (int k = 0; k < n; ++k) {
    const Point4& p = l.p[static_cast<std::size_t>(k)];
    double f = 1.0;
    // The distance must be set before drawing. With distance 2, a point at z = 1 is enlarged by 2
    // / (2 - 1) = 2, and one at z = 0 keeps its place.
    if (persp.flag == 1) f = persp.distance / (persp.distance - p[2]);
    x[static_cast<std::size_t>(k)] = f * p[0];
    y[static_cast<std::size_t>(k)] = f * p[1];
  }
  if (n == 2) {
    target.draw_line(x[0], y[0], x[1], y[1]);
  } else if (n > 2) {
    target.polyline(x.data(), y.data(), n);
  }
  // The last point stays as the start of the next segment, so successive draws join up.
  if (n >= 1) {
    l.p[0] = l.p[static_cast<std::size_t>(n - 1)];
    l.count = 1;
  }
}

void TMOVE3(ViewTransform& t, MoveDrawBuffer& b, const Perspective& persp, MoveDrawTarget& target, double x, double y,
            double z) {
  // More than one point is waiting only during a fill; that piece is drawn before the new one
  // starts.
  if (b.points.count > 1) MDSHOW(b, persp, target);
  b.points.count = 1;
  b.points.p[0] = XFRM4P(t, {x, y, z, 1.0});
}

void TDRAW3(ViewTransform& t, MoveDrawBuffer& b, const Perspective& persp, MoveDrawTarget& target, double x, double y,
            double z) {
  // In a full buffer the newest point takes the place of the last one.
  if (b.points.count == buffer_points) {
    say(t, "Too many connected points in move/draw...");
    --b.points.count;
  }
  ++b.points.count;
  b.points.p[static_cast<std::size_t>(b.points.count - 1)] = XFRM4P(t, {x, y, z, 1.0});
  if (b.fill == 0) MDSHOW(b, persp, target);
}

void TMOVE(ViewTransform& t, MoveDrawBuffer& b, const Perspective& persp, MoveDrawTarget& target, double x, double y) {
  TMOVE3(t, b, persp, target, x, y, 0.0);
}

void TDRAW(ViewTransform& t, MoveDrawBuffer& b, const Perspective& persp, MoveDrawTarget& target, double x, double y) {
  TDRAW3(t, b, persp, target, x, y, 0.0);
}

void TLINE(ViewTransform& t, MoveDrawBuffer& b, const Perspective& persp, MoveDrawTarget& target, double x1, double y1,
           double x2, double y2) {
  TMOVE(t, b, persp, target, x1, y1);
  TDRAW(t, b, persp, target, x2, y2);
}

// Draws before clearing the flag; a lone point is kept as the current position.
void TFILLE(MoveDrawBuffer& b, const Perspective& persp, MoveDrawTarget& target) {
  if (b.points.count >= 2) MDSHOW(b, persp, target);
  b.fill = 0;
}

// A fill still open is drawn and ended first. The current position becomes the first point of the
// new one.
void TFILLB(MoveDrawBuffer& b, const Perspective& persp, MoveDrawTarget& target) {
  if (b.fill != 0) TFILLE(b, persp, target);
  b.fill = 1;
}

// `out` must not be the same list as `in`, because it is emptied before the points are read. An
// empty `in` returns false.
bool MDBDRY(const ViewTransform& t, const MoveDrawBuffer& b, int boundary, const PointList& in, PointList& out) {
  // Signed distance of a point inside the boundary (>= 0 inside), in
  // homogeneous coordinates: the coordinate against the bound times w.
  auto inside = [&b, boundary](const Point4& p) {
    switch (boundary) {
      case 1: return c(p, 0) - b.window[0] * c(p, 3);
      case 2: return b.window[1] * c(p, 3) - c(p, 0);
      case 3: return c(p, 1) - b.window[2] * c(p, 3);
      default: return b.window[3] * c(p, 3) - c(p, 1);
    }
  };
  int passed = 0;
  for (int k = 0; k < in.count; ++k) passed += inside(in.p[static_cast<std::size_t>(k)]) >= 0.0 ? 1 : 0;
  out.count = 0;
  if (passed == 0) return false;
  if (passed == in.count) {
    out = in;
    return true;
  }
  for (int k = 0; k < in.count; ++k) {
    const Point4& p = in.p[static_cast<std::size_t>(k)];
    const double dp = inside(p);
    if (dp >= 0.0) MDAPND(t, p, out);
    if (k + 1 == in.count) break;
    const Point4& q = in.p[static_cast<std::size_t>(k + 1)];
    const double dq = inside(q);
    if ((dp >= 0.0) != (dq >= 0.0)) {
      // The signs differ, so the divisor is not 0. With xmin = 0 and w = 1, going from x = -1 to x
      // = 3 gives dp = -1, dq = 3, s = 0.25 and a crossing at x = 0.
      const double s = dp / (dp - dq);
      Point4 x{};
      for (std::size_t a = 0; a < 4; ++a) x[a] = p[a] + s * (q[a] - p[a]);
      MDAPND(t, x, out);
    }
  }
  return true;
}

void MDCLIP(const ViewTransform& t, MoveDrawBuffer& b, MoveDrawTarget& target, int first, int last) {
  // The two lists swap roles after each boundary, so one pass's output is the next one's input and
  // the buffer itself stays unchanged.
  std::array<PointList, 2> lists;
  lists[0] = b.points;
  std::size_t current = 0;
  for (int boundary = first; boundary <= last; ++boundary) {
    if (!MDBDRY(t, b, boundary, lists[current], lists[1 - current])) return;
    current = 1 - current;
  }
  PointList& l = lists[current];
  for (int k = 0; k < l.count; ++k) {
    Point4& p = l.p[static_cast<std::size_t>(k)];
    // Replaces a tiny w by 1e-20 with the same sign, so the point stays on its side.
    const double w = std::fabs(p[3]) < 1e-20 ? (p[3] < 0.0 ? -1e-20 : 1e-20) : p[3];
    for (std::size_t a = 0; a < 3; ++a) p[a] /= w;
    p[3] = 1.0;
  }
  // A single point is doubled so that it is drawn as a line of zero length.
  if (l.count == 1) MDAPND(t, l.p[0], l);
  if (l.count == 2) target.draw_line(l.p[0][0], l.p[0][1], l.p[1][0], l.p[1][1]);
}

}  // namespace tyx::view3d
