// Hand-made triangulations of the unit disc for evenly divided discs.
//
// An evenly divided disc is covered by a fixed pattern of triangles in the
// plane of the disc, chosen by the part of the disc that the reflection
// symmetries leave (an eighth "octan", a quarter "quadr", a half "semic" or
// the whole disc "whole") and by a base count b. The pattern is built from
// three small steps: cut a sector of the unit disc into 1 to 4 triangles
// (`ARC_SUB`), mirror the last triangles in a line through the centre
// (`REP_TRI`) and rotate the last triangles about the centre (`ROT_TRI`).
// Every triangle carries a rim flag: 1 when one of its sides is an arc of
// the unit circle (it becomes an end disc triangle), 0 when it lies inside.
//
// Angles are given in degrees; coordinates are those of the unit disc.
#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace tyx {

// A point of the unit disc.
struct DiscPoint {
  double x = 0.0;
  double y = 0.0;
};

struct PatternTriangle {
  std::array<DiscPoint, 3> corner{};
  int rim = 0;  // 1: the side corner 1 - corner 2 lies on the unit circle
};

// The triangle list that the builders append to; its size is the running
// count of triangles made.
struct DiscPatternTriangles {
  std::vector<PatternTriangle> triangle;
  int count() const { return static_cast<int>(triangle.size()); }
};

// Appends the k-triangle cut (k = 1 to 4) of the sector of the unit disc
// from angle 0 to alpha (degrees).
void ARC_SUB(double alpha, int k, DiscPatternTriangles& triangles);

// Appends the mirror images of the last k triangles in the line through the
// centre at angle j x alpha (degrees); each copy keeps the rim flag of the
// triangle it mirrors.
void REP_TRI(double alpha, int k, DiscPatternTriangles& triangles, int j);

// Rotates the last k triangles about the centre by alpha (degrees).
void ROT_TRI(double alpha, int k, DiscPatternTriangles& triangles);

// Builds the pattern of `mode` ("octan", "quadr", "semic" or "whole") for
// the base count b, then mirrors all triangles made so far in the lines at
// j x repetition_angle (degrees) for j = 1 .. repetitions - 1. For "whole" a
// b below 3 is raised to 3. Pairs of mode and b that have no pattern add no
// triangles.
void DISC_SUB(std::string_view mode, int& b, int repetitions, double repetition_angle,
              DiscPatternTriangles& triangles);

}  // namespace tyx
