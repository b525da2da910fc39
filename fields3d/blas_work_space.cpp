#include "fields3d/blas_work_space.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

// The library's own allocator of its work buffers: the pool hands out a free
// buffer it holds, and maps a new one only when none is free; a buffer given
// back stays in the pool.
extern "C" {
void* blas_memory_alloc(int procpos);
void blas_memory_free(void* buffer);
}

namespace tyx {

namespace {

// The top bit of the state: the pool is growing, and no call may start.
constexpr std::uint32_t growing = std::uint32_t{1} << 31;

// The library's pool belongs to the process and only grows, so what is
// known of it is the process's too, not a record of one run.
struct WorkBuffers {
  std::mutex mutex;
  std::condition_variable changed;
  // The calls in flight (each holds a buffer, or will when it reaches the
  // library), and `growing`.
  std::atomic<std::uint32_t> state{0};
  std::atomic<int> held{0};     // buffers of the pool the calls may use at once
  std::atomic<int> waiting{0};  // threads in the slow path of the constructor
  // Under the mutex: the addresses of the pool's buffers seen, and whether
  // the last growth found no room.
  std::vector<void*> known;
  bool cannot_grow = false;
};

WorkBuffers& work_buffers() {
  static WorkBuffers buffers;
  return buffers;
}

bool take_if_free(WorkBuffers& b) {
  std::uint32_t s = b.state.load(std::memory_order_relaxed);
  while ((s & growing) == 0 && static_cast<int>(s) < b.held.load(std::memory_order_acquire)) {
    if (b.state.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel)) return true;
  }
  return false;
}

int calls_in_flight(const WorkBuffers& b) {
  return static_cast<int>(b.state.load(std::memory_order_acquire) & ~growing);
}

// Whether `bytes` more of private memory can be mapped now, as the library
// maps its buffers (read and write, anonymous).
bool can_map(std::size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  ::munmap(p, bytes);
  return true;
}

// Has the library map one more buffer when one more fits; with the mutex
// held and no call in flight, so that the buffers taken here are the free
// ones of the pool and then the new one, given back at once.
bool grow(WorkBuffers& b) {
  try {
    if (!can_map(blas_work_buffer_bytes)) return false;
    std::vector<void*> taken;
    taken.reserve(b.known.size() + 1);
    b.known.reserve(b.known.size() + 1);
    for (;;) {
      void* buffer = blas_memory_alloc(0);
      taken.push_back(buffer);
      if (std::find(b.known.begin(), b.known.end(), buffer) == b.known.end()) {
        b.known.push_back(buffer);
        break;
      }
    }
    for (void* buffer : taken) blas_memory_free(buffer);
    b.held.store(static_cast<int>(b.known.size()), std::memory_order_release);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

BlasWorkBuffer::BlasWorkBuffer() {
  WorkBuffers& b = work_buffers();
  if (take_if_free(b)) return;
  std::unique_lock<std::mutex> lock(b.mutex);
  b.waiting.fetch_add(1, std::memory_order_acq_rel);
  struct Waiting {
    WorkBuffers& b;
    ~Waiting() { b.waiting.fetch_sub(1, std::memory_order_acq_rel); }
  } const waiting{b};
  for (;;) {
    if (take_if_free(b)) return;
    std::uint32_t s = b.state.load(std::memory_order_acquire);
    if ((s & growing) != 0 || static_cast<int>(s) < b.held.load(std::memory_order_acquire)) {
      // Another thread grows the pool, or a buffer has just come free.
      if ((s & growing) != 0) b.changed.wait(lock);
      continue;
    }
    // Every buffer is in use. After a growth that found no room, wait for
    // one to come back while calls are in flight.
    if (b.cannot_grow && s != 0) {
      b.changed.wait(lock);
      continue;
    }
    // Grow: no call starts, the calls in flight end, then one more buffer.
    if (!b.state.compare_exchange_strong(s, s | growing, std::memory_order_acq_rel)) continue;
    b.changed.wait(lock, [&b] { return calls_in_flight(b) == 0; });
    const bool grown = grow(b);
    b.state.fetch_and(~growing, std::memory_order_acq_rel);
    b.changed.notify_all();
    b.cannot_grow = !grown;
    if (!grown && b.held.load(std::memory_order_acquire) == 0) throw std::bad_alloc();
  }
}

BlasWorkBuffer::~BlasWorkBuffer() {
  WorkBuffers& b = work_buffers();
  b.state.fetch_sub(1, std::memory_order_acq_rel);
  if (b.waiting.load(std::memory_order_acquire) > 0) {
    const std::lock_guard<std::mutex> lock(b.mutex);
    b.changed.notify_all();
  }
}

}  // namespace tyx
