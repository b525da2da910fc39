// The data files of the bad-input batch tests, in tests/data/frame3d/bad_input/.
#pragma once

#include <filesystem>
#include <string>

namespace tyx::frame3d {

inline std::filesystem::path bad_input(const std::string& name) {
  return std::filesystem::path(TYX_TEST_DATA_DIR) / "frame3d" / "bad_input" / name;
}

}  // namespace tyx::frame3d
