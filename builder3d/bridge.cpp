#include <algorithm>

#include "builder3d/data_builder.hpp"
#include "builder3d/electrode_list.hpp"
#include "builder3d/text_files.hpp"

namespace tyx::builder3d {

namespace {

std::string given_name(const CurrentDataFile& file) {
  const std::size_t length = static_cast<std::size_t>(std::clamp(file.length, 0, static_cast<int>(file.name.size())));
  return file.name.substr(0, length);
}

// Writes the data to the data file and then to backup.tmp, which thereby
// holds the data as last saved. backup.tmp is written only after the data
// file, so that a failed save still shows as changed data at the close
// check. A file whose reading stopped early is overwritten only after the
// user agrees, since the sections not read would be lost.
bool save_to_data_file(DataBuilder& b) {
  if (b.partial_read) {
    const bool agreed = b.ui.ask_yes_no({"The data file " + b.data_file_name + " was not read completely,",
                                         "so saving it now replaces it with only the data that could be read.",
                                         "Do you wish to save it anyway?"},
                                        false);
    if (!agreed) return false;
  }
  b.output_name = b.data_file_name;
  if (save_callback(b) != 1) return false;
  b.partial_read = false;
  b.output_name = backup_file;
  save_callback(b);
  return true;
}

}  // namespace

bool HOST_INIT(DataBuilder& b, int& n) {
  b.max_electrodes = n;
  b.max_voltages = n;
  b.max_display_points = 8 * n;
  bool allocated = allocate_electrodes(b.electrodes, n);
  allocated = b.voltages.list.alloc(n) == 1 && allocated;
  allocated = allocated && !b.magnets.list.allocation_failed() && !b.alongline.list.allocation_failed() &&
              !b.tests.list.allocation_failed() && !b.sources.trajectories.list.allocation_failed() &&
              !b.repeats.list.allocation_failed();
  if (!allocated) {
    b.ui.warning("Error, unable to allocate sufficient memory in the databuilder");
    offer_to_save_changes(b);
    b.ui.request_program_end(1);
  }
  return allocated;
}

int HOST_FO(DataBuilder& b, BuilderSettings& settings, const CurrentDataFile& file) {
  b.settings = settings;
  b.header.colouring_mode = b.settings.word[colouring_mode_word];
  b.data_file_name = given_name(file);
  b.output_name = b.data_file_name;
  const int result = FILEOPEN(b);
  settings = b.settings;
  return result;
}

int HOST_FC(DataBuilder& b, BuilderSettings& settings) {
  b.settings = settings;
  const auto finish = [&](int result) {
    if (result == 0) b.file_open = false;
    settings = b.settings;
    return result;
  };
  if (!b.file_open) return finish(0);

  b.output_name = scratch_file;
  save_callback(b);
  if (compare_files(scratch_file, backup_file) == 1) return finish(0);

  const std::string& name = b.data_file_name;
  if (!file_exists(name)) {
    b.ui.warning(c_format("Error, file %s cannot be found.", name.c_str()));
    return finish(1);
  }
  if (is_read_only(name)) {
    // The changes cannot go into this file: say so before they are lost,
    // and let the user keep them for Save As.
    const bool close = b.ui.ask_yes_no({"File " + name + " is read-only,",
                                        "so the changes that have been made cannot be saved to it",
                                        "unless you choose another name and use SaveAs.",
                                        "Do you wish to close it and lose the changes?"},
                                       false);
    return finish(close ? 0 : 1);
  }
  b.output_name = name;
  if (b.ui.ask_yes_no({"Do you wish to save changes to the data file", name}, true)) {
    if (!save_to_data_file(b)) return finish(1);
  }
  return finish(0);
}

bool HOST_SAVE(DataBuilder& b, BuilderSettings& settings) {
  b.settings = settings;
  const bool saved = save_to_data_file(b);
  settings = b.settings;
  return saved;
}

bool HOST_SAVEAS(DataBuilder& b, BuilderSettings& settings, const CurrentDataFile& file) {
  b.settings = settings;
  b.header.colouring_mode = b.settings.word[colouring_mode_word];
  std::string name = given_name(file);
  // ".dat" is added when the file's own name (after the last "/") has no ".".
  const std::size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.find('.') == std::string::npos) name += ".dat";

  const std::string old_name = b.data_file_name;
  b.output_name = name;
  const bool saved = save_callback(b) == 1;
  if (saved) {
    b.data_file_name = name;
    b.partial_read = false;
    b.output_name = backup_file;
    save_callback(b);
    b.output_name = b.data_file_name;
  } else {
    b.data_file_name = old_name;
    b.output_name = old_name;
  }
  settings = b.settings;
  return saved;
}

int HOST_TEMP_FILE(DataBuilder& b, BuilderSettings& settings) {
  b.settings = settings;
  b.output_name = scratch_file;
  const int result = save_callback(b);
  settings = b.settings;
  return result;
}

void full_list_stop(DataBuilder& b, const std::string& text) {
  b.ui.warning(text);
  offer_to_save_changes(b);
  b.ui.request_program_end(1);
}

void offer_to_save_changes(DataBuilder& b) {
  if (!b.file_open || b.reading) return;
  const std::string kept_output = b.output_name;
  b.output_name = scratch_file;
  save_callback(b);
  b.output_name = kept_output;
  if (compare_files(scratch_file, backup_file) == 1) return;
  if (b.ui.ask_yes_no({"Do you wish to save changes to the data file", b.data_file_name}, true)) {
    save_to_data_file(b);
  }
}

}  // namespace tyx::builder3d
