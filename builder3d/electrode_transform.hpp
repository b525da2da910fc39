// Scaling, shifting, reflecting and rotating a range of electrodes of the
// list, in that order: every length and coordinate is multiplied by the
// scale factor, the shifts are added to the coordinates, the chosen
// reflections negate the coordinates normal to their planes, and the
// rotations (degrees) turn the points about x, then y, then z. Lengths in mm.
#pragma once

#include <array>

#include "builder3d/builder_ui.hpp"
#include "builder3d/electrode.hpp"
#include "builder3d/symmetries.hpp"

namespace tyx::builder3d {

struct TransformSettings {
  double scale = 1.0;
  std::array<double, 3> shift{};        // mm, added after scaling
  std::array<int, 3> reflect{};          // negate x, y or z after shifting
  std::array<double, 3> rotation{};      // degrees about x, y, z, applied last
  int first = 1;                         // range of electrodes, from 1
  int last = 0;
  bool range_set = false;  // the last number was set to the count at the first use
};

// The start of the Transform button: at its first use the last number
// becomes the count; the settings return to their defaults; the list is
// backed up. Returns false, after the warning, when an electrode of the list
// is defined by users equations (such electrodes cannot be transformed).
bool start_transform(ElectrodeList& list, TransformSettings& settings, BuilderUi& ui);

// Transforms the values a, b, c, d (only the first `count` of them) as the
// four-letter code says what they are: x, y, z coordinates; s a length; c a
// constant; b nothing; "xyzd" a plane a*x + b*y + c*z = d. Returns 0, or 1
// when a rotation is refused (after its warning).
int transform(int count, double& a, double& b, double& c, double& d, const char* code,
              const TransformSettings& settings, const symmetry_info& symmetry, BuilderUi& ui);

// Applies the settings to the electrodes first..last of the list (cut to the
// list). A refused rotation returns every electrode of the range to its
// state before. The last electrode of the range becomes current and shown.
void transform_primary_data(ElectrodeList& list, const TransformSettings& settings, const symmetry_info& symmetry,
                            BuilderUi& ui);

}  // namespace tyx::builder3d
