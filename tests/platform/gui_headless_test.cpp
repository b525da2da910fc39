// The window layer on its headless backend: widgets, state bindings,
// closing rules and the scripted answers to modal windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/units.hpp"
#include "platform/gui.hpp"

namespace tyx::gui {
namespace {

// ---- menus ----------------------------------------------------------------------------

TEST(HeadlessMenus, GreyAndCheckStatesAreReadFromTheirIntegers) {
  Gui gui;
  int run_enabled = 0;
  int rays = 0;
  int chosen = 0;
  Description d;
  // grey() and check() bind the integer itself, not its present value. Later assignments therefore
  // show in the next snapshot without a call to update(), and 0 means grey or unticked.
  d.caption("Main").menu(submenu("&Run", {menu_item("&ZY view", [&] { ++chosen; return 1; })}).grey(run_enabled));
  d.menu(submenu("&View", {menu_item("&Rays", [&] { rays = rays ? 0 : 1; return 1; }).check(rays)}));
  const WindowId w = gui.open(std::move(d));

  EXPECT_EQ(gui.snapshot().find("&Run")->get("enabled"), "0");
  EXPECT_FALSE(gui.choose_menu(w, {"&Run", "&ZY view"}));  // grey: refused
  EXPECT_EQ(chosen, 0);

  run_enabled = 1;  // a command enables Run; the menu shows it when it next opens
  // A menu is found with or without the "&" of its label.
  EXPECT_EQ(gui.snapshot().find("Run")->get("enabled"), "1");
  EXPECT_TRUE(gui.choose_menu(w, {"Run", "ZY view"}));
  EXPECT_EQ(chosen, 1);

  EXPECT_EQ(gui.snapshot().find("&Rays")->get("checked"), "0");
  // The call-back alone flips rays. The tick mark has no state of its own and follows the
  // variable.
  EXPECT_TRUE(gui.choose_menu(w, {"&View", "&Rays"}));
  EXPECT_EQ(rays, 1);
  EXPECT_EQ(gui.snapshot().find("&Rays")->get("checked"), "1");
  EXPECT_FALSE(gui.choose_menu(w, {"&View", "&Axes"}));  // no such item
  EXPECT_FALSE(gui.choose_menu(w, {"&View"}));           // a menu, not an item
}

TEST(HeadlessMenus, ItemsAppendedToAnExistingMenuKeepTheirLabelsAsGiven) {
  Gui gui;
  Description d;
  d.menu(submenu("&Databuilder", {menu_item("&File names")}));
  // The menu is looked up by its label while the description is still being built; the result is
  // false if there is no such menu, as on the next line.
  EXPECT_TRUE(d.append_to_menu("&Databuilder", menu_item("Sy&mmetries")));
  EXPECT_FALSE(d.append_to_menu("&Nothing", menu_item("x")));
  // The leading blanks belong to the label, so they must survive unchanged and are needed to find
  // the menu again.
  d.menu(submenu(std::string(35, ' ') + "&Help", {menu_item("About")}));
  gui.open(std::move(d));
  const Node tree = gui.snapshot();
  const Node* db = tree.find("&Databuilder");
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(db->children.size(), 2u);
  EXPECT_EQ(db->children[1].label, "Sy&mmetries");
  EXPECT_NE(tree.find(std::string(35, ' ') + "&Help"), nullptr);
  // For display a single "&" is dropped, and a doubled one stands for one real "&".
  EXPECT_EQ(display_label("Save &As"), "Save As");
  EXPECT_EQ(display_label("Fish && chips"), "Fish & chips");
}

TEST(HeadlessMenus, AMenuCallBackReturningZeroClosesItsWindow) {
  Gui gui;
  int open = 0;
  Description d;
  d.menu(submenu("&File", {menu_item("E&xit", [] { return 0; })})).keep_open(open);
  const WindowId w = gui.open(std::move(d));
  // Opening the window writes -1 into its control variable, and closing it writes 0 back, so the
  // program can read from the integer whether the window is open.
  EXPECT_EQ(open, -1);
  // The result says that the item was found and run; it is true even though the call-back's 0 has
  // closed the window by then.
  EXPECT_TRUE(gui.choose_menu(w, {"&File", "E&xit"}));
  EXPECT_FALSE(gui.is_open(w));
  EXPECT_EQ(open, 0);
}

// ---- closing rules ----------------------------------------------------------------------

TEST(HeadlessWindows, KeepOpenControlClosesTheWindowAndItsAttachedWindows) {
  Gui gui;
  int main_open = 0;
  int graphics_open = 0;
  int ray_window = 0;
  const WindowId main = gui.open(Description().caption("TYX3D").keep_open(main_open));
  const WindowId info = gui.open(Description().caption("Information").attach_to(main));
  const WindowId graphics = gui.open(Description().caption("Graphics").attach_to(main).keep_open(graphics_open));
  // This window is not attached to main, so it has to be closed through its own control before the
  // test can expect an empty window list.
  const WindowId rays = gui.open(Description().caption("Ray tracing").keep_open(ray_window));
  EXPECT_EQ(main_open, -1);
  EXPECT_EQ(graphics_open, -1);
  EXPECT_EQ(gui.snapshot(graphics).get("attached_to"), "TYX3D");

  ray_window = 0;  // set without update: nothing happens yet
  EXPECT_TRUE(gui.is_open(rays));
  // update() receives the variable itself, and that is how the window bound to it is found. The
  // layer acts on the 0 only here.
  gui.update(ray_window);
  EXPECT_FALSE(gui.is_open(rays));

  // One 0 takes down main and with it both attached windows. Their own controls are not touched by
  // the test, yet graphics_open returns to 0, since closing through the owner resets it as well.
  main_open = 0;
  gui.update(main_open);
  EXPECT_FALSE(gui.is_open(main));
  EXPECT_FALSE(gui.is_open(info));
  EXPECT_FALSE(gui.is_open(graphics));
  EXPECT_EQ(graphics_open, 0);
  EXPECT_TRUE(gui.windows().empty());
  gui.update(main_open);  // closing a window that is not open does nothing
}

TEST(HeadlessWindows, ClosureCallBackCanRefuseTheUsersClose) {
  Gui gui;
  int refuse = 1;
  int asked = 0;
  // The return value follows the rule of the button call-backs: nonzero keeps the window open, 0
  // lets it close. The call-back runs on each request, so asked reaches 2.
  const WindowId w = gui.open(Description().caption("Graphics").on_close([&] {
    ++asked;
    return refuse;
  }));
  EXPECT_FALSE(gui.request_close(w));
  EXPECT_TRUE(gui.is_open(w));
  refuse = 0;
  EXPECT_TRUE(gui.request_close(w));
  EXPECT_FALSE(gui.is_open(w));
  EXPECT_EQ(asked, 2);
}

TEST(HeadlessWindows, EscapeClosesOnlyWindowsThatAllowIt) {
  Gui gui;
  const WindowId plain = gui.open(Description().caption("a"));
  const WindowId esc = gui.open(Description().caption("b").escape_closes());
  // The result tells whether the window closed, so a plain window answers false and stays.
  EXPECT_FALSE(gui.escape(plain));
  EXPECT_TRUE(gui.is_open(plain));
  EXPECT_TRUE(gui.escape(esc));
  EXPECT_FALSE(gui.is_open(esc));
}

TEST(HeadlessWindows, ButtonCallBacksKeepOrCloseTheirWindow) {
  Gui gui;
  int presses = 0;
  int pause = 0;
  Description d;
  d.caption("Ray tracing");
  // Returning 1 keeps the window and returning 0 closes it. press() gives true in both cases,
  // because it reports that the button was pressed and not what became of the window.
  d.button("&Pause", [&] { pause = 1; return 1; }, {.width = 6});
  d.button("St&op", [&] { ++presses; return 0; }, {.width = 6});
  const WindowId w = gui.open(std::move(d));
  EXPECT_TRUE(gui.press(w, "Pause"));
  EXPECT_EQ(pause, 1);
  EXPECT_TRUE(gui.is_open(w));
  EXPECT_TRUE(gui.press(w, "St&op"));
  EXPECT_EQ(presses, 1);
  EXPECT_FALSE(gui.is_open(w));
}

TEST(HeadlessWindows, AButtonCanCloseItsWindowFromItsOwnCallBack) {
  Gui gui;
  int control = 0;
  Description d;
  d.keep_open(control);
  d.button("OK", [&] {
    // Opening has set control to -1, so the 0 has to be written here before update() can close
    // anything. The later return of 1 asks to keep a window that is already gone, and must not
    // bring it back or fail.
    control = 0;
    gui.update(control);  // the window goes while its call-back still runs
    return 1;
  });
  const WindowId w = gui.open(std::move(d));
  EXPECT_TRUE(gui.press(w, "OK"));
  EXPECT_FALSE(gui.is_open(w));
}

// ---- bound values -----------------------------------------------------------------------

TEST(HeadlessBindings, UpdateShowsTheNewValueOfBoundControls) {
  Gui gui;
  std::string line1(80, ' ');
  double fraction = 0.0;
  Description d;
  d.begin_status_box().status_text(line1, 80).end_box();
  d.progress_bar(fraction);
  gui.open(std::move(d));
  line1 = "Select Run (Alt-R) to run file: ";
  fraction = 0.25;
  // Only line1 is announced, yet the progress bar below also shows 0.25: a snapshot reads the
  // bound variables at the moment it is taken.
  gui.update(line1);
  const Node tree = gui.snapshot();
  EXPECT_EQ(tree.find("", "status")->get("value"), line1);
  EXPECT_EQ(tree.find("", "progress_bar")->get("value"), "0.25");
}

TEST(HeadlessBindings, NumberFieldsApplyTheirLimitsWhenTheyLoseTheFocus) {
  Gui gui;
  int points = 16;
  double minimum = 0.0;
  Description d;
  d.caption("Contour parameters");
  // The text in front of a field serves as its name for type() and find(), also when a tab stands
  // between them, as with "Minimum value".
  d.text("Number of grid points:").int_field(points, {.width = 4, .min = 5, .max = 200, .step = 5});
  d.new_line().text("Minimum value").tab().real_field(minimum, {.min = -10.0, .max = 10.0});
  const WindowId w = gui.open(std::move(d));

  struct FieldCase {
    std::string field;
    std::string typed;
    bool accepted;
    int points;
    double minimum;
  };
  // The rows run in order on one window, so each expects the values left by the rows before it.
  // Numbers outside the limits are accepted and moved to the nearest one: 500 becomes 200, 3
  // becomes 5, and -1.5e1, which is -15, becomes -10. Blanks around a number and a plus sign are
  // allowed. Text that is not a whole number, such as "abc", "4.5" or nothing, is refused and
  // leaves 40 standing.
  const std::vector<FieldCase> cases{
      {"Number of grid points:", "500", true, 200, 0.0},
      {"Number of grid points:", "  3 ", true, 5, 0.0},
      {"Number of grid points:", "+40", true, 40, 0.0},
      {"Number of grid points:", "abc", false, 40, 0.0},
      {"Number of grid points:", "4.5", false, 40, 0.0},
      {"Number of grid points:", "", false, 40, 0.0},
      {"Minimum value", "-1.5e1", true, 40, -10.0},
      {"Minimum value", "2.5", true, 40, 2.5},
      {"Minimum value", "x2", false, 40, 2.5},
  };
  // Both variables are checked in each round, so an entry that reached the wrong field would show.
  // The typed text is printed to tell which row failed.
  for (const FieldCase& c : cases) {
    EXPECT_EQ(gui.type(w, c.field, c.typed), c.accepted) << c.typed;
    EXPECT_EQ(points, c.points) << c.typed;
    EXPECT_DOUBLE_EQ(minimum, c.minimum) << c.typed;
  }
  const Node tree = gui.snapshot();
  // The kind is given as well, because the text in front of the field carries the same label.
  const Node* field = tree.find("Number of grid points:", "int_field");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->get("min"), "5");
  EXPECT_EQ(field->get("step"), "5");
}

TEST(HeadlessBindings, TextFieldsKeepAtMostTheirMaximumLength) {
  Gui gui;
  std::string name = "old";
  Description d;
  d.text("File name").text_field(name, {.width = 20, .max_length = 8});
  const WindowId w = gui.open(std::move(d));
  // Typing replaces the old content. Text that is too long is still accepted but cut to its first
  // 8 characters.
  EXPECT_TRUE(gui.type(w, "File name", "a_rather_long_name.dat"));
  EXPECT_EQ(name, "a_rather");
}

TEST(HeadlessBindings, RadioGroupsInIndexAndFlagForms) {
  Gui gui;
  int level = 2;  // index form: one variable
  int none = 1, symmetric = 0, anti = 0;  // flag form: one variable per button
  int checks = 0;
  Description d;
  // The three buttons form a group by sharing level. A button is on while the variable equals its
  // number, so the starting value 2 shows "partial" as set.
  d.radio("nearly zero", level, 1).radio("partial", level, 2).radio("most", level, 3).new_line();
  // Here each button has a variable of its own, and only the common group name ties them together.
  // Choosing one sets its variable to 1 and the others of the group to 0.
  d.radio("none", none, 1, {.group = "x=0", .action = [&] { ++checks; return 1; }});
  d.radio("symmetric", symmetric, 1, {.group = "x=0", .action = [&] { ++checks; return 1; }});
  d.radio("antisymmetric", anti, 1, {.group = "x=0", .action = [&] { ++checks; return 1; }});
  const WindowId w = gui.open(std::move(d));
  EXPECT_EQ(gui.snapshot().find("partial")->get("value"), "1");
  EXPECT_TRUE(gui.choose(w, "most"));
  EXPECT_EQ(level, 3);
  EXPECT_TRUE(gui.choose(w, "antisymmetric"));
  EXPECT_EQ(none, 0);
  EXPECT_EQ(symmetric, 0);
  EXPECT_EQ(anti, 1);
  EXPECT_EQ(level, 3);  // the other group is untouched
  // Only the chosen button's action runs, even though "none" was switched off by the same choice.
  EXPECT_EQ(checks, 1);
}

TEST(HeadlessBindings, GreyControlsIgnoreTheUser) {
  Gui gui;
  int mesh = 0;
  double spacing = 1.0;
  int stop = 0;
  Description d;
  // The field keeps the address of mesh and looks at it when used, so setting mesh to 1 below is
  // enough to free both controls without an update().
  d.text("Mesh spacing").real_field(spacing, {.enabled = &mesh});
  d.check_box("Stop if electrode crossed", stop, {.enabled = &mesh});
  const WindowId w = gui.open(std::move(d));
  EXPECT_FALSE(gui.type(w, "Mesh spacing", "2"));
  EXPECT_FALSE(gui.tick(w, "Stop if electrode crossed"));
  EXPECT_EQ(gui.snapshot().find("Mesh spacing", "real_field")->get("enabled"), "0");
  mesh = 1;
  EXPECT_TRUE(gui.type(w, "Mesh spacing", "2"));
  EXPECT_TRUE(gui.tick(w, "Stop if electrode crossed"));
  EXPECT_DOUBLE_EQ(spacing, 2.0);
  EXPECT_EQ(stop, 1);
}

TEST(HeadlessBindings, ListBoxSelectionAndDoubleClick) {
  Gui gui;
  int chosen = 1;
  Description d;
  d.text("Select an electrode type:").new_line();
  d.list_box({"sph  sphere", "cyl  cylinder", "tri  triangle"}, chosen,
             {.width = 70, .rows = 19, .label = "types", .on_activate = [] { return 0; }});
  d.button("OK", {}, {.is_default = true});
  const WindowId w = gui.open(std::move(d));
  // Entries are numbered from 1, so 3 is the triangle. A single click stores the number and does
  // not run on_activate.
  EXPECT_TRUE(gui.select(w, "types", 3));
  EXPECT_EQ(chosen, 3);
  EXPECT_TRUE(gui.is_open(w));
  EXPECT_FALSE(gui.select(w, "types", 4));  // beyond the list
  // The last argument makes this a double click: it stores 2 and runs on_activate, whose 0 closes
  // the window.
  EXPECT_TRUE(gui.select(w, "types", 2, true));  // double click acts as OK
  EXPECT_EQ(chosen, 2);
  EXPECT_FALSE(gui.is_open(w));
}

TEST(HeadlessBindings, PropertySheetPagesHoldTheirControls) {
  Gui gui;
  int a = 0;
  int b = 0;
  Description d;
  d.caption("Printing levels").begin_sheet();
  // page() starts a new page and ends the one before it, so the box belongs to the first page and
  // the check box to the second. The button comes after end_sheet() and so lies outside the sheet.
  d.page("Segments and charges").begin_box("Printing level").radio("all", a, 1).end_box();
  d.page("Rays").check_box("Output min and max coordinates of traced rays", b);
  d.end_sheet();
  d.button("OK");
  const WindowId w = gui.open(std::move(d));
  const Node tree = gui.snapshot(w);
  const Node* sheet = tree.find("", "sheet");
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->children.size(), 2u);
  EXPECT_EQ(sheet->children[0].label, "Segments and charges");
  EXPECT_EQ(sheet->children[1].label, "Rays");
  EXPECT_NE(sheet->children[0].find("Printing level", "box"), nullptr);
  // A control on the second page can be reached by its label without turning to that page first.
  EXPECT_TRUE(gui.tick(w, "Output min and max coordinates of traced rays"));
  EXPECT_EQ(b, 1);
  // Buttons are numbered from 1 in the order they are added; run_modal returns this number when a
  // button without a call-back ends the window.
  EXPECT_EQ(tree.find("OK")->get("number"), "1");
}

