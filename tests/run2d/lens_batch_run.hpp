// A batch run of the built tyx2d on a data file written as lens.dat in a
// scratch directory, with its ray output file lens.out, and the rays'
// records at the test plane of the nearly-zero printing level.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/text_lines.hpp"

namespace tyx::run2d_testing {

struct LensBatchRun {
  int code = -1;
  std::string out;
  std::string err;
};

// `environment`: variables for the run, as "NAME=value" words.
inline LensBatchRun lens_batch_run(const std::string& text, const std::string& environment = "") {
  const std::filesystem::path old = std::filesystem::current_path();
  tyx::testing::ScratchDir dir;
  std::filesystem::current_path(dir.path);
  tyx::testing::make_file("lens.dat", text);
  LensBatchRun result;
  result.code = tyx::testing::run_tyx2d("lens.dat", {.environment = environment});
  result.out = tyx::testing::file_text("lens.out");
  result.err = tyx::testing::file_text("stderr.txt");
  std::filesystem::current_path(old);
  return result;
}

// The rows after "Voltages (number and value):" and its value line that
// hold at least `least` numbers (and exactly `least` when `exact`): the
// records of the rays at the test plane.
inline std::vector<std::vector<double>> test_plane_rows(const std::string& out, std::size_t least, bool exact) {
  std::vector<std::vector<double>> rows;
  const std::string head = "Voltages (number and value):\n";
  const std::size_t at = out.find(head);
  if (at == std::string::npos) return rows;
  std::istringstream in(out.substr(out.find('\n', at + head.size()) + 1));
  for (std::string line; std::getline(in, line);) {
    std::istringstream values(line);
    std::vector<double> row;
    for (double v; values >> v;) row.push_back(v);
    if (row.size() < least || (exact && row.size() != least)) break;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace tyx::run2d_testing
