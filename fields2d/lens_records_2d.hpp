// The records of the lens properties of tyx2d: the axial tables of the
// potential (V) and the axial field Ez (V/mm) at equally spaced points of
// the axis, and the results of one evaluation.
//
// Sets 1 and 2 of the tables hold the axial values of up to two computed
// voltage sets; set 3 the combined, sign-corrected potential and field that
// the focal-property integrators read. The integrators' work arrays live
// here too, sized once for the largest table, so that an evaluation does
// not allocate; no value in them survives from one evaluation to the next.
#pragma once

#include <array>
#include <vector>

#include "records3d/one_based.hpp"

namespace tyx::fields2d {

inline constexpr int lens_max_points = 12000;
inline constexpr int lens_sets = 3;
// Marks a lens value that could not be computed.
inline constexpr double lens_mark = 1e10;

// Per-point work arrays of the focal-property integrators (0-based).
struct FocalWork {
  std::vector<double> G, H, T, U, D2, D3, Gs, Hs;
  FocalWork()
      : G(lens_max_points), H(lens_max_points), T(lens_max_points), U(lens_max_points), D2(lens_max_points),
        D3(lens_max_points), Gs(lens_max_points), Hs(lens_max_points) {}
};

struct LensAxialTables {
  OneBasedTable<double> LensAxialPotentials{lens_max_points, lens_sets, 0.0};
  OneBasedTable<double> LensAxialFields{lens_max_points, lens_sets, 0.0};
  FocalWork work;
};

// The lens results of one evaluation: f = (f1, f2, F1, F2), the spherical
// coefficients cs0..cs4, the chromatic ones cc0..cc2 and ptz (rotational
// symmetry only), and the derived figures g1..g3.
struct LensResults {
  std::array<double, 4> f{0.0, 0.0, 0.0, 0.0};
  std::array<double, 5> cs{lens_mark, lens_mark, lens_mark, lens_mark, lens_mark};
  std::array<double, 3> g{lens_mark, lens_mark, lens_mark};
  std::array<double, 3> cc{lens_mark, lens_mark, lens_mark};
  double ptz = lens_mark;
};

// Where the lens routines write: the information box and the ray output
// file of the session, in the form the title line asked for.
struct LensOutputForm {
  int output_headers = 1;
  int comma_output = 0;
};

}  // namespace tyx::fields2d