TEST(HeadlessBindings, TextAreasAndTextArrays) {
  Gui gui;
  std::string tip = "Tip 1";
  std::string footnote;
  std::vector<std::string> table(20, std::string(40, ' '));
  // One attribute byte for each character: 20 rows x 40 columns = 800.
  std::vector<std::uint8_t> attributes(800, 0);
  Description d;
  d.text_area(tip, {.width = 55, .rows = 10, .label = "tip"});
  d.text_area(footnote, {.width = 60, .rows = 20, .read_only = false, .max_length = 256000, .label = "footnote"});
  d.text_array(table, attributes, 28, 14);
  const WindowId w = gui.open(std::move(d));
  // The first text area does not set read_only and refuses typing, so read-only is the default.
  // The footnote has to turn it off explicitly.
  EXPECT_FALSE(gui.type(w, "tip", "changed"));  // read-only
  EXPECT_TRUE(gui.type(w, "footnote", "line 1\nline 2"));
  EXPECT_EQ(footnote, "line 1\nline 2");
  table[0] = "direct method of ray tracing            ";
  // A single element of the bound array is enough to announce a change. The new row is padded with
  // blanks to the 40 characters of the others.
  gui.update(table[0]);
  EXPECT_EQ(gui.snapshot().find("", "text_array")->get("value").substr(0, 28), "direct method of ray tracing");
}

