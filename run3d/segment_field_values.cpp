/*
 * Answers point queries for the potential, electric field and magnetic field by passing the stored
 * charges, symmetry integers and iteration number to the field routines. An object built from a
 * caller's context evaluates with that context. For parallel use, worker() fills the shared
 * segment cache, copies the records and geometry, and builds a second object around those copies.
 */
#include "run3d/segment_field_values.hpp"

#include "fields3d/field_at_point.hpp"
#include "fields3d/potential_at_point.hpp"

namespace tyx {

SegmentFieldValues::SegmentFieldValues(const FieldContext& ctx, int n, std::span<double> charges,
                                       const SymmetryIntegers& s, int iteration, MagneticContext& magnetic,
                                       const int& vector_potential_option)
    : ctx_(ctx),
      n_(n),
      charges_(charges),
      s_(s),
      iteration_(iteration),
      magnetic_(magnetic),
      vector_potential_option_(vector_potential_option) {}

// The context is built from own_, not from the moved-from parameter, so own_ must stay declared
// before ctx_ in the class.
SegmentFieldValues::SegmentFieldValues(std::unique_ptr<OwnRecords> own, const FieldContext& shared, int n,
                                       std::span<double> charges, const SymmetryIntegers& s, int iteration,
                                       MagneticContext& magnetic, const int& vector_potential_option)
    : own_(std::move(own)),
      ctx_{shared.session, shared.segments, own_->geometry, shared.solids, own_->records, shared.cache,
           shared.services},
      n_(n),
      charges_(charges),
      s_(s),
      iteration_(iteration),
      magnetic_(magnetic),
      vector_potential_option_(vector_potential_option) {}

double SegmentFieldValues::potential(const Vec3& point) {
  return POTENTIAL(ctx_, 'd', point, n_, charges_, s_, iteration_);
}

Vec3 SegmentFieldValues::electric_field(const Vec3& point) {
  return ELECFIELD(ctx_, 'd', point, n_, charges_, s_, iteration_);
}

Vec3 SegmentFieldValues::magnetic_field(const Vec3& point) {
  // The option is held by reference and read at each call, so a change in the run's setting takes
  // effect at the next point.
  return BFIELD(magnetic_, point,
                vector_potential_option_ == 1 ? MagneticQuantity::vector_potential : MagneticQuantity::flux_density);
}

std::unique_ptr<FieldPointValues> SegmentFieldValues::worker() const {
  const FieldRecords& rec = ctx_.records;
  if (rec.voltages.time_dependence_letter == 't' || rec.user_field != 0 || rec.import.import_potentials != 0 ||
      rec.sine_mesh_mode != 0 || rec.cathode.cathode_tracing != 0 || rec.eval.nearest_segment_tracking != 0) {
    return nullptr;
  }
  // The sums over the segments read the cache; it is built once, here, so
  // that no worker writes it.
  ctx_.cache.ensure(ctx_.segments, n_);
  // The copies hold the state of this moment; a worker made before a change to the records keeps
  // the old values.
  auto own = std::make_unique<OwnRecords>(OwnRecords{rec, ctx_.geometry});
  // The constructor used here is private, out of reach of std::make_unique, hence the plain new.
  return std::unique_ptr<FieldPointValues>(
      new SegmentFieldValues(std::move(own), ctx_, n_, charges_, s_, iteration_, magnetic_, vector_potential_option_));
}

}  // namespace tyx
