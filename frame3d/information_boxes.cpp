/*
 * Builds the modal information boxes and decides after a run whether a completion box appears.
 * completion_step reads two flags from splash3.ini, picks the one for the kind of run, and passes
 * a copy to the box, whose check box changes it. The file is rewritten when that copy comes back
 * different. The completion boxes share one layout in completion_box, and the welcome box adds its
 * check box at the start-up alone.
 */
#include "frame3d/information_boxes.hpp"

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/fortran_format.hpp"
#include "frame3d/tyx3d_state.hpp"
#include "rays3d/ray_set_lines.hpp"
#include "records3d/compiled_limits.hpp"

namespace tyx::frame3d {

namespace {

using gui::Description;
using gui::Rgb;

constexpr Rgb red = gui::colour::red;
constexpr Rgb blue = gui::colour::blue;
// The completion boxes: left-aligned text in the normal font, then the
// centred check box and OK.
int completion_box(Tyx3dState& s, const char* caption, const std::vector<std::string>& lines, int& do_not_show) {
  Description d;
  d.style(gui::Style::thin_3d).caption(caption);
  for (const std::string& line : lines) {
    // An empty string stands for a blank line: {"a", "", "b"} gives three lines with the middle
    // one blank.
    if (line.empty()) {
      d.new_line();
    } else {
      d.text(line).new_line();
    }
  }
  d.centre().check_box(completion_check_label, do_not_show).new_line();
  d.new_line();
  add_ok_button_9(d);
  return s.gui.run_modal(std::move(d));
}

// The two completion flags of splash3.ini (0 show, 1 do not show). A file
// that is missing or unreadable (removed, or rewritten by another program)
// counts as 0 0: the boxes are shown.
std::pair<int, int> read_completion_flags() {
  std::ifstream in("splash3.ini");
  std::string line;
  std::string all;
  while (std::getline(in, line)) all += line + "\n";
  fio::StringRecords records(all);
  int first = 0;
  int second = 0;
  // Any status but ok discards both values, even a first one that was already read, so half a
  // record cannot hide a box.
  if (fio::read_list(records, first, second) != fio::IoStat::ok) return {0, 0};
  return {first, second};
}

void write_completion_flags(int first, int second) {
  static const fio::Format two_i12("(2I12)");
  // Both flags are rewritten together, since truncation drops the old record; flags 0 and 1 make
  // one line of two 12-column fields.
  std::ofstream out("splash3.ini", std::ios::trunc);
  out << fio::write(two_i12, first, second) << '\n';
}

}  // namespace

void ABOUT_BOX(Tyx3dState& s, int& do_not_show, int from_menu) {
  Description d = start_up_kind_box(welcome_caption);
  add_centred_lines(d, {{"Welcome to TYX", red},
                    {"Based on the powerful, versatile and very accurate", blue},
                    {"Boundary Element Method (BEM).", red},
                    {""},
                    {"Click on Help for comprehensive information.", blue},
                    {"Many test and example data files are supplied to help in setting up", red},
                    {"and to illustrate the high accuracy and speed.", red},
                    {""},
                    {"Segments: " + std::to_string(limits3d::max_segments), blue},
                    {""}});
  if (from_menu == 0) {
    d.new_line();
    d.centre().check_box(welcome_check_label, do_not_show).new_line();
    d.new_line();
  } else {
    // From the menu there is no check box, so do_not_show keeps the value it came with.
    d.new_line().new_line();
  }
  add_ok_button_9(d);
  s.gui.run_modal(std::move(d));
}

int TRACING_FINISHED(Tyx3dState& s, int& do_not_show) {
  const RunResults& r = s.run_results;
  // Tested before rays_traced, so a run that was stopped does not get the text of a complete one.
  if (r.tracing_stopped != 0) {
    // Stop cut the tracing short: the box says so, and what the picture shows.
    const std::string line =
        user_stop_line(r.stopped_after_ray, r.stopped_set_rays, r.stopped_in_pass, r.stopped_pass_limit);
    return completion_box(s, "Ray tracing",
                          {line, "OK goes to 2D view.", "", stopped_picture_line, "", stopped_click_line, ""},
                          do_not_show);
  }
  // Exactly 1 selects the ray tracing text; any other value falls through to the Simulation text.
  if (r.rays_traced == 1) {
    return completion_box(s, "Ray tracing",
                          {"Ray tracing complete.", "OK goes to 2D view.", "", "Segments will be displayed in black,",
                           "rays in various colours and 1st test plane in green.", "",
                           "Click on OK for complete picture.", ""},
                          do_not_show);
  }
  return completion_box(s, "Simulation",
                        {"Simulation complete.", "OK goes to 2D view.", "", "Click on OK for complete picture.", ""},
                        do_not_show);
}

int QUICKVIEW_FINISHED(Tyx3dState& s, int& do_not_show) {
  return completion_box(s, "Quick view", {"Surface charges have not been calculated.", "", ""}, do_not_show);
}

int show_startup_boxes(Tyx3dState& s) {
  int do_not_show = 0;
  ABOUT_BOX(s, do_not_show, 0);
  SECOND_BOX(s);
  ADVICE_BOX(s);
  CITATION_BOX(s);
  return do_not_show;
}

void completion_step(Tyx3dState& s) {
  if (s.session.flags.batch_mode != 0) return;
  // The first flag belongs to normal runs and the second to view-only runs. With 0 0 in the file,
  // a tick after a view-only run writes 0 1: the next view-only run shows no box, but a normal run
  // still does.
  const auto [first, second] = read_completion_flags();
  if (s.session.flags.view_only_run == 0) {
    if (first != 0) return;
    int copy = first;
    TRACING_FINISHED(s, copy);
    // Written on a change alone, so closing the box without a tick leaves the file as it was, or
    // absent; the flag of the other kind of run is passed through unchanged.
    if (copy != first) write_completion_flags(copy, second);
  } else {
    if (second != 0) return;
    int copy = second;
    QUICKVIEW_FINISHED(s, copy);
    if (copy != second) write_completion_flags(first, copy);
  }
}

}  // namespace tyx::frame3d
