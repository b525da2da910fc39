/*
 * Ends the pass with an error for either kind of cathode set; both overrides differ only in the
 * phrase they hand to one shared helper.
 */
#include "rays3d/tracer_standins.hpp"

#include <string>

namespace tyx {
namespace standin {

namespace {

// Only trailing blanks go, so "ab  " gives "ab"; an all-blank text gives an empty string.
std::string trimmed(const std::string& text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// The stop of a set whose rays this version cannot produce.
[[noreturn]] void stop_unbuilt(Session& session, const TracerRecords& records, const std::string& what) {
  MessageLines lines;
  CLEAR_S(lines);
  const std::string text = "The ray set with the keyword " + trimmed(records.pass.set_keyword) +
                           " cannot be traced:\n" + "this version of the program does not produce " + what +
                           " yet.";
  // Must come before the stop: that call does not return, so nothing placed after it would run.
  write_message_everywhere(session, lines, text);
  STOP_MESSAGE2(session, lines);
}

}  // namespace

void PendingRaySetSources::CATHODE_TRAJ(Session& session, TracerRecords& records) {
  stop_unbuilt(session, records, "cathode rays");
}

void PendingRaySetSources::LOADCATHODE(Session& session, TracerRecords& records) {
  stop_unbuilt(session, records, "user cathode laws");
}


}  // namespace standin
}  // namespace tyx
