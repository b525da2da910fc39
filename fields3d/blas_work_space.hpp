// The work space of the BLAS library (OpenBLAS) under a limit of the address
// space (ulimit -v) or of the data size (ulimit -d).
//
// The library maps one work buffer of 128 MiB (x86-64) for each of its calls
// that runs while others are running, the first time that many run at once,
// and keeps the buffers for every later call of the process. When the limit
// cannot take one more buffer, the library retries the mapping for ever, and
// the run would never end. Before the products and solutions of the charge
// matrix, `reserve_blas_work_space` therefore makes sure that the library
// holds a buffer for each thread that will call it at once: the buffers still
// missing are first mapped on trial, and when they fit the library takes them
// at once; when they do not fit, std::bad_alloc is thrown before the library
// is called, and the run ends with the out-of-memory error as after any
// failed allocation.
#pragma once

#include <cstddef>

namespace tyx {

// The size of one work buffer of the library, as it maps it (bytes).
inline constexpr std::size_t blas_work_buffer_bytes = std::size_t{128} << 20;

// Makes sure that the library holds work buffers for `callers` calls at once
// (from as many threads); throws std::bad_alloc when the ones it lacks cannot
// be mapped. Cheap once they are held. Safe to call from several threads.
void reserve_blas_work_space(int callers);

}  // namespace tyx
