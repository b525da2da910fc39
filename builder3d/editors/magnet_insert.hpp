// The dialog "Insert or add a new magnetic field element" of both data
// builders: the user picks a magnetic field type from the program's list, the
// shown element is cleared and the type's dialog opens on it; Cancel in either
// dialog puts the element back as it was.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/editor_context.hpp"
#include "platform/gui_description.hpp"

namespace tyx::builder3d {

// The list box's size and the three buttons' labels of one program.
struct MagnetChoiceLayout {
  int width = 60;
  int rows = 13;
  const char* ok = "OK";
  const char* cancel = "Cancel";
  const char* help = "Help";
};

// `editors` holds the builder whose `magnets.shown` is the element;
// `type_dialog(editors, letter)` is the program's dialog of one type (2: Cancel).
// 1 when an element was made, 2 when nothing changed.
template <class Editors, std::size_t N, class TypeDialog>
int insert_magnet_element(Editors& editors, const std::array<std::pair<const char*, char>, N>& choices,
                          const char* help_topic, const MagnetChoiceLayout& layout, TypeDialog type_dialog) {
  std::vector<std::string> rows;
  for (const auto& [text, letter] : choices) rows.emplace_back(text);
  int chosen = 1;
  int activated = 0;
  const std::string topic_before = editors.requested_help_topic;
  gui::Description d;
  d.caption("Insert or add a new magnetic field element");
  d.text("Select a magnetic field type:").new_line();
  d.list_box(rows, chosen,
             {.width = layout.width, .rows = layout.rows, .label = "Magnetic field types", .on_activate = [&activated] {
                activated = 1;
                return 0;
              }});
  d.new_line();
  editors.requested_help_topic = help_topic;
  int accepted = 0;
  d.button(layout.ok, accept_on_ok(accepted), {.is_default = true});
  d.button(layout.cancel);
  d.button(layout.help, [&editors] { return global_help(editors); });
  editors.gui.run_modal(std::move(d));
  editors.requested_help_topic = topic_before;
  if ((accepted == 0 && activated == 0) || chosen < 1 || chosen > static_cast<int>(choices.size())) return 2;
  auto& m = editors.builder.magnets.shown;
  const auto before = m;
  m.clear_entry();
  if (type_dialog(editors, choices[static_cast<std::size_t>(chosen - 1)].second) == 2) {
    m = before;
    return 2;
  }
  return 1;
}

}  // namespace tyx::builder3d
