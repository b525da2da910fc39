// The viewing-transformation package: one current 4 x 4 homogeneous
// transformation T with a stack of ten saved copies, and a move/draw buffer
// that collects the transformed points of a polyline and hands them to a
// line drawer.
//
// Points are row vectors: (x', y', z', w') = (x, y, z, w) . T, so the
// translation lies in row 4. Every elementary operation post-multiplies
// (T becomes T . R), so the newest operation acts last on a point. Angles are
// in degrees, turned into radians with pi = 3.14159 (five figures, kept so
// that pictures and stored views stay as they were): a right-angle turn
// leaves a cosine of about 1.3e-6. Matrix elements are numbered from 1,
// M(i, j) = m[i - 1][j - 1].
//
// At its edges: a full stack, an empty stack and a full buffer write one line
// through `report` (the information box) and leave everything as it was;
// `MATINV` divides by its pivots without testing them, so a singular matrix
// gives infinite or undefined entries; the clipper guards the division by a
// homogeneous w below 1e-20.
#pragma once

#include <array>
#include <functional>
#include <string_view>

namespace tyx::view3d {

using Matrix4 = std::array<std::array<double, 4>, 4>;
using Point4 = std::array<double, 4>;

// pi as the package turns degrees into radians.
inline constexpr double package_pi = 3.14159;
inline constexpr int save_stack_size = 10;
inline constexpr int buffer_points = 100;

// The perspective settings that `MDSHOW` reads: the flag (1 on) and the
// distance 1 / tanh(angle x pi / 180) from the angle in degrees.
struct Perspective {
  int flag = 1;
  double angle = 54.0;
  double distance = 0.0;
};
// 1 / tanh(angle x 3.14159 / 180): the hyperbolic tangent, as the package
// has always used it (about 1.358 for 54 degrees).
double perspective_distance(double angle);

struct ViewTransform {
  Matrix4 T{};
  Matrix4 inverse{};
  int inverse_valid = 0;
  std::array<Matrix4, save_stack_size> stack{};
  int depth = 0;
  Matrix4 work{};
  // Receives the package's reports (one line each).
  std::function<void(std::string_view)> report;
};

// The points of one polyline (entry 1 at index 0).
struct PointList {
  std::array<Point4, buffer_points> p{};
  int count = 0;
};

// What `MDSHOW` and `MDCLIP` draw with: lines and polylines in the current
// colour, in the world coordinates of the drawing window.
struct MoveDrawTarget {
  virtual ~MoveDrawTarget() = default;
  virtual void draw_line(double x1, double y1, double x2, double y2) = 0;
  virtual void polyline(const double* x, const double* y, int n) = 0;
};

struct MoveDrawBuffer {
  std::array<double, 4> window{};  // xmin, xmax, ymin, ymax
  PointList points;
  int fill = 0;  // 1 between TFILLB and TFILLE
};

// ---- matrices
void TINIT(ViewTransform& t);
void TINDENT(ViewTransform& t);
void TIDARG(Matrix4& m);
void TCOPY(const Matrix4& a, Matrix4& b);
void TCONC(const Matrix4& a, const Matrix4& b, Matrix4& c);
void TSAVE(ViewTransform& t);
void TRSTOR(ViewTransform& t);
void TINVRT(ViewTransform& t);
// B = inverse of the n x n upper-left block of A by Gauss-Jordan elimination
// with row exchanges (largest pivot in the column); A is destroyed.
void MATINV(int n, Matrix4& a, Matrix4& b);
void TROT3(ViewTransform& t, double angle, int axis);
void TSCAL3(ViewTransform& t, double sx, double sy, double sz);
void TTRAN3(ViewTransform& t, double tx, double ty, double tz);
void TROT2(ViewTransform& t, double angle);
void TSCAL2(ViewTransform& t, double sx, double sy);
void TTRAN2(ViewTransform& t, double tx, double ty);
void TPERSP(ViewTransform& t);
void TGET3(const ViewTransform& t, Matrix4& m);
void TSET3(ViewTransform& t, const Matrix4& m);
void TGET2(const ViewTransform& t, std::array<std::array<double, 3>, 3>& m);

// ---- points and planes
Point4 XFRM4P(const ViewTransform& t, const Point4& p);
std::array<double, 3> XFRM3P(const ViewTransform& t, double x, double y, double z);
std::array<double, 2> XFRM2P(const ViewTransform& t, double x, double y);
// The plane a x + b y + c z + d w = 0 after the transformation: the
// coefficient column times the inverse of T, so points of the plane stay on it.
Point4 XFRMPL(ViewTransform& t, const Point4& plane);

// ---- elementary matrices (M = M . R; angles in radians)
void M4ROTATEX(Matrix4& m, double a);
void M4ROTATEY(Matrix4& m, double a);
void M4ROTATEZ(Matrix4& m, double a);
void M4SCALE(Matrix4& m, double sx, double sy, double sz);
void M4TRANSLATE(Matrix4& m, double tx, double ty, double tz);
void M4PERSPECTIVE(Matrix4& m, double d);

// ---- the move/draw buffer
void MDWIND(MoveDrawBuffer& b, double xmin, double xmax, double ymin, double ymax);
void MDINIT(MoveDrawBuffer& b, double wx, double wy);
void MDAPND(const ViewTransform& t, const Point4& p, PointList& list);
void MDSHOW(MoveDrawBuffer& b, const Perspective& persp, MoveDrawTarget& target);
void TMOVE3(ViewTransform& t, MoveDrawBuffer& b, const Perspective& persp, MoveDrawTarget& target, double x, double y,
            double z);
void TDRAW3(ViewTransform& t, MoveDrawBuffer& b, const Perspective& persp, MoveDrawTarget& target, double x, double y,
            double z);
void TMOVE(ViewTransform& t, MoveDrawBuffer& b, const Perspective& persp, MoveDrawTarget& target, double x, double y);
void TDRAW(ViewTransform& t, MoveDrawBuffer& b, const Perspective& persp, MoveDrawTarget& target, double x, double y);
void TLINE(ViewTransform& t, MoveDrawBuffer& b, const Perspective& persp, MoveDrawTarget& target, double x1, double y1,
           double x2, double y2);
void TFILLB(MoveDrawBuffer& b, const Perspective& persp, MoveDrawTarget& target);
void TFILLE(MoveDrawBuffer& b, const Perspective& persp, MoveDrawTarget& target);
// Clips the buffered polyline against window boundaries first..last in turn
// (1 x >= xmin w, 2 x <= xmax w, 3 y >= ymin w, 4 y <= ymax w) and draws a
// result of two points as one line.
void MDCLIP(const ViewTransform& t, MoveDrawBuffer& b, MoveDrawTarget& target, int first, int last);
// One boundary of MDCLIP: `in` clipped into `out`; false when no point passes.
bool MDBDRY(const ViewTransform& t, const MoveDrawBuffer& b, int boundary, const PointList& in, PointList& out);

}  // namespace tyx::view3d
