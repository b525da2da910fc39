// The electrode editor and a cylinder dialog, the Cathodes window and the
// editor of the space-charge repeat elements as real windows of an X
// server (CI: xvfb-run): the toolkit shows them with their captions, they
// are drawn (the screenshots, kept beside the test programs in
// test-artefacts/, are not blank), and Cancel leaves the data as they were.
// Skipped when there is no display.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "builder3d/electrode_list.hpp"
#include "editor_support.hpp"
#include "platform/bitmap_file.hpp"

namespace tyx::builder3d {
namespace {

using testing::EditorBench;
using testing::example;
using testing::read_file;
using testing::ScopedWorkDir;

const gui::Node* window_node(const gui::Node& all, const std::string& caption) {
  for (const gui::Node& w : all.children) {
    if (w.label == caption) return &w;
  }
  return nullptr;
}

// How many pixels differ from the most frequent colour of the picture.
long long pixels_off_background(const gui::Image& img) {
  std::map<std::uint32_t, long long> counts;
  for (std::size_t i = 0; i + 2 < img.rgb.size(); i += 3) {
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

void keep_artefact(const std::string& name, const gui::Image& picture) {
  const std::filesystem::path dir = std::filesystem::path(TYX_BIN_DIR) / "test-artefacts";
  std::filesystem::create_directories(dir);
  gui::write_bmp((dir / name).string(), picture);
}

// The window as the toolkit shows it agrees with its description.
void expect_shown_as_described(gui::Gui& gui, const std::string& caption) {
  const gui::Node shown = gui.native_snapshot();
  const gui::Node* w = window_node(shown, caption);
  ASSERT_NE(w, nullptr) << caption;
  EXPECT_EQ(w->get("shown"), "1") << caption;
  EXPECT_EQ(w->get("x11_title"), caption);
  ASSERT_NE(window_node(gui.snapshot(), caption), nullptr) << caption;
}

TEST(EditorWindows, ElectrodeEditorAndCylinderDialogAppearAndAreDrawn) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  ScopedWorkDir dir;
  EditorBench b(gui::BackendKind::fltk);
  ASSERT_EQ(b.open("cylinders.dat", read_file(example("coaxial_cylinders.dat"))), 1);
  ASSERT_EQ(b.builder.electrodes.work.type_word, "cyl");

  ASSERT_EQ(EDIT_ELECTRODES(b.editors), 1);
  for (int k = 0; k < 5; ++k) b.gui.yield();
  expect_shown_as_described(b.gui, "Edit electrodes");
  const gui::WindowId editor = b.gui.find_window("Edit electrodes");
  const gui::Image editor_picture = b.gui.screenshot(editor);
  ASSERT_FALSE(editor_picture.empty());
  keep_artefact("electrode_editor.bmp", editor_picture);
  EXPECT_GT(pixels_off_background(editor_picture), 1000);  // labels, buttons and the text box

  // Edit opens the cylinder dialog, modal over the editor; the "user"
  // looks, types a radius and cancels.
  const double radius = b.builder.electrodes.items[0].radius1;
  gui::Image dialog_picture;
  b.gui.post([&] {
    for (int k = 0; k < 5; ++k) b.gui.yield();
    expect_shown_as_described(b.gui, "Cylindrical electrode");
    const gui::WindowId dialog = b.gui.find_window("Cylindrical electrode");
    dialog_picture = b.gui.screenshot(dialog);
    b.gui.type(dialog, "Radius", "7");
    b.gui.press(dialog, "Cancel");
  });
  ASSERT_TRUE(b.gui.press(editor, "Edit"));
  ASSERT_FALSE(dialog_picture.empty());
  keep_artefact("cylinder_dialog.bmp", dialog_picture);
  EXPECT_GT(pixels_off_background(dialog_picture), 1000);
  EXPECT_DOUBLE_EQ(b.builder.electrodes.work.radius1, radius);
  EXPECT_DOUBLE_EQ(b.builder.electrodes.items[0].radius1, radius);

  ASSERT_TRUE(b.gui.press(editor, "OK"));
  b.gui.yield();
  EXPECT_FALSE(b.gui.is_open(editor));
}

TEST(EditorWindows, CathodesWindowAndRepeatElementEditorAppearAndCancel) {
  if (gui::choose_backend(false) != gui::BackendKind::fltk) GTEST_SKIP() << "no X display";
  ScopedWorkDir dir;
  EditorBench b(gui::BackendKind::fltk);
  ASSERT_EQ(b.open("cathode.dat", read_file(testing::fixture("rays/the_temperature_electrodes.dat"))), 1);
  const int n = b.builder.sources.cathode.n;
  gui::Image cathodes_picture;
  b.gui.post([&] {
    for (int k = 0; k < 5; ++k) b.gui.yield();
    expect_shown_as_described(b.gui, "Cathodes");
    const gui::WindowId w = b.gui.find_window("Cathodes");
    cathodes_picture = b.gui.screenshot(w);
    b.gui.type(w, "Number N of cathode electrodes or segments", "9");
    b.gui.press(w, "Cancel");
  });
  ASSERT_EQ(edit_cathode(b.editors), 1);
  ASSERT_FALSE(cathodes_picture.empty());
  keep_artefact("cathodes_window.bmp", cathodes_picture);
  EXPECT_GT(pixels_off_background(cathodes_picture), 1000);
  EXPECT_EQ(b.builder.sources.cathode.n, n);

  ASSERT_EQ(b.open("repeat.dat", read_file(testing::fixture("rays/sc_tubes_regions_repeat_elements.dat"))), 1);
  const int elements = b.builder.repeats.list.number();
  gui::Image editor_picture;
  b.gui.post([&] {
    for (int k = 0; k < 5; ++k) b.gui.yield();
    expect_shown_as_described(b.gui, "Edit space charge repeat elements");
    const gui::WindowId w = b.gui.find_window("Edit space charge repeat elements");
    editor_picture = b.gui.screenshot(w);
    b.gui.press(w, "Delete");
    b.gui.press(w, "Cancel");
  });
  ASSERT_EQ(repeat_options(b.editors), 1);
  ASSERT_FALSE(editor_picture.empty());
  keep_artefact("repeat_elements_editor.bmp", editor_picture);
  EXPECT_GT(pixels_off_background(editor_picture), 1000);
  EXPECT_EQ(b.builder.repeats.list.number(), elements);
}

}  // namespace
}  // namespace tyx::builder3d