TEST(HeadlessBindings, BitmapButtonSetsItsStateWhenPressed) {
  Gui gui;
  int state = 0;
  int rotated = 0;
  Description d;
  d.bitmap_button({Image(16, 16, colour::white), Image(16, 16, colour::blue), Image(16, 16, colour::black)}, state,
                  [&] { ++rotated; return 1; });
  const WindowId w = gui.open(std::move(d));
  const Node tree = gui.snapshot();
  const Node* b = tree.find("", "bitmap_button");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->get("value"), "0");
  // The button has no label, so the empty string finds it. Pressing it sets state to 1 and also
  // runs the call-back.
  EXPECT_TRUE(gui.press(w, ""));
  EXPECT_EQ(state, 1);
  EXPECT_EQ(rotated, 1);
}

// ---- literal text -----------------------------------------------------------------------

TEST(HeadlessText, TextIsShownLiterallyAndOnlyMessagesReadMarkup) {
  Gui gui;
  Description d;
  d.text("Last data line is:").new_line();
  d.text("cyl %tc[red] 5 %bf 100% & more &&").new_line();  // a data line: literal
  // message() takes the colour codes out of the text and applies them, so the node is found under
  // the bare words. "%s" stays as it is because no values are filled in.
  d.message("%tc[red]File %s cannot be read%tc[black]").new_line();
  // A percent sign followed by a blank is kept, while the code at the end vanishes, leaving "Done
  // 100% " with its last blank.
  d.message("Done 100% %`bf");
  gui.open(std::move(d));
  const Node tree = gui.snapshot();
  // Everything in a data line has to survive, including the doubled "&", since it may repeat what
  // a user's file contains.
  const Node* data = tree.find("cyl %tc[red] 5 %bf 100% & more &&", "text");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->get("colour"), "");  // black: no colour change
  const Node* msg = tree.find("File %s cannot be read", "text");
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->get("colour"), "255,0,0");
  EXPECT_NE(tree.find("Done 100% ", "text"), nullptr);
}

