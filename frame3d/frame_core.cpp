/*
 * Gives both frame programs their start-up reading, batch command-line handling, file selection
 * and window sizing. A command line goes through parse_batch_command or parse_batch_arguments into
 * a BatchCommand, which batch_command_refusal then compares with the names of the files the run
 * uses. The start-up numbers and the pathpick exchange go through the session's channels, and each
 * file channel opened here is closed again before its routine returns. Input that is missing or
 * unreadable gives a default or an empty result, not an error. The batch flag must be set before
 * attach_information_box is called, because the sink is chosen at that moment.
 */
#include "frame3d/frame_core.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <iostream>
#include <new>
#include <string_view>
#include <utility>

#include "builder3d/data_builder.hpp"
#include "common/fortran_format.hpp"
#include "geometry3d/run_file_names.hpp"

namespace tyx::frame3d {

namespace {

// Removes blanks at the end only; leading blanks, tabs and blanks inside the name stay.
std::string trimmed_name(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

platform::ProgramOutcome start_pathpick() {
  const std::array<std::string, 1> arguments{"pathpick"};
  return platform::start_program(arguments, platform::WaitMode::wait_for_end);
}

// The ui and the session are handed references while the core is still being built, so the order
// gui, ui, session of the members must be kept. The selector is stored as a replaceable function
// with start_pathpick as its first value.
FrameCore::FrameCore(gui::BackendKind backend, StartupEnvironment startup)
    : gui(backend), ui(*this), session(ui), environment(std::move(startup)), start_selector(start_pathpick) {}

std::vector<std::string> read_text_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

int integer_on_line(const std::vector<std::string>& lines, std::size_t k, int fallback) {
  // Only the upper end is checked, so k must be at least 1. With two lines, k = 3 gives the
  // fallback and k = 2 reads lines[1].
  if (k > lines.size()) return fallback;
  int value = 0;
  return fio::read_list(lines[k - 1], value) == fio::IoStat::ok ? value : fallback;
}

std::string free_form_integer(int value) {
  // Twelve places hold any 32-bit int, whose longest form, -2147483648, takes eleven. The value
  // stands at the right, so 5 comes out as eleven blanks and a 5.
  static const fio::Format i12("(I12)");
  return fio::write(i12, value);
}

void write_text_lines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::trunc);
  for (const std::string& line : lines) out << line << '\n';
}

void attach_information_box(FrameCore& s) {
  auto window = s.gui.text_sink(channel::info_box);
  if (s.session.flags.batch_mode != 0) {
    // The text sink is captured by value, so it stays usable after this function has returned. A
    // later change of batch_mode has no effect on the output until the box is attached again.
    s.session.units.attach_sink(channel::info_box, [window](std::string_view record) {
      window(record);
      std::cout << record << '\n';
    });
  } else {
    s.session.units.attach_sink(channel::info_box, window);
  }
}

Date local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The C library counts years from 1900 and months from 0, so a tm_year of 125 and a tm_mon of 0
  // become January 2025.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

StartupEnvironment environment_of_arguments(const std::vector<std::string>& arguments) {
  StartupEnvironment environment;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    if (k > 0) environment.command_line += ' ';
    environment.command_line += arguments[k];
  }
  // The joined text cannot show where an argument that contains a blank begins and ends, so the
  // separate arguments are kept too. Assigning them, even an empty list, makes names_a_batch_run
  // decide by them and ignore the joined text.
  environment.arguments = arguments;
  environment.today = local_today();
  return environment;
}

