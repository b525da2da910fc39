// Subdivision numbers remembered across runs, for the automatic change.
//
// When the overlap test finds segments of one electrode too close together,
// the user may restart the run with that electrode cut more finely ("i") or
// more coarsely ("d"). The table keeps, per electrode number, the numbers
// before the last change and the numbers now in force; the Run command clears
// the current pairs before each new run (not before an automatic restart).
// The record lives for the whole time the program runs.
#pragma once

#include <vector>

namespace tyx {

struct SubdivisionChangeRecord {
  int before_1 = 3001;
  int before_2 = 3001;
  int current_1 = 0;
  int current_2 = 0;
};

// The subdivision change table: one record per electrode number, 1..3000 in
// tyx3d. tyx2d keeps a smaller table (one record per segment it can hold);
// its numbers before a change start at the table size + 1, one more than any
// subdivision number can be.
struct SubdivisionChanges {
  static constexpr int max_electrodes = 3000;

  SubdivisionChanges() : records(max_electrodes) {}
  explicit SubdivisionChanges(int electrodes)
      : records(static_cast<std::size_t>(electrodes), {electrodes + 1, electrodes + 1, 0, 0}) {}

  // The number of electrode records.
  int size() const { return static_cast<int>(records.size()); }

  // Record of electrode n, 1-based.
  SubdivisionChangeRecord& operator[](int n) { return records[static_cast<std::size_t>(n - 1)]; }
  const SubdivisionChangeRecord& operator[](int n) const { return records[static_cast<std::size_t>(n - 1)]; }

  // Sets the current pairs of all records to 0 (the Run command does this
  // before each run it starts).
  void clear_current() {
    for (auto& r : records) r.current_1 = r.current_2 = 0;
  }

  std::vector<SubdivisionChangeRecord> records;
};

// The table with the restart values set by the overlap test and the restart
// box, and the two values the electrode reader keeps from one call to the
// next (`change_factor`, `last_adjusted`).
struct SubdivisionMemory {
  SubdivisionChanges changes;
  char restart_letter = 'n';    // "i" increase, "d" decrease, "n" manual
  int adjusted_electrode = 0;   // the electrode whose numbers are to change
  double overlap_factor = 1.0;  // the factor the overlap test proposes
  double change_factor = 1.0;   // grows by 1.1 per repeated restart on one electrode
  int last_adjusted = 0;
};

}  // namespace tyx
