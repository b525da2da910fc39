#include "frame3d/batch_mode.hpp"

#include <fstream>

#include "builder3d/data_builder.hpp"
#include "builder3d/text_files.hpp"
#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "frame3d/file_commands.hpp"
#include "frame3d/plot_commands.hpp"
#include "frame3d/startup.hpp"
#include "frame3d/tyx3d_state.hpp"
#include "geometry3d/run_file_names.hpp"

namespace tyx::frame3d {

void READ_BATCH_INFO(Tyx3dState& s, const BatchCommand& c) {
  s.session.flags.batch_mode = c.batch_mode;
  s.batch_info = c.info;
  if (c.batch_mode != 0 && !c.info.dump_file_name.empty()) {
    s.session.units.open(channel::segment_dump_3d, c.info.dump_file_name, {.status = fio::OpenStatus::unknown});
  }
}

void READ_BATCH_INFO(Tyx3dState& s, std::string& command_line) {
  const BatchCommand c = parse_batch_command(command_line);
  READ_BATCH_INFO(s, c);
  command_line = c.command_line;
}

namespace {

// A data file that cannot be read is an error of the batch run: the data
// builder's words, in the error box's form (the builder's own box is a
// warning), with the reason the system gives.
void refuse_unreadable_data_file(Tyx3dState& s) {
  std::string error;
  if (builder3d::load_text_file(s.data_file.data_file_name, error)) return;
  MessageLines lines;
  CLEAR_S(lines);
  lines.set_records(1, "The file " + s.data_file.data_file_name + " was not opened:\n" + error);
  STOP_MESSAGE2(s.session, lines);
}

// Data that the data builder did not read as the file holds them are not
// run: nobody sees its warnings during a batch run, and the run would solve
// another problem than the file's.
void refuse_incompletely_read_data(Tyx3dState& s) {
  MessageLines lines;
  CLEAR_S(lines);
  lines.set_records(1, builder3d::incomplete_reading_text(s.builder));
  STOP_MESSAGE2(s.session, lines);
}

}  // namespace

int batch_run(Tyx3dState& s) {
  int exit_code = 0;
  s.data_file.data_file_name = s.batch_info.data_file_name;
  try {
    refuse_unreadable_data_file(s);
    DATA_BUILDER_OPEN(s);
    // A file the builder refused is not run (the builder has said why), nor
    // one whose reading stopped early or passed over or misread lines.
    if (!s.data_file.builder_holds_data || s.ui.end_requested) {
      exit_code = 1;
    } else if (s.builder.read_incomplete || s.builder.partial_read) {
      refuse_incompletely_read_data(s);
    } else {
      ALL3VIEW_CALLBACK(s);
      if (s.ui.end_requested) exit_code = s.ui.end_code != 0 ? s.ui.end_code : 1;
    }
  } catch (const RunAborted& e) {
    exit_code = e.exit_code != 0 ? e.exit_code : 1;
  }
  close_main_and_ray_windows(s);
  return exit_code;
}

}  // namespace tyx::frame3d