std::string ordinal(int n) {
  // The last two digits are tested first because 11, 12 and 13 take "th" in every hundred: 112
  // gives 12 and stays "112th", while 122 gives 22 and becomes "122nd".
  const int tens = n % 100;
  const char* suffix = "th";
  if (tens < 11 || tens > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

MaxLines read_maxlines(FrameCore& s) {
  MaxLines result;
  fio::Units& units = s.session.units;
  if (units.open(channel::maxlines_dat, "maxlines.dat", {.status = fio::OpenStatus::old}) != fio::IoStat::ok) {
    return result;
  }
  // The numbers are read into locals and copied only when both were read, so a file with one good
  // number changes neither default.
  int text_lines = 0;
  int ray_lines = 0;
  if (fio::read_list(units.source(channel::maxlines_dat), text_lines, ray_lines) == fio::IoStat::ok) {
    result.text_window_lines = text_lines;
    result.ray_line_limit = ray_lines;
  }
  units.close(channel::maxlines_dat);
  return result;
}

int read_manual_editing(FrameCore& s) {
  fio::Units& units = s.session.units;
  if (units.open(channel::manual_dat, "manual.dat", {.status = fio::OpenStatus::old}) != fio::IoStat::ok) return 0;
  int year = 0;
  int month = 0;
  int day = 0;
  const fio::IoStat read = fio::read_list(units.source(channel::manual_dat), year, month, day);
  units.close(channel::manual_dat);
  const Date& today = s.environment.today;
  // The read status is tested before the date, since a failed read may have filled only some of
  // the three numbers. The comparison uses the date stored at start-up, so a session that runs
  // past midnight keeps its first day.
  return read == fio::IoStat::ok && year == today.year && month == today.month && day == today.day ? 1 : 0;
}

// Splits by blanks into data file, dump file and switch. For "run.dat dump.txt 1" the first blank
// is at 7, the rest gives "dump.txt" and then 1, and command_line is left as "run.dat". A name
// that contains a blank cannot be given this way; parse_batch_arguments takes such names whole.
BatchCommand parse_batch_command(const std::string& command_line) {
  BatchCommand c;
  c.command_line = command_line;
  // Characters 1 to 119, blank-padded.
  std::string examined = command_line.substr(0, command_line_examined);
  examined.resize(command_line_examined, ' ');

  const std::size_t first_blank = examined.find(' ');
  c.info.data_file_name = trimmed_name(examined.substr(0, first_blank));
  // With no blank among the examined characters the first word fills them all, and the result
  // keeps batch_mode 0.
  if (first_blank == std::string::npos) return c;

  // The rest from the first blank, blank-padded to 119 characters.
  std::string rest = examined.substr(first_blank);
  rest.resize(command_line_examined, ' ');
  // A rest of blanks makes the search return npos, which the minimum turns into 119. The
  // difference below is then 0, and the command counts as having one word only. A wholly blank
  // command line takes the same way, with an empty data file name.
  const std::size_t leading = std::min(rest.find_first_not_of(' '), command_line_examined);
  if (command_line_examined - leading < 3) {
    c.batch_mode = 1;
    return c;
  }
  rest = rest.substr(leading);
  // Padding back to full length puts a blank behind the second word even when it reached the last
  // examined character, so its end can be found.
  rest.resize(command_line_examined, ' ');
  const std::size_t end_of_second = rest.find(' ');
  if (end_of_second == std::string::npos) return c;

  c.batch_mode = 1;
  std::string first_word = c.info.data_file_name;
  first_word.resize(120, ' ');
  if (c.command_line.size() < 120) c.command_line.resize(120, ' ');
  // Exactly 120 characters are overwritten, so the line must first be at least that long. Whatever
  // stands from character 121 on is kept.
  c.command_line.replace(0, 120, first_word);
  c.command_line = trimmed_name(c.command_line);
  c.info.dump_file_name = rest.substr(0, end_of_second);
  // The dump switch: one integer in free format; anything else asks for no dump.
  int dump_switch = 0;
  // The value is set back to 0 on failure, so nothing a failed read may have stored can turn the
  // dump on.
  if (fio::read_list(rest.substr(end_of_second), dump_switch) != fio::IoStat::ok) dump_switch = 0;
  c.info.dump_switch = dump_switch;
  return c;
}

// Takes each argument as it stands, without trimming or cutting, so blanks in names survive.
// Lengths are not looked at here; batch_command_refusal does that.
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
    // A file that cannot be opened fails at the first getline and ends here too, so the caller
    // then has no name from it to compare.
    if (!std::getline(in, line)) return {};
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.substr(0, line.find(' '));
}

}  // namespace

