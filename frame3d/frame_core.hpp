// The frame core: what the frames of tyx3d and tyx2d share. Each program's
// state object (Tyx3dState, frame2d's Tyx2dState) is a FrameCore with the
// records of its own calculation code beside it, so the routines below are
// written once, on the core, and linked into both programs (library
// frame_core, which links no run code).
//
// Member order matters: the window layer is built first and goes last, as
// the channel table of the session holds the information box's sink.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/session.hpp"
#include "frame3d/frame_core_records.hpp"
#include "frame3d/frame_ui.hpp"
#include "platform/gui.hpp"
#include "platform/process.hpp"

namespace tyx::frame3d {

// Starts the outside file selector in the working directory and waits until
// it has ended.
using SelectorStart = std::function<platform::ProgramOutcome()>;

// Starts pathpick (looked up beside the program, then on PATH) without a shell.
platform::ProgramOutcome start_pathpick();

struct FrameCore {
  FrameCore(gui::BackendKind backend, StartupEnvironment environment);
  FrameCore(const FrameCore&) = delete;
  FrameCore& operator=(const FrameCore&) = delete;
  virtual ~FrameCore() = default;

  gui::Gui gui;
  FrameUserInterface ui;
  Session session;

  StartupEnvironment environment;
  FrameFlags frame;
  CurrentDataFile data_file;
  BatchInfo batch_info;
  GraphicsWindow windows;
  ManualEditor editor;
  std::array<std::string, 2> status_lines{std::string(status_line_length, ' '),
                                          std::string(status_line_length, ' ')};
  SelectorStart start_selector;

  // Commands chosen while a run was in progress, done when it has ended.
  std::vector<std::function<void()>> deferred_commands;
  // The exit code of the program.
  int exit_code = 0;

