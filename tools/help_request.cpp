/*
 * Turns the viewer's argument list into a request or a one-line error, and composes the window
 * text from a request. The parser walks the list once and stops at the first argument it cannot
 * take. A caller must test the error before using the request, which may be only partly filled by
 * then.
 */
#include "tools/help_request.hpp"

namespace tyx::tools {
namespace {

// The topic without one pair of surrounding double quotation marks.
std::string unquoted(const std::string& topic) {
  // The size test keeps a lone quotation mark, which is both front and back, from passing as a
  // pair.
  if (topic.size() >= 2 && topic.front() == '"' && topic.back() == '"') {
    return topic.substr(1, topic.size() - 2);
  }
  return topic;
}

}  // namespace

HelpArguments parse_help_arguments(std::span<const std::string> arguments) {
  HelpArguments parsed;
  bool have_topic = false;
  bool have_help_file = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-TYX") continue;
    if (argument == "--print-topic") {
      parsed.request.print_topic = true;
    } else if (argument == "-#klink") {
      if (i + 1 == arguments.size()) {
        parsed.error = "-#klink must be followed by the help topic";
        return parsed;
      }
      // Consuming the next argument here lets a topic begin with '-'; a repeated -#klink replaces
      // the earlier topic.
      parsed.request.topic = unquoted(arguments[++i]);
      have_topic = true;
    } else if (argument.starts_with('-')) {
      parsed.error = "unknown option " + argument;
      return parsed;
    } else if (!have_help_file) {
      parsed.request.help_file = argument;
      have_help_file = true;
    } else {
      parsed.error = "more than one help file named: " + argument;
      return parsed;
    }
  }
  if (!have_topic) parsed.error = "no help topic was given (-#klink \"topic\")";
  return parsed;
}

std::string help_window_text(const HelpRequest& request) {
  return "Help topic:\n" + request.topic +
         "\n\nThe text of this topic is not available: the help file " + request.help_file +
         " is not installed with this program.\n";
}

}  // namespace tyx::tools