std::string batch_command_refusal(const BatchCommand& c, const BatchProgram& program) {
  const std::string name = program.name;
  const std::string& data = c.info.data_file_name;
  const std::string& dump = c.info.dump_file_name;
  if (data.empty()) return name + ": the data file name is empty.";
  if (data.size() > longest_data_file_name) {
    return name + ": the data file name has " + std::to_string(data.size()) +
           " characters; a batch run takes names of at most " + std::to_string(longest_data_file_name) +
           " characters.";
  }
  // The list below protects files from the dump alone, so without a dump file there is nothing
  // more to compare.
  if (dump.empty()) return {};
  if (dump.size() > longest_dump_file_name) {
    return name + ": the segment dump file name has " + std::to_string(dump.size()) +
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
                             {"manual.dat", "a start-up file"}};
  for (const std::string& own : program.own_startup_files) files.push_back({own, "a start-up file"});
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
      return name + ": the segment dump file " + dump + " is " + f.what + " (" + f.name +
             "); the batch run does not write over it. Please give another name.";
    }
  }
  return {};
}

// Only the first argument counts: "run.dat --help" is not a request for help.
bool asks_for_help(const std::vector<std::string>& arguments) {
  return !arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h");
}

bool names_a_batch_run(const StartupEnvironment& environment, std::size_t shortest) {
  if (environment.arguments) return !environment.arguments->empty();
  return trimmed_name(environment.command_line.substr(0, name_field_length)).size() >= shortest;
}

int run_program_body(std::string_view program, const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    // The message is streamed in pieces instead of being joined into a string, which would need
    // memory just after an allocation has failed. Exceptions of other types pass through to the
    // caller.
    std::cerr << program << ": " << out_of_memory_text << '\n';
    std::cerr.flush();
    return 1;
  }
}

std::string upper_case(std::string name) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold for letters outside ASCII.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

bool is_supplied_file(const std::string& name, std::span<const char* const> words) {
  const std::string upper = upper_case(name);
  for (const char* word : words) {
    // Only the name is converted, so the words must be given in capitals. A match anywhere counts,
    // in a directory part as well as in the file name.
    if (upper.find(word) != std::string::npos) return true;
  }
  return false;
}

std::string save_as_name(const std::string& name) {
  // Only a three-character extension is recognised: "run.inp" stays as it is, while "run.f"
  // becomes "run.f.dat" and "run.json" becomes "run.json.dat".
  if (name.size() >= 4 && name[name.size() - 4] == '.') return name;
  return name + ".dat";
}

void set_status_line(FrameCore& s, int k, const std::string& text) {
  // The index is not checked, so k must be 1 or 2. The reference makes the edit on the stored line
  // itself, and that string is what the window layer is given.
  std::string& line = s.status_lines[static_cast<std::size_t>(k - 1)];
  line = text.substr(0, status_line_length);
  line.resize(status_line_length, ' ');
  s.gui.update(line);
}

std::optional<std::string> select_file(FrameCore& s, int request_code) {
  fio::Units& units = s.session.units;
  std::error_code ignored;
  // The error code overload keeps a missing file, the usual case, from throwing.
  std::filesystem::remove(select_file_exchange, ignored);
  if (units.open(channel::select_file, select_file_exchange, {.status = fio::OpenStatus::replace}) != fio::IoStat::ok) {
    return std::nullopt;
  }
  units.write(channel::select_file, std::to_string(request_code));
  // The channel is closed before the selector starts, so that the request is written out and the
  // file is free for the other program.
  units.close(channel::select_file);

  const platform::ProgramOutcome outcome = s.start_selector ? s.start_selector() : start_pathpick();
  // Only a failed start is decided here; how the selector ended is not looked at, and the reply
  // file tells the rest.
  if (!outcome.started) return std::nullopt;

  if (units.open(channel::select_file, select_file_exchange, {.status = fio::OpenStatus::old}) != fio::IoStat::ok) {
    return std::nullopt;
  }
  std::string reply;
  const fio::IoStat read = units.read_record(channel::select_file, reply);
  units.close(channel::select_file);
  if (read != fio::IoStat::ok) return std::nullopt;

  int status = 0;
  // The status is read alone first, because a cancel is a bare "0" with no path to read. A reply
  // equal to the request code means the selector left the file untouched.
  if (fio::read_list(reply, status) != fio::IoStat::ok || status == 0 || status == request_code) return std::nullopt;
  std::string path;
  if (fio::read_list(reply, status, path) != fio::IoStat::ok) return std::nullopt;
  path = trimmed_name(path);
  // A path longer than the file-name field is dropped as a cancel instead of being cut, since a
  // cut path would name another file.
  if (path.empty() || path.size() > name_field_length) return std::nullopt;
  return path;
}

