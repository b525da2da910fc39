// Reading the toolkit's own tree of windows (`Gui::native_snapshot`) in the
// tests that show real windows: a window by its caption, and where a node
// lies on the screen.
#pragma once

#include <sstream>
#include <string>

#include "platform/gui.hpp"

namespace tyx::testing {

// The window `caption` among the windows of the tree; null when absent.
inline const gui::Node* window_node(const gui::Node& all, const std::string& caption) {
  for (const gui::Node& w : all.children) {
    if (w.label == caption) return &w;
  }
  return nullptr;
}
// The node found lies inside the tree: a tree that ends with the expression
// (a snapshot taken in the call) would leave it dangling.
const gui::Node* window_node(gui::Node&& all, const std::string& caption) = delete;

// "x,y wxh" of a node's "screen" state.
inline gui::Rect screen_rect(const gui::Node& n) {
  gui::Rect r;
  char sep = 0;
  std::istringstream in(n.get("screen"));
  in >> r.x >> sep >> r.y >> r.width >> sep >> r.height;
  return r;
}

}  // namespace tyx::testing
