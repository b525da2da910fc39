/*
 * Keeps the electrodes in an array sized once by allocate_electrodes, with the first `count`
 * records in use and `current` pointing at the one on display. Edits are made in the work record
 * and reach the array when an insert, add or store operation copies it there; showing an electrode
 * copies the other way. After a change the operations bring the text form, the status line and the
 * enabling flags back into step with the list. The backup taken when the editor opens is what
 * Cancel restores.
 */
#include "builder3d/electrode_list.hpp"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "builder3d/electrode_writers.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

namespace {

void set_enabling_flags(ElectrodeList& list) {
  list.not_empty = list.count > 0 ? 1 : 0;
  list.more_than_one = list.count > 1 ? 1 : 0;
}

void blank_text_form(ElectrodeList& list) {
  for (std::string& row : list.text_form.rows) row.assign(text_form_width, ' ');
  list.text_form.row_count = 0;
}

// Shows the electrode at `list.current` (the list is not empty).
void load_current(ElectrodeList& list, BuilderUi& ui) {
  // This is a copy, so changes to the work record leave the list untouched until they are stored.
  list.work = list.items[static_cast<std::size_t>(list.current)];
  find_electrode_type(list, ui);
  update_electrode_status(list);
}

bool refuse_when_full(const ElectrodeList& list, BuilderUi& ui) {
  if (!electrode_list_full(list)) return false;
  ui.warning(electrodes_full_text);
  return true;
}

// Stores the work record after the last electrode and makes it current.
void append_work_record(ElectrodeList& list) {
  // The caller must have tested for a full list first: `count` is used as an index here without a
  // check.
  list.items[static_cast<std::size_t>(list.count)] = list.work;
  list.current = list.count;
  list.count += 1;
}

}  // namespace

bool allocate_electrodes(ElectrodeList& list, int n) {
  try {
    // A negative n would become a huge size when cast, so it is sent down the same path as a
    // failed allocation.
    if (n < 0) throw std::bad_alloc();
    list.items.assign(static_cast<std::size_t>(n), Electrode{});
    list.backup.assign(static_cast<std::size_t>(n), Electrode{});
    list.capacity = n;
  } catch (const std::bad_alloc&) {
    // The first vector may already have its new size when the second one fails. Both are emptied
    // so that they stay equally long, which the copies between them rely on.
    list.items.clear();
    list.backup.clear();
    list.capacity = 0;
  } catch (const std::length_error&) {
    list.items.clear();
    list.backup.clear();
    list.capacity = 0;
  }
  list.count = 0;
  list.saved_count = 0;
  list.current = 0;
  list.work = Electrode{};
  blank_text_form(list);
  set_enabling_flags(list);
  update_electrode_status(list);
  return list.capacity == n;
}

void clear_electrodes(ElectrodeList& list) {
  // The records from `count` on need no reset here, because Delete and Cancel clear the ones they
  // free.
  for (int k = 0; k < list.count; ++k) list.items[static_cast<std::size_t>(k)] = Electrode{};
  list.count = 0;
  list.current = 0;
  list.work = Electrode{};
  blank_text_form(list);
  set_enabling_flags(list);
  update_electrode_status(list);
}

// With capacity 10 the ninth electrode is the last one accepted. A list of capacity 0 counts as
// full too, since 0 >= -1.
bool electrode_list_full(const ElectrodeList& list) { return list.count >= list.capacity - 1; }

void copy_string_to_array(const std::string& text, int row, int width, int rows, TextForm& display, BuilderUi& ui) {
  // The row is tested against the caller's limit and against the real size of the display, so a
  // `rows` that is too large cannot lead to a write past the array.
  if (row < 0 || row >= rows || row >= text_form_rows) {
    ui.warning("in copy_to_string_array, line>=rows");
    return;
  }
  std::string& target = display.rows[static_cast<std::size_t>(row)];
  target = text.substr(0, static_cast<std::size_t>(width));
  target.resize(static_cast<std::size_t>(width), ' ');
}

void find_electrode_type(ElectrodeList& list, BuilderUi& ui) {
  // Blanking comes first so that a short entry leaves no rows of a longer one behind it.
  blank_text_form(list);
  const EntryLines lines = electrode_entry_lines(list.work, ui);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    copy_string_to_array(lines[k], static_cast<int>(k), text_form_width, text_form_rows, list.text_form, ui);
  }
  // Lines beyond the display have each been refused with a warning above, so the row count stops
  // at text_form_rows.
  list.text_form.row_count = static_cast<int>(std::min<std::size_t>(lines.size(), text_form_rows));
}

void update_electrode_status(ElectrodeList& list) {
  const unsigned position = list.count > 0 ? static_cast<unsigned>(list.current + 1) : 0u;
  list.status = c_format("Electrode %u of %u", position, static_cast<unsigned>(list.count));
}

void show_electrode(ElectrodeList& list, int index, BuilderUi& ui) {
  if (list.count <= 0) {
    list.current = 0;
    update_electrode_status(list);
    return;
  }
  // Clamping is what makes Previous stop at the first electrode and Next at the last: with 5
  // electrodes, index 5 becomes 4 and -1 becomes 0.
  list.current = std::clamp(index, 0, list.count - 1);
  load_current(list, ui);
}

