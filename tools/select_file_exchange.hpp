#pragma once
// The file-selection exchange between a program frame and pathpick, through
// the file TYX_SELECT_FILE.TXT in the working directory.
//
// Request (written by the frame before it starts pathpick): one line holding
// the request code as an integer, -1 to choose a file to open, -2 to choose a
// name to save under.
//
// Reply (written by pathpick before it ends, replacing the request): one line,
//   0                       the user cancelled (or there was no valid request)
//   1 "<path>"              the chosen path, in double quotation marks; a
//                           quotation mark inside the path is doubled, as in
//                           a list-directed character value
// The path is at most `path_field_length` characters (bytes) long and holds no
// line end or other control character, so the frame's 128-character name field
// takes it whole; a longer path is never written (the reply is a cancel).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tyx::tools {

inline constexpr std::string_view select_file_exchange_name = "TYX_SELECT_FILE.TXT";
inline constexpr int open_request_code = -1;
inline constexpr int save_request_code = -2;
inline constexpr int chosen_status = 1;
inline constexpr int cancelled_status = 0;
// Length of the frame's file-name field.
inline constexpr std::size_t path_field_length = 128;

enum class SelectRequest { open_file, save_file };

// The request held by the exchange file: its first value, read in free format
// (blanks, commas or line ends end it). Nothing when the file is missing or
// its first value is not -1 or -2.
std::optional<SelectRequest> read_select_request(const std::filesystem::path& exchange_file);

// Why `path` cannot be handed to the frame (too long, empty, holds a control
// character); empty when it can.
std::string path_refusal(std::string_view path);

// The reply line (with its line end): the cancel line, or the chosen line
// with the quoted path.
std::string cancel_reply();
std::string chosen_reply(std::string_view path);

// Replaces the content of the exchange file with `reply`. False when the file
// could not be written completely.
bool write_select_reply(const std::filesystem::path& exchange_file, std::string_view reply);

}  // namespace tyx::tools
