/*
 * Serves potentials and fields at a point and time from segment charges that are rebuilt in place
 * through the caller's span. With time-dependent voltages, voltages_at must run first for the
 * wanted time, because the potential and field calls read whatever charges it left. Those calls
 * set the time themselves but do not rebuild the charges.
 */
#include "rays3d/ray_field_source.hpp"

#include <cblas.h>

#include <algorithm>

#include "fields3d/field_at_point.hpp"
#include "fields3d/mesh_method.hpp"
#include "fields3d/potential_at_point.hpp"
#include "fields3d/wave_form.hpp"

namespace tyx {

// voltages_ gets its size here, a negative count giving none, and voltages_at takes its loop bound
// from that size, so a later change of the voltage count is not picked up.
SegmentChargeFieldSource::SegmentChargeFieldSource(FieldContext ctx, char method, int n, std::span<double> charges,
                                                   const SymmetryIntegers& symmetries, int pass_count,
                                                   const UnitChargeSets& unit_charges, int image_force,
                                                   MagneticFieldFunction bfield)
    : ctx_(ctx),
      method_(method),
      n_(n),
      charges_(charges),
      symmetries_(symmetries),
      pass_count_(pass_count),
      unit_charges_(unit_charges),
      bfield_(std::move(bfield)),
      voltages_(static_cast<std::size_t>(std::max(ctx.records.voltages.voltage_count, 0)), 0.0) {
  // The flag is switched on here but not cleared for a zero image_force, and image() follows the
  // flag, not the argument.
  if (image_force != 0) ctx_.records.eval.nearest_segment_tracking = 1;
}

void SegmentChargeFieldSource::set_time(double t) {
  FieldRecords& rec = ctx_.records;
  rec.current_time = t;
  if (rec.sine_mesh_mode != 0) rec.sine.wave_factor = WAVE_FORM(rec.general.waveform_table, t);
}

void SegmentChargeFieldSource::superpose(std::span<const double> f) {
  const int nv = static_cast<int>(f.size());
  if (n_ <= 0) return;
  // BLAS returns early for a matrix without columns and leaves the result vector as it was, so the
  // charges are zeroed here.
  if (nv == 0) {
    std::fill(charges_.begin(), charges_.begin() + n_, 0.0);
    return;
  }
  // q(i) = sum over k of U(i, k) f(k): the unit charge sets are stored by
  // voltage, each column max_segments long.
  cblas_dgemv(CblasColMajor, CblasNoTrans, n_, nv, 1.0, unit_charges_.q.data(), UnitChargeSets::max_segments,
              f.data(), 1, 0.0, charges_.data(), 1);
}

// For a letter other than 's' or 't' the charges stay as they are and the result is true.
bool SegmentChargeFieldSource::voltages_at(double t) {
  FieldRecords& rec = ctx_.records;
  const AppliedVoltages& a = rec.voltages;
  const int nv = static_cast<int>(voltages_.size());
  if (a.time_dependence_letter == 's') {
    if (rec.sine_mesh_mode != 0) {
      // One factor for the oscillating part of every voltage.
      rec.sine.wave_factor = WAVE_FORM(rec.general.waveform_table, t);
      const std::size_t n = std::min({static_cast<std::size_t>(n_), rec.sine.steady.size(),
                                      rec.sine.amplitude.size(), charges_.size()});
      // For example, steady 2.0, amplitude 0.5 and factor -1 give a charge of 1.5.
      for (std::size_t i = 0; i < n; ++i)
        charges_[i] = rec.sine.steady[i] + rec.sine.wave_factor * rec.sine.amplitude[i];
      return true;
    }
    // WAVE_FORM reads one shared table, so each voltage's slots must be loaded before its call.
    for (int k = 1; k <= nv; ++k) {
      rec.general.waveform_table = a.oscillation_slots_of(k);
      voltages_[static_cast<std::size_t>(k - 1)] = a.voltage(k) + WAVE_FORM(rec.general.waveform_table, t);
    }
    superpose(voltages_);
    return true;
  }
  if (a.time_dependence_letter == 't') {
    UserRoutineBlock& block = rec.user_block;
    block.mode = 1;
    block.value(1) = t;
    block.value(2) = nv + 0.1;
    ctx_.services.user_volts(block);
    // A failure leaves before voltages_ and the charges are touched, so both keep their previous
    // values.
    if (block.value(9) > 1.0e9) return false;
    for (int k = 1; k <= nv; ++k) voltages_[static_cast<std::size_t>(k - 1)] = block.value(2 + k);
    superpose(voltages_);
  }
  return true;
}

void SegmentChargeFieldSource::start_pass(const Vec3& start) {
  if (method_ == 'm') reset_mesh_caches(ctx_, start, charges_, n_, symmetries_, pass_count_);
}

double SegmentChargeFieldSource::potential(const Vec3& p, double t) {
  set_time(t);
  return POTENTIAL(ctx_, method_, p, n_, charges_, symmetries_, pass_count_);
}

// The fixed 'd' overrides method_ for this call alone.
double SegmentChargeFieldSource::direct_potential(const Vec3& p, double t) {
  set_time(t);
  return POTENTIAL(ctx_, 'd', p, n_, charges_, symmetries_, pass_count_);
}

Vec3 SegmentChargeFieldSource::electric_field(const Vec3& p, double t) {
  set_time(t);
  return ELECFIELD(ctx_, method_, p, n_, charges_, symmetries_, pass_count_);
}

// The time is ignored, and the test matters because calling an empty std::function throws.
Vec3 SegmentChargeFieldSource::magnetic_field(const Vec3& p, double) { return bfield_ ? bfield_(p) : Vec3{}; }

ImageRecord SegmentChargeFieldSource::image() const {
  return ctx_.records.eval.nearest_segment_tracking != 0 ? ctx_.records.eval.nearest : ImageRecord{};
}

}  // namespace tyx
