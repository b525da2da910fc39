/*
 * Reads a table of thin lenses and applies the first one whose plane a ray's step crosses.
 * read_lens_table passes the values through the caller's store into the table that lens_passage
 * searches. The ray is interpolated to the plane, bent by the ideal lens, then corrected for
 * aberration in the plane through the axis. The caller gets a new state and its inputs stay
 * unchanged.
 */
#include "plugins/support/lens_step.hpp"

#include <cmath>
#include <string>

#include "plugins/support/plugin_error.hpp"

namespace tyx::plugins {

void read_lens_table(DataFile& file, double* store, LensTable& lenses) {
  const double L = file.read_real("the number of lenses");
  // The added 0.1 guards the truncation against a count stored slightly low: 3 becomes 3.1 and
  // gives 3.
  store[1] = L + 0.1;
  const double count = std::trunc(store[1]);
  if (count < 0.0 || count > LensTable::capacity) {
    file.fail("the number of lenses must be 0 to " + std::to_string(LensTable::capacity) + ".");
  }
  const int n = static_cast<int>(count);
  for (int i = 0; i < n; ++i) {
    // Nine lenses use the store up to word 46.
    double* lens = store + 2 + 5 * i;
    lens[0] = file.read_real("the plane position of a lens");
    lens[1] = file.read_real("the focal length of a lens");
    lens[2] = file.read_real("the spherical aberration coefficient of a lens");
    lens[3] = file.read_real("the chromatic aberration coefficient of a lens");
    lens[4] = file.read_real("the nominal energy of a lens");
    // lens_passage divides by the focal length and by the nominal energy.
    if (lens[1] == 0.0) file.fail("the focal length of lens " + std::to_string(i + 1) + " is 0.");
    if (lens[4] == 0.0) file.fail("the nominal energy of lens " + std::to_string(i + 1) + " is 0.");
  }
  // Set only after every lens has passed its checks, so a failed read leaves the earlier table
  // whole.
  lenses.count = n;
  for (int i = 0; i < n; ++i) {
    const double* lens = store + 2 + 5 * i;
    lenses.z[i] = lens[0];
    lenses.f[i] = lens[1];
    lenses.Cs[i] = lens[2];
    lenses.Cc[i] = lens[3];
    lenses.E0[i] = lens[4];
  }
}

LensPassage lens_passage(const LensTable& lenses, const double* ray_data, const double* step_end) {
  LensPassage passage;
  const double z0 = ray_data[2];
  const double z1 = step_end[2];
  int k = -1;
  for (int i = 0; i < lenses.count && k < 0; ++i) {
    const double zk = lenses.z[i];
    // The start of the step is excluded, so a ray put on the plane is not bent twice: with the
    // plane at 10, a step from 8 to 10 acts and one from 10 to 12 does not. It also ensures z1
    // differs from z0 in the weights below.
    if ((z0 < zk && zk <= z1) || (z1 <= zk && zk < z0)) k = i;
  }
  if (k < 0) return passage;

  const double zk = lenses.z[k];
  const double f = lenses.f[k];
  // The ray on the plane.
  const double w0 = (z1 - zk) / (z1 - z0);
  // A step from z = 8 to 12 across a plane at 9 has weights 0.75 and 0.25.
  const double w1 = (zk - z0) / (z1 - z0);
  const double t = w0 * ray_data[8] + w1 * step_end[8];
  const double x = w0 * ray_data[0] + w1 * step_end[0];
  const double y = w0 * ray_data[1] + w1 * step_end[1];
  const double vx = w0 * ray_data[3] + w1 * step_end[3];
  const double vy = w0 * ray_data[4] + w1 * step_end[4];
  const double vz = w0 * ray_data[5] + w1 * step_end[5];
  const double vsq = vx * vx + vy * vy + vz * vz;
  const double v = std::sqrt(vsq);
  const double s = vz < 0.0 ? -1.0 : 1.0;
  // The lens is computed for a ray travelling forwards; s restores the direction in vz2.
  const double A = s * vz;
  if (A == 0.0) {
    throw PluginError("deflex3: a ray meets the lens plane z = " + std::to_string(zk) +
                      " mm\nwith no velocity along z, so the lens cannot deflect it.");
  }

  // Ideal thin lens: object point 2f before the lens, image point 2f behind.
  const double xo = x - 2.0 * f * vx / A;
  const double yo = y - 2.0 * f * vy / A;
  const double xi = -xo;
  const double yi = -yo;
  // For x = 1, vx = 0 and f = 10, xo = 1 and xi = -1, so the slope is -0.1, which is -x / f.
  const double mx = (xi - x) / (2.0 * f);
  const double my = (yi - y) / (2.0 * f);
  const double vz1 = v / std::sqrt(mx * mx + my * my + 1.0);
  const double vx1 = mx * vz1;
  const double vy1 = my * vz1;

  // Meridional and azimuthal components.
  const double phi = std::sqrt(x * x + y * y) >= 1.0e-10 ? std::atan2(y, x) : 0.0;
  const double c = std::cos(phi);
  const double sn = std::sin(phi);
  const double vr = c * vx1 + sn * vy1;
  const double vphi = -sn * vx1 + c * vy1;
  // Leaves out vphi, so turning the ray by the aberrations does not touch the azimuthal part.
  const double vm = std::sqrt(vz1 * vz1 + vr * vr);

  // Aberrations of the meridional angle.
  const double a = -std::atan2(std::fabs(vr), vz1);
  const double sr = vr < 0.0 ? -1.0 : 1.0;
  const double spherical = (1.0 - a * a) * lenses.Cs[k] * a * a * a / f;
  const double Ek = vsq * 2.842839e-12;  // eV, for an electron
  const double dE = (Ek - lenses.E0[k]) / lenses.E0[k];
  const double chromatic = dE * lenses.Cc[k] * a / f;
  const double a1 = a + spherical - chromatic;

  const double vz2 = s * std::cos(a1) * vm;
  const double vr2 = sr * std::fabs(std::sin(a1) * vm);
  const double vx2 = c * vr2 - sn * vphi;
  const double vy2 = sn * vr2 + c * vphi;
  // The turn already keeps the speed, so this factor is close to 1 and removes rounding drift.
  const double scale = v / std::sqrt(vx2 * vx2 + vy2 * vy2 + vz2 * vz2);

  passage.acted = true;
  passage.x = x;
  passage.y = y;
  passage.z = zk;
  passage.t = t;
  passage.v = {vx2 * scale, vy2 * scale, vz2 * scale};
  return passage;
}

}  // namespace tyx::plugins