// ---- modal windows and the script -------------------------------------------------------

Description error_box(std::string line) {
  Description d;
  d.style(Style::no_maxminbox).caption("Error message and advice for restarting").escape_closes();
  d.text(std::move(line)).new_line();
  // The button has no call-back; pressing it closes the window, and run_modal returns its number.
  d.new_line().new_line().centre().button("OK", {}, {.width = 9, .is_default = true});
  return d;
}

TEST(HeadlessModal, WithoutAScriptTheDefaultButtonIsPressed) {
  Gui gui;
  // With no answer queued the default button ends the window. It is the first button, so the
  // result is 1.
  EXPECT_EQ(gui.run_modal(error_box("Error, zero radius")), 1);
  ASSERT_EQ(gui.modal_log().size(), 1u);
  // The record holds a picture of the window taken before it went, which is why its labels and
  // style can be read while windows() is already empty.
  const ModalRecord& r = gui.modal_log()[0];
  EXPECT_EQ(r.window.label, "Error message and advice for restarting");
  EXPECT_EQ(r.window.get("style"), "no_maxminbox");
  EXPECT_NE(r.window.find("Error, zero radius"), nullptr);
  EXPECT_EQ(r.window.find("OK")->get("centred"), "1");
  EXPECT_EQ(r.closing_code, 1);
  EXPECT_TRUE(gui.windows().empty());
}

