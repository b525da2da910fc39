// The lens report of tyx2d: for one evaluated voltage set, `LENS_HEADERS`
// prints the table of axial potentials and fields and the line of voltages,
// and `LENS_PARAMS` combines the stored axial tables into the set's axial
// potential (set 3), has the focal-property integrator compute the cardinal
// elements and aberration coefficients, derives the object-related values
// for a given object position and prints everything to the information box
// and the ray output file (labelled, numbers only, or comma-separated, as
// the title line asked).
//
// At the edges: a set whose potential is zero at the start, or reaches
// 1e-6 V or less anywhere, gets the marking values (f1, f2, F1, F2 = 0, the
// rest 1e10); a negative start is reversed and evaluated as a lens for
// positive charges. The object lines are left out (never printed with Inf
// or NaN) when the lens does not focus or carries the marking values, when
// the magnification M = -f1/(-F1 - zo) is zero or undefined (zo = -F1),
// when the end potentials give no real ratio (V0 zero or of the wrong sign,
// V1/V0 < 0), or when any object value is not finite.
#pragma once

#include <array>
#include <functional>
#include <span>

#include "common/session.hpp"
#include "fields2d/lens_records_2d.hpp"

namespace tyx::fields2d {

struct LensReportContext {
  Session& session;
  LensOutputForm form;
  LensAxialTables& tables;
  // The user inaccuracy u (working inaccuracy / inaccuracy factor): it
  // chooses the number of printed digits.
  double user_inaccuracy = 0.001;
  // The potential (V) on the axis at z (mm) from the segment charges of the
  // evaluated set (POTENTIAL, direct method). Empty: the end potentials are
  // those of the combined axial potential.
  std::function<double(double z)> axial_potential;
};

void LENS_HEADERS(LensReportContext& ctx, int n, double z1, double dz, int table_flag, int s, int voltage_line_flag,
                  int m, std::span<const double> voltages);

// Evaluates fa x set ia + fb x set ib + c. Returns the results it printed.
LensResults LENS_PARAMS(LensReportContext& ctx, int n, double z1, double dz, char geometry_kind, int ia, double fa,
                        int ib, double fb, double c, int P, int object_flag, double zo);

}  // namespace tyx::fields2d
