// The files of a run: their names, and the list of the background files
// that the run creates beside the input data file. Header-only.
#pragma once

#include <array>
#include <string>

namespace tyx {

// Names exactly as the input data file gives them (the text up to the
// first blank of their line).
struct FileNames {
  std::string processed_name;        // processed data file, channel 3
  std::string binary_name;           // ".yxx", channel 8
  std::string ray_output_name;       // channel 7
  std::string ray_coordinates_name;  // ".yzz", channel 5
  std::string inverse_matrix_name;   // ".yyy", channel 6
  int cumulative_output = 0;         // 1: the ray output file is appended to
};

// The background files registered as the run opens them.
struct FileList {
  static constexpr int capacity = 10;

  int file_count = 0;
  std::array<int, capacity> file_channel{};         // 0 in an entry not in use
  std::array<std::string, capacity> file_name{};    // blank in an entry not in use
};

}  // namespace tyx
