/*
 * Reads splash_file into memory, lowers the countdown on its second line by one and writes the
 * file back before deciding whether to show the box, so each call outside batch mode counts. A
 * tick writes the file again from the same lines, with the countdown raised.
 */
#include "common/cathode_message.hpp"

#include <fstream>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"

namespace tyx {

namespace {

std::vector<std::string> splash_lines() {
  std::vector<std::string> lines;
  std::ifstream in(splash_file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// k counts from 1; a missing or unreadable line gives 0, so without the file the countdown becomes
// -1 and the box is shown.
int integer_of(const std::vector<std::string>& lines, std::size_t k) {
  int value = 0;
  if (k > lines.size() || fio::read_list(lines[k - 1], value) != fio::IoStat::ok) return 0;
  return value;
}

// Writes the welcome count and the countdown on lines 1 and 2, free-format,
// and every further line as it was.
void rewrite(std::vector<std::string> lines, int welcome_count, int countdown) {
  static const fio::Format i12("(I12)");
  if (lines.size() < 2) lines.resize(2);
  lines[0] = fio::write(i12, welcome_count);
  lines[1] = fio::write(i12, countdown);
  std::ofstream out(splash_file, std::ios::trunc);
  for (const std::string& line : lines) out << line << '\n';
}

}  // namespace

void CATHODE_MESSAGE(Session& session, const MessageLines& lines) {
  if (session.flags.batch_mode != 0) return;
  const std::vector<std::string> file = splash_lines();
  const int welcome_count = integer_of(file, 1);
  int countdown = integer_of(file, 2) - 1;
  rewrite(file, welcome_count, countdown);
  // From 11, ten calls store 10 down to 1 and stop here; the eleventh stores 0 and goes on.
  if (countdown >= 1) return;
  if (session.ui->cathode_box(lines)) {
    countdown = cathode_silence_countdown;
    rewrite(file, welcome_count, countdown);
  }
}

}  // namespace tyx
