#include "frame3d/batch_mode.hpp"

#include "common/fortran_format.hpp"
#include "frame3d/file_commands.hpp"
#include "frame3d/plot_commands.hpp"
#include "frame3d/startup.hpp"
#include "frame3d/tyx3d_state.hpp"

namespace tyx::frame3d {

namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

BatchCommand parse_batch_command(const std::string& command_line) {
  BatchCommand c;
  c.command_line = command_line;
  // Characters 1 to 119, blank-padded.
  std::string examined = command_line.substr(0, command_line_examined);
  examined.resize(command_line_examined, ' ');

  const std::size_t first_blank = examined.find(' ');
  c.info.data_file_name = trimmed(examined.substr(0, first_blank));
  if (first_blank == std::string::npos) return c;

  // The rest from the first blank, blank-padded to 119 characters.
  std::string rest = examined.substr(first_blank);
  rest.resize(command_line_examined, ' ');
  const std::size_t leading = std::min(rest.find_first_not_of(' '), command_line_examined);
  if (command_line_examined - leading < 3) {
    c.batch_mode = 1;
    return c;
  }
  rest = rest.substr(leading);
  rest.resize(command_line_examined, ' ');
  const std::size_t end_of_second = rest.find(' ');
  if (end_of_second == std::string::npos) return c;

  c.batch_mode = 1;
  std::string first_word = c.info.data_file_name;
  first_word.resize(120, ' ');
  if (c.command_line.size() < 120) c.command_line.resize(120, ' ');
  c.command_line.replace(0, 120, first_word);
  c.command_line = trimmed(c.command_line);
  c.info.dump_file_name = rest.substr(0, end_of_second);
  // The dump switch: one integer in free format; anything else asks for no dump.
  int dump_switch = 0;
  if (fio::read_list(rest.substr(end_of_second), dump_switch) != fio::IoStat::ok) dump_switch = 0;
  c.info.dump_switch = dump_switch;
  return c;
}

void READ_BATCH_INFO(Tyx3dState& s, std::string& command_line) {
  const BatchCommand c = parse_batch_command(command_line);
  s.session.flags.batch_mode = c.batch_mode;
  s.batch_info = c.info;
  command_line = c.command_line;
  if (c.batch_mode != 0 && !c.info.dump_file_name.empty()) {
    s.session.units.open(channel::segment_dump_3d, c.info.dump_file_name, {.status = fio::OpenStatus::unknown});
  }
}

int batch_run(Tyx3dState& s) {
  int exit_code = 0;
  s.data_file.data_file_name = s.batch_info.data_file_name;
  try {
    DATA_BUILDER_OPEN(s);
    // A file the builder refused, or whose reading stopped early (the
    // builder has said why), is not run.
    if (!s.data_file.builder_holds_data || s.builder.partial_read || s.ui.end_requested) {
      exit_code = 1;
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
