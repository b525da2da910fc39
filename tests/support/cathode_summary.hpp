// The cathode rays of a ray output file, as the Child-law tests read them:
// the rows of the summary at the 2nd test plane that a cathode pass writes,
// one row of 16 numbers a ray (initial x, y, z, vx, vy, vz, energy in eV,
// current in mA, ..., source area in mm^2).
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace tyx::testing {

// The rows of the first (`last` false) or the last such summary in
// `ray_output`; none when it has none.
inline std::vector<std::vector<double>> cathode_summary_rows(const std::string& ray_output, bool last) {
  const std::string head = "Summary information on rays at 2nd test plane (for cathodes):";
  std::vector<std::vector<double>> rows;
  const std::size_t at = last ? ray_output.rfind(head) : ray_output.find(head);
  if (at == std::string::npos) return rows;
  std::istringstream in(ray_output.substr(at));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);  // the column titles
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::vector<double> v;
    for (double x = 0.0; row >> x;) v.push_back(x);
    if (v.size() != 16) break;
    rows.push_back(v);
  }
  return rows;
}

// The reports of tyx3d's cathode iterations in `text` (a ray output file or
// the information box), in order: each from its "Information on cathode
// iteration" line to the empty line after it.
inline std::vector<std::string> cathode_iteration_reports(const std::string& text) {
  const std::string head = "Information on cathode iteration";
  std::vector<std::string> reports;
  for (std::size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
    const std::size_t end = text.find("\n\n", at);
    reports.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return reports;
}

}  // namespace tyx::testing
