#include "rays3d/tracer_standins.hpp"

namespace tyx {
namespace standin {

void READ_PREVIOUS_RAYS(Session& session, TracerRecords&) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines,
                           "The previously calculated rays cannot be used:\n"
                           "this version of the program does not read the Ray coordinates file yet.");
  STOP_MESSAGE2(session, lines);
}

}  // namespace standin
}  // namespace tyx