TEST(HeadlessModal, ScriptPressesTicksTypesAndEscapes) {
  Gui gui;
  int do_not_show = 0;
  // run_modal takes over the description it is given, so a function builds a fresh one for each
  // run. The bound do_not_show is the same variable every time.
  auto cathode_box = [&] {
    Description d;
    d.caption("Cathode message").escape_closes();
    d.text("The cathode is set up").new_line();
    d.centre().check_box("Do not show this screen in next 10 runs", do_not_show).new_line();
    d.centre().button("OK", {}, {.width = 9, .is_default = true});
    return d;
  };
  // A caption in answer_next() must match the window that opens. The only step is the tick, and
  // with no button named, the default OK then closes the window with 1.
  gui.answer_next("Cathode message").tick("Do not show this screen in next 10 runs");
  EXPECT_EQ(gui.run_modal(cathode_box()), 1);
  EXPECT_EQ(do_not_show, 1);

  // Without a caption the answer fits whatever window comes next. Escape gives 0, a number that no
  // button has.
  gui.answer_next().escape();
  do_not_show = 0;
  EXPECT_EQ(gui.run_modal(cathode_box()), 0);

  // Yes / No / Cancel with access keys.
  auto question = [] {
    Description d;
    d.caption("Warning").text("File x.dat").new_line().text("already exists,").new_line();
    d.centre().button("&Yes", {}, {.width = 6, .is_default = true}).button("&No", {}, {.width = 6});
    d.button("Cancel", {}, {.width = 9});
    return d;
  };
  // "No" finds "&No", the second button, hence 2. It does not work the other way round: "&Cancel"
  // below does not find "Cancel".
  gui.answer_next().press("No");
  EXPECT_EQ(gui.run_modal(question()), 2);
  gui.answer_next().press("&Cancel");  // no button of that label: a script error
  EXPECT_THROW(gui.run_modal(question()), ScriptError);
  // After the script error the window must be gone and the answer used up. Otherwise the next run
  // would meet the same wrong step instead of pressing Yes by default.
  EXPECT_TRUE(gui.windows().empty());
  EXPECT_EQ(gui.run_modal(question()), 1);  // default: Yes
  const Node* yes = gui.modal_log().back().window.find("&Yes");
  ASSERT_NE(yes, nullptr);
  EXPECT_EQ(yes->get("default"), "1");

  // A caption that does not match is an error at once, and the answer is still taken from the
  // queue, so it cannot spoil a later window.
  gui.answer_next("Something else");
  EXPECT_THROW(gui.run_modal(question()), ScriptError);
  EXPECT_EQ(gui.pending_answers(), 0u);
}

