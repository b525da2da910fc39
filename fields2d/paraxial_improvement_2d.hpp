// The near-axis improvement of the mesh method (ray method letter 'M'): on
// every mesh line of constant z in the requested range, the radial mesh
// fields at the outer half of the radii up to rho_max are fitted by least
// squares to Er = a r + b r^3 (fewer than four radii) or a r + b r^3 + c r^5,
// and the stored radial fields from r = one spacing up to rho_max are
// replaced by the fit, so that Er vanishes linearly on the axis.
//
// The counters of the near-axis field cache: the pass counter grows by one
// and the record counter starts at 1; at the end the record limit is the
// record counter, so later passes replay the node fields of the first.
#pragma once

#include <array>
#include <span>

#include "fields2d/point_field_2d.hpp"
#include "records3d/general_options.hpp"

namespace tyx::fields2d {

// q, n: the segment charges and their count; sym: the reflection symmetry
// (the z = 0 entry non-zero for a system symmetric in z = 0), passed to the
// mesh as its symmetry flags; print > 0 writes the coefficients (titles when
// `general.output_headers`, comma lines when `general.comma_output`). The
// range is the 'M' line's (`MeshStore2d::improve_*`). A range narrower than
// two z spacings stops the run.
void PARAXIAL_IMPROVEMENT(FieldContext2d& ctx, std::span<const double> q, int n, const std::array<int, 2>& sym,
                          int print, const GeneralOptions& general);

}  // namespace tyx::fields2d
