// The fields a ray moves through, as the tracer asks for them: the
// potential, the electric field and the magnetic field at one point and
// time, and the nearest surface that the last electric field saw (for the
// mirror-image force).
//
// Behind the interface stand the direct sums of the segment charges (the
// field library's POTENTIAL and ELECFIELD, with the mesh method and the ray
// space charge as those routines combine them) and the magnetic field of the
// run; tests put closed-form fields behind it. Points are in mm, times in
// ms, potentials in V, electric fields in V/mm, magnetic fields in T.
//
// Time. Oscillating or user-supplied voltages are set for a time by
// `voltages_at` (the tracer does so once per step, or the equations of
// motion at every evaluation at the tightest accuracies); the fields then
// come from those voltages. The time of each field call is the time of the
// point: the field routines take it for the voltages they apply themselves
// (inside solid electrodes, next to a surface) and, with the mesh method and
// oscillating voltages, for the one time factor of the oscillating part.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "common/vec3.hpp"
#include "fields3d/charge_solution_records.hpp"
#include "fields3d/field_context.hpp"
#include "fields3d/field_eval_settings.hpp"

namespace tyx {

// The nearest surface of the last electric field point: image_distance (mm,
// 1e10 when none was seen), image_direction (unit vector towards it) and
// image_strength (1 for a conductor).
using ImageRecord = NearestSegmentRecord;

class RayFieldSource {
 public:
  virtual ~RayFieldSource() = default;

  // Sets the time-dependent voltages to their values at time t; false when
  // the user routine for time-dependent voltages reports a failure. Sources
  // without time-dependent voltages do nothing.
  virtual bool voltages_at(double t) { return true; }

  // Called at the first ray of a tracing pass, with its start point, before
  // any field of that ray: the mesh method's caches of the previous pass
  // (other charges, voltages or space charge) are emptied there.
  virtual void start_pass(const Vec3& start) {}

  // Called at the start of every ray, with its number (from 1), before any
  // field of that ray: a source serves one ray at a time, and a field that
  // depends on the ray being traced (a pulsed beam's space charge leaves
  // the ray's own charge out) takes it from here.
  virtual void start_ray(int ray) {}

  virtual double potential(const Vec3& p, double t) = 0;
  // The potential by the direct sum even when the ray method is the mesh
  // method (the helical step's test of the potential ahead).
  virtual double direct_potential(const Vec3& p, double t) { return potential(p, t); }
  virtual Vec3 electric_field(const Vec3& p, double t) = 0;
  // Zero for a run without magnetic field items.
  virtual Vec3 magnetic_field(const Vec3& p, double t) { return {}; }

  // What the last electric_field call left of the nearest surface; none
  // (distance 1e10) unless the source tracks it.
  virtual ImageRecord image() const { return {}; }
};

// The magnetic flux density (T) at a point (mm).
using MagneticFieldFunction = std::function<Vec3(const Vec3& p)>;

// The fields of the segment charges through the field library, for one
// tracing pass.
//
// - The potential and the field are POTENTIAL and ELECFIELD with the ray
//   method letter ('d' direct, 'm' mesh), the first n segment charges, the
//   symmetry integers of the rays and the pass count (the ray space charge
//   enters from pass 1 on).
// - `voltages_at(t)` rebuilds the segment charges as the superposition of
//   the unit charge sets (one matrix-vector product): with oscillating
//   voltages ('s') for V(k) + WAVE_FORM_k(t), with the mesh method's common
//   time factor as steady + WAVE_FORM(t) x oscillating charges, with user
//   time dependence ('t') for the voltages the user routine gives at t.
// - With the image-force option the field routines track the nearest
//   segment, and image() returns what the last field left.
// - The magnetic field comes from the function given (none: zero).
//
// The source writes records of the field evaluation as it goes (the ray
// time, the waveform table, the user block, the nearest segment), so one
// source serves one ray at a time.
class SegmentChargeFieldSource : public RayFieldSource {
 public:
  SegmentChargeFieldSource(FieldContext ctx, char method, int n, std::span<double> charges,
                           const SymmetryIntegers& symmetries, int pass_count, const UnitChargeSets& unit_charges,
                           int image_force, MagneticFieldFunction bfield = {});

  bool voltages_at(double t) override;
  void start_pass(const Vec3& start) override;
  double potential(const Vec3& p, double t) override;
  double direct_potential(const Vec3& p, double t) override;
  Vec3 electric_field(const Vec3& p, double t) override;
  Vec3 magnetic_field(const Vec3& p, double t) override;
  ImageRecord image() const override;

 private:
  // The time of the point for the field routines, and the common time
  // factor of the mesh method with oscillating voltages.
  void set_time(double t);
  // q = U f over the first n segments and the voltage count of the run.
  void superpose(std::span<const double> f);

  FieldContext ctx_;
  char method_;
  int n_;
  std::span<double> charges_;
  SymmetryIntegers symmetries_;
  int pass_count_;
  const UnitChargeSets& unit_charges_;
  MagneticFieldFunction bfield_;
  std::vector<double> voltages_;  // f(k), the voltages at the time of voltages_at
};

}  // namespace tyx
