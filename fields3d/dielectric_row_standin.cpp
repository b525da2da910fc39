// Stand-in for the dielectric rows of the charge matrix, which are not
// built yet: the field of source segment k is taken at the given point (the
// centre of the field-point segment D) over the reflection images, as the
// dielectric row takes it for source segments far from D, without the
// average over the quadrature points of D that near pairs need.
#include "fields3d/dielectric_row_field.hpp"

#include "common/constants.hpp"
#include "fields3d/field_at_point.hpp"

namespace tyx {

Vec3 dielectric_row_field(FieldContext& ctx, const Vec3& point, int n, std::span<const double> charges, int,
                          int k, int self, int) {
  const ReflectionImages images(ctx.geometry.reflection);
  Vec3 field{};
  for (int i = 0; i < images.count; ++i) {
    const ReflectionImage& im = images.image[static_cast<std::size_t>(i)];
    if (im.identity && self == 1) continue;
    const FieldSum sum = field_at_inaccuracy(ctx, im.point(point), n, charges, k, ctx.records.general.potential_inaccuracy);
    field += im.field_back(sum.field);
  }
  return coulomb_factor * field;
}

}  // namespace tyx
