// tyx-help: the help viewer that the Help buttons and menu items start with
// a topic of the help file. There is no help file with these programs, so the
// window names the topic and says that its text is not available.
// Arguments: see help_request.hpp. Exit status 0, or 2 for arguments it does
// not understand.

#include <cstdio>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include "tools/help_request.hpp"

namespace {

void close_window(Fl_Widget*, void* window) { static_cast<Fl_Window*>(window)->hide(); }

// The "TYX help" window. The text is shown in a text display, so that every
// character of a topic is shown as it is. Members are destroyed in reverse
// order: the widgets leave the window before it goes, and the buffer outlives
// the display that shows it.
struct HelpWindow {
  Fl_Text_Buffer text;
  Fl_Double_Window window{480, 220, "TYX help"};
  Fl_Text_Display display{10, 10, 460, 160};
  Fl_Return_Button close{380, 180, 90, 30, "Close"};

  explicit HelpWindow(const std::string& shown) {
    text.text(shown.c_str());
    display.buffer(&text);
    display.wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
    display.textsize(14);
    close.callback(close_window, &window);
    window.end();
    window.resizable(display);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const tyx::tools::HelpArguments parsed = tyx::tools::parse_help_arguments(arguments);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "tyx-help: %s\n%s\n", parsed.error.c_str(),
                 std::string(tyx::tools::help_usage).c_str());
    return 2;
  }
  if (parsed.request.print_topic) {
    std::printf("%s\n", parsed.request.topic.c_str());
    return 0;
  }
  HelpWindow help(tyx::tools::help_window_text(parsed.request));
  help.window.show();
  return Fl::run();
}
