/*
 * Batch runs get every text on standard error and the caller's default as each answer, while the
 * recording variant keeps the questions and plays back scripted answers. Neither waits for a user.
 */
#include "builder3d/builder_ui.hpp"

#include <iostream>

namespace tyx::builder3d {

void ConsoleBuilderUi::warning(const std::string& text) {
  std::cerr << "Warning:\n" << text << '\n';
  std::cerr.flush();
}

bool ConsoleBuilderUi::ask_yes_no(const std::vector<std::string>& lines, bool default_yes) {
  std::cerr << "Warning:\n";
  for (const std::string& line : lines) std::cerr << line << '\n';
  std::cerr << (default_yes ? "(answered Yes)" : "(answered No)") << '\n';
  std::cerr.flush();
  return default_yes;
}

void ConsoleBuilderUi::console(const std::string& text) {
  std::cerr << text << '\n';
  std::cerr.flush();
}

// Only notes the request; the caller has to look at end_requested and end with end_code. A second
// request replaces the first code.
void ConsoleBuilderUi::request_program_end(int exit_code) {
  end_requested = true;
  end_code = exit_code;
}

bool RecordingBuilderUi::ask_yes_no(const std::vector<std::string>& lines, bool default_yes) {
  questions.push_back(lines);
  // Once the script is used up the default applies; front() on an empty deque would be undefined.
  if (answers.empty()) return default_yes;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

int RecordingBuilderUi::ask_yes_no_cancel(const std::vector<std::string>& lines, int default_answer) {
  questions.push_back(lines);
  if (choices.empty()) return default_answer;
  const int answer = choices.front();
  choices.pop_front();
  return answer;
}

}  // namespace tyx::builder3d
