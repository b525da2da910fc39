// The line kernels of the rotational tubes with the mode already decided
// (true: the potential alone; false: the field alone) and, for a generator
// line, the cosine and sine of its azimuth given, so that the band's
// quadrature can take them from a table made once.
#pragma once

namespace tyx::run2d {

void charge_axis_kernel(bool potential, double rho, double s, double z1, double z2, double zm, double L, double rho2,
                        double& out1, double& out2, double d);
void charge_line_kernel(bool potential, double r, double z, double r1, double z1, double cos_phi, double sin_phi,
                        double L, double sin_t, double cos_t, double& out1, double& out2, double d);

}  // namespace tyx::run2d
