// The electrode list and what the list editor does to it: moving through the
// list, inserting, appending, deleting and storing an edited electrode, the
// backup for Cancel, the text form of the current electrode and the status
// line.
//
// The work record always holds the current electrode (or the electrode being
// made by Insert or Add until it is stored): every operation that shows an
// electrode loads it from the list, and nothing that writes or scans the list
// passes other electrodes through the work record. A list of capacity n holds
// at most n - 1 electrodes; an electrode beyond that is refused with a
// warning and nothing is stored.
#pragma once

#include <string>

#include "builder3d/builder_ui.hpp"
#include "builder3d/electrode.hpp"

namespace tyx::builder3d {

// Allocates the list and its backup with n records each (HOST_INIT). Returns
// false when they cannot be allocated (the list then has capacity 0).
bool allocate_electrodes(ElectrodeList& list, int n);

// Empties the list (opening a data file): count and current 0, the work
// record cleared (its clipping planes and kinds too), the text form blank.
void clear_electrodes(ElectrodeList& list);

bool electrode_list_full(const ElectrodeList& list);

// Copies `text` into row `row` (0-based) of the display, padded with blanks
// to `width` (and cut to it). A row of `rows` or more is refused with the
// message "in copy_to_string_array, line>=rows".
void copy_string_to_array(const std::string& text, int row, int width, int rows, TextForm& display, BuilderUi& ui);

// Rebuilds the text form from the work record (marking a users-equation
// record in `is_users` and putting its colour number into range, as writing
// does).
void find_electrode_type(ElectrodeList& list, BuilderUi& ui);

// "Electrode %u of %u": the current position from 1 (0 for an empty list)
// and the count.
void update_electrode_status(ElectrodeList& list);

// Makes electrode `index` current, loads it into the work record and shows
// it. An empty list shows nothing.
void show_electrode(ElectrodeList& list, int index, BuilderUi& ui);

// Opening the editor: the backup of all records and the count, the enabling
// flags, and the first electrode made current and shown.
void open_electrode_editor(ElectrodeList& list, BuilderUi& ui);

void previous_electrode(ElectrodeList& list, BuilderUi& ui);
void next_electrode(ElectrodeList& list, BuilderUi& ui);

// GoTo: the electrode numbered `number` (from 1), kept within the list.
void goto_electrode(ElectrodeList& list, int number, BuilderUi& ui);

// The cleared record that Insert and Add hand to a type dialog: a
// conducting electrode, neither solid nor hollow.
Electrode new_electrode_record();

// Insert and Add after their type dialog was accepted: the work record is
// stored before the current electrode (Insert, which keeps the current index
// on it) or after the last one (Add and Add same, which make it current).
// A full list refuses it with the warning and stores nothing. Returns true
// when stored.
bool insert_electrode(ElectrodeList& list, BuilderUi& ui);
bool add_electrode(ElectrodeList& list, BuilderUi& ui);
bool add_same_electrode(ElectrodeList& list, BuilderUi& ui);

// Delete (no confirmation) of the current electrode.
void delete_electrode(ElectrodeList& list, BuilderUi& ui);

// Edit accepted: the work record replaces the current electrode.
void store_edited_electrode(ElectrodeList& list, BuilderUi& ui);

// Cancel of the editor answered Yes: every record and the count back from
// the backup; the current electrode is shown again.
void restore_electrode_backup(ElectrodeList& list, BuilderUi& ui);

// Copies every record and the count into the backup.
void backup_electrodes(ElectrodeList& list);

// The largest voltage number (first or second) of all electrodes, or -10000
// for an empty list.
int add_up_voltages(const ElectrodeList& list);

}  // namespace tyx::builder3d
