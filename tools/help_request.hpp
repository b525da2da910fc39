#pragma once
// The arguments of the help viewer tyx-help, the program the Help items start
// to show a topic of the help file:
//
//   tyx-help -TYX -#klink <topic> <help file> [--print-topic]
//
// -TYX names the help window type and is accepted and otherwise ignored;
// -#klink takes the next argument as the topic (a keyword of the help file's
// index, or several separated by ';'); one further argument names the help
// file (guide.chm when it is missing). A topic given with its surrounding
// double quotation marks, as on a Windows command line, loses them.
// --print-topic writes the topic to standard output instead of opening a
// window.

#include <span>
#include <string>
#include <string_view>

namespace tyx::tools {

struct HelpRequest {
  std::string topic;
  std::string help_file = "guide.chm";
  bool print_topic = false;
};

struct HelpArguments {
  HelpRequest request;
  std::string error;  // empty when the arguments were understood
};

// Reads the arguments that follow the program name.
HelpArguments parse_help_arguments(std::span<const std::string> arguments);

// The text the help window shows for `request`: the topic, and that its text
// is not available because there is no help file.
std::string help_window_text(const HelpRequest& request);

// One-line summary of the argument form, for error reports.
inline constexpr std::string_view help_usage =
    "usage: tyx-help -TYX -#klink \"topic\" guide.chm [--print-topic]";

}  // namespace tyx::tools
