// The page "Edit magnetic elements" of the 2D voltages editor: the shown
// element's lines, the list buttons and the scale option. It takes the
// list's backup when it is made; Cancel puts the list and the scale state
// back. Its list buttons carry access keys ("&Add"), which also tell them
// from the voltage page's buttons of the same names.
#pragma once

#include <array>
#include <string>

#include "builder2d/editors/builder2d_editors.hpp"
#include "builder3d/editors/list_page.hpp"

namespace tyx::builder2d {

struct MagnetPage {
  explicit MagnetPage(Builder2dEditors& e);
  MagnetPage(const MagnetPage&) = delete;
  MagnetPage& operator=(const MagnetPage&) = delete;

  void add_to(gui::Description& d);
  void ok();
  void cancel();
  void show();

  Builder2dEditors& editors;
  std::string status;
  std::string text;
  int not_empty = 0;
  int scale_on = 0;
  int scale_button = 0;
  int grid_shown = 0;
  bool copy_scale_on;
  bool copy_total;
  bool copy_components;
  double copy_total_factor;
  std::array<double, 4> copy_factors;
  builder3d::ListPage<magnets> page;
};

}  // namespace tyx::builder2d
