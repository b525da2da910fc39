// A test's own working directory: a fresh scratch directory made current
// for the life of the object (the palette files live in the working
// directory).
#pragma once

#include <filesystem>

#include "tests/support/scratch_dir.hpp"

namespace tyx::view3d::testing {

class InScratchDirectory {
 public:
  InScratchDirectory() : old_(std::filesystem::current_path()) { std::filesystem::current_path(scratch.path); }
  ~InScratchDirectory() { std::filesystem::current_path(old_); }
  InScratchDirectory(const InScratchDirectory&) = delete;
  InScratchDirectory& operator=(const InScratchDirectory&) = delete;

  tyx::testing::ScratchDir scratch;

 private:
  std::filesystem::path old_;
};

}  // namespace tyx::view3d::testing
