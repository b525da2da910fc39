// The cathode information box, which the user can silence for the next ten
// runs. Its countdown is line 2 of splash.ini in the working directory; the
// other lines of the file (the welcome count and the dates) are kept as they
// stand.
#pragma once

#include "common/message_lines.hpp"
#include "common/session.hpp"

namespace tyx {

inline constexpr const char* splash_file = "splash.ini";
// The countdown after a tick: the next ten calls show no box.
inline constexpr int cathode_silence_countdown = 11;

// Counts the countdown down by one and shows the cathode box when it has
// reached 0 or less; a tick in the box's check box sets it to 11. Nothing in
// batch mode (splash.ini is not touched).
void CATHODE_MESSAGE(Session& session, const MessageLines& lines);

}  // namespace tyx
