// The files of a run: their names, and the list of the background files
// that the run creates beside the input data file. Header-only.
#pragma once

#include <array>
#include <string>
#include <string_view>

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
  // tyx2d: 1 once any run since program start has opened a ray output file
  // (each later run reconnects it before it reads the new name).
  int ray_output_opened = 0;
};

// The background files registered as the run opens them.
struct FileList {
  static constexpr int capacity = 10;

  int file_count = 0;
  std::array<int, capacity> file_channel{};         // 0 in an entry not in use
  std::array<std::string, capacity> file_name{};    // blank in an entry not in use
};

// Registers the file open on `channel` (>= 1) in the list: once per channel,
// the name given first stays. A run registers four files; the list has room
// for ten, and a file beyond that is simply not listed.
inline void register_background_file(FileList& list, int channel, std::string_view name) {
  for (int k = 0; k < list.file_count; ++k) {
    if (list.file_channel[static_cast<std::size_t>(k)] == channel) return;
  }
  if (list.file_count >= FileList::capacity) return;
  list.file_channel[static_cast<std::size_t>(list.file_count)] = channel;
  list.file_name[static_cast<std::size_t>(list.file_count)] = std::string(name);
  list.file_count += 1;
}

}  // namespace tyx
