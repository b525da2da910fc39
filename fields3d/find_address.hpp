// Sorted code tables: the search and the insertion position in an ascending
// table of whole-number codes, and the floor of a real.
//
// The lattice caches of the mesh method and the grid files keep their points
// as codes (one whole number per point, formed from its indices so that the
// order of the codes is the lexicographic order of the indices) in a table
// kept strictly ascending, with the values of each point in arrays aligned
// with it. A look-up is one search in that table. The search interpolates
// between the keys and starts from where the previous search of the same
// memory ended, because consecutive look-ups along a ray or a grid line hit
// neighbouring codes; where it starts only steers it: every search gives the
// same answer as a binary search would.
//
// At its edges: a code below the first key or above the last key is not
// searched at all (found 0, the position left as it was); callers that insert
// test the two ends first (`code_table_position`).
#pragma once

#include <concepts>
#include <cstdint>
#include <span>

namespace tyx {

// The position where a search ended, kept from one search to the next.
struct FindAddressMemory {
  int position = 0;
};

// The whole number at or below x: the integer part of x cut toward zero
// when x >= 0, that integer part minus 1 when x < 0 (so a negative whole
// number gives one less than itself).
inline int NEWINT(double x) {
  const int k = static_cast<int>(x);
  return x >= 0.0 ? k : k - 1;
}

// Searches keys(0..last_index), strictly ascending, for `code`. found is 1
// when keys(j) = code for some j, and position is then j; otherwise found is
// 0 and position is the index at which the code has to be inserted to keep
// the table ascending. When the code lies below keys(0) or above
// keys(last_index), found is 0 and position is left as it was.
template <std::integral Key>
void FINDADDRESS(Key code, int& found, int& position, std::span<const Key> keys, int last_index,
                 FindAddressMemory& memory) {
  const int n = last_index;
  found = 0;
  if (n < 0 || keys[0] > code || keys[static_cast<std::size_t>(n)] < code) return;
  const auto key = [&keys](int j) { return keys[static_cast<std::size_t>(j)]; };
  // The next probe by linear interpolation between the ends of the bracket,
  // which always satisfy keys(lo) <= code <= keys(hi).
  const auto interpolated = [&](int lo, int hi) {
    if (lo == hi) return lo;
    const double x = lo + static_cast<double>(hi - lo) * static_cast<double>(code - key(lo)) /
                              static_cast<double>(key(hi) - key(lo));
    return static_cast<int>(x + 1e-5);
  };
  const auto finish = [&](int j, bool is_found) {
    found = is_found ? 1 : 0;
    position = j;
    memory.position = j;
  };

  // The first probe at the remembered position.
  int probe = memory.position;
  if (probe < 0) probe = 0;
  if (probe > n) probe = n / 2;
  int lo = 0;
  int hi = n;
  if (key(probe) == code) return finish(probe, true);
  if (code < key(probe)) {
    hi = probe;
  } else {
    lo = probe;
  }

  // Interpolation steps; a run of three moves of the same end in a row (on
  // balance) adds a bisection, so that an uneven table cannot slow the
  // interpolation to a crawl.
  int current = interpolated(lo, hi);
  int previous = 0;
  int balance = 0;
  for (int step = 0; step < 10; ++step) {
    if (key(current) == code) return finish(current, true);
    const bool upper_moved = key(current) > code;
    if (upper_moved) {
      hi = current;
      ++balance;
    } else {
      lo = current;
      --balance;
    }
    if (((upper_moved && balance >= 3) || (!upper_moved && balance <= -3)) && hi - lo >= 3) {
      const int middle = (hi + lo) / 2;
      if (key(middle) == code) return finish(middle, true);
      if (key(middle) > code) {
        hi = middle;
      } else {
        lo = middle;
      }
    }
    const int next = interpolated(lo, hi);
    if (next == current || next == previous) break;
    previous = current;
    current = next;
  }

  // A walk, one entry at a time, from the last probe to the code.
  int j = current;
  if (code < key(j)) {
    while (key(j) > code) --j;
    if (key(j) == code) return finish(j, true);
    return finish(j + 1, false);
  }
  while (key(j) < code) ++j;
  if (key(j) == code) return finish(j, true);
  return finish(j, false);
}

// Where `code` stands in keys(0..last_index) (last_index -1: an empty
// table): found 1 and its index, or found 0 and the index at which it has to
// be inserted. The two ends are tested first, so that a code outside the
// table's range never reaches the search.
template <std::integral Key>
void code_table_position(Key code, int& found, int& position, std::span<const Key> keys, int last_index,
                         FindAddressMemory& memory) {
  const int n = last_index;
  found = 0;
  if (n < 0) {
    position = 0;
  } else if (n == 0) {
    if (keys[0] == code) {
      found = 1;
      position = 0;
    } else {
      position = keys[0] < code ? 1 : 0;
    }
  } else if (code < keys[0]) {
    position = 0;
  } else if (code > keys[static_cast<std::size_t>(n)]) {
    position = n + 1;
  } else {
    FINDADDRESS(code, found, position, keys, n, memory);
  }
}

}  // namespace tyx