  // The program's own welcome box (its texts name the program); its check
  // box, bound to `do_not_show`, only when `from_menu` is 0.
  virtual void show_welcome_box(int& do_not_show, int from_menu) = 0;
  // Ends the program: every window closes and `code` becomes the program's
  // exit code.
  virtual void end_frame_program(int code) = 0;
};

// ---- start-up files ---------------------------------------------------------

inline constexpr int default_text_window_lines = 5000;
inline constexpr int default_ray_line_limit = 75000;

// The two numbers of maxlines.dat (channel 32): the text-window line limit
// and the ray-line limit; both defaults when the file is missing or either
// number cannot be read.
struct MaxLines {
  int text_window_lines = default_text_window_lines;
  int ray_line_limit = default_ray_line_limit;
};
MaxLines read_maxlines(FrameCore& core);

// 1 when manual.dat (channel 12) holds today's year, month and day, else 0.
int read_manual_editing(FrameCore& core);

// The lines of a small text file (a start-up file), line ends and a
// closing carriage return removed; none when it cannot be read.
std::vector<std::string> read_text_lines(const std::string& path);
// One integer read in free format from line k (1-based) of `lines`;
// `fallback` when the line is missing or holds no integer.
int integer_on_line(const std::vector<std::string>& lines, std::size_t k, int fallback);
// An integer as a free-format write gives it (I12).
std::string free_form_integer(int value);
// Writes the lines anew; a file that cannot be written (a read-only working
// directory) is passed over.
void write_text_lines(const std::string& path, const std::vector<std::string>& lines);
// The information box on channel 2: its text window, and in batch mode
// standard output as well.
void attach_information_box(FrameCore& core);

// Today's local date.
Date local_today();
// The start-up surroundings of a program started with `arguments`
// (argv[1] on): the arguments one by one, joined for the command line.
StartupEnvironment environment_of_arguments(const std::vector<std::string>& arguments);

// n with its English ordinal suffix (1st, 2nd, 3rd, 4th, 11th, 21st).
std::string ordinal(int n);

// ---- command line -----------------------------------------------------------

// What the command line asks for.
struct BatchCommand {
  int batch_mode = 0;
  BatchInfo info;
  // The command line as READ_BATCH_INFO leaves it (word 1 over the first 120
  // characters in the three-word case).
  std::string command_line;
};

// The split of the command line as one text; nothing is opened.
BatchCommand parse_batch_command(const std::string& command_line);

// The same from the program's arguments (argv[1] on): the data file, the
// dump file and the switch are the first three arguments; further ones are
// ignored. Any first argument asks for a batch run.
BatchCommand parse_batch_arguments(const std::vector<std::string>& arguments);

// The longest names a batch run takes: a data file name must leave a blank
// within the 119 characters of the command line that are looked at, and the
// dump file name has a field of 120 characters.
inline constexpr std::size_t longest_data_file_name = command_line_examined - 1;  // 118
inline constexpr std::size_t longest_dump_file_name = 120;

// The program a batch refusal speaks for: its name and its own start-up
// files (the palette and colour files) beside the shared ones.
struct BatchProgram {
  const char* name = "tyx3d";
  std::vector<std::string> own_startup_files{"palette.def", "colour3d.def"};
};

// Why a batch run of `command` cannot start, checked before anything is
// written: a name too long for its field, or a dump file that is the input
// data file or one of the files the run writes or reads (the processed data
// file, its side files and the ray output file named in the data file, the
// data builder's scratch files, the start-up and colour files). Empty when
// the run can start.
std::string batch_command_refusal(const BatchCommand& command, const BatchProgram& program = {});

// `PROGRAM --help` and `PROGRAM -h`: the usage lines, printed on standard
// output, and the program ends with exit code 0.
bool asks_for_help(const std::vector<std::string>& arguments);

// Whether the start-up environment names a data file for a batch run: an
// argument, or a command line of at least `shortest` characters (tyx3d 2,
// tyx2d 1), as each program's window set-up reads it. The data builder's
// lists are checked before that set-up, and report in batch mode then.
bool names_a_batch_run(const StartupEnvironment& environment, std::size_t shortest);

// The program from its state on (the state built, then its MAIN), as both
// programs' entry runs it: returns the body's exit code. An allocation that
// fails and is not handled on the way (std::bad_alloc: the state itself,
// the data builder, a plot) ends the program with `out_of_memory_text` on
// standard error, after `program` and ": ", and exit code 1; by then the
// state is gone, with its files closed. (A run that runs out of memory ends
// with the error box of the run and the program goes on.)
int run_program_body(std::string_view program, const std::function<int()>& body);

// ---- file names -------------------------------------------------------------

// The name in capital letters (for the word tests and the status line only;
// the name itself keeps its spelling).
std::string upper_case(std::string name);

// The words that mark tyx3d's supplied benchmark, example and shape files
// and its standard data file.
inline constexpr std::array<const char*, 4> supplied_words_3d{"TEST3D", "XMPL3D", "SHAP3D", "TYX3D.DAT"};

// Whether the name holds one of `words`; compared in capitals.
bool is_supplied_file(const std::string& name, std::span<const char* const> words = supplied_words_3d);

// The name Save As writes: ".dat" appended when the fourth character from
// the end is not ".".
std::string save_as_name(const std::string& name);

// Sets status line k (1 or 2) to `text`, blank-padded or cut to 80
// characters, and shows it.
void set_status_line(FrameCore& core, int k, const std::string& text);

// ---- the file selector ------------------------------------------------------

inline constexpr const char* select_file_exchange = "TYX_SELECT_FILE.TXT";
inline constexpr int open_request = -1;
inline constexpr int save_request = -2;

// The selection exchange with pathpick through TYX_SELECT_FILE.TXT: the
// chosen path, whole (blanks and "/" kept), or nothing for a cancel.
std::optional<std::string> select_file(FrameCore& core, int request_code);

// ---- the supplied files' key ------------------------------------------------

enum class ExampleFamily { none, benchmark, example, standard };

struct ExampleKey {
  ExampleFamily family = ExampleFamily::none;
  std::string key;  // two characters
};

// The words that tell the families: a benchmark word, the example words
// (each wins over the benchmark word), and the standard file's name (wins
// over both).
struct ExampleWords {
  std::vector<const char*> benchmark{"TEST"};
  std::vector<const char*> example{"XMPL"};
  const char* standard = "TYX3D.DAT";
};

// The family and key of a data file name: the key is the 7th and 8th
// character from the family word's first letter (TEST3D07.DAT gives "07");
// a key that does not fit within the 128 characters of a file-name field is
// two blanks.
ExampleKey example_key_of(const std::string& name, const ExampleWords& words = {});

// ---- ray table --------------------------------------------------------------

// One value of the ray state in a field of 28 characters: right-justified in
// the first 14, (1P,E14.4) when |v| < 1 or |v| >= 100, else (F14.4).
std::string ray_value_field(double v);
// A focus value in 11 characters: (1P,E11.3) when |v| < 0.1 or |v| >= 100,
// else (F11.4).
std::string focus_value_field(double v);

// ---- manual editor ----------------------------------------------------------

inline constexpr const char* find_caption = "Find";
inline constexpr const char* not_found_text = "String not found ";

// The number of characters of `text` up to and including the last
// non-blank one among its first n; 0 when they are all blanks.
std::size_t LEN_TRIM(const std::string& text, std::size_t n);

// Edit > Find and its Find button.
int FIND(FrameCore& core);
int MY_FIND(FrameCore& core);

// Edit > Copy, Cut, Paste on the window that has the focus (the Editor's
// text box, else the information box for Copy).
int EDIT_COPY(FrameCore& core);
int EDIT_CUT(FrameCore& core);
int EDIT_PASTE(FrameCore& core);

// The editor's text to scratch.tmp before a run; false when it could not
// be written.
bool write_editor_scratch(FrameCore& core);

// A modal box of `caption` with the lines (an empty line is an empty line)
// and a centred default OK button.
void show_ok_box(FrameCore& core, const char* caption, const std::vector<std::string>& lines);

// ---- boxes of the start-up and Help > About ---------------------------------

inline constexpr const char* welcome_caption = "Welcome to TYX programs";
inline constexpr const char* warned_caption = "Please be warned";
inline constexpr const char* advice_caption = "Names of data files and advice on subdividing";
inline constexpr const char* citation_caption = "Citation for TYX programs";
inline constexpr const char* welcome_check_label = "Do not show this screen for next 100 times";
inline constexpr const char* completion_check_label = "Do not show this screen again until the program is restarted";
// The completion box after Stop (both programs): under the stop line of the
// tracer, what the picture then shows.
inline constexpr const char* stopped_picture_line = "The picture shows the rays traced before the stop.";
inline constexpr const char* stopped_click_line = "Click on OK for the picture.";

// The start of the boxes of the start-up kind: caption, Escape closes,
// bold Times New Roman at `size` times the normal size; the thin
// three-dimensional border when `thin`.
gui::Description start_up_kind_box(const char* caption, double size = 1.1, bool thin = true);
// One centred bold line of such a box; an empty text is an empty line.
struct BoxTextLine {
  std::string text;
  gui::Rgb colour = gui::colour::black;
};
void add_centred_lines(gui::Description& d, const std::vector<BoxTextLine>& lines);
// The centred default OK button, 9 characters wide.
void add_ok_button_9(gui::Description& d);

void SECOND_BOX(FrameCore& core);
void ADVICE_BOX(FrameCore& core);
void CITATION_BOX(FrameCore& core);
// Help > About: the welcome box without its check box, the warning box and
// the advice box. Changes no file.
int ABOUT(FrameCore& core);

// ---- call-backs -------------------------------------------------------------

// Closure call-back of the information box and the Graphics windows: they
// cannot be closed by the user (they close with the main window).
int CLOSURE_CONTROL();

// OK of the modeless stop box: deletes the processed data file and the
// binary file, closes the main window and ends the program. Returns 1.
int STOP_CALLBACK(FrameCore& core);

// Stop of the ray-tracing window: enables the data builder's Close, Save
// and Save As when it holds the data, then asks the ray tracer to stop.
int ABORT_CALLBACK(FrameCore& core);

// The "Ray tracing" window of a run, the same in both programs: Pause,
// Resume and Step set `run_control` to 1, 2 and 3 (Stop is
// `ABORT_CALLBACK`, 4), the ray table below them. Minimised in batch mode;
// placed at the fractions of the screen the input data file gives (when
// the first is above 0.001), else at 0.65 and 0.6.
inline constexpr const char* ray_tracing_caption = "Ray tracing";
int PAUSE_CALLBACK(FrameCore& core);
int CONTINUE_CALLBACK(FrameCore& core);
int STEP_CALLBACK(FrameCore& core);
gui::WindowId open_ray_tracing_window(FrameCore& core, RayTable& table, int& keep_open,
                                      const std::array<double, 2>& position_fractions);
// A status line of the step tests into the table at its counter: the lines
// after it are blanked and the counter advances. False (nothing written)
// when the counter is past the table.
bool put_ray_status_line(RayTable& table, std::string_view text);

// How often the screen is brought up to date while a run draws its rays
// (the tracer yields after every drawn step): at most 30 times a second, so
// that the drawing costs no more than the run (both programs).
inline constexpr double screen_refreshes_per_second = 30.0;

// ---- Window > Arrange ---------------------------------------------------------

// The information box to (0, 0), 250 x 250, and the manual editing window,
// when it is open, beside it at (251, 0), 261 x 250. Returns the x at which
// the graphics windows go beside them (251, or 513 with the editor), so that
// no window covers the information box.
int arrange_text_windows(FrameCore& core);

// A graphics window that Arrange places at `at` of the frame region.
struct ArrangedWindow {
  gui::WindowId window;
  gui::Point at;
};
// The colour-scale window beside the first arranged window (the Graphics
// window): side + `height_beyond` high without its frame, at `offset` from
// the Graphics window's corner (the x past its drawing area), as the
// redraw of a colour map places it.
struct ColourScaleRoom {
  gui::Point offset;
  int height_beyond = 0;
};
// The side of the square drawing areas that Arrange gives the windows: at
// most `wanted`, made smaller where the frame region (its present size)
// cannot hold every window at its place with its title strip and borders,
// or the colour-scale window's height below its place (its frame taken as
// the Graphics window's), so that its bottom is not cut off; at least 50
// pixels.
int arranged_side(const FrameCore& core, int wanted, std::span<const ArrangedWindow> windows,
                  const ColourScaleRoom& scale);

// A menu call-back that, once done, ends the program when the calculation
// code or the data builder asked for it, and does the deferred commands.
gui::Action frame_command(FrameCore& core, std::function<int()> command);
// A File or Databuilder command (and Exit): chosen while a run is in
// progress, it waits until the run has ended.
gui::Action file_command(FrameCore& core, std::function<int()> command);

// After a call-back: ends the program when the calculation code or the data
// builder asked for it and no run is in progress (a modeless stop box is
// left for its OK), and does the commands deferred during a run.
void after_command(FrameCore& core);

}  // namespace tyx::frame3d
