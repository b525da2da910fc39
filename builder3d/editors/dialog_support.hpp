// What the builder's dialogs share: the state of a check box, the OK button that records that the
// dialog was accepted. (A window's closing code is the number of the button
// that closed it among all its buttons, so it cannot tell OK from Cancel in
// a dialog with buttons above its OK.)
#pragma once

#include "platform/gui_description.hpp"

namespace tyx::builder3d {

// A check box's state variable for a yes-or-no setting.
inline int flag(bool b) { return b ? 1 : 0; }

// The call-back of an OK button: runs `check` (none: accept), and when it
// lets the dialog close (0) sets `accepted` to 1.
inline gui::Action accept_on_ok(int& accepted, gui::Action check = {}) {
  return [&accepted, check] {
    const int result = check ? check() : 0;
    if (result == 0) accepted = 1;
    return result;
  };
}

}  // namespace tyx::builder3d
