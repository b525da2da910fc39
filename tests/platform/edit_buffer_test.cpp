// The editor's text box on the headless window layer: the buffer's search,
// caret moves, typing, cut and paste, checked loads and writes, the save
// dialog, and the parameter list with its entries sorted by name.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/edit_buffer.hpp"
#include "platform/gui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::gui {
namespace {

TEST(EditBuffer, FindLooksAtTheCaretThenOnWithoutGoingRound) {
  EditBuffer b;
  // The matches start at 3 and 14, and they differ in case, which the search ignores.
  b.text = "ab VOLTAGE cd voltage";
  // The calls in this test show what the three flags do: the first searches towards the start, the
  // second passes over a match at the caret, and the third selects what was found.
  EXPECT_TRUE(find_edit_string(b, "voltage", false, false, true));
  EXPECT_EQ(b.caret, 3u);
  EXPECT_EQ(b.selected(), "VOLTAGE");
  EXPECT_TRUE(find_edit_string(b, "voltage", false, false, true));  // at the caret itself
  EXPECT_EQ(b.caret, 3u);
  EXPECT_TRUE(find_edit_string(b, "voltage", false, true, true));
  EXPECT_EQ(b.caret, 14u);
  // One past the start of the last match: a forward search has nothing left and must not wrap to
  // the match at 3, while the backward search below still finds 14.
  b.set_caret(15);
  EXPECT_FALSE(find_edit_string(b, "voltage", false, false, true));
  EXPECT_EQ(b.caret, 15u);  // left where it was
  EXPECT_TRUE(find_edit_string(b, "voltage", true, false, false));
  EXPECT_EQ(b.caret, 14u);
  EXPECT_FALSE(b.has_selection());
  b.set_caret(2);
  // From position 2 no match lies towards the start, although two lie ahead.
  EXPECT_FALSE(find_edit_string(b, "voltage", true, false, true));
  // An empty search text counts as not found instead of matching at the caret.
  EXPECT_FALSE(find_edit_string(b, "", false, false, true));
}

TEST(EditBuffer, CaretMovesStopAtTheEndsAndTypingReplacesTheSelection) {
  EditBuffer b;
  b.text = "line\nnext";
  b.set_caret(3);
  // From 3 the first step passes the "e" and the second the newline, which brings the caret to 5,
  // the start of "next".
  EXPECT_EQ(advance_edit_buffer(b, 2), 2u);  // the line end counts as one
  EXPECT_EQ(b.caret, 5u);
  // The result is the number of steps really taken: the text has 9 characters, so only 9 - 5 = 4
  // of the 100 are possible. The count stays positive for moves towards the start, as the 9 below
  // shows.
  EXPECT_EQ(advance_edit_buffer(b, 100), 4u);
  EXPECT_EQ(b.caret, 9u);
  EXPECT_EQ(advance_edit_buffer(b, -100), 9u);
  EXPECT_EQ(b.caret, 0u);
  EXPECT_EQ(advance_edit_buffer(b, -1), 0u);
  // The end position is exclusive: 5 to 9 covers exactly "next".
  b.select(5, 9);
  b.insert("last");
  EXPECT_EQ(b.text, "line\nlast");
  EXPECT_EQ(b.caret, 9u);
  EXPECT_EQ(b.changed, 1);
}

TEST(EditBuffer, LoadAndSaveAreChecked) {
  tyx::testing::ScratchDir dir;
  const std::string file = dir.file("a.dat");
  // One line ends in CR LF and the other in LF alone. Loading turns both into a single newline,
  // and saving writes the text back with plain newlines.
  tyx::testing::make_file(file, "one\r\ntwo\n");
  EditBuffer b;
  std::string why;
  ASSERT_TRUE(load_edit_file(b, file, why));
  EXPECT_EQ(b.text, "one\ntwo\n");
  EXPECT_EQ(b.changed, 0);
  // Loading leaves the caret at 0, so the new line lands in front of "one".
  b.insert("zero\n");
  ASSERT_TRUE(save_edit_file(b, file, why));
  EXPECT_EQ(tyx::testing::file_text(file), "zero\none\ntwo\n");
  EXPECT_EQ(b.changed, 0);
  b.insert("x");
  // A failed save must leave the changed flag at 1; clearing it would make the text look stored
  // when it is not.
  EXPECT_FALSE(save_edit_file(b, dir.file("no/such/dir.dat"), why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(b.changed, 1);
  // The copy lets the test prove that a failed load leaves the old text in place.
  EditBuffer untouched = b;
  EXPECT_FALSE(load_edit_file(b, dir.file("missing.dat"), why));
  EXPECT_EQ(b.text, untouched.text);
}

TEST(EditBox, TypingCutPasteAndTheChangeCallBack) {
  Gui gui(BackendKind::headless);
  EditBuffer b;
  b.text = "alpha beta";
  int changes = 0;
  Description d;
  d.caption("Editor").edit_box(b, {.label = "Editor", .on_change = [&changes] {
                                      ++changes;
                                      return 1;
                                    }});
  const WindowId w = gui.open(std::move(d));
  // Position 6 is just before "beta". Typing the 4 characters of "big " moves the caret to 10,
  // which the snapshot gives as a string.
  b.set_caret(6);
  ASSERT_TRUE(gui.edit_type(w, "big "));
  EXPECT_EQ(b.text, "alpha big beta");
  EXPECT_EQ(changes, 1);
  const Node tree = gui.snapshot(w);
  const Node* box = tree.find("Editor", "edit_box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->get("value"), "alpha big beta");
  EXPECT_EQ(box->get("caret"), "10");
  EXPECT_EQ(box->get("changed"), "1");
  b.select(0, 6);
  gui.edit_copy(b);
  // Copying does not alter the text, so the call-back stays silent. Typing, cutting and pasting
  // each call it once, which makes the 3 at the end.
  EXPECT_EQ(changes, 1);
  gui.edit_cut(b);
  EXPECT_EQ(b.text, "big beta");
  EXPECT_EQ(gui.clipboard().text, "alpha ");
  b.set_caret(b.text.size());
  gui.edit_paste(b);
  EXPECT_EQ(b.text, "big betaalpha ");
  EXPECT_EQ(changes, 3);
}

TEST(EditBox, TheScriptAndTypeWriteAtTheCaret) {
  Gui gui(BackendKind::headless);
  EditBuffer b;
  b.text = "one";
  b.set_caret(3);
  Description d;
  d.caption("Notes").edit_box(b, {.label = "Notes"});
  d.button("OK", {}, {.is_default = true});
  // The answer is queued before run_modal, which returns only when the window has closed. It has
  // no press step, so the default OK button ends the window after the typing.
  gui.answer_next("Notes").type("Notes", " two");
  gui.run_modal(std::move(d));
  EXPECT_EQ(b.text, "one two");
  EXPECT_EQ(b.changed, 1);

  Description m;
  m.caption("Editor").edit_box(b, {.label = "Editor"});
  const WindowId w = gui.open(std::move(m));
  b.set_caret(0);
  // On an edit box, type() inserts at the caret and keeps the existing text, here in front of "one
  // two".
  EXPECT_TRUE(gui.type(w, "Editor", "zero "));
  EXPECT_EQ(b.text, "zero one two");
}

TEST(EditBox, SaveDialogGivesTheNameOrNothing) {
  Gui gui(BackendKind::headless);
  gui.answer_next("Save As").type("File name", "new.dat");
  EXPECT_EQ(gui.save_file_dialog("*.dat", "old.dat"), std::optional<std::string>("new.dat"));
  gui.answer_next("Save As").press("Cancel");
  EXPECT_EQ(gui.save_file_dialog("*.dat", "old.dat"), std::nullopt);
  // The log still holds the window after it has closed, so its contents can be examined
  // afterwards.
  EXPECT_NE(gui.modal_log().back().window.find("Files of type: *.dat", "text"), nullptr);
}

TEST(ParameterList, EntriesAreSortedByNameAndTyped) {
  Gui gui(BackendKind::headless);
  double a = 1.0;
  double b = 2.0;
  double c = 3.0;
  Description d;
  // The entries are given in the order 10, 2, 1. A blank sorts before a digit, so the
  // right-aligned names come out in number order: "Voltage   1" precedes "Voltage  10" because its
  // third blank stands where the other has "1".
  d.caption("Values").parameter_list({{"Voltage  10  ", &c}, {"Voltage   2  ", &b}, {"Voltage   1  ", &a}},
                                     {.width = 30, .rows = 5});
  d.button("OK", {}, {.is_default = true});
  gui.answer_next("Values").type("Voltage   2  ", "-250");
  gui.run_modal(std::move(d));
  // The label picks the entry, and the number goes through its pointer into b; a keeps its value.
  EXPECT_EQ(b, -250.0);
  EXPECT_EQ(a, 1.0);
  const Node* list = gui.modal_log().back().window.find("", "parameter_list");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->children.size(), 3u);
  EXPECT_EQ(list->children[0].label, "Voltage   1  ");
  EXPECT_EQ(list->children[1].label, "Voltage   2  ");
  EXPECT_EQ(list->children[2].label, "Voltage  10  ");
  EXPECT_EQ(list->get("rows"), "5");
}

}  // namespace
}  // namespace tyx::gui
