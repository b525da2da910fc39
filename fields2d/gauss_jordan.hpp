// Gauss-Jordan inversion with full pivoting, a library routine of tyx2d
// beside the LU decomposition (no calculation of the program calls it).
//
// Matrices are stored by columns: element (i, j) of an array of leading
// dimension np is at (i - 1) + np (j - 1). The pivot of each step is the
// largest element of magnitude among the rows and columns not yet used (a
// later element wins a tie). A singular matrix (a column chosen twice, or a
// pivot below 1e-30) ends the program with the final stop box.
#pragma once

#include <span>

#include "common/session.hpp"

namespace tyx::fields2d {

// a (n x n of np x np) is replaced by its inverse; b (np x mp) holds m
// right-hand sides and is replaced by the m solutions.
void GAUSSJ(Session& session, std::span<double> a, int n, int np, std::span<double> b, int m, int mp);

}  // namespace tyx::fields2d
