#include "fields3d/blas_work_space.hpp"

#include <sys/mman.h>

#include <atomic>
#include <mutex>
#include <new>
#include <vector>

// The library's own allocator of its work buffers: a buffer taken and given
// back stays in the library's pool for its later calls.
extern "C" {
void* blas_memory_alloc(int procpos);
void blas_memory_free(void* buffer);
}

namespace tyx {

namespace {

// How many work buffers the library holds for this program's calls. The
// library's pool belongs to the process and only grows, so this count is the
// process's too, not a record of one run.
struct HeldBuffers {
  std::mutex mutex;
  std::atomic<int> count{0};
};

HeldBuffers& held_buffers() {
  static HeldBuffers held;
  return held;
}

// Whether `bytes` more of private memory can be mapped now, as the library
// maps its buffers (read and write, anonymous).
bool can_map(std::size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  ::munmap(p, bytes);
  return true;
}

}  // namespace

void reserve_blas_work_space(int callers) {
  HeldBuffers& held = held_buffers();
  if (callers <= held.count.load(std::memory_order_acquire)) return;
  const std::lock_guard<std::mutex> lock(held.mutex);
  const int have = held.count.load(std::memory_order_relaxed);
  if (callers <= have) return;
  if (!can_map(static_cast<std::size_t>(callers - have) * blas_work_buffer_bytes)) throw std::bad_alloc();
  // Taken all at once, the library maps the buffers it lacks; given back,
  // they stay in its pool.
  std::vector<void*> buffers;
  buffers.reserve(static_cast<std::size_t>(callers));
  for (int k = 0; k < callers; ++k) buffers.push_back(blas_memory_alloc(0));
  for (void* buffer : buffers) blas_memory_free(buffer);
  held.count.store(callers, std::memory_order_release);
}

}  // namespace tyx
