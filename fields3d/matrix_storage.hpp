// Work storage for a dense matrix of up to 3000 x 3000 reals (72 MB), held
// for one charge solution. It is not cleared: every element the solution
// reads is written first. It is aligned to 2 MB and the system is asked to
// back it with large pages, which spares tens of thousands of page faults
// and address-translation misses in the factorisation.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <span>

namespace tyx {

class MatrixStorage {
 public:
  explicit MatrixStorage(std::size_t count);
  std::span<double> span() { return {data_.get(), count_}; }
  std::span<const double> span() const { return {data_.get(), count_}; }
  double* data() { return data_.get(); }
  std::size_t size() const { return count_; }

 private:
  struct Free {
    void operator()(double* p) const { std::free(p); }
  };
  std::unique_ptr<double[], Free> data_;
  std::size_t count_;
};

}  // namespace tyx
