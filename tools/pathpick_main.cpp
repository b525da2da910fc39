// pathpick: the outside file selector of tyx3d and tyx2d.
//
// The frame writes a request code into TYX_SELECT_FILE.TXT in the working
// directory (-1 open, -2 save) and starts pathpick without arguments; pathpick
// shows an open or a save chooser for data files and writes the reply into
// the same file (see select_file_exchange.hpp for both formats).
//
// Exit status: 0 when a reply (a chosen path or a cancel) was written, 1 when
// the exchange file could not be written.
//
// Test and batch hook: when the environment variable TYX_PATHPICK_REPLY is
// set, no window is opened and its value is the reply: a path is written as
// the chosen file, an empty value as a cancel. Only this stand-in tool reads
// the environment; the programs tyx3d and tyx2d take no configuration from it.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <FL/Fl.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_ask.H>

#include "tools/select_file_exchange.hpp"

namespace {

using tyx::tools::SelectRequest;

// Shows the chooser for `request` until the user picks a path the frame can
// take, or cancels (nothing).
std::optional<std::string> choose_interactively(SelectRequest request) {
  for (;;) {
    Fl_Native_File_Chooser chooser;
    if (request == SelectRequest::open_file) {
      chooser.type(Fl_Native_File_Chooser::BROWSE_FILE);
      chooser.title("Open data file");
    } else {
      // The frame itself asks before an existing file is replaced.
      chooser.type(Fl_Native_File_Chooser::BROWSE_SAVE_FILE);
      chooser.title("Save data file as");
      chooser.options(Fl_Native_File_Chooser::NEW_FOLDER);
    }
    chooser.filter("Data files\t*.dat\nAll files\t*");
    chooser.directory(".");
    const int result = chooser.show();
    if (result < 0) {
      std::fprintf(stderr, "pathpick: %s\n", chooser.errmsg());
      return std::nullopt;
    }
    if (result == 1 || chooser.filename() == nullptr) return std::nullopt;
    std::string path = chooser.filename();
    const std::string refusal = tyx::tools::path_refusal(path);
    if (refusal.empty()) return path;
    fl_alert("This file cannot be used: %s.\n%s", refusal.c_str(), path.c_str());
  }
}

}  // namespace

int main() {
  const std::string exchange(tyx::tools::select_file_exchange_name);
  const std::optional<SelectRequest> request = tyx::tools::read_select_request(exchange);

  // A cancel is written first, so that the frame never reads the request code
  // back as a reply, even when no window can be opened or pathpick is ended.
  if (!tyx::tools::write_select_reply(exchange, tyx::tools::cancel_reply())) {
    std::fprintf(stderr, "pathpick: cannot write %s\n", exchange.c_str());
    return 1;
  }
  if (!request) {
    std::fprintf(stderr, "pathpick: %s holds no request (-1 open, -2 save); replied cancel\n",
                 exchange.c_str());
    return 0;
  }

  std::optional<std::string> chosen;
  if (const char* reply = std::getenv("TYX_PATHPICK_REPLY")) {
    if (*reply != '\0') chosen = reply;
  } else {
    chosen = choose_interactively(*request);
  }
  if (!chosen) return 0;

  const std::string refusal = tyx::tools::path_refusal(*chosen);
  if (!refusal.empty()) {
    std::fprintf(stderr, "pathpick: %s; replied cancel\n", refusal.c_str());
    return 0;
  }
  if (!tyx::tools::write_select_reply(exchange, tyx::tools::chosen_reply(*chosen))) {
    std::fprintf(stderr, "pathpick: cannot write %s\n", exchange.c_str());
    return 1;
  }
  return 0;
}
