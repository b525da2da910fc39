// Helpers of the data builder's tests: a fresh working directory per test
// (the builder's working files backup.tmp and scratch.tmp are written in the
// working directory), fixtures and whole-file reads.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/text_lines.hpp"

namespace tyx::builder3d::testing {

// Makes a fresh temporary directory the working directory for the life of
// the object, then returns to the old one and removes it.
class ScopedWorkDir {
 public:
  ScopedWorkDir() : old_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tyx-builder3d-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    dir_ = name.data();
    std::filesystem::current_path(dir_);
  }
  ~ScopedWorkDir() {
    std::filesystem::current_path(old_);
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }
  ScopedWorkDir(const ScopedWorkDir&) = delete;
  ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path old_;
  std::filesystem::path dir_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(TYX_TEST_DATA_DIR) / "builder3d" / name;
}

using tyx::testing::lines_of;

// Whether one of the lines of `text` is `line`, whole.
inline bool has_line(const std::string& text, const std::string& line) {
  for (const std::string& l : lines_of(text)) {
    if (l == line) return true;
  }
  return false;
}

}  // namespace tyx::builder3d::testing
