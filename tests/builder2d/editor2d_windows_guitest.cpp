// Every dialog of the 2D builder's editors as a real window of an X server
// (CI: xvfb-run) and on the headless layer: it opens with its caption, the
// toolkit draws it (the screenshots, kept beside the test programs in
// test-artefacts/, are not blank), and Cancel (or the window's close)
// leaves the data as they were. The FLTK half is skipped without a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "builder3d/editors/shared_dialogs.hpp"
#include "editor2d_support.hpp"
#include "platform/bitmap_file.hpp"

namespace tyx::builder2d {
namespace {

using testing::EditorBench2d;
using testing::ScopedWorkDir;

// Counts the pixels that differ from the most frequent colour, which is taken as the background.
// Of 100 pixels with 90 grey and 10 black, 10 are counted; a picture in one colour, or an empty
// one, gives 0.
long long pixels_off_background(const gui::Image& img) {
  std::map<std::uint32_t, long long> counts;
  // Written as i + 2 < size because size() is unsigned: size() - 2 would wrap round to a huge
  // number for an empty picture. An incomplete pixel at the end is left out.
  for (std::size_t i = 0; i + 2 < img.rgb.size(); i += 3) {
    // The three bytes are packed into one number, red highest, to serve as the map's key.
    ++counts[(std::uint32_t{img.rgb[i]} << 16) | (std::uint32_t{img.rgb[i + 1]} << 8) | img.rgb[i + 2]];
  }
  long long most = 0;
  long long total = 0;
  for (const auto& [c, n] : counts) {
    most = std::max(most, n);
    total += n;
  }
  return total - most;
}

// Looks through the direct children only and returns the first with that caption, or null. The
// pointer leads into the tree passed in, so the caller has to keep the snapshot in a variable for
// as long as it uses the node.
const gui::Node* window_node(const gui::Node& all, const std::string& caption) {
  for (const gui::Node& w : all.children) {
    if (w.label == caption) return &w;
  }
  return nullptr;
}

// A dialog, how to open it from the electrode editor's state, and the
// button that leaves it without its edits.
struct DialogCase {
  // The caption serves both to find the window and to guard the script. It may be empty, as for
  // the file names dialog, and need not be unique in the table.
  const char* caption;
  std::function<void(Builder2dEditors&)> open;
  // Must match the button's label, including the & where there is one. Some entries leave by "OK"
  // instead; as nothing is typed first, the data must come out unchanged there too.
  const char* cancel = "Cancel";
};

// A builder with one voltage and one straight electrode, the electrode
// editor open on it.
void fill(EditorBench2d& b) {
  voltages v;
  v.clear_entry();
  v.constant = 1;
  v.values[0] = 1;
  b.builder.voltages.list.add(v);
  // Several dialogs, such as the sine and line-section ones, are given voltages.shown and not the
  // list, so the voltage is put in both places.
  b.builder.voltages.shown = v;
  Electrode e;
  e.second_end = {1, 1};
  e.voltage_numbers = {1, 1};
  e.subdivisions = 10;
  b.builder.electrodes.add(e);
}

// The text the builder would write, with the fault message added. Comparing this string before and
// after a dialog catches a changed value as well as a fault that was not there before.
std::string data_of(DataBuilder2d& b) {
  std::string fault;
  return compose_data_file(b, fault) + fault;
}

// The table is built once, on the first call, and returned by reference for both tests to share.
// Dialogs that are common with the 3D builder are handed the 2D builder's fields one by one, the
// others take just the editors.
const std::vector<DialogCase>& dialog_cases() {
  static const std::vector<DialogCase> cases{
      {"", [](Builder2dEditors& e) { GET_FILENAMES(e); }, "&Cancel"},
      {"Printing levels", [](Builder2dEditors& e) { PRINTING_LEVEL_CALLBACK(e); }},
      {"Symmetries", [](Builder2dEditors& e) { EDIT_SYMMETRIES(e); }},
      {"Segment information", [](Builder2dEditors& e) { EDIT_SEGMENT_INFO(e); }},
      {"Option for adaptive segmentation", [](Builder2dEditors& e) { get_adaptive_parameters(e); }, "OK"},
      {"Editing applied voltages and magnetic fields", [](Builder2dEditors& e) { EDIT_VOLTAGES_CALLBACK(e); }},
      {"Time dependent voltages",
       [](Builder2dEditors& e) {
         builder3d::time_dependence_callback(e, {e.builder.voltages.shown, e.builder.voltages.form,
                                                 e.builder.voltages.time_data_file_name});
       }},
      {"Sine-wave time dependence", [](Builder2dEditors& e) { builder3d::edit_sine_data(e, e.builder.voltages.shown); }},
      {"Line-section time dependence",
       [](Builder2dEditors& e) { builder3d::edit_linesection_data(e, e.builder.voltages.shown); }},
      {"Edit regular electrode", [](Builder2dEditors& e) { regular_parameters(e); }},
      {"Surface defined by users equations", [](Builder2dEditors& e) { users_parameters(e); }},
      {"Segment final number", [](Builder2dEditors& e) { advanced_electrode_options(e); }},
      {"Transform selected electrodes", [](Builder2dEditors& e) { transform_callback(e); }},
      {"Insert or add a new magnetic field element", [](Builder2dEditors& e) { insert_magnet(e); }, "&Cancel"},
      {"Potentials and Fields", [](Builder2dEditors& e) { edit_alongline(e); }, "&Cancel"},
      {"Lens properties", [](Builder2dEditors& e) { EDIT_FOCAL_PROPERTIES(e); }},
      {"Lens properties - list of voltages", [](Builder2dEditors& e) { edit_focusvolts(e); }},
      {"Tracing and screen options", [](Builder2dEditors& e) { EDIT_RAY_INFO(e); }},
      {"Edit near-axis distances",
       [](Builder2dEditors& e) {
         // The call wants a ray record besides the editors, so it gets a copy; the comparison
         // afterwards looks at the builder's own rays.
         ray_info backup = e.builder.rays;
         edit_near_axis(e, backup);
       }},
      {"Option for changing maximum step length", [](Builder2dEditors& e) { get_change_zte(e); }},
      {"Option for changing maximum step length", [](Builder2dEditors& e) { get_change_dlmax(e); }, "OK"},
      {"Option for restricting active segments when an electrode is hit",
       [](Builder2dEditors& e) { get_hitting_range(e); }},
      {"Setting up rays, space-charge, etc", [](Builder2dEditors& e) { EDIT_TRAJECTORIES_CALLBACK(e); }, "&Cancel"},
      {"Single rays", [](Builder2dEditors& e) { edit_trajectories(e); }, "&Cancel"},
      {"Non-meridional rays", [](Builder2dEditors& e) { edit_nonmeridional_singles(e); }, "&Cancel"},
      {"Go to a specified ray",
       [](Builder2dEditors& e) {
         // A local number, outside the builder's data, so the comparison afterwards does not cover
         // it.
         int number = 1;
         builder3d::edit_goto_ray(e, 3, number);
       }},
      {"Option for secondaries when an electrode is hit",
       [](Builder2dEditors& e) { builder3d::secondary_options(e, e.builder.ray_settings.secondaries); }},
      {"Scattering option",
       [](Builder2dEditors& e) { builder3d::get_scattering_filename(e, e.builder.tests.options.scattering_file); }},
      {"Timing information for pulsed space-charge beams",
       [](Builder2dEditors& e) { builder3d::get_time_info(e, e.builder.ray_sources.pulse_length, true); }, "OK"},
      {"Test planes", [](Builder2dEditors& e) { EDIT_SPECIAL_CALLBACK(e); }, "&Cancel"},
      {"Focussing method", [](Builder2dEditors& e) { SET_FOCUS_STATE(e); }},
      {"Step through voltages", [](Builder2dEditors& e) { edit_step_data(e); }},
      {"Focus information", [](Builder2dEditors& e) { edit_focus_data(e); }},
      {"Voltage step", [](Builder2dEditors& e) { edit_focus_voltages(e); }},
      {"Edit multiple focus points", [](Builder2dEditors& e) { edit_multiple_callback(e); }},
      {"Edit free multiple focus points", [](Builder2dEditors& e) { edit_freemultiple_callback(e); }},
      {"Edit voltage limits", [](Builder2dEditors& e) { edit_v_limits(e); }},
      {"Edit angle limits", [](Builder2dEditors& e) { edit_angle_limits(e); }},
      {"Parameters for maximising current at a focus",
       [](Builder2dEditors& e) {
         builder3d::maximise_current_options(e, e.builder.focus.acceptance_radius, e.builder.focus.second_radius);
       }},
      {"Beam source of rays", [](Builder2dEditors& e) { edit_disc_source(e); }, "&Cancel"},
      {"Disc source randomization options", [](Builder2dEditors& e) { edit_random_callback(e); }},
      {"Option for starting a beam away from a window", [](Builder2dEditors& e) { get_starting_param(e); }, "OK"},
      {"Lens coefficients", [](Builder2dEditors& e) { edit_lens_coeffs(e); }, "&Cancel"},
      {"Cathodes",
       [](Builder2dEditors& e) {
         // The source kind is set for this dialog alone and cleared straight after it. Left in
         // place it would still be there for the comparison, and for the later cases in the
         // toolkit test, which share one builder.
         e.builder.ray_sources.kind = "the";
         edit_cathode(e);
         e.builder.ray_sources.kind.clear();
       },
       "&Cancel"},
      {"Set cathode current parameters",
       [](Builder2dEditors& e) {
         cathode_source& c = e.builder.cathode;
         builder3d::cathode_current(e, {c.first_value, c.work_function, c.richardson_constant, c.t,
                                        c.temperature_form, c.current_density_form});
       }},
      {"Advanced options, mostly for nano-cathodes",
       [](Builder2dEditors& e) {
         char letter = ' ';
         builder3d::fe_set_parameters(e, letter, e.builder.ray_sources.nano_value);
       }},
      {"Advanced option for Schottky cathodes",
       [](Builder2dEditors& e) {
         char letter = ' ';
         builder3d::schottky_set_parameters(e, letter, e.builder.ray_sources.nano_value);
       }},
      {"Own ray data, read from a user-supplied file",
       [](Builder2dEditors& e) { builder3d::edit_own_raydata(e, e.builder.ray_sources.own_ray_data_name); }},
      {"Options for changing thickness of space-charge tubes", [](Builder2dEditors& e) { get_change_tube(e); }},
      {"Fraction of beam diameter",
       [](Builder2dEditors& e) {
         SpaceChargeSwitches& sc = e.builder.space_charge;
         builder3d::get_prop_diam(e, {sc.radius_mean_square, sc.radius_outer_ray, sc.diameter_fraction, sc.tube_size});
       },
       "OK"},
      {"Stochastic scattering option", [](Builder2dEditors& e) { get_stochastic_radius(e); }, "OK"},
      {"Option for changing averaging range for space-charges", [](Builder2dEditors& e) { get_change_range(e); }},
      {"Cathode iteration option", [](Builder2dEditors& e) { iteration_options(e); }},
      {"Insert or add a new space-charge repeat element", [](Builder2dEditors& e) { insert_space_charge(e); }},
      {"Single rays", [](Builder2dEditors& e) { single_ray(e); }},
      {"Uniform beam source of rays", [](Builder2dEditors& e) { uniform_disc_source(e); }},
      {"Repeat of previous rays", [](Builder2dEditors& e) { repeat_factor(e); }},
      {"Use ctrl+c, ctrl+x, ctrl+v to copy/cut/paste", [](Builder2dEditors& e) { EDIT_FOOTNOTE(e); }},
  };
  return cases;
}

// Unlike the dialogs in the table, this editor does not hold up its caller, so the test presses
// its buttons directly instead of queueing a script.
TEST(Editor2dWindows, RepeatEditorIsModelessAndClosesWithTheFile) {
  ScopedWorkDir dir;
  EditorBench2d b;
  fill(b);
  const std::string before = data_of(b.builder);
  ASSERT_EQ(edit_space_charge(b.editors), 1);
  const gui::WindowId editor = b.gui.find_window("Edit space charge repeat elements");
  ASSERT_TRUE(editor);
  EXPECT_TRUE(b.gui.is_open(editor));  // the call returned with the window open
  // The window is still open here, and the call must report success again.
  ASSERT_EQ(edit_space_charge(b.editors), 1);  // a second call brings it forward
  ASSERT_TRUE(b.gui.press(editor, "Cancel"));
  EXPECT_FALSE(b.gui.is_open(editor));
  EXPECT_EQ(data_of(b.builder), before);
  ASSERT_EQ(edit_space_charge(b.editors), 1);
  close_space_charge_editor(b.editors);
  // The window is looked up by caption again, as the id found above belongs to the first opening.
  EXPECT_FALSE(b.gui.is_open(b.gui.find_window("Edit space charge repeat elements")));
}

TEST(Editor2dWindows, EveryDialogOpensHeadlessAndCancelKeepsTheData) {
  for (const DialogCase& c : dialog_cases()) {
    ScopedWorkDir dir;
    EditorBench2d b;
    fill(b);
    ASSERT_EQ(EDIT_ELECTRODES(b.editors), 1);
    // Taken after the electrode editor has opened, so that the comparison covers the dialog alone.
    const std::string before = data_of(b.builder);
    // The script names the caption: another window would stop the test.
    b.gui.answer_next(c.caption).press(c.cancel);
    EXPECT_NO_THROW(c.open(b.editors)) << c.caption;
    // Without this check a dialog that never opened would pass, since the data would be unchanged
    // then too.
    EXPECT_EQ(b.gui.pending_answers(), 0u) << c.caption;
    EXPECT_EQ(data_of(b.builder), before) << c.caption;
  }
}

// One builder and one electrode editor serve the whole table here, so a case that left its window
// open or its data changed would disturb those after it.
TEST(Editor2dWindows, EveryDialogAppearsUnderTheToolkitAndIsDrawn) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  const std::filesystem::path artefacts = std::filesystem::path(TYX_BIN_DIR) / "test-artefacts";
  std::filesystem::create_directories(artefacts);
  ScopedWorkDir dir;
  EditorBench2d b(gui::BackendKind::fltk);
  fill(b);
  ASSERT_EQ(EDIT_ELECTRODES(b.editors), 1);
  // A few turns of the event loop let the toolkit show and draw the window before the snapshot and
  // the picture are taken.
  for (int k = 0; k < 5; ++k) b.gui.yield();
  const gui::WindowId editor = b.gui.find_window("Edit electrodes");
  ASSERT_TRUE(editor);
  {
    const gui::Node shown = b.gui.native_snapshot();
    const gui::Node* w = window_node(shown, "Edit electrodes");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->get("shown"), "1");
    const gui::Image picture = b.gui.screenshot(editor);
    gui::write_bmp((artefacts / "electrode_editor_2d.bmp").string(), picture);
    EXPECT_GT(pixels_off_background(picture), 1000);
  }
  // The pictures are numbered in table order, since a caption can be empty or occur twice and
  // would not make a distinct file name. An entry put in the middle shifts the numbers after it.
  int n = 0;
  for (const DialogCase& c : dialog_cases()) {
    const std::string before = data_of(b.builder);
    // Declared outside the posted function, which fills it while the dialog is open; by the time
    // it is checked the window is gone.
    gui::Image picture;
    // Has to be posted before the dialog is opened: c.open returns only once the window has
    // closed, so this function must run from inside the dialog's own event loop.
    b.gui.post([&] {
      for (int k = 0; k < 5; ++k) b.gui.yield();
      const gui::Node shown = b.gui.native_snapshot();
      const gui::Node* w = window_node(shown, c.caption);
      EXPECT_NE(w, nullptr) << c.caption;
      // A plain test instead of an ASSERT, which would return from the function before the press
      // below and leave the dialog waiting.
      if (w != nullptr) {
        EXPECT_EQ(w->get("shown"), "1") << c.caption;
      }
      const gui::WindowId id = b.gui.find_window(c.caption);
      picture = b.gui.screenshot(id);
      // The press comes last, because the snapshot and the picture need the window open.
      b.gui.press(id, c.cancel);
    });
    c.open(b.editors);
    // Also fails when the posted function never ran, as the picture would then still be empty.
    EXPECT_FALSE(picture.empty()) << c.caption;
    gui::write_bmp((artefacts / ("dialog2d_" + std::to_string(++n) + ".bmp")).string(), picture);
    EXPECT_GT(pixels_off_background(picture), 1000) << c.caption;
    EXPECT_EQ(data_of(b.builder), before) << c.caption;
  }
  // The modeless repeat-element editor.
  ASSERT_EQ(edit_space_charge(b.editors), 1);
  for (int k = 0; k < 5; ++k) b.gui.yield();
  const gui::WindowId repeats = b.gui.find_window("Edit space charge repeat elements");
  ASSERT_TRUE(repeats);
  {
    const gui::Node shown = b.gui.native_snapshot();
    const gui::Node* w = window_node(shown, "Edit space charge repeat elements");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->get("shown"), "1");
    const gui::Image picture = b.gui.screenshot(repeats);
    gui::write_bmp((artefacts / "repeat_editor_2d.bmp").string(), picture);
    EXPECT_GT(pixels_off_background(picture), 1000);
  }
  ASSERT_TRUE(b.gui.press(repeats, "Cancel"));
  b.gui.yield();
  // The reply has to be in place before the press, for a question that the electrode editor may
  // ask while it closes.
  b.ui.answers.push_back(false);
  ASSERT_TRUE(b.gui.press(editor, "Cancel"));
  // Gives the toolkit a turn to carry out the close before the window is checked.
  b.gui.yield();
  EXPECT_FALSE(b.gui.is_open(editor));
}

}  // namespace
}  // namespace tyx::builder2d
