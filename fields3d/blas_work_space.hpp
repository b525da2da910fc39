// The work buffers of the BLAS library (OpenBLAS) under a limit of the
// address space (ulimit -v) or of the data size (ulimit -d).
//
// The library maps one work buffer of 128 MiB (x86-64) for each of its calls
// that runs while the others are running, the first time that many run at
// once, and keeps the buffers in a pool of the process for every later call.
// When the limit cannot take one more buffer, the library retries the
// mapping for ever, and the run would never end. The charge solution
// therefore calls the library inside a `BlasWorkBuffer`, which lets no more
// calls run at once than the pool holds buffers: when all of them are in
// use, it has the library map one more if one more fits (tried first), and
// otherwise waits until a call in flight gives its buffer back, so that the
// calls share the buffers one after another (the factorisation's results do
// not depend on how many of its products run at once). When not even one
// buffer can be had, it throws std::bad_alloc before the library is called,
// and the run ends with the out-of-memory error as after any failed
// allocation. The pool grows as the library itself would have grown it, and
// no further: a run needs no more memory than before.
//
// Only the calls made inside a `BlasWorkBuffer` are counted, so every call of
// the library that may run at the same time as them must be made inside one.
#pragma once

#include <cstddef>

namespace tyx {

// The size of one work buffer of the library, as it maps it (bytes).
inline constexpr std::size_t blas_work_buffer_bytes = std::size_t{128} << 20;

// One work buffer of the library's pool, held for one call of the library
// (or a few in turn) for the life of the object. Safe to use from several
// threads at once; costs two atomic operations while the pool has a buffer
// free.
class BlasWorkBuffer {
 public:
  BlasWorkBuffer();
  ~BlasWorkBuffer();
  BlasWorkBuffer(const BlasWorkBuffer&) = delete;
  BlasWorkBuffer& operator=(const BlasWorkBuffer&) = delete;
};

}  // namespace tyx
