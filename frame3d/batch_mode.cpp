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

BatchCommand parse_batch_arguments(const std::vector<std::string>& arguments) {
  BatchCommand c;
  if (arguments.empty()) return c;
  c.batch_mode = 1;
  c.info.data_file_name = arguments[0];
  c.command_line = arguments[0];
  if (arguments.size() >= 2) c.info.dump_file_name = arguments[1];
  // The dump switch: one integer in free format; anything else asks for no dump.
  int dump_switch = 0;
  if (arguments.size() >= 3 && fio::read_list(arguments[2], dump_switch) != fio::IoStat::ok) dump_switch = 0;
  c.info.dump_switch = dump_switch;
  return c;
}

namespace {

// The first word of line k (1-based) of a text file: a name as the run
// driver takes it from the file's lines 2 and 3 ("" when the line is
// missing or begins with a blank).
std::string name_on_line(const std::string& path, int k) {
  std::ifstream in(path);
  std::string line;
  for (int i = 0; i < k; ++i) {
    if (!std::getline(in, line)) return {};
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.substr(0, line.find(' '));
}

}  // namespace

std::string batch_command_refusal(const BatchCommand& c) {
  const std::string& data = c.info.data_file_name;
  const std::string& dump = c.info.dump_file_name;
  if (data.empty()) return "tyx3d: the data file name is empty.";
  if (data.size() > longest_data_file_name) {
    return "tyx3d: the data file name has " + std::to_string(data.size()) +
           " characters; a batch run takes names of at most " + std::to_string(longest_data_file_name) +
           " characters.";
  }
  if (dump.empty()) return {};
  if (dump.size() > longest_dump_file_name) {
    return "tyx3d: the segment dump file name has " + std::to_string(dump.size()) +
           " characters; a batch run takes names of at most " + std::to_string(longest_dump_file_name) +
           " characters.";
  }
  struct RunFile {
    std::string name;
    const char* what;
  };
  std::vector<RunFile> files{{data, "the input data file"},
                             {builder3d::scratch_file, "the data builder's scratch file"},
                             {builder3d::backup_file, "the data builder's backup file"},
                             {"splash.ini", "a start-up file"},
                             {"splash2.ini", "a start-up file"},
                             {"splash3.ini", "a start-up file"},
                             {"maxlines.dat", "a start-up file"},
                             {"manual.dat", "a start-up file"},
                             {"palette.def", "a start-up file"},
                             {"colour3d.def", "the electrode colour file"}};
  const std::string processed = name_on_line(data, 2);
  if (!processed.empty()) {
    const SideFileNames side = side_file_names(processed);
    files.push_back({processed, "the processed data file of the run"});
    files.push_back({side.binary, "the binary file of the run"});
    files.push_back({side.ray_coordinates, "a side file of the run"});
    files.push_back({side.inverse_matrix, "a side file of the run"});
  }
  const std::string ray_output = name_on_line(data, 3);
  if (!ray_output.empty()) files.push_back({ray_output, "the ray output file of the run"});
  for (const RunFile& f : files) {
    if (names_same_file(dump, f.name)) {
      return "tyx3d: the segment dump file " + dump + " is " + f.what + " (" + f.name +
             "); the batch run does not write over it. Please give another name.";
    }
  }
  return {};
}

bool asks_for_help(const std::vector<std::string>& arguments) {
  return !arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h");
}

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
  lines.set_records(1, "The data builder passed over or misread part of the data file\n" +
                           s.data_file.data_file_name +
                           "\n(the warnings above say where), so the batch run stops before the run."
                           "\nPlease mend the file and run it again.");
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