void backup_electrodes(ElectrodeList& list) {
  std::copy(list.items.begin(), list.items.begin() + list.count, list.backup.begin());
  list.saved_count = list.count;
}

void open_electrode_editor(ElectrodeList& list, BuilderUi& ui) {
  backup_electrodes(list);
  set_enabling_flags(list);
  if (list.count > 0) show_electrode(list, 0, ui);
  update_electrode_status(list);
}

void previous_electrode(ElectrodeList& list, BuilderUi& ui) { show_electrode(list, list.current - 1, ui); }

void next_electrode(ElectrodeList& list, BuilderUi& ui) { show_electrode(list, list.current + 1, ui); }

void goto_electrode(ElectrodeList& list, int number, BuilderUi& ui) { show_electrode(list, number - 1, ui); }

Electrode new_electrode_record() {
  Electrode e;
  e.conductor_choice = 1;
  e.is_conductor = 1;
  e.dielectric_choice = 0;
  e.is_dielectric = 0;
  e.neither = 1;
  return e;
}

bool insert_electrode(ElectrodeList& list, BuilderUi& ui) {
  if (refuse_when_full(list, ui)) return false;
  list.current = std::clamp(list.current, 0, list.count);
  // Records move up from the end, so each is copied before it is overwritten. With 3 electrodes
  // and current 1, record 2 goes to 3 and 1 to 2, then the work record takes place 1.
  for (int k = list.count; k > list.current; --k) {
    list.items[static_cast<std::size_t>(k)] = list.items[static_cast<std::size_t>(k - 1)];
  }
  list.items[static_cast<std::size_t>(list.current)] = list.work;
  list.count += 1;
  find_electrode_type(list, ui);
  update_electrode_status(list);
  set_enabling_flags(list);
  return true;
}

bool add_electrode(ElectrodeList& list, BuilderUi& ui) {
  if (refuse_when_full(list, ui)) return false;
  append_work_record(list);
  find_electrode_type(list, ui);
  update_electrode_status(list);
  set_enabling_flags(list);
  return true;
}

bool add_same_electrode(ElectrodeList& list, BuilderUi& ui) {
  // On an empty list the work record is no electrode (its type word was
  // blanked by the last Delete, or never set): there is nothing to repeat.
  if (list.count == 0) return false;
  if (refuse_when_full(list, ui)) return false;
  // The text form is not rebuilt, because the work record it shows has not changed.
  append_work_record(list);
  update_electrode_status(list);
  set_enabling_flags(list);
  return true;
}

void delete_electrode(ElectrodeList& list, BuilderUi& ui) {
  if (list.count <= 0) return;
  // Deleting the last electrode makes the one before it current (3 electrodes, current 2, gives
  // 1). Otherwise the followers move down and the index stays, now on the next electrode.
  if (list.current >= list.count - 1) {
    list.current = std::max(0, list.count - 2);
  } else {
    for (int k = list.current; k < list.count - 1; ++k) {
      list.items[static_cast<std::size_t>(k)] = list.items[static_cast<std::size_t>(k + 1)];
    }
  }
  list.count -= 1;
  // The freed place, which after a shift still holds a duplicate of the last electrode, is
  // cleared.
  list.items[static_cast<std::size_t>(list.count)] = Electrode{};
  if (list.count == 0) {
    list.current = 0;
    list.work = Electrode{};
    list.work.type_word = "   ";
    blank_text_form(list);
  } else {
    load_current(list, ui);
  }
  set_enabling_flags(list);
  update_electrode_status(list);
}

void store_edited_electrode(ElectrodeList& list, BuilderUi& ui) {
  if (list.count <= 0) return;
  list.items[static_cast<std::size_t>(list.current)] = list.work;
  find_electrode_type(list, ui);
}

void restore_electrode_backup(ElectrodeList& list, BuilderUi& ui) {
  std::copy(list.backup.begin(), list.backup.begin() + list.saved_count, list.items.begin());
  // Clears electrodes added since the backup: with 2 saved and 4 now in the list, records 2 and 3.
  // If electrodes were deleted instead, the loop does nothing.
  for (int k = list.saved_count; k < list.count; ++k) list.items[static_cast<std::size_t>(k)] = Electrode{};
  list.count = list.saved_count;
  set_enabling_flags(list);
  // The current index may lie beyond the restored count; show_electrode pulls it back into range.
  show_electrode(list, list.current, ui);
}

int add_up_voltages(const ElectrodeList& list) {
  // Interfaces take part with their negative voltage numbers, so they do not raise the result
  // above that of a conductor with a positive number.
  int highest = -10000;
  for (int k = 0; k < list.count; ++k) {
    const Electrode& e = list.items[static_cast<std::size_t>(k)];
    highest = std::max({highest, e.volt1, e.volt2});
  }
  return highest;
}

}  // namespace tyx::builder3d
