// What the batch-fault tests of both programs check of a run in the working
// directory: a side file damaged between two runs, the output lines that
// hold a NaN or an infinity, the largest file left behind, and the end of a
// run that runs out of memory, and a stop written once.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/program_run.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/text_lines.hpp"

namespace tyx::testing {

// A stop's text stands once on standard error ("stderr.txt"), in the
// information box (standard output, "stdout.txt") and in the ray output
// file `ray_output`.
inline void expect_written_once(const std::string& text, const std::string& ray_output) {
  for (const std::string& file : {std::string("stderr.txt"), std::string("stdout.txt"), ray_output}) {
    const std::string written = file_text(file);
    EXPECT_EQ(count_of(written, text), 1u) << file << ": " << written;
  }
}

// No file that a refused run leaves may be larger than this (bytes).
inline constexpr std::uintmax_t largest_file_left = 1 << 20;

// A real written over record `record` (1-based, 8 bytes each) of a side file.
struct SideFileDamage {
  const char* file;
  long long record;
  double value;
};

inline void damage_side_file(const SideFileDamage& d) {
  std::fstream file(d.file, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(file) << d.file;
  file.seekp((d.record - 1) * 8);
  char bytes[8];
  std::memcpy(bytes, &d.value, 8);
  file.write(bytes, 8);
}

// The lines of `files` that hold a NaN or an infinity, each with the name
// of its file; a file that does not exist holds none.
inline std::string lines_not_numbers(const std::vector<std::filesystem::path>& files) {
  std::string found;
  for (const auto& path : files) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      std::string word;
      for (std::size_t i = 0; i <= line.size(); ++i) {
        const char ch = i < line.size() ? line[i] : ' ';
        if (ch != ' ' && ch != ',' && ch != '=' && ch != '\t') {
          word += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          continue;
        }
        if (!word.empty() && (word[0] == '-' || word[0] == '+')) word.erase(0, 1);
        if (word == "nan" || word == "inf" || word == "infinity" || word.starts_with("nan(")) {
          found += path.filename().string() + ": " + line + "\n";
          break;
        }
        word.clear();
      }
    }
  }
  return found;
}

// The files of the working directory whose extension is one of `extensions`.
inline std::vector<std::filesystem::path> files_with_extensions(const std::vector<std::string>& extensions) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path())) {
    if (std::find(extensions.begin(), extensions.end(), entry.path().extension().string()) != extensions.end())
      files.push_back(entry.path());
  }
  return files;
}

// The size of the largest file of the working directory, but for the files
// whose extension is one of `but_for`.
inline std::uintmax_t largest_file_in_working_directory(const std::vector<std::string>& but_for = {}) {
  std::uintmax_t largest = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path())) {
    if (std::find(but_for.begin(), but_for.end(), entry.path().extension().string()) != but_for.end()) continue;
    if (entry.is_regular_file()) largest = std::max(largest, entry.file_size());
  }
  return largest;
}

// A batch run that runs out of memory under a limit of its data size
// (ulimit -d, which counts the heap and the private mappings but not the
// code of the program and its libraries, so that the limits do not follow
// the size of the libraries), on one thread: the BLAS library would map a
// work buffer of 128 MiB at load for each thread of its own. The limits of
// the cases are chosen well inside the ranges in which each failure is met,
// the program's state or the data builder's lists at the start, the work
// buffer of the BLAS library in the charge solution, which it once retried
// for ever.
struct OutOfMemoryRun {
  const char* label;
  int data_limit_kb;
};

inline void PrintTo(const OutOfMemoryRun& c, std::ostream* os) { *os << c.label; }

// Runs `program` on the data file `data_file` of the working directory under
// the limit of `c`: it ends with exit code 1 and says that memory ran out
// (the data builder's text says so too), within a minute, with no uncaught
// exception, and leaves the data file as it was. Skipped under the address
// sanitizer, whose shadow memory lies far beyond such a limit.
inline void expect_out_of_memory_end(const std::string& program, const std::string& data_file,
                                     const OutOfMemoryRun& c) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under a data-size limit";
#endif
  std::string original;
  {
    std::ifstream in(data_file, std::ios::binary);
    original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const int code = run_program(
      program, data_file,
      {.environment = "OMP_NUM_THREADS=1", .time_limit_seconds = 60, .data_limit_kb = c.data_limit_kb});
  std::ifstream err("stderr.txt");
  const std::string errors((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_EQ(code, 1) << c.label << ": " << errors;
  EXPECT_NE(errors.find("unable to allocate sufficient memory"), std::string::npos) << c.label << ": " << errors;
  EXPECT_EQ(errors.find("terminate called"), std::string::npos) << c.label << ": " << errors;
  std::ifstream in(data_file, std::ios::binary);
  const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(now, original) << c.label;
}

}  // namespace tyx::testing
