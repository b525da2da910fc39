/*
 * Reads the request code out of the exchange file and writes the reply line back over it. Reading
 * maps every failure to "no request", so a caller needs only one test. The reply builders do not
 * check the path: path_refusal has to be asked first, because a line end inside the path would
 * break the one-line reply.
 */
#include "tools/select_file_exchange.hpp"

#include <charconv>
#include <fstream>
#include <iterator>

namespace tyx::tools {

std::optional<SelectRequest> read_select_request(const std::filesystem::path& exchange_file) {
  // Anything but a readable regular file (missing, a directory, unreadable)
  // holds no request.
  std::error_code file_error;
  if (!std::filesystem::is_regular_file(exchange_file, file_error)) return std::nullopt;
  std::string content;
  try {
    std::ifstream in(exchange_file, std::ios::binary);
    if (!in) return std::nullopt;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return std::nullopt;
  }

  // First value of a free-format read: skip blanks and line ends, take the
  // characters up to the next separator.
  const std::string_view separators = " \t\r\n,/";
  const std::size_t begin = content.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return std::nullopt;
  // A leading comma or slash gives an empty value here, which the number conversion below rejects.
  std::size_t end = content.find_first_of(separators, begin);
  if (end == std::string::npos) end = content.size();
  std::string_view value = std::string_view(content).substr(begin, end - begin);
  if (value.starts_with('+')) value.remove_prefix(1);

  int code = 0;
  const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), code);
  // The whole value must be the number: "-1x" converts to -1 but leaves "x" over, so it is no
  // request.
  if (error != std::errc() || rest != value.data() + value.size()) return std::nullopt;
  if (code == open_request_code) return SelectRequest::open_file;
  if (code == save_request_code) return SelectRequest::save_file;
  return std::nullopt;
}

std::string path_refusal(std::string_view path) {
  if (path.empty()) return "the path is empty";
  if (path.size() > path_field_length) {
    return "the path is longer than " + std::to_string(path_field_length) + " characters";
  }
  for (const char c : path) {
    // Where char is signed, bytes from 0x80 up would be negative and count as control characters
    // without this cast.
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7f) return "the path holds a line end or another control character";
  }
  return {};
}

std::string cancel_reply() { return std::to_string(cancelled_status) + "\n"; }

std::string chosen_reply(std::string_view path) {
  std::string reply = std::to_string(chosen_status) + " \"";
  for (const char c : path) {
    // For example, a"b is written as 1 "a""b".
    if (c == '"') reply += '"';
    reply += c;
  }
  reply += "\"\n";
  return reply;
}

bool write_select_reply(const std::filesystem::path& exchange_file, std::string_view reply) {
  std::ofstream out(exchange_file, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out) return false;
  out.write(reply.data(), static_cast<std::streamsize>(reply.size()));
  // Closing flushes the buffered bytes, so a write that fails only at that point still shows in
  // the result.
  out.close();
  return !out.fail();
}

}  // namespace tyx::tools
