// The values that the field output evaluates at one point: the potential,
// the electric field and the magnetic field. The output routines (values
// along a line or arc, grids, user points, the net force) reach the field
// routines only through this interface, so that they can be checked against
// analytic fields and so that a grid can hand its points to several threads.
#pragma once

#include <memory>

#include "common/vec3.hpp"

namespace tyx {

// The significant digits of a printed potential or field for the requested
// inaccuracy (a fraction): 4 above 0.0099, 5 above 0.00099, else 6.
inline int printed_digits(double requested_fraction) {
  if (requested_fraction > 0.0099) return 4;
  if (requested_fraction > 0.00099) return 5;
  return 6;
}

class FieldPointValues {
 public:
  virtual ~FieldPointValues() = default;

  // Potential (V) at a point (mm), by direct summation of the segment
  // charges (method 'd').
  virtual double potential(const Vec3& point) = 0;
  // Electric field (V/mm) at a point (mm), method 'd'.
  virtual Vec3 electric_field(const Vec3& point) = 0;
  // Magnetic flux density (T) at a point (mm), or the magnetic vector
  // potential (T m) while the vector-potential mode is on.
  virtual Vec3 magnetic_field(const Vec3& point) = 0;

  // An evaluator of its own for another thread, giving the same potentials
  // and electric fields as this one; nullptr when the evaluation must stay
  // on the calling thread (a user plug-in or a file is read on the way, or
  // an error box may be shown).
  virtual std::unique_ptr<FieldPointValues> worker() const { return nullptr; }
};

}  // namespace tyx
