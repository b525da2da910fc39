// The data-file half of the File menu: choosing a file through the outside
// selector pathpick, opening it for running or for the data builder, saving
// the builder's data, and closing whatever is open, with the menu states and
// status lines that follow, and the closing of the run's channels.
//
// The exchange with pathpick goes through TYX_SELECT_FILE.TXT in the working
// directory: the frame writes the request code (-1 open, -2 save), starts
// pathpick without a shell and waits; pathpick leaves "0" (cancelled) or
// `1 "path"` (a quotation mark inside the path doubled). A selector that
// cannot be started, a cancel, a reply that still holds the request, or a
// reply without a readable path all count as a cancel; an old reply is
// removed before the selector starts.
#pragma once

#include <optional>
#include <string>

namespace tyx::frame3d {

struct Tyx3dState;

inline constexpr const char* select_file_exchange = "TYX_SELECT_FILE.TXT";
inline constexpr int open_request = -1;
inline constexpr int save_request = -2;

// The selection exchange: the chosen path, or nothing for a cancel.
std::optional<std::string> select_file(Tyx3dState& state, int request_code);

int FILE_OPEN(Tyx3dState& state);
int DATA_BUILDER_OPEN(Tyx3dState& state);
int DATA_BUILDER_CLOSE(Tyx3dState& state);
int DATA_BUILDER_SAVE(Tyx3dState& state);
int DATA_BUILDER_SAVEAS(Tyx3dState& state);
int CLOSE_CALLBACK(Tyx3dState& state);

// Sets status line k (1 or 2) to `text`, blank-padded or cut to 80
// characters, and shows it.
void set_status_line(Tyx3dState& state, int k, const std::string& text);

// The name in capital letters (for the word tests only).
std::string upper_case(std::string name);

// Whether the name holds a word of the supplied benchmark and example files
// ("TEST3D", "XMPL3D", "SHAP3D", "TYX3D.DAT"), or of the template file
// ("DEFAULT3", "TEMPLAT3"); compared in capitals.
bool is_supplied_file(const std::string& name);
bool is_template_file(const std::string& name);

// The name Save As writes: ".dat" appended when the fourth character from
// the end is not ".".
std::string save_as_name(const std::string& name);

}  // namespace tyx::frame3d
