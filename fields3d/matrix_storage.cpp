#include "fields3d/matrix_storage.hpp"

#include <sys/mman.h>

#include <new>

namespace tyx {

namespace {
constexpr std::size_t large_page = std::size_t{2} << 20;
}

MatrixStorage::MatrixStorage(std::size_t count) : count_(count) {
  const std::size_t bytes = (count * sizeof(double) + large_page - 1) / large_page * large_page;
  if (bytes == 0) return;
  void* p = std::aligned_alloc(large_page, bytes);
  if (p == nullptr) throw std::bad_alloc();
  // Only a hint: without large pages the storage works the same.
  ::madvise(p, bytes, MADV_HUGEPAGE);
  data_.reset(static_cast<double*>(p));
}

}  // namespace tyx
