// Tables of the run records indexed from 1, as voltage numbers, segment
// numbers and ray numbers are counted everywhere in the input data file,
// the side files and the messages. Header-only, so that the records that use
// them can be included by any library.
#pragma once

#include <cstddef>
#include <vector>

namespace tyx {

// A list of `n` values, entry k (1 to n) at operator()(k).
template <class T>
class OneBasedList {
 public:
  explicit OneBasedList(int n = 0, const T& value = T()) : v_(static_cast<std::size_t>(n), value) {}

  T& operator()(int k) { return v_[static_cast<std::size_t>(k - 1)]; }
  const T& operator()(int k) const { return v_[static_cast<std::size_t>(k - 1)]; }
  int size() const { return static_cast<int>(v_.size()); }
  void fill(const T& value) { v_.assign(v_.size(), value); }

  // The values as stored, entry 1 first.
  std::vector<T>& values() { return v_; }
  const std::vector<T>& values() const { return v_; }

 private:
  std::vector<T> v_;
};

// A table of `rows` x `cols` values, element (j, k) at operator()(j, k),
// both indices from 1; column k holds the `rows` values of one item (the
// eleven oscillation values of voltage k, the three source numbers of a
// derived voltage k).
template <class T>
class OneBasedTable {
 public:
  OneBasedTable(int rows, int cols, const T& value = T())
      : rows_(rows), cols_(cols), v_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), value) {}

  T& operator()(int j, int k) { return v_[index(j, k)]; }
  const T& operator()(int j, int k) const { return v_[index(j, k)]; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  void fill(const T& value) { v_.assign(v_.size(), value); }
  // The values as stored, column 1 first.
  std::vector<T>& values() { return v_; }
  const std::vector<T>& values() const { return v_; }

 private:
  std::size_t index(int j, int k) const {
    return static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(rows_);
  }
  int rows_;
  int cols_;
  std::vector<T> v_;
};

}  // namespace tyx
