// What the frame's bridge operations work on in either data builder: the
// user interface, the frame's settings, the data file held and the name that
// the next write goes to, and the flags of the reading. Each builder derives
// from it and gives the whole-file writer of its own program; the bridge
// operations (save, save as, the close check, the working file of a run, the
// offer to save before the program ends) are the same for both.
#pragma once

#include <string>
#include <vector>

#include "builder3d/builder_settings.hpp"
#include "builder3d/builder_ui.hpp"
#include "builder3d/database.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

inline constexpr const char* backup_file = "backup.tmp";
inline constexpr const char* scratch_file = "scratch.tmp";

struct BridgeState {
  explicit BridgeState(BuilderUi& user_interface) : ui(user_interface) {}
  virtual ~BridgeState() = default;
  BridgeState(const BridgeState&) = delete;
  BridgeState& operator=(const BridgeState&) = delete;

  // Writes the whole data file to `output_name`. Returns 1 when written (or
  // while `no_save` keeps the files as they are), 0 after a reported failure.
  virtual int write_output() = 0;
  // The text of the full-list box of this program for a list of `capacity`
  // records (`insert`: the list was full at an Insert).
  virtual std::string full_list_message(int capacity, bool insert) const = 0;
  // The close check's question whether to save the changes to the data file
  // `name`: 1 Yes, 0 No, -1 Cancel (the builder stays open). This form asks
  // Yes or No.
  virtual int ask_to_save_changes(const std::string& name);

  BuilderUi& ui;
  BuilderSettings settings;    // the caller's six integers while a bridge operation runs
  std::string data_file_name;  // the file opened or saved last
  std::string output_name;     // the file that save_callback writes next
  bool file_open = false;      // a data file is held (HOST_FO succeeded)
  bool partial_read = false;   // the reading of the data file stopped early
  // The reading of the data file stopped early, passed over some of its
  // lines or took a line for what it is not; the warnings have said where.
  // The data held then differ from the file, and a batch run refuses them.
  bool read_incomplete = false;
  // The lines of the data file that the reading passed over or could not
  // hold as the run reads them, each with its reason
  // (`LineCursor::note_misread`); any of them makes the reading incomplete.
  std::vector<std::string> misread_notes;
  bool reading = false;        // FILEOPEN is reading a file
  bool no_save = false;        // set by the quick view while it runs: save_callback writes nothing
};

// The first `length` characters of the frame's name field, exactly as given.
std::string given_name(const CurrentDataFile& file);

// Writes `text`, the whole data file, to `output_name`: a read-only data
// file is refused with a box, and the data file itself is replaced only once
// its new content is complete. 1 when written, 0 after a reported failure.
int write_data_text(BridgeState& builder, const std::string& text);

// The text with which a batch run refuses data that the builder did not
// read as the data file holds them: the lines noted, else a pointer to the
// warnings shown while the file was read.
std::string incomplete_reading_text(const BridgeState& builder);

// The box text of a file refused for the line that `unreadable` names.
std::string refused_file_text(const UnreadableNumber& unreadable, const std::string& file_name);

// The bridge operations on either builder. `name` is the file name as the
// frame gives it.

// Writes the data file, then backup.tmp (so that a failed save still shows
// as changed data at the close check). A file whose reading stopped early is
// overwritten only after the user agrees. True when the data file was
// written.
bool save_to_data_file(BridgeState& builder);

// The close check: 0 when the builder may close, 1 when the close is refused
// (the data file is gone, a read-only file's changes are kept for Save As,
// or the changes could not be saved).
int close_check(BridgeState& builder);

// Writes the data under `name` (".dat" appended when the file's own name
// holds no "."), which becomes the data file, then backup.tmp. True when it
// was written; a failed write keeps the old name.
bool save_as(BridgeState& builder, const std::string& name);

// Writes the current data to scratch.tmp for a run; the result of the write.
int write_temp_file(BridgeState& builder);

// A list is full: the box with `text`, then (unless a file is being read)
// the offer to save unsaved changes, then the end of the program with exit
// code 1.
void full_list_stop(BridgeState& builder, const std::string& text);

// When the builder's data differ from backup.tmp, asks whether to save them
// to the data file, and saves them on Yes.
void offer_to_save_changes(BridgeState& builder);

// The full-list box text: the capacity sentence, then the program's own
// question (`program_text`, starting with its line break or blanks).
std::string full_list_box_text(int capacity, const std::string& program_text);

// 1 when the two files have identical contents, else 0 (also when either
// cannot be read).
int compare_files(const std::string& first, const std::string& second);

// A refused file leaves the builder holding no file and the defaults that
// its program's `initialise` gives. Returns 0, the result of a refused open.
template <class Builder>
int refuse_file(Builder& builder) {
  builder.reading = false;
  initialise(builder);
  builder.file_open = false;
  builder.partial_read = false;
  builder.read_incomplete = false;
  builder.misread_notes.clear();
  return 0;
}

// Appends or inserts through the full-list stop. Return as the list's
// operation (0 when full).
template <class T>
int add_record(BridgeState& builder, database<T>& list, const T& record) {
  const int result = list.add(record);
  if (result == 0) full_list_stop(builder, builder.full_list_message(list.capacity(), false));
  return result;
}

template <class T>
int insert_record(BridgeState& builder, database<T>& list, const T& record) {
  const int result = list.insert(record);
  if (result == 0) full_list_stop(builder, builder.full_list_message(list.capacity(), true));
  return result;
}

}  // namespace tyx::builder3d