TEST(HeadlessModal, DialogFieldsAndCallBacksFromTheScript) {
  Gui gui;
  double x = 1.0, y = 2.0, z = 3.0;
  int applied = 0;
  auto dialog = [&] {
    Description d;
    d.caption("Point light source").style(Style::thin_3d);
    d.text("X").real_field(x).new_line().text("Y").real_field(y).new_line().text("Z").real_field(z).new_line();
    d.button("Apply", [&] { ++applied; return 1; });  // stays open
    d.button("OK", {}, {.is_default = true}).button("Cancel");
    return d;
  };
  // The steps run in the order written. Apply is button 1 but returns 1, so the window stays for
  // the next step; OK is button 2 and gives the closing code. Y has no step and keeps its value.
  gui.answer_next("Point light source").type("X", "10").type("Z", "-5").press("Apply").press("OK");
  EXPECT_EQ(gui.run_modal(dialog()), 2);
  EXPECT_DOUBLE_EQ(x, 10.0);
  EXPECT_DOUBLE_EQ(y, 2.0);
  EXPECT_DOUBLE_EQ(z, -5.0);
  EXPECT_EQ(applied, 1);
  // A window without a default button closes with code 0 after its steps.
  Description plain;
  plain.caption("Hints").button("Next tip", [] { return 1; });
  EXPECT_EQ(gui.run_modal(std::move(plain)), 0);
}

TEST(HeadlessModal, NestedModalWindowsTakeTheNextAnswers) {
  Gui gui;
  int outer_code = -1;
  int inner_code = -1;
  auto inner = [] {
    Description d;
    d.caption("Go to a specified ray").button("OK", {}, {.is_default = true}).button("Cancel");
    return d;
  };
  Description outer;
  outer.caption("Single rays");
  outer.button("GoTo", [&] {
    // The inner window runs to its end inside the outer button's call-back, while the outer window
    // still has its answer in progress.
    inner_code = gui.run_modal(inner());
    return 1;
  });
  outer.button("OK", {}, {.is_default = true});
  // Answers are taken in the order in which the windows open, so the outer one must be queued
  // first. Swapped, the captions would not match and the script would fail.
  gui.answer_next("Single rays").press("GoTo");
  gui.answer_next("Go to a specified ray").press("Cancel");
  outer_code = gui.run_modal(std::move(outer));
  EXPECT_EQ(inner_code, 2);
  // GoTo returns 1 and leaves the outer window open. Its steps are then used up, so the default
  // OK, its second button, closes it with 2.
  EXPECT_EQ(outer_code, 2);
  EXPECT_EQ(gui.modal_log().size(), 2u);
}

