/*
 * Rebuilds the segment table and the unit charges from the binary file, one real at a time,
 * testing each segment against the electrode it must have come from. The electrode records are
 * copied out first, because the segments are read into the same table. One running record number
 * leads from the segments on to the charges, so the two loops must follow the order of the file.
 * The first fault returns with `ok` false, and what was read until then stays in the table and the
 * charge columns.
 */
#include "run2d/binary_reload_2d.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "common/count_limits.hpp"
#include "common/untrusted_reals.hpp"
#include "geometry2d/segment_subdivision.hpp"

namespace tyx::run2d {

namespace {

namespace el = geometry2d::el;
namespace type = geometry2d::electrode_type;

bool is_code(double x, double code) { return std::fabs(x - code) < 1e-6; }

// Whether x and y agree to the rounding of values of magnitude `scale`.
bool agree(double x, double y, double scale) { return std::fabs(x - y) <= 1e-9 * scale; }

// Only the whole parts count, so 3.1 matches 3.0; both values must lie in the range before they
// are truncated.
bool same_whole(double x, double y, long long low, long long high) {
  return whole_between(x, low, high) && whole_between(y, low, high) && std::trunc(x) == std::trunc(y);
}

// The electrode record whose position in the section is that of segment s.
const geometry2d::SegmentRecord* electrode_of(const std::vector<geometry2d::SegmentRecord>& electrodes,
                                              const geometry2d::SegmentRecord& s) {
  if (!whole_between(s(el::position), 1, std::numeric_limits<int>::max())) return nullptr;
  const double at = std::trunc(s(el::position));
  // The first electrode with the position wins; the pointer refers into `electrodes` and holds
  // only as long as that vector does.
  for (const geometry2d::SegmentRecord& e : electrodes) {
    if (whole_between(e(el::position), 1, std::numeric_limits<int>::max()) && std::trunc(e(el::position)) == at)
      return &e;
  }
  return nullptr;
}

// Whether segment record s is one that the subdivision of its electrode
// could have written.
bool segment_record_confirmed(const geometry2d::SegmentRecord& s, const std::vector<geometry2d::SegmentRecord>& electrodes,
                              int voltage_count, const BinaryReloadCheck2d& check) {
  const geometry2d::SegmentRecord* e = electrode_of(electrodes, s);
  if (e == nullptr) return false;
  const double T = s(el::type_code);
  const double TE = (*e)(el::type_code);
  const bool users_equation = TE > 10.0;
  const bool arc = is_code(TE, type::arc) || is_code(TE, type::arc_without_inscribing);
  if (!(is_code(T, TE) || (users_equation && is_code(T, type::straight)) ||
        (arc && is_code(T, type::stretched_arc_segment))))
    return false;
  // A segment that merely repeats its electrode's code still fails here, unless the code is that
  // of a straight segment, a stretched arc segment or one of the two arcs.
  if (!is_code(T, type::straight) && !is_code(T, type::stretched_arc_segment) && !arc) return false;
  for (const int j : {el::first_voltage, el::second_voltage}) {
    if (!same_whole(s(j), (*e)(j), 1, voltage_count)) return false;
  }
  if (!same_whole(s(el::application_direction), (*e)(el::application_direction), 0, 2)) return false;
  // Two voltages apply at two points, between which the voltage is graded:
  // the electrode's points (within the 5 percent that the processed data
  // file's comparison allows them), never one point.
  if (std::trunc(s(el::first_voltage)) != std::trunc(s(el::second_voltage))) {
    const double a1 = s(el::first_application), a2 = s(el::second_application);
    const double e1 = (*e)(el::first_application), e2 = (*e)(el::second_application);
    // Electrode points 10 and 30 give a tolerance of 2, so 8 to 12 and 28 to 32 pass. If both are
    // 0 the tolerance is 0 and the record fails, since equal points are refused.
    const double tolerance = 0.05 * (std::fabs(e1) + std::fabs(e2));
    if (!(std::fabs(a1 - e1) <= tolerance && std::fabs(a2 - e2) <= tolerance && a1 != a2)) return false;
  }

  const double r1 = s(el::first_end), z1 = s(el::first_end + 1), r2 = s(el::second_end), z2 = s(el::second_end + 1);
  if (!users_equation && !check.stretched && check.system_size > 0.0) {
    for (const double x : {r1, z1, r2, z2})
      if (!(std::fabs(x) <= check.system_size)) return false;
  }
  const double L = s(el::length);
  // The sum of magnitudes keeps the tolerance above zero where a mid-point is 0: ends (0, -5) and
  // (0, 5) give scale 20 and a tolerance of 2e-8.
  const double scale = std::fabs(r1) + std::fabs(z1) + std::fabs(r2) + std::fabs(z2) + L;
  // A zero length must be refused here, before the divisions by L below.
  if (!(L > 0.0) || !agree(L, std::hypot(r2 - r1, z2 - z1), L)) return false;
  if (!agree(s(el::mid_point), 0.5 * (r1 + r2), scale) || !agree(s(el::mid_point + 1), 0.5 * (z1 + z2), scale))
    return false;
  const double cr = (r2 - r1) / L, cz = (z2 - z1) / L;
  if (!agree(s(el::unit_vector), cr, 1.0) || !agree(s(el::unit_vector + 1), cz, 1.0)) return false;
  // Recomputed from the mid-point and direction just confirmed, so these tests must come after
  // those.
  const geometry2d::KernelConstants k = check.rotational
                                            ? geometry2d::ring_kernel_constants(s(el::mid_point), L, cr, cz)
                                            : geometry2d::strip_kernel_constants(L, check.system_size);
  const double m[4] = {k.m1, k.m2, k.m3, k.m4};
  for (int j = 0; j < 4; ++j) {
    if (!agree(s(el::kernel_constants + j), m[j], std::fabs(m[j]) + 1e-300)) return false;
  }
  return s(el::radius) >= 0.0 && s(el::radius) <= geometry2d::straight_radius;
}

}  // namespace

BinaryReload2d reload_binary_file_2d(Session& session, int unit, int voltage_count, geometry2d::SegmentTable& segments,
                                     fields2d::UnitChargeSets2d& unit_charges,
                                     const std::function<void(double, bool)>& progress,
                                     const BinaryReloadCheck2d& check) {
  BinaryReload2d result;
  fio::Units& units = session.units;
  double first = 0.0;
  if (units.read_real(unit, 1, first) != fio::IoStat::ok || !whole_between(first, 1, most_segments_2d)) return result;
  // Truncation drops the 0.1 added to the count: 100.1 gives 100.
  const int n = static_cast<int>(first);
  if (voltage_count < 0 || voltage_count > most_voltages_2d) return result;

  // Record 1 was the count. With n = 100 the segments fill records 2 to 2501, and the charges of
  // voltage 2 start at record 2602.
  long long record = 2;
  // One real of the file, checked; false on a fault.
  const auto next = [&units, unit, &record](double& value) {
    // `value` and `record` change only once the real has passed both tests.
    double x = 0.0;
    if (units.read_real(unit, record, x) != fio::IoStat::ok || !real_within(x)) return false;
    value = x;
    ++record;
    return true;
  };
  // With n = 100 progress is reported every 4 segments; below 25 the division gives 0, and the
  // lower bound of 1 keeps `i % step` defined.
  const int step = std::max(1, n / 25);
  constexpr int width = geometry2d::SegmentRecord::size;
  // The electrode records of this run, before the segments take their
  // places in the table.
  const int electrode_count = std::clamp(check.electrode_count, 0, most_segments_2d);
  const std::vector<geometry2d::SegmentRecord> electrodes(segments.records.begin(),
                                                          segments.records.begin() + electrode_count);
  for (int i = 1; i <= n; ++i) {
    geometry2d::SegmentRecord& s = segments[i];
    for (int j = 1; j <= width; ++j)
      if (!next(s(j))) return result;
    if (!segment_record_confirmed(s, electrodes, voltage_count, check)) return result;
    if (progress && i % step == 0) progress(static_cast<double>(i) / n, false);
  }
  if (progress) progress(0.0, true);
  for (int v = 1; v <= voltage_count; ++v) {
    std::span<double> column = unit_charges.column(v);
    for (int i = 0; i < n; ++i)
      if (!next(column[static_cast<std::size_t>(i)])) return result;
    if (progress) progress(static_cast<double>(v) / voltage_count, true);
  }
  result.ok = true;
  result.segment_count = n;
  return result;
}

}  // namespace tyx::run2d
