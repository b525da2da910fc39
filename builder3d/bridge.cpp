/*
 * Gives the frame its entry points into the 3D data builder. Those that take `settings` copy the
 * caller's values into the builder, run the operation and copy them back whatever its result, so
 * changes made during the operation reach the caller.
 */
#include <algorithm>

#include "builder3d/data_builder.hpp"
#include "builder3d/electrode_list.hpp"
#include "builder3d/text_files.hpp"

namespace tyx::builder3d {

bool HOST_INIT(DataBuilder& b, int& n) {
  b.max_electrodes = n;
  b.max_voltages = n;
  b.max_display_points = 8 * n;
  bool allocated = allocate_electrodes(b.electrodes, n);
  // `alloc` stands first so that it runs even when the electrodes failed; the lists below are only
  // asked whether their own allocation failed.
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
  // Both names are set before the file is read, so they hold the requested name even if the open
  // is refused.
  b.output_name = b.data_file_name;
  const int result = FILEOPEN(b);
  settings = b.settings;
  return result;
}

int HOST_FC(DataBuilder& b, BuilderSettings& settings) {
  b.settings = settings;
  const int result = close_check(b);
  settings = b.settings;
  return result;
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
  // The name goes in as an argument; `save_as` replaces `data_file_name` only after a successful
  // write.
  const bool saved = save_as(b, given_name(file));
  settings = b.settings;
  return saved;
}

int HOST_TEMP_FILE(DataBuilder& b, BuilderSettings& settings) {
  b.settings = settings;
  const int result = write_temp_file(b);
  settings = b.settings;
  return result;
}

int DataBuilder::write_output() { return save_callback(*this); }

std::string DataBuilder::full_list_message(int capacity, bool insert) const {
  return full_list_text(capacity, insert);
}

}  // namespace tyx::builder3d
