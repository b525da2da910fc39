// File > Print graphics and File > Copy graphics to clipboard: the 2D views
// printed on the A4 600-dpi job in the area the user confirms, both cancels,
// the 3D view through the OpenGL view's routines into a page-sized
// off-screen context, and the clipboard picture of both views.
#include <gtest/gtest.h>

#include <filesystem>

#include "frame3d/field_maps.hpp"
#include "frame3d/print_commands.hpp"
#include "tests/frame3d/frame_test_support.hpp"

namespace tyx::frame3d {
namespace {

using testing::StartedFrame;
using testing::WorkingDirectory;
using tyx::testing::file_text;

// A frame whose 2D views show after a run.
struct PrintFrame {
  PrintFrame() {
    std::filesystem::copy_file(testing::fixture("sphere.dat"), "Sphere.dat");
    f.start();
    f.selector.replies = {"Sphere.dat"};
    EXPECT_TRUE(menu({"&File", "&Open for running and databuilding"}));
    EXPECT_TRUE(menu({"&Run", "&ZY view"}));
  }
  Tyx3dState& s() { return f.s(); }
  bool menu(const std::vector<std::string>& path) { return s().gui.choose_menu(s().windows.main_window, path); }
  bool print() { return menu({"&File", "&Print graphics"}); }
  WorkingDirectory dir;
  StartedFrame f;
};

// Pages of a PDF file as its page objects count them.
int pdf_pages(const std::string& path) {
  const std::string text = file_text(path);
  int pages = 0;
  for (std::size_t at = text.find("/Type /Page"); at != std::string::npos; at = text.find("/Type /Page", at + 1)) {
    if (text.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  return pages;
}

double field_value(const gui::Node& window, const std::string& label) {
  const gui::Node* n = window.find(label, "real_field");
  return n ? std::stod(n->get("value")) : -1.0;
}

const gui::Node* logged(const Tyx3dState& s, const std::string& caption) {
  for (const gui::ModalRecord& m : s.gui.modal_log()) {
    if (m.window.label == caption) return &m.window;
  }
  return nullptr;
}

TEST(PrintCommands, TwoDViewsArePrintedInTheProposedSquareOrTheConfirmedSize) {
  struct Case {
    const char* what;
    std::string horizontal;  // "" keeps the proposal
    std::string vertical;
    gui::Point area;
  };
  const std::vector<Case> cases{
      {"proposal", "", "", {4860, 4860}},
      {"10 cm", "10", "10", {2362, 2362}},
      {"too large", "40", "5", {4860, 1181}},
  };
  for (const Case& c : cases) {
    PrintFrame p;
    Tyx3dState& s = p.s();
    const gui::Point screen{s.windows.width, s.windows.height};
    s.gui.answer_next("Print").type("File name", "views.pdf");
    gui::Answer& setup = s.gui.answer_next(print_setup_caption);
    if (!c.horizontal.empty()) setup.type("Horizontal", c.horizontal).type("Vertical", c.vertical);
    ASSERT_TRUE(p.print()) << c.what;
    const gui::Node* dialog = logged(s, print_setup_caption);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NEAR(field_value(*dialog, "Horizontal"), 4960.0 / 600.0 * 2.54, 1e-6) << c.what;
    EXPECT_NEAR(field_value(*dialog, "Vertical"), 20.997, 5e-4) << c.what;
    const std::vector<gui::Point>& areas = s.plot.plot2d_areas;
    ASSERT_GE(areas.size(), 2u);
    EXPECT_EQ(areas[areas.size() - 2], c.area) << c.what;
    // The views are drawn on the screen again, at the window's own size.
    EXPECT_EQ(s.windows.width, screen.x);
    EXPECT_EQ(s.windows.height, screen.y);
    ASSERT_TRUE(std::filesystem::exists("views.pdf")) << c.what;
    EXPECT_EQ(pdf_pages("views.pdf"), 1) << c.what;
  }
}

TEST(PrintCommands, CancelledPrinterDialogOrPrintSetupPrintsNothingAndRedraws) {
  for (const bool setup_cancelled : {false, true}) {
    PrintFrame p;
    Tyx3dState& s = p.s();
    const int drawn = s.plot.plot2d_calls;
    if (setup_cancelled) {
      s.gui.answer_next("Print").type("File name", "views.pdf");
      s.gui.answer_next(print_setup_caption).press("C&ancel");
    } else {
      s.gui.answer_next("Print").type("File name", "views.pdf").press("Cancel");
    }
    ASSERT_TRUE(p.print());
    EXPECT_FALSE(std::filesystem::exists("views.pdf")) << setup_cancelled;
    EXPECT_EQ(s.plot.plot2d_calls, drawn + 1) << setup_cancelled;  // the screen only
    EXPECT_EQ(logged(s, print_setup_caption) != nullptr, setup_cancelled);
  }
}

TEST(PrintCommands, PrintFileThatCannotBeWrittenIsReported) {
  PrintFrame p;
  Tyx3dState& s = p.s();
  const int drawn = s.plot.plot2d_calls;
  s.gui.answer_next("Print").type("File name", "no/such/folder/views.pdf");
  ASSERT_TRUE(p.print());
  const gui::Node* error = logged(s, "Error");
  ASSERT_NE(error, nullptr);
  EXPECT_NE(error->find("The picture was not printed:", "text"), nullptr);
  EXPECT_EQ(s.plot.plot2d_calls, drawn + 1);  // the screen is drawn again
}

TEST(PrintCommands, ThreeDViewIsDrawnAfreshInAPageSizedContext) {
  PrintFrame p;
  Tyx3dState& s = p.s();
  ASSERT_TRUE(p.menu({"&3D"}));
  s.gui.answer_next("Print").type("File name", "view3d.pdf");
  ASSERT_TRUE(p.print());
  EXPECT_EQ(pdf_pages("view3d.pdf"), 1);
  // The display lists were built afresh for the page's context, and are
  // built again for the screen's own context at its next drawing.
  EXPECT_EQ(s.plot.rebuild_lists, 1);

  // Without a printer nothing is drawn.
  s.plot.rebuild_lists = 0;
  s.gui.answer_next("Print").type("File name", "again.pdf").press("Cancel");
  ASSERT_TRUE(p.print());
  EXPECT_EQ(s.plot.rebuild_lists, 0);
  EXPECT_FALSE(std::filesystem::exists("again.pdf"));
}

TEST(PrintCommands, ClipboardHoldsTheGraphicsAreaAndOneMorePixelOrTheThreeDView) {
  PrintFrame p;
  Tyx3dState& s = p.s();
  s.windows.width = 800;
  s.windows.height = 800;
  ASSERT_TRUE(p.menu({"&File", "Cop&y graphics to clipboard"}));
  EXPECT_EQ(s.gui.clipboard().image.width, 801);
  EXPECT_EQ(s.gui.clipboard().image.height, 801);
  ASSERT_TRUE(p.menu({"&3D"}));
  ASSERT_TRUE(p.menu({"&File", "Cop&y graphics to clipboard"}));
  // The 3D view's pixels, its width cut to a whole number of 3-byte pixels
  // of the bitmap's rows.
  const gui::Point view = s.gui.gl_size(opengl_region_id);
  EXPECT_EQ(s.gui.clipboard().image.height, view.y);
  EXPECT_LE(s.gui.clipboard().image.width, view.x);
  EXPECT_GT(s.gui.clipboard().image.width, view.x - 3);
}

}  // namespace
}  // namespace tyx::frame3d
