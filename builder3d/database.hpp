// The data builder's record list: one list per section that holds a variable
// number of like items (applied voltages, magnetic elements, requests for
// potentials and fields, ...).
//
// A list owns two arrays of `capacity` records, allocated once: the items and
// a backup copy that lets an editor's Cancel undo every change made since the
// editor opened. Records are plain values, copied whole in and out, so the
// editor's shown record never shares storage with the list. A list holds at
// most capacity - 1 records, so the slot behind the last record always
// exists.
//
// A full list is not an error the list can handle on its own: `add` and
// `insert` then store nothing and return 0, and the caller reports it (the
// builder's full-list stop, which offers to save unsaved changes first). A
// failed allocation leaves the list with capacity 0 and
// `allocation_failed()` true, for the caller to report.
#pragma once

#include <algorithm>
#include <new>
#include <stdexcept>
#include <vector>

namespace tyx::builder3d {

template <class T>
class database {
 public:
  // n = 0 allocates nothing: such a list receives its arrays from `alloc`.
  explicit database(int n = 0) {
    if (n != 0) alloc(n);
  }

  // Allocates both arrays with n records each. Returns 1, or 0 when they
  // cannot be allocated (the list then has capacity 0).
  int alloc(int n) {
    position_ = 0;
    count_ = 0;
    backup_count_ = 0;
    allocation_failed_ = false;
    try {
      if (n < 0) throw std::length_error("negative list capacity");
      items_.assign(static_cast<std::size_t>(n), T{});
      backup_items_.assign(static_cast<std::size_t>(n), T{});
      capacity_ = n;
      return 1;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    items_.clear();
    backup_items_.clear();
    items_.shrink_to_fit();
    backup_items_.shrink_to_fit();
    capacity_ = 0;
    allocation_failed_ = true;
    return 0;
  }

  bool allocation_failed() const { return allocation_failed_; }
  bool full() const { return count_ >= capacity_ - 1; }

  // Appends a copy of `record`; the new record becomes the current one.
  // Returns 1, or 0 when the list is full (nothing stored).
  int add(const T& record) {
    if (full()) return 0;
    items_[count_] = record;
    ++count_;
    position_ = count_ - 1;
    return 1;
  }

  // Inserts a copy of `record` at the current position; the records from
  // there on move up one slot. Returns the new count, or 0 when the list is
  // full (nothing stored).
  int insert(const T& record) {
    if (full()) return 0;
    // A position left behind the records (after `cancel`) inserts at the end.
    position_ = std::clamp(position_, 0, count_);
    ++count_;
    for (int k = count_ - 1; k > position_; --k) items_[k] = items_[k - 1];
    items_[position_] = record;
    return count_;
  }

  // Removes the current record; the records behind it move down one slot.
  int del() {
    if (count_ > 0) {
      for (int k = position_; k < count_ - 1; ++k) items_[k] = items_[k + 1];
    }
    --count_;
    if (position_ >= count_) position_ = count_ - 1;
    if (count_ <= 0) {
      count_ = 0;
      position_ = 0;
    }
    return count_;
  }

  int next() {
    ++position_;
    if (position_ >= count_) position_ = count_ - 1;
    return position_;
  }

  int previous() {
    --position_;
    if (position_ < 0) position_ = 0;
    return position_;
  }

  int beginning() {
    position_ = 0;
    return 1;
  }

  int go_to(int i) {
    position_ = i;
    if (position_ >= count_) position_ = count_ - 1;
    if (position_ < 0) position_ = 0;
    return position_;
  }

  // Copies the current record into `record` (left unchanged when the list
  // has no current record).
  int current(T& record) const {
    if (valid_position()) record = items_[position_];
    return position_;
  }

  // Copies `record` over the current record.
  int update_database(const T& record) {
    if (valid_position()) items_[position_] = record;
    return position_;
  }

  int number() const { return count_; }

  int backup() {
    std::copy(items_.begin(), items_.begin() + count_, backup_items_.begin());
    backup_count_ = count_;
    return count_;
  }

  int cancel() {
    std::copy(backup_items_.begin(), backup_items_.begin() + backup_count_, items_.begin());
    count_ = backup_count_;
    return count_;
  }

  // Empties the list (every slot reset to a zero record); the backup stays.
  int clear() {
    std::fill(items_.begin(), items_.end(), T{});
    count_ = 0;
    position_ = 0;
    return capacity_;
  }

  int position() const { return position_; }
  int capacity() const { return capacity_; }
  int backup_count() const { return backup_count_; }

  // Record k (0 .. count-1) for reading.
  const T& operator[](int k) const { return items_[k]; }

 private:
  bool valid_position() const { return position_ >= 0 && position_ < count_; }

  int position_ = 0;
  int count_ = 0;
  int backup_count_ = 0;
  int capacity_ = 0;
  std::vector<T> items_;
  std::vector<T> backup_items_;
  bool allocation_failed_ = false;
};

}  // namespace tyx::builder3d