ExampleKey example_key_of(const std::string& name, const ExampleWords& words) {
  const std::string upper = upper_case(name);
  ExampleKey result;
  std::size_t p = std::string::npos;
  // The order of the word list decides, not the position in the name: the first listed word that
  // occurs anywhere sets p, at its first occurrence.
  for (const char* word : words.benchmark) {
    if (const std::size_t at = upper.find(word); at != std::string::npos) {
      result.family = ExampleFamily::benchmark;
      p = at;
      break;
    }
  }
  // The first example word found wins over the benchmark word.
  for (const char* word : words.example) {
    if (const std::size_t at = upper.find(word); at != std::string::npos) {
      result.family = ExampleFamily::example;
      p = at;
      break;
    }
  }
  // The standard file has no key, so p is left alone and the key stays two blanks.
  if (upper.find(words.standard) != std::string::npos) result.family = ExampleFamily::standard;

  result.key = "  ";
  if (result.family == ExampleFamily::benchmark || result.family == ExampleFamily::example) {
    // The name stands in a field of 128 characters padded with blanks; a
    // key past the field's end is two blanks.
    if (p + 7 < name_field_length) {
      for (std::size_t k = 0; k < 2; ++k) {
        const std::size_t at = p + 6 + k;
        result.key[k] = at < upper.size() ? upper[at] : ' ';
      }
    }
  }
  return result;
}

// ---- Window > Arrange ---------------------------------------------------------

int arrange_text_windows(FrameCore& s) {
  s.gui.move(s.windows.info_box, 0, 0);
  s.gui.resize(s.windows.info_box, 250, 250);
  // The flag and the window itself must both say that the editor is open before it is moved.
  if (s.frame.manual_editor_open == 0 || !s.gui.is_open(s.editor.window)) return 251;
  s.gui.move(s.editor.window, 251, 0);
  s.gui.resize(s.editor.window, 261, 250);
  return 251 + 261 + 1;
}

int arranged_side(const FrameCore& s, int wanted, std::span<const ArrangedWindow> windows, const ColourScaleRoom& scale) {
  constexpr int least_side = 50;
  const gui::ScreenSize screen = s.gui.screen_size();
  // When the size of the frame region is not available, 0.9 of the screen's width and 0.75 of its
  // height stand in for it.
  const gui::Point frame = s.gui.frame_region_size(s.windows.main_window)
                               .value_or(gui::Point{static_cast<int>(0.9 * screen.width),
                                                    static_cast<int>(0.75 * screen.height)});
  int side = wanted;
  for (const ArrangedWindow& w : windows) {
    // The windows are their drawing areas plus title strip and borders.
    const gui::Point d = s.gui.decoration_size(w.window);
    // The room left is the frame less the window's place and its decoration. In a frame 1000 wide,
    // a window at x = 600 with 8 pixels of borders allows 392, so a wanted side of 500 shrinks to
    // 392.
    side = std::min({side, frame.x - w.at.x - d.x, frame.y - w.at.y - d.y});
  }
  if (!windows.empty()) {
    // The scale's height with its frame, from its place down (across, it
    // moves left where it must; see plots3d/colour_scale_place.hpp).
    const ArrangedWindow& g = windows.front();
    const gui::Point d = s.gui.decoration_size(g.window);
    side = std::min(side, frame.y - g.at.y - scale.offset.y - scale.height_beyond - d.y);
  }
  // The lower limit comes last because the differences above can be small or negative; at 50
  // pixels a window may then reach beyond the frame region.
  return std::max(side, least_side);
}

}  // namespace tyx::frame3d
