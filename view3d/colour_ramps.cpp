/*
 * Computes a hue ramp at full saturation and stores it in the colour table as integers from 0 to
 * 255. Each step advances hue and value first and converts them afterwards, so the starting blue
 * itself is never stored.
 */
#include "view3d/colour_ramps.hpp"

#include <cmath>

namespace tyx::view3d {

void HSVRGB(double h, double s, double v, double& r, double& g, double& b) {
  const double x = 6.0 * h;
  const int i = static_cast<int>(x);
  const double f = x - i;
  const double p = v * (1.0 - s);
  const double q = v * (1.0 - s * f);
  const double t = v * (1.0 - s * (1.0 - f));
  switch (i) {
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    case 5: r = v, g = p, b = q; break;
    default: r = v, g = t, b = p; break;
  }
}

void SET_CONTOUR_PALETTE(plots3d::RgbColourTable& table, int n, int /*second*/, int first) {
  if (n < 1) return;
  double h = 0.6;
  double v = 0.8;
  // The hue advances by 1/1.75 = 0.571 in all: with n = 4 the stored hues are 0.743, 0.886, 1.029
  // and 0.171, the last after wrapping.
  const double hue_step = 1.0 / (1.75 * n);
  const double value_step = (1.0 - 0.8) / n;
  for (int i = 1; i <= n; ++i) {
    h += hue_step;
    v += value_step;
    double r = 0.0, g = 0.0, b = 0.0;
    HSVRGB(h, 1.0, v, r, g, b);
    h = std::fmod(h, 1.0);
    const int k = first + i;
    if (k >= 1 && k <= plots3d::colour_table_size) {
      table.rgb[static_cast<std::size_t>(k - 1)] = {static_cast<int>(255.0 * r), static_cast<int>(255.0 * g),
                                                    static_cast<int>(255.0 * b)};
    }
  }
}

}  // namespace tyx::view3d