TEST(HeadlessModal, PrinterDialogOffersAFileAndCanBeCancelled) {
  Gui gui;
  // Without a script the default button accepts the name that was offered.
  EXPECT_EQ(gui.printer_dialog("picture.pdf"), std::optional<std::string>("picture.pdf"));
  // Blanks around the typed name are removed before it is returned.
  gui.answer_next("Print").type("File name", "  other.pdf ").press("OK");
  EXPECT_EQ(gui.printer_dialog("picture.pdf"), std::optional<std::string>("other.pdf"));
  gui.answer_next("Print").press("Cancel");
  // Cancel and Escape both give an empty optional, so the caller needs only one test for "do not
  // print".
  EXPECT_FALSE(gui.printer_dialog("picture.pdf").has_value());
  gui.answer_next("Print").escape();
  EXPECT_FALSE(gui.printer_dialog("picture.pdf").has_value());
}

TEST(HeadlessModal, ProgressWindowShowsItsFractionAndAsksItsCloseCallBack) {
  Gui gui;
  std::string status = "Calculating";
  double fraction = 0.0;
  int control = 0;
  int cancel = 0;
  // The window is bound to status, fraction and control. The call-back notes the wish to cancel
  // and returns 0, which lets the window close; closing then leaves control at 0.
  const WindowId w = gui.open(progress_window("Calculating surface charges", status, fraction, control, [&] {
    cancel = 1;
    return 0;
  }));
  fraction = 0.5;
  gui.update(fraction);
  EXPECT_EQ(gui.snapshot(w).find("", "progress_bar")->get("value"), "0.5");
  EXPECT_EQ(gui.snapshot(w).find("", "progress_bar")->children.size(), 0u);
  EXPECT_TRUE(gui.request_close(w));
  EXPECT_EQ(cancel, 1);
  EXPECT_EQ(control, 0);
}

// ---- text windows, regions, clipboard, events ---------------------------------------------

TEST(HeadlessText, TextWindowShowsTheChannelAndKeepsAtMostTheLimit) {
  Gui gui;
  gui.set_text_window_line_limit(3);
  Description d;
  d.caption("Information").text_window(2, 53, 10).copy_on_ctrl_c();
  gui.open(std::move(d));
  // The sink is a function that adds text to the window of channel 2, so a writer needs to know
  // nothing about windows.
  auto sink = gui.text_sink(2);
  for (int k = 1; k <= 5; ++k) sink("line " + std::to_string(k));
  EXPECT_EQ(gui.text_of(2), "line 3\nline 4\nline 5");
  sink("two\nrecords");
  EXPECT_EQ(gui.line_count(2), 3);
  EXPECT_EQ(gui.text_of(2), "line 5\ntwo\nrecords");
  gui.copy_text_window(2);
  EXPECT_EQ(gui.clipboard().text, "line 5\ntwo\nrecords");
  EXPECT_EQ(gui.snapshot().find("", "text_window")->get("lines"), "3");
}

TEST(HeadlessText, InformationBoxTakesTheRecordsOfUnitTwo) {
  Gui gui;
  gui.open(Description().caption("Information").text_window(channel::info_box, 53, 10));
  fio::Units units;
  // This joins the two layers: what is written to the unit passes through the sink into the
  // window. Without it the window would stay empty.
  units.attach_sink(channel::info_box, gui.text_sink(channel::info_box));
  // One write with a newline inside counts as two lines, and the blank at the start of each is
  // kept.
  units.write(channel::info_box, " run of test3d01.dat\n 3000 segments");
  EXPECT_EQ(gui.text_of(channel::info_box), " run of test3d01.dat\n 3000 segments");
  EXPECT_EQ(gui.line_count(channel::info_box), 2);
}

