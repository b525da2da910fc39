// What the builder's dialogs share: the state of a check box, the OK button
// that records that the dialog was accepted (a window's closing code is the
// number of the button that closed it among all its buttons, so it cannot
// tell OK from Cancel in a dialog with buttons above its OK), and the list
// buttons of a list editor page.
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

// The list buttons of a list editor page: Next, Previous, Insert, Delete
// and Add.
struct ListButtons {
  gui::Action next;
  gui::Action previous;
  gui::Action insert;
  gui::Action remove;
  gui::Action add;
};

// Adds the list buttons in that order; Next, Previous and Delete are greyed
// by `not_empty`. `access_keys`: the labels "&Next", "&Previous", ...
inline void add_list_buttons(gui::Description& d, const ListButtons& buttons, int* not_empty,
                             bool access_keys = false) {
  d.button(access_keys ? "&Next" : "Next", buttons.next, {.enabled = not_empty});
  d.button(access_keys ? "&Previous" : "Previous", buttons.previous, {.enabled = not_empty});
  d.button(access_keys ? "&Insert" : "Insert", buttons.insert);
  d.button(access_keys ? "&Delete" : "Delete", buttons.remove, {.enabled = not_empty});
  d.button(access_keys ? "&Add" : "Add", buttons.add);
}

}  // namespace tyx::builder3d
