#include "run2d/binary_reload_2d.hpp"

#include <algorithm>

#include "common/count_limits.hpp"
#include "common/untrusted_reals.hpp"

namespace tyx::run2d {

BinaryReload2d reload_binary_file_2d(Session& session, int unit, int voltage_count, geometry2d::SegmentTable& segments,
                                     fields2d::UnitChargeSets2d& unit_charges,
                                     const std::function<void(double, bool)>& progress) {
  BinaryReload2d result;
  fio::Units& units = session.units;
  double first = 0.0;
  if (units.read_real(unit, 1, first) != fio::IoStat::ok || !whole_between(first, 1, most_segments_2d)) return result;
  const int n = static_cast<int>(first);
  if (voltage_count < 0 || voltage_count > most_voltages_2d) return result;

  long long record = 2;
  // One real of the file, checked; false on a fault.
  const auto next = [&units, unit, &record](double& value) {
    double x = 0.0;
    if (units.read_real(unit, record, x) != fio::IoStat::ok || !real_within(x)) return false;
    value = x;
    ++record;
    return true;
  };
  const int step = std::max(1, n / 25);
  constexpr int width = geometry2d::SegmentRecord::size;
  for (int i = 1; i <= n; ++i) {
    geometry2d::SegmentRecord& s = segments[i];
    for (int j = 1; j <= width; ++j)
      if (!next(s(j))) return result;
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