TEST(HeadlessRegions, DrawingMouseSelectionAndClipboard) {
  Gui gui;
  std::vector<RegionEvent> events;
  Description d;
  d.caption("Graphics").graphics_region(122, 200, 150, {.full_mouse_input = true, .user_resize = true,
                                                         .on_event = [&](const RegionEvent& e) {
                                                           events.push_back(e);
                                                           return 1;
                                                         }});
  const WindowId w = gui.open(std::move(d));
  Canvas& c = gui.canvas(122);
  EXPECT_EQ(c.width(), 200);
  c.line(0, 0, 199, 149, colour::red);
  EXPECT_EQ(gui.canvas(122).pixel(199, 149), colour::red);
  // An identifier that no open window uses is an error; no canvas is made for it.
  EXPECT_THROW(gui.canvas(123), std::invalid_argument);

  // The event is sent with a width of 0, yet the call-back sees 200: the layer fills in the
  // region's real size for mouse events.
  gui.region_event(122, {RegionEvent::Kind::mouse, 10, 20, 2, 0, 0});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].buttons, 2);
  EXPECT_EQ(events[0].width, 200);

  gui.set_selection_mode(122, true);
  // The drag goes leftwards on purpose. The area keeps the start and end points as they were and
  // does not sort them, so x1 is 50 although the drag ended at 10.
  gui.drag(122, {50, 40}, {10, 100});
  const auto area = gui.selected_area(122);
  ASSERT_TRUE(area.has_value());
  EXPECT_EQ(area->x1, 50);
  EXPECT_EQ(area->y2, 100);
  // A drag ends with the release, so the last event reports no button.
  EXPECT_EQ(events.back().buttons, 0);

  // A resize event changes the canvas as well as reaching the call-back. The canvas is then asked
  // for again by its identifier.
  gui.region_event(122, {RegionEvent::Kind::resize, 0, 0, 0, 300, 100});
  EXPECT_EQ(gui.canvas(122).width(), 300);
  EXPECT_EQ(events.back().kind, RegionEvent::Kind::resize);

  // Both corners are included, so 0 to 99 gives a width of 100. The red at (0, 0) is the start of
  // the line drawn before the resize, which kept it.
  gui.copy_region_to_clipboard(122, 0, 0, 99, 49);
  EXPECT_EQ(gui.clipboard().image.width, 100);
  EXPECT_EQ(gui.clipboard().image.pixel(0, 0), colour::red);

  gui.close(w);
  EXPECT_FALSE(gui.has_region(122));
  // The identifier is free again for the next window.
  gui.open(Description().graphics_region(122, 10, 10));
  // The window just opened still holds 122, and two regions with one identifier could not be told
  // apart, so the second is refused.
  EXPECT_THROW(gui.open(Description().graphics_region(122, 10, 10)), std::invalid_argument);
}

TEST(HeadlessWindows, PlacementFocusAndScreenSize) {
  Gui gui;
  gui.set_screen_size({1920, 1080});
  EXPECT_EQ(gui.screen_size().width, 1920);
  const WindowId main = gui.open(Description().caption("TYX3D").frame_region(1728, 810));
  const WindowId info = gui.open(Description().caption("Information").attach_to(main));
  // A newly opened window takes the focus, so the last one opened has it until focus() moves it.
  EXPECT_EQ(gui.focused(), info);
  gui.move(info, 0, 0);
  gui.resize(info, 250, 250);
  EXPECT_EQ(gui.geometry(info), (Rect{0, 0, 250, 250}));
  EXPECT_EQ(gui.geometry(main).width, 1728);
  gui.focus(main);
  EXPECT_EQ(gui.focused(), main);
  EXPECT_EQ(gui.find_window("Information"), info);
}

TEST(HeadlessWindows, FltkBackendWithoutADisplayIsRefused) {
  // If the automatic choice is FLTK, a display exists and the refusal below could not be provoked,
  // so the test is skipped. Passing true asks for the headless layer whatever the machine offers.
  if (choose_backend(false) == BackendKind::fltk) GTEST_SKIP() << "a display is available";
  EXPECT_EQ(choose_backend(true), BackendKind::headless);
  EXPECT_THROW(Gui gui(BackendKind::fltk), std::runtime_error);
}

TEST(HeadlessWindows, PostedEventsRunAtTheNextYield) {
  Gui gui;
  int run_control = -1;
  Description d;
  d.caption("Ray tracing").button("&Pause", [&] { run_control = 1; return 1; });
  const WindowId w = gui.open(std::move(d));
  // post() only queues the function, so run_control is still -1 after it. The press happens inside
  // yield(), which a long calculation has to call if its Pause button is to work.
  gui.post([&] { gui.press(w, "&Pause"); });
  EXPECT_EQ(run_control, -1);
  gui.yield();
  EXPECT_EQ(run_control, 1);
}

}  // namespace
}  // namespace tyx::gui
