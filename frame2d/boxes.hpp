// The boxes of tyx2d: the welcome, hints, tactics and diagnostic boxes,
// the one-line warning, the completion box after a run, the box that
// describes a supplied data file, and the ray table's text.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frame3d/frame_core.hpp"
#include "platform/image.hpp"

namespace tyx::frame2d {

struct Tyx2dState;

inline constexpr const char* hints_caption = "Hints";
inline constexpr const char* tactics_caption = "Tactics";
inline constexpr const char* diagnostic_caption = "Diagnostic";
inline constexpr const char* example_box_caption_2d = "Test or example file";
inline constexpr const char* no_row_line = "Information on this data file is in Help.";
inline constexpr const char* closing_line = "Higher accuracy can of course be obtained by using more segments.";

int ABOUT_BOX(Tyx2dState& state, int& dont_show, int no_check_box);
int TIPS_BOX(Tyx2dState& state, int& tip);
int THIRD_BOX(Tyx2dState& state);
int STOP_BOX(Tyx2dState& state);
// A modal "Warning" with one text (at most 75 characters).
int WARNING(Tyx2dState& state, const std::string& text);
// The completion box: "Ray tracing" after a run with rays, else "Simulation".
int TRACING_FINISHED(Tyx2dState& state, int& flag);

// The family and number of a supplied file of tyx2d: "TEST" a benchmark,
// "XMPL" or "VEDA2Z" an example (over "TEST"), "TYX2D.DAT" the standard file.
frame3d::ExampleKey example_key_2d(const std::string& name);

struct ExampleLine2D {
  std::string text;
  bool blank_after = false;
  gui::Rgb colour = gui::colour::red;
};

// The lines of the box for a key, the closing line included where the row
// has one; nothing for a name outside the families.
std::optional<std::vector<ExampleLine2D>> example_box_lines(const frame3d::ExampleKey& key);

// The box for a supplied file; the caller's name is not changed.
void TESTFILE_BOX(Tyx2dState& state, const std::string& file_name);

// The ray table: `state` holds r (or x), z, vr, vz, kinetic energy,
// potential and time; `voltages` the applied voltages by number (element 0
// unused). Both set `ray_table.line` after their lines.
using RayState2D = std::array<double, 7>;
void PRNT_TRJ(Tyx2dState& state, const RayState2D& ray);
// Shows the ray table again after a writer changed it (while the
// ray-tracing window is open).
void refresh_ray_table(Tyx2dState& state);
void PRNT_TRJ2(Tyx2dState& state, const RayState2D& ray, std::span<const double> voltages);

}  // namespace tyx::frame2d
