// The sheet "Edit magnetic elements" of the voltages window, its type
// chooser, the thirteen type dialogs and the dialog of scale factors.
#pragma once

#include <array>
#include <string>

#include "builder3d/editors/builder_editors.hpp"

namespace tyx::builder3d {

// What the sheet shows while its window is open.
struct MagneticSheet {
  std::string status;  // "magnetic element %u of %u"
  std::string text;    // the current element's lines
  int not_empty = 0;
  int scale_on = 0;
  int scale_button = 0;
  // What Cancel puts back besides the list.
  magnets shown_copy;
  bool scaling_copy = false;
  bool total_copy = true;
  double factor_copy = 1.0;
  std::array<double, 4> factors_copy{};
};

// On opening: the backup of the list, the first element shown.
void prepare_magnetic_sheet(BuilderEditors& editors, MagneticSheet& sheet);
// The page's controls, added to `d` (inside a sheet).
void add_magnetic_page(gui::Description& d, BuilderEditors& editors, MagneticSheet& sheet);
// OK of the window: the shown element stored, the scale option kept.
void store_magnetic_sheet(BuilderEditors& editors, MagneticSheet& sheet);
// Cancel of the window: the list and the scale settings as they were.
void cancel_magnetic_sheet(BuilderEditors& editors, MagneticSheet& sheet);

// The type chooser and the chosen type dialog on the shown record (reset
// first). Returns 2 when either was cancelled.
int insert_magnet(BuilderEditors& editors);
// The type dialog of the shown element's letter. Returns 2 when cancelled,
// when the shown element is as it was before.
int edit_magnet_type(BuilderEditors& editors);
// The dialog of scale factors. Returns 1.
int get_magnetic_scale(BuilderEditors& editors);

}  // namespace tyx::builder3d
