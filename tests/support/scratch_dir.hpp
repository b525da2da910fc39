// A fresh directory of one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tyx::testing {

struct ScratchDir {
  ScratchDir() {
    // mkdtemp overwrites the six X's in place with the name it chose, so the pattern must be a
    // writable string that outlives the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "tyx-test-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string file(const std::string& name) const { return (path / name).string(); }

  std::filesystem::path path;
};

inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void make_file(const std::string& path, const std::string& text) {
  // The temporary stream is destroyed at the end of this statement, so the text is flushed and the
  // file closed before the function returns.
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace tyx::testing
