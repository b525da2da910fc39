// The data file of the foil examples (deflex3's foil build and deflex2): a
// thin foil in the plane z = 0 that absorbs a crossing ray or turns it by a
// small random angle, keeping its speed.
//
// Whitespace-separated, in this order: the material index 0-4 (int), the
// transmission probability, a, b, c. The angle scales are s1 = material
// factor x a x b / c and s2 = 1.25 s1.
#pragma once

namespace tyx::plugins {

struct FoilData {
  int material = 0;
  double transmission = 0.0;  // the chance that a crossing ray is not absorbed
  double a = 0.0, b = 0.0, c = 0.0;
  double s1 = 0.0;  // the deflection scale (tangent of the angle)
  double s2 = 0.0;  // 1.25 s1, the upper end of the 3D build's distribution
};

// Reads the named file; a material index outside 0-4 or c = 0 is an error
// of the data file.
FoilData read_foil_data(const char* data_file);

}  // namespace tyx::plugins
