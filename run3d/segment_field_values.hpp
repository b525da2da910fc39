// The field output's values at a point from the segment charges of the run:
// the potential routine, the electric-field routine (both by direct
// summation, method 'd') and the magnetic field routine (the vector
// potential while the vector-potential option is 1).
#pragma once

#include <memory>
#include <span>

#include "fields3d/field_context.hpp"
#include "run3d/field_point_values.hpp"
#include "fields3d/magnetic_field.hpp"

namespace tyx {

class SegmentFieldValues : public FieldPointValues {
 public:
  // `n` segment charges of `charges` (1000 times coulombs), the symmetry
  // integers of the planes x=0, y=0, z=0, x=y, and the space-charge
  // iteration number (the ray space charge enters from 1 on). `magnetic`
  // gives the magnetic values, the vector potential while
  // `vector_potential_option` is 1; both outlive this object.
  SegmentFieldValues(const FieldContext& ctx, int n, std::span<double> charges, const SymmetryIntegers& s,
                     int iteration, MagneticContext& magnetic, const int& vector_potential_option);

  double potential(const Vec3& point) override;
  Vec3 electric_field(const Vec3& point) override;
  Vec3 magnetic_field(const Vec3& point) override;

  // A worker evaluates with its own copies of the records that the field
  // routines write as they go (wave-form slots, near-surface switches), and
  // shares the segments, the charges and the segment cache, which is built
  // here first. None is given while a user plug-in supplies voltages or
  // fields, while imported potentials are read from their file, or while the
  // mesh method or the cathode segments of the ray tracer are in use.
  std::unique_ptr<FieldPointValues> worker() const override;

 private:
  struct OwnRecords {
    FieldRecords records;
    GeometryRunState geometry;
  };
  SegmentFieldValues(std::unique_ptr<OwnRecords> own, const FieldContext& shared, int n, std::span<double> charges,
                     const SymmetryIntegers& s, int iteration, MagneticContext& magnetic,
                     const int& vector_potential_option);

  std::unique_ptr<OwnRecords> own_;
  FieldContext ctx_;
  int n_;
  std::span<double> charges_;
  SymmetryIntegers s_;
  int iteration_;
  MagneticContext& magnetic_;
  const int& vector_potential_option_;
};

}  // namespace tyx
