// The records that the frames of tyx3d and tyx2d share: the open data file,
// the command line of a batch run, the windows and their controls, the
// manual editor, the ray table, the start-up surroundings and the frame's
// own flags. They live in the frame core (frame_core.hpp) of each program's
// state object.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/edit_buffer.hpp"
#include "platform/gui_description.hpp"

namespace tyx::frame3d {

// Length of the frame's file-name fields; names are kept as chosen, never
// padded, and never longer than this.
inline constexpr std::size_t name_field_length = 128;
// Characters of the command line that are looked at.
inline constexpr std::size_t command_line_examined = 119;
inline constexpr int status_line_length = 80;

// Region identifiers of the drawing areas.
inline constexpr int graphics_region_id = 122;
inline constexpr int opengl_region_id = 1;

// Cursor selector values.
inline constexpr int arrow_cursor = 1;

// The open data file. The five state words are the grey states of the data
// builder's File items and of the Databuilder menu. Whether the data builder
// holds the data is kept in its own flag: the Stop button of a run enables
// the builder's items whatever opened the file, and a run must still know
// what holds the data.
struct CurrentDataFile {
  int open_builder = 1;      // word 1: Open for running and databuilding
  int close_builder = 0;     // word 2: Close data builder
  int save_builder = 0;      // word 3: Save (data builder file)
  int save_as_builder = 0;   // word 4: Save As (data builder file)
  int databuilder_menu = 0;  // word 5: the Databuilder menu
  bool builder_holds_data = false;
  // Names exactly as the selector or the command line gave them; an
  // upper-case copy is made only where words are compared.
  std::string data_file_name;  // the data builder's file
  std::string run_file_name;   // what Run runs and shows
};

// What a batch command line gave (the data file, the segment dump file and
// the dump switch).
struct BatchInfo {
  std::string data_file_name;
  std::string dump_file_name;
  int dump_switch = 0;
};

// The main window, the information box and the two graphics windows.
struct GraphicsWindow {
  gui::WindowId main_window;
  gui::WindowId info_box;
  gui::WindowId graphics;
  gui::WindowId display3d;
  int graphics_open = 0;   // keep-open control of the Graphics window
  int display3d_open = 0;  // keep-open control of the 3D-Display
  int width = 0;           // graphics width and height in pixels
  int height = 0;
  int cursor = arrow_cursor;
  // The free-standing "3D view" tool window of the 3D display mode.
};

// The manual editor: the text box's state (text, caret, selection, changed
// flag), its window, and the Find settings, which last for the life of the
// program.
inline constexpr std::size_t find_text_length = 30;

struct ManualEditor {
  gui::EditBuffer text;  // editor_state
  gui::WindowId window;
  std::string find_text;  // at most 30 characters; blank at start
  int match_case = 0;
  int search_backwards = 0;
};

// The window of a run's ray tracing: its keep-open control and the table it
// shows, 20 lines of 40 characters with one attribute byte per character.
inline constexpr int ray_table_lines = 20;
inline constexpr int ray_table_width = 40;

struct RayTable {
  RayTable() { blank(); }
  void blank() {
    lines.fill(std::string(ray_table_width, ' '));
    attributes.fill(0);
  }
  std::array<std::string, ray_table_lines> lines;
  std::array<std::uint8_t, ray_table_lines * ray_table_width> attributes{};
  int line = 1;  // ray_table_line: the line the next writer fills
};

// What the program takes from its surroundings at start-up; tests give
// their own values.
struct Date {
  int year = 0;
  int month = 0;
  int day = 0;
};

struct StartupEnvironment {
  std::string command_line;  // the program's arguments joined by blanks
  Date today;
  // The arguments one by one, as the system delivers them to the program
  // (a name with blanks is one argument); when given they decide the batch
  // run, and the command line is only shown.
  std::optional<std::vector<std::string>> arguments;
};

// The frame's own flags.
struct FrameFlags {
  int manual_editing = 0;      // manual.dat holds today's date
  int external_selector = 1;   // every Open and Save As goes through pathpick
  int close_permitted = 1;     // 0 after a close that did not complete
  int manual_editor_open = 0;  // the manual editing window exists
  int editor_window_open = 0;  // its keep-open control
  int main_window_open = 0;    // keep-open control of the main window
  int ray_line_limit = 75000;  // ray data lines after which the ray tracer warns
  int run_in_progress = 0;
  int text_window_lines = 5000;  // first number of maxlines.dat
};

}  // namespace tyx::frame3d
