// The space-charge cells of a deposit, in D dimensions (3 in tyx3d, 2 in
// tyx2d), and the search of the sorted cell table.
//
// A cell is known by its signed index along each axis; its coded address
// orders the cells by the first index, then the second, and so on, so the
// table sorted by code is the table sorted by the index tuple. During a
// deposit the cells are gathered in a hash table: a new cell costs no shift
// of the table, and `finish` writes the cells in coded-address order (the
// order a sorted insertion gives, with the same extents and offsets). The
// charge-weighted point of a cell moves towards each piece as it arrives.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>
#include <vector>

namespace tyx {

template <int D, class Point>
class CodedCellTable {
 public:
  using Index = std::array<int, D>;

  // The table starts with cell (0, ..) holding the first entry's point and
  // charge.
  CodedCellTable(const Point& first_point, double first_charge) {
    slots_.push_back(Slot{Index{}, first_point, first_charge});
    where_.emplace(key(Index{}), 0);
  }

  // The range of indices grown to hold cell k; returns the extent along
  // each axis (number of cell positions) that the codes then span.
  std::array<long long, D> widen(const Index& k) {
    std::array<long long, D> n{};
    for (std::size_t j = 0; j < D; ++j) {
      lo_[j] = std::min(lo_[j], k[j]);
      hi_[j] = std::max(hi_[j], k[j]);
      n[j] = static_cast<long long>(hi_[j]) - lo_[j] + 1;
    }
    return n;
  }

  // The piece of charge q at P added to cell k. A new cell is refused
  // (false, nothing added) when the table already holds more than `most`
  // cells after its first entry.
  bool add(const Index& k, const Point& P, double q, std::size_t most) {
    const auto [it, fresh] = where_.try_emplace(key(k), static_cast<int>(slots_.size()));
    if (fresh) {
      if (slots_.size() > most) {
        where_.erase(it);
        return false;
      }
      slots_.push_back(Slot{k, P, q});
      return true;
    }
    Slot& c = slots_[static_cast<std::size_t>(it->second)];
    const double Q = c.charge + q;
    double f = std::abs(Q) >= 1.0e-30 ? q / Q : 0.0;
    if (f < 0.0 || f > 1.0) f = 0.5;
    for (int j = 0; j < D; ++j) c.point[j] = (1.0 - f) * c.point[j] + f * P[j];
    c.charge = Q;
    return true;
  }

  std::size_t size() const { return slots_.size(); }
  const Index& lowest() const { return lo_; }
  const Index& highest() const { return hi_; }

  // Calls write(i, point, charge) for the cells in coded-address order,
  // i = 0, 1, ...
  template <class Write>
  void finish(Write write) const {
    std::vector<int> order(slots_.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      return slots_[static_cast<std::size_t>(a)].k < slots_[static_cast<std::size_t>(b)].k;
    });
    for (std::size_t i = 0; i < order.size(); ++i) {
      const Slot& c = slots_[static_cast<std::size_t>(order[i])];
      write(i, c.point, c.charge);
    }
  }

 private:
  struct Slot {
    Index k;
    Point point;
    double charge;
  };
  // 64 / D bits per index, offset so that negative indices fit.
  static std::uint64_t key(const Index& k) {
    constexpr int bits = 64 / D;
    constexpr std::uint64_t mask = (std::uint64_t{1} << (bits - 1) << 1) - 1;
    constexpr std::int64_t bias = std::int64_t{1} << (bits - 1);
    std::uint64_t v = 0;
    for (std::size_t j = 0; j < D; ++j) v = (v << bits) | (static_cast<std::uint64_t>(k[j] + bias) & mask);
    return v;
  }
  std::vector<Slot> slots_;
  std::unordered_map<std::uint64_t, int> where_;
  Index lo_{};
  Index hi_{};
};

// The search of a table of entries 0..N sorted by code, for the code `key`:
// found 1 and the entry's index, or found 0 and the index at which a new
// entry keeps the order (0 to N + 1). It bisects from the entry found last
// (`guess`, usually the cell of the previous piece); the result is the one
// any search of the sorted codes gives. code_of(i) is the code of entry i.
template <class CodeOf>
void find_coded_entry(long long key, int N, int guess, CodeOf code_of, int& found, int& index) {
  auto result = [&](int f, int i) {
    found = f;
    index = i;
  };
  const long long c0 = code_of(0);
  if (key < c0) return result(0, 0);
  if (key == c0) return result(1, 0);
  const long long cN = code_of(N);
  if (cN < key) return result(0, N + 1);
  if (cN == key) return result(1, N);
  int lo = 0;  // code below key
  int hi = N;  // code above key
  const int g = std::clamp(guess, 0, N);
  if (g > lo && g < hi) {
    const long long cg = code_of(g);
    if (cg == key) return result(1, g);
    if (cg > key) {
      hi = g;
    } else {
      lo = g;
    }
  }
  while (hi - lo > 1) {
    const int m = lo + (hi - lo) / 2;
    const long long cm = code_of(m);
    if (cm == key) return result(1, m);
    if (cm > key) {
      hi = m;
    } else {
      lo = m;
    }
  }
  result(0, hi);
}

}  // namespace tyx
