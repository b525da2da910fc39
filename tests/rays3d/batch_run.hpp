// A batch run of the built tyx3d in a fresh working directory: the data file
// and the files beside it written there, with the start-up files that keep
// the run quiet, and what the run leaves collected (exit code, standard
// error, the ray output file) before the directory is removed.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/program_run.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::rays3d_testing {

struct BatchRun {
  int code = -1;
  std::string errors;
  std::string rays;  // the ray output file
};

struct BatchInput {
  std::string data_file = "case.dat";  // the name the run is given
  std::string data{};                  // its text
  // Further files written beside it: name and text.
  std::vector<std::pair<std::string, std::string>> beside{};
  // Files copied beside it under their own names (plug-in libraries).
  std::vector<std::filesystem::path> copied{};
  // Variables set for the run, "NAME=value" words separated by blanks.
  std::string environment{};
  std::string ray_file = "plates.ray";  // the ray output file the run writes
};

inline BatchRun batch_run(const BatchInput& in) {
  tyx::testing::ScratchDir dir;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  tyx::testing::make_file(in.data_file, in.data);
  for (const auto& [name, text] : in.beside) tyx::testing::make_file(name, text);
  for (const std::filesystem::path& file : in.copied) std::filesystem::copy_file(file, file.filename());
  tyx::testing::make_file("splash.ini", "-50\n0\n");
  tyx::testing::make_file("splash2.ini", "-1\n");
  BatchRun run;
  run.code = tyx::testing::run_tyx3d(in.data_file, {.environment = in.environment});
  run.errors = tyx::testing::file_text("stderr.txt");
  run.rays = tyx::testing::file_text(in.ray_file);
  std::filesystem::current_path(previous);
  return run;
}

}  // namespace tyx::rays3d_testing
