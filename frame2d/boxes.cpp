/*
 * Builds the dialog boxes of the 2D program and fills the text lines of its ray table. Most boxes
 * follow one path: a Description is filled with lines and buttons, then moved into run_modal,
 * whose button number goes back to the caller. The box for a supplied file takes a longer way: the
 * file name becomes a key, the key picks a RowText, and example_box_lines turns that into coloured
 * lines which TESTFILE_BOX draws. The ray table writers share s.ray_table: they overwrite its
 * lines by number, set the line counter and then ask for a redraw.
 */
#include "frame2d/boxes.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <utility>

#include "common/fortran_format.hpp"
#include "frame2d/tyx2d_state.hpp"
#include "frame3d/message_boxes.hpp"
#include "rays3d/ray_set_lines.hpp"

namespace tyx::frame2d {

namespace {

using gui::Description;
using gui::Rgb;

constexpr Rgb red2 = gui::colour::red;
constexpr Rgb blue2 = gui::colour::blue;
constexpr Rgb black2 = gui::colour::black;
// Used here only for the "Segments" line of the welcome box; changing it alters the number shown,
// and nothing in these functions enforces it.
constexpr int segment_limit_2d = 1500;

// One line of a fixed box. The defaults let a table entry give just the text, or text and colour,
// so {"...", red2} is a red line with no gap after it.
struct BoxLine {
  std::string text;
  Rgb colour = black2;
  bool blank_after = false;
};

// Ends every line with one line break and adds a second one where blank_after is set, which is
// what leaves the empty line. The caller adds buttons and check boxes afterwards, so they come
// below the text.
void centred_box_lines(Description& d, const std::vector<BoxLine>& lines) {
  for (const BoxLine& l : lines) {
    d.centre().text(l.text, l.colour, true).new_line();
    if (l.blank_after) d.new_line();
  }
}


// ---- the supplied files' rows ---------------------------------------------

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The text for one supplied file before colours and gaps are worked out. Both index members count
// through subject and body as one joined list starting at 0, so adding a subject line moves the
// index of every body line up by one. A blue_from of -1 means no blue line.
struct RowText {
  std::vector<std::string> subject;
  std::vector<std::string> body;
  int blue_from = -1;              // index into subject + body of the first blue line
  std::vector<int> blank_after{};  // indices (subject + body) followed by an empty line
};

// Indexed directly by the file number, so entry 0 is an empty filler and the order of the rows
// must not change. The valid numbers are 1 to 25, which example_box_lines checks before the
// lookup. Entry 14 is only the first half of its title; benchmark_text appends the second line.
const std::array<const char*, 26> benchmark_subjects{
    "",
    "Ideal hemispherical deflection analyzer.",
    "Ideal cylindrical deflection analyzer, 127 degrees.",
    "Parabolic motion in a uniform electric field, cylindrical symmetry.",
    "Parabolic motion in a uniform electric field, planar symmetry.",
    "Relativistic electron in a uniform field.",
    "Capacitance of a sphere.",
    "Capacitance of coaxial cylinders.",
    "Motion of an electron in a uniform oscillating electric field.",
    "Aberration coefficients of an ideal hemispherical deflection analyzer.",
    "Spherical thermionic diode, concave cathode.",
    "Spherical thermionic diode with very small convex cathode.",
    "Planar Pierce gun.",
    "Spherical cold field emission diode.",
    "Cylindrical thermionic diode with an",
    "Field at a circular hole in an infinite sheet.",
    "Ideal cylindrical mirror analyzer (CMA).",
    "Ideal parallel plate analyzer.",
    "Field penetration through a flat mesh of parallel flat strips",
    "Field at the tip of a cone.",
    "Cylindrical Pierce gun.",
    "Field at centre of a double cylinder lens.",
    "Non-meridional rays, cylindrical symmetry.",
    "Non-xz-plane rays, planar symmetry.",
    "Motion of an electron in a sinusoidal electric field.",
    "The \"743\" test: two flat plates in the xz plane at -1 V and +1 V.",
};

// Indexed by the example number, 1 to 45, with entry 0 as filler. Entries 7, 11, 12, 15, 25 and 33
// to 35 are first lines whose second line is added by example_text, so a change to one of them has
// to be read together with its case there. Number 57 lies outside the array and gets its text
// separately.
const std::array<const char*, 46> example_subjects{
    "",
    "A double-cylinder lens.",
    "A double-aperture lens.",
    "A double-rectangular tube lens.",
    "A double-slit lens.",
    "A double-cylinder lens with a beam source.",
    "An example of \"adaptive segmentation\".",
    "Automatic iterative variation of the middle",
    "Lens coefficients of a double-cylinder lens.",
    "Planar diode, cylindrical symmetry.",
    "Planar diode, planar symmetry.",
    "Space-charge repulsion in a beam converging to a point,",
    "Space-charge repulsion in a mixed beam of",
    "A double-cylinder lens at relativistic energies.",
    "A double-cylinder lens with linear voltage bridge in gap.",
    " Automatic iterative variation of the grid voltage",
    "Multiple focussing of hemispherical deflection analyser.",
    "Electrostatic mirror.",
    "Practical cylindrical mirror analyzer (CMA).",
    "Field penetration through a cylindrical mesh of round wires.",
    "Field penetration through a flat mesh of round wires.",
    "Parallel wire deflector, planar symmetry.",
    "Parallel edge deflector, planar symmetry.",
    "Conventional plate deflector, planar symmetry.",
    "Conventional flared plate deflector, planar symmetry.",
    "Creation of secondary electrons",
    "Creation of secondary rays, specular reflection.",
    "Field emission electron gun.",
    "Carbon nanotube, for field emission source.",
    "Field enhancement factor for a cone.",
    "Field enhancement factor for a \"hemisphere on post\".",
    "Conical lens with apertures transverse to the axis of the lens.",
    "Conical lens with apertures transverse to the axis of the cones.",
    "The parallel cylindrical analyzer",
    "The parallel cylindrical analyzer",
    "The parallel cylindrical analyzer",
    "A triple-cylinder einzel lens.",
    "To illustrate the scattering option.",
    "To illustrate the scattering option.",
    "To illustrate the scattering option.",
    "To illustrate the scattering option.",
    "Photocathode.",
    "Defining relationships between voltages.",
    "X-ray tube with thermal energies.",
    "Converting an electric field to a magnetic field.",
    "Rectangular waveform for oscillating voltages.",
};

// Shared by benchmark 1 and the standard file. The last line stops in mid-sentence and each user
// appends the rest. It counts as three body lines in both index lists, so a line added here shifts
// the colours and gaps of both boxes.
const std::vector<std::string> hemisphere_intro{
    "Here an idealised hemispherical deflection analyser is created", "out of two concentric complete spheres.",
    "Examples are shown of the potentials and fields"};

// Expects n from 1 to 25, since the subject is looked up without a range check. The switch handles
// the files that have more than a one-line title; the others get the title and a gap after it.
RowText benchmark_text(int n) {
  RowText t;
  t.subject = {benchmark_subjects[static_cast<std::size_t>(n)]};
  switch (n) {
    case 1:
      t.body = hemisphere_intro;
      t.body.insert(t.body.end(), {"in the space between the spheres.",
                                   "A ray is started with the median energy along the median path.",
                                   "2 other rays are also traced."});
      // Index 0 is the subject, 1 to 3 the shared introduction, 4 the end of its sentence, 5 and 6
      // the lines on the rays. Blue therefore starts at "A ray is started", and the gaps fall
      // after the title, after the introduction and after the last line.
      t.blue_from = 5;
      t.blank_after = {0, 4, 6};
      break;
    case 3:
      t.body = {"An electron of energy 1 eV starts at an angle of 45 degrees to the"};
      t.blue_from = 1;
      t.blank_after = {0};
      break;
    case 5:
      t.body = {"The set-up is identical to that of test2d03.dat, except that the",
                "electric field and the initial energy of the electron have both",
                "been increased, to 1 MV/mm and 1 MeV.",
                "At the turning point the final z coordinate, which ought to be 0.38312,",
                "can be seen from the output file to be 0.38309."};
      // With one subject line the five body lines have the indices 1 to 5, so the gap at 3
      // separates the set-up from the result at the turning point.
      t.blank_after = {0, 3, 5};
      break;
    case 12:
      t.body = {"The focus electrode that surrounds the cathode is inclined ",
                "at the well-known Pierce angle of 67.5 degrees.",
                "Childs Law is used in the immediate vicinity of the cathode surface,",
                "assuming a zero cathode temperature",
                "(thermal emission can be treated with TYX3D).",
                "For simplicity the anode hole is replaced by a plate.",
                "The known solution of Poissons equation has been used to determine",
                "the potentials of the enclosing electrodes.",
                "The current that should be given by the program is 1.4762 microamp.",
                "In fact the current converges to 1.4825 microamp, giving an error of",
                "0.4 percent, with a computing time of much less than a minute."};
      // All eleven body lines are blue, and the only gap comes after the last of them, index 11.
      t.blue_from = 1;
      t.blank_after = {11};
      break;
    case 14:
      // The second title line makes the subject two lines long, so the gap belongs after index 1
      // instead of the default 0, which would split the title.
      t.subject.push_back("inner cathode of very small radius.");
      t.blank_after = {1};
      break;
    case 25:
      t.body = {"An electron starts from rest; the expected landing coordinate",
                "743.345446 compares with the computed 743.342."};
      t.blank_after = {0, 2};
      break;
    default:
      t.blank_after = {0};
  }
  return t;
}

// Expects n from 1 to 45, or 57. Most cases add a second title line or a body line and go on to
// the common ending, which puts a single gap after the last line. Cases 11, 25 and 42 set their
// own gaps and return early, because the common ending would overwrite blank_after.
RowText example_text(int n) {
  RowText t;
  // The test for 57 has to come before the lookup, as the array ends at 45.
  t.subject = {n == 57 ? "3-tube einzel lens with curved surfaces." : example_subjects[static_cast<std::size_t>(n)]};
  const std::size_t s = t.subject.size();
  switch (n) {
    case 7: t.subject.push_back("voltage of a three-cylinder lens to focus a beam."); break;
    case 9: t.body = {"The program finds the space-charge limited beam of"}; t.blue_from = 1; break;
    case 11:
      t.subject.push_back("using the ray space-charge tube method of assigning space-charge.");
      t.body = {"The beam current is put at the maximum theoretical value",
                "for an isolated beam that is directed towards a point.",
                "The beam waist should then be at the initial convergence point.",
                "In this example the beam starts at a finite distance from the cross-over.",
                "It is not possible to simulate the", "idealised system with an infinite beam.",
                "There are 5 space-charge iterations,", "the last 2 of which show some consistency.",
                "The beam waist is approximately at the correct position."};
      // Two subject lines take the indices 0 and 1, so 2 is the first body line and 10 the last of
      // the nine.
      t.blue_from = 2;
      t.blank_after = {10};
      return t;
    case 12:
      t.subject.push_back("electrons and positively charged carbon ions.");
      t.body = {"The set-up is almost the same as in example file veda2z11.dat, except"};
      t.blue_from = 2;
      break;
    case 15: t.subject.push_back("of a simple thermionic electron gun."); break;
    case 25: t.subject.push_back("with Maxwell or Ura energy distributions."); t.blank_after = {0, 1}; return t;
    case 33: t.subject.push_back("axis-to-cylinder mode."); break;
    case 34: t.subject.push_back("axis-to-axis mode."); break;
    case 35: t.subject.push_back("axis-to-disc mode."); break;
    case 37: t.body = {"Secondary electrons are produced where rays hit an electrode at z=1."}; break;
    case 38: t.body = {"Particles interact with a background gas between z=-0.5 and z=0.5."}; break;
    case 39: t.body = {"Random scattering at z = 0, as by a grid."}; break;
    case 40: t.body = {"Focusing by a thin lens at z = 0."}; break;
    case 42:
      t.body = {"Based on test2d01.dat, ideal hemispherical deflection analyzer.",
                "It has inner (outer) voltage = V1 (V2).",
                "Here we have created two extra voltages and have defined",
                "inner (outer) voltage = V3 + 0.5*V4 (V3 - 0.5*V4).", "Now V3 and V4 can be varied."};
      t.blank_after = {0, 5};
      return t;
    default: break;
  }
  // The four scattering examples share these two closing lines. They must be appended before
  // blank_after is computed, or the gap would fall inside the text.
  if (n >= 37 && n <= 40) {
    t.body.push_back("The routine that defines the scattering is supplied with the package");
    t.body.push_back("but can be altered by the User.");
  }
  (void)s;
  // The index of the last line, found from the final sizes. Example 38 has one subject line and
  // three body lines, so the gap follows index 3; example 7 has two subject lines and no body, so
  // it follows index 1.
  t.blank_after = {static_cast<int>(t.subject.size() + t.body.size()) - 1};
  return t;
}

// The same start as benchmark 1 with a longer ending: eight body lines, indices 1 to 8, blue from
// the line on the median ray at 5.
RowText standard_text() {
  RowText t;
  t.subject = {"Ideal hemispherical deflection analyzer."};
  t.body = hemisphere_intro;
  t.body.insert(t.body.end(), {"in the space between the spheres", "A ray is started with the median energy along the median path.",
                               "The final x coordinate, which should be 1.0, can be seen",
                               "from the ray output file tmp1a.dat to be 0.99996.", "2 other rays are also traced."});
  t.blue_from = 5;
  t.blank_after = {0, 4, 8};
  return t;
}

// Accepts exactly two decimal digits, so "07" gives 7 while "7", "007" and "A1" are refused. On
// refusal n keeps the value the caller gave it.
bool number_of(const std::string& key, int& n) {
  // The length is tested first, so key[0] and key[1] exist when they are read. The casts are
  // needed because isdigit is undefined for a negative char value.
  if (key.size() != 2 || !std::isdigit(static_cast<unsigned char>(key[0])) ||
      !std::isdigit(static_cast<unsigned char>(key[1]))) {
    return false;
  }
  n = (key[0] - '0') * 10 + (key[1] - '0');
  return true;
}

// Example numbers whose box ends without the line on higher accuracy. The list is consulted for
// the example family alone; a benchmark that happens to have the same number keeps its closing
// line.
constexpr std::array<int, 9> rows_without_closing{11, 12, 25, 26, 37, 38, 39, 40, 42};

// ---- the ray table -----------------------------------------------------------

void put_line(frame3d::RayTable& table, int k, std::string text) {
  // Pads a short text with blanks and cuts a long one, so every stored line has the full table
  // width and a short text leaves nothing of a longer one before it.
  text.resize(frame3d::ray_table_width, ' ');
  // Lines are numbered from 1 by the callers; k must lie between 1 and the number of table lines,
  // as it is not checked.
  table.lines[static_cast<std::size_t>(k - 1)] = std::move(text);
}

// A voltage number in I3 (asterisks when it does not fit, as I3 writes).
std::string voltage_number_field(int n) {
  if (n < -99 || n > 999) return "***";
  char field[8];
  // Within the limits tested above the result is exactly three characters, which keeps the columns
  // aligned: 7 gives two blanks and the digit, -12 fills the field.
  std::snprintf(field, sizeof field, "%3d", n);
  return field;
}

}  // namespace

void refresh_ray_table(Tyx2dState& s) {
  // With the window closed the stored lines are still up to date; just the redraw is left out, so
  // the writers need not ask whether the window is open.
  if (s.ray_tracing_window_open != 0) s.gui.update(s.ray_table.lines[0]);
}

int ABOUT_BOX(Tyx2dState& s, int& dont_show, int no_check_box) {
  Description d = frame3d::start_up_kind_box(frame3d::welcome_caption, 1.1, false);
  centred_box_lines(d, {{"Welcome to the TYX programs of charged-particle optics", blue2},
                        {"For 2D simulations with axial or planar symmetry.", blue2, true},
                        {"Based on the powerful, versatile and very accurate", blue2},
                        {"Boundary Element Method (BEM).", red2, true},
                        {"Dida dad arezu vuzo duv iro ruzav ed idi vur URE dev idovedav izezov.", blue2},
                        {"Click on Help for comprehensive information.", blue2},
                        {"Many test and example data files are supplied to help in setting up", red2},
                        {"and to illustrate the high accuracy and speed.", red2, true},
                        {"Segments: " + std::to_string(segment_limit_2d) + " ", blue2, true}});
  // A nonzero no_check_box leaves the tick box out, and dont_show then keeps its value. Otherwise
  // dont_show is tied to the box and must live until run_modal returns.
  if (no_check_box == 0) d.new_line().centre().check_box(frame3d::welcome_check_label, dont_show);
  d.new_line().new_line();
  frame3d::add_ok_button_9(d);
  return s.gui.run_modal(std::move(d));
}

// Shows one tip for each call. The result reaches the caller in two ways, the button number as
// return value and the changed tip, and the box does not reopen itself: showing the next tip takes
// another call with the new value.
int TIPS_BOX(Tyx2dState& s, int& tip) {
  Description d = frame3d::start_up_kind_box(hints_caption, 1.1, false);
  std::vector<BoxLine> lines{{"Tips for the TYX programs", black2, true}};
  // A value outside 1 to 5 adds nothing and leaves the title alone.
  if (tip == 1) {
    lines.insert(lines.end(), {{"A new simulation can be set up by selecting", red2},
                               {" the file default2.dat or default3.dat.", red2, true},
                               {"These contains typical default parameters", red2},
                               {"and so are suitable as templates for a new simulation.", red2, true},
                               {"Search for \"default data file\" in Help", black2}});
  } else if (tip >= 2 && tip <= 5) {
    lines.push_back({"Hint " + std::to_string(tip), black2, true});
  }
  centred_box_lines(d, lines);
  // Starts at 0, so the box opens unticked each time. It can be read only after run_modal, when
  // the user's choice is in it.
  int ticked = 0;
  d.centre().check_box(frame3d::welcome_check_label, ticked);
  d.new_line().new_line().centre();
  d.button("&OK", {}, {.width = 6, .key = 'o'});
  d.button("&Next tips", {}, {.width = 6, .key = 'n'});
  d.button("&Previous hin t", {}, {.width = 8, .key = 'p'});
  const int code = s.gui.run_modal(std::move(d));
  // A tick moves tip far below the range that has text. The button is applied after it, so Next
  // with the tick gives -99, which is still outside 1 to 5.
  if (ticked == 1) tip = -100;
  // Buttons are numbered in the order they were added: 1 is OK, 2 Next and 3 Previous. A
  // reordering of the buttons above has to be followed here.
  if (code == 2) tip += 1;
  if (code == 3) tip -= 1;
  return code;
}

int THIRD_BOX(Tyx2dState& s) {
  Description d = frame3d::start_up_kind_box(tactics_caption, 1.1, true);
  centred_box_lines(d, {{"Further advice when using space-charge or cathodes,", blue2},
                        {"which can be the most difficult of simulations.", blue2, true},
                        {"WHEN YOU FIRST START TO SET UP A NEW SIMULATION CHOOSE THE", red2},
                        {"NUMBERS OF SEGMENTS AND RAYS, THE INACCURACIES AND THE STEP", red2},
                        {"LENGTHS SO THAT THE RUNNING TIME IS LESS THAN A FEW MINUTES.", red2, true},
                        {"Then, after you have optimised the parameters and have", blue2},
                        {"understood how your system behaves", blue2},
                        {" -BUT NOT BEFORE-", red2},
                        {"increase the numbers of segments and rays, decrease the", blue2},
                        {"requested inaccuracies and use shorter step lengths", blue2},
                        {"(but not too short) to obtain the final answers.", blue2, true},
                        {"For the most accurate results, use the recommended extrapolation techniques.", blue2, true}});
  frame3d::add_ok_button_9(d);
  return s.gui.run_modal(std::move(d));
}

int STOP_BOX(Tyx2dState& s) {
  Description d = frame3d::start_up_kind_box(diagnostic_caption, 1.2, false);
  centred_box_lines(d, {{"An error has occurred in TYX2D", red2},
                        {"Please see the Information window", red2},
                        {"or the end of the ray output file", red2},
                        {"for the incorrect data line.", red2}});
  d.new_line().new_line();
  frame3d::add_ok_button_9(d);
  const int code = s.gui.run_modal(std::move(d));
  // Set whichever way the box was closed, and only after it has closed, so the abort request comes
  // after the user has seen the message.
  s.session.flags.abort_run = 1;
  return code;
}

int WARNING(Tyx2dState& s, const std::string& text) {
  Description d;
  d.caption(frame3d::warning_caption).escape_closes();
  // Keeps the first 75 characters; a shorter or empty text passes through unchanged, since substr
  // from position 0 cannot fail.
  d.text(text.substr(0, 75)).new_line();
  frame3d::add_ok_button_9(d);
  return s.gui.run_modal(std::move(d));
}

int TRACING_FINISHED(Tyx2dState& s, int& flag) {
  Description d;
  d.style(gui::Style::thin_3d);
  // The stop is tested before the request for rays, because a stopped run also asked for rays and
  // would otherwise be reported as complete.
  if (s.run.tracing_stopped != 0) {
    // Stop cut the tracing short: the box says so, and what the picture shows.
    d.caption("Ray tracing");
    d.text(user_stop_line(s.run.stopped_after_ray, s.run.stopped_set_rays, s.run.stopped_in_pass,
                          s.run.stopped_pass_limit))
        .new_line()
        .new_line();
    d.text(frame3d::stopped_picture_line).new_line().new_line();
    d.text(frame3d::stopped_click_line).new_line();
  } else if (s.run.rays_requested != 0) {
    d.caption("Ray tracing");
    d.text("Ray tracing complete.").new_line().new_line();
    d.text("Segments will be displayed in black,").new_line();
    d.text("rays in various colours and 1st test plane in blue.").new_line().new_line();
    if (s.run.nonmeridional_flag != 0) {
      d.text("You are using non-meridional rays and so the next view will show", red2).new_line();
      d.text("r versus z, but you can use the view drop-down menu to return to r*cos(phi) v z.", red2)
          .new_line()
          .new_line();
    }
    d.text("Click on OK for complete picture, with test plane.").new_line();
  } else {
    d.caption("Simulation");
    d.text("Simulation complete.").new_line().new_line();
    d.text("Segments will be displayed in black.").new_line().new_line();
  }
  // Common to all three forms of the box, so flag is filled the same way however the run ended.
  d.new_line().centre().check_box(frame3d::completion_check_label, flag);
  d.new_line().new_line();
  frame3d::add_ok_button_9(d);
  return s.gui.run_modal(std::move(d));
}

frame3d::ExampleKey example_key_2d(const std::string& name) {
  return frame3d::example_key_of(name, {{"TEST"}, {"XMPL", "VEDA2Z"}, "TYX2D.DAT"});
}

// Has three outcomes: no value for a name outside the families, the "in Help" line for a known
// family without a text of its own, and otherwise a headline followed by the lines of the RowText.
// The caller must tell the first case from the others, as only that one means that no box is
// shown.
std::optional<std::vector<ExampleLine2D>> example_box_lines(const frame3d::ExampleKey& key) {
  using frame3d::ExampleFamily;
  if (key.family == ExampleFamily::none) return std::nullopt;
  std::vector<ExampleLine2D> out;
  int n = 0;
  // When the key is not two digits n stays 0. The branches below test numbered as well, so such a
  // key ends without a row; the standard file does not need a number.
  const bool numbered = number_of(key.key, n);
  bool has_row = false;
  bool closing = true;
  std::string headline;
  RowText text;
  if (key.family == ExampleFamily::standard) {
    has_row = true;
    headline = "\"Standard\" data file tyx2d.dat, that contains all the \"notes\".";
    text = standard_text();
  } else if (key.family == ExampleFamily::benchmark && numbered && n >= 1 && n <= 25) {
    has_row = true;
    headline = "Test file test2d" + two_digits(n) + ".dat, the " + frame3d::ordinal(n) + " benchmark test.";
    text = benchmark_text(n);
  } else if (key.family == ExampleFamily::example && numbered && ((n >= 1 && n <= 45) || n == 57)) {
    has_row = true;
    headline = "File veda2z" + two_digits(n) + ".dat, the " + (n == 33 ? std::string("33nd") : frame3d::ordinal(n)) +
               " example file.";
    text = example_text(n);
    closing = std::find(rows_without_closing.begin(), rows_without_closing.end(), n) == rows_without_closing.end();
  }
  if (!has_row) {
    out.push_back({no_row_line, true, red2});
  } else {
    // The headline is normally set off by an empty line. The files named here run straight on into
    // their subject, whose gap, if any, comes from blank_after.
    const bool blank_after_headline =
        !((key.family == ExampleFamily::benchmark && (n == 1 || n == 3 || n == 9 || n == 12)) ||
          (key.family == ExampleFamily::example && (n == 9 || n == 11 || n == 12)) ||
          key.family == ExampleFamily::standard);
    out.push_back({headline, blank_after_headline, red2});
    // Joins subject and body in the order that the indices in RowText assume; k below is therefore
    // the same index that blue_from and blank_after use.
    std::vector<std::string> all = text.subject;
    all.insert(all.end(), text.body.begin(), text.body.end());
    for (int k = 0; k < static_cast<int>(all.size()); ++k) {
      const bool blank = std::find(text.blank_after.begin(), text.blank_after.end(), k) != text.blank_after.end();
      const bool blue = text.blue_from >= 0 && k >= text.blue_from;
      out.push_back({all[static_cast<std::size_t>(k)], blank, blue ? blue2 : red2});
    }
  }
  // Also reached when there is no row, since closing starts as true and is cleared only for listed
  // examples.
  if (closing) out.push_back({closing_line, true, red2});
  return out;
}

void TESTFILE_BOX(Tyx2dState& s, const std::string& file_name) {
  const std::optional<std::vector<ExampleLine2D>> lines = example_box_lines(example_key_2d(file_name));
  // A user's own data file belongs to no family, so the call ends here without opening anything
  // and can be made for whatever file name was chosen.
  if (!lines) return;
  Description d;
  d.caption(example_box_caption_2d).escape_closes();
  d.font("Times New Roman", 1.2);
  for (const ExampleLine2D& l : *lines) {
    d.centre().text(l.text, l.colour, true).new_line();
    if (l.blank_after) d.new_line();
  }
  d.centre().button("OK", {}, {.width = 9, .is_default = true});
  s.gui.run_modal(std::move(d));
}

void PRNT_TRJ(Tyx2dState& s, const RayState2D& ray) {
  frame3d::RayTable& t = s.ray_table;
  put_line(t, 1, s.run.direct_method == 1 ? "direct method of ray tracing" : "mesh method of ray tracing");
  static constexpr std::array<const char*, 7> labels{"   r,mm  =", "    z    =", "  vr,m/s =", "   vz    =",
                                                     "kin e,eV =", " potl,V  =", " time,ms ="};
  for (std::size_t k = 0; k < labels.size(); ++k) {
    if (k == 5 && ray[k] > 9.0e9) {
      put_line(t, 7, labels[k]);
      continue;
    }
    put_line(t, static_cast<int>(k) + 2, labels[k] + frame3d::ray_value_field(ray[k]));
  }
  // The next free line after the eight written here, for a writer that continues the table.
  t.line = 9;
  refresh_ray_table(s);
}

void PRNT_TRJ2(Tyx2dState& s, const RayState2D& ray, std::span<const double> voltages) {
  frame3d::RayTable& t = s.ray_table;
  static constexpr std::array<const char*, 4> labels{"   r,mm  =", "    z    =", "  vr,m/s =", "   vz    ="};
  for (std::size_t k = 0; k < labels.size(); ++k) {
    put_line(t, static_cast<int>(k) + 1, labels[k] + frame3d::focus_value_field(ray[k]));
  }
  // A negative count is treated as none, which leaves the title and ten empty lines.
  const int nvar = std::max(0, s.run.variable_voltage_count);
  int line = nvar >= 11 ? 5 : 6;
  put_line(t, line++, "Focus optimization voltages:");
  // Turns position j in the list, counted from 1, into the number of a voltage and its present
  // value. A number outside the supplied voltages is shown with 0 plus the offset instead of
  // reading past the span.
  auto value_of = [&](int j) {
    const int number = s.run.variable_voltage[static_cast<std::size_t>(j - 1)];
    const double v = number >= 0 && static_cast<std::size_t>(number) < voltages.size()
                         ? voltages[static_cast<std::size_t>(number)]
                         : 0.0;
    // The offset of the run is added for display only. Voltage 3 at 12.5 V with an offset of -2 V
    // is shown as 10.5 V; the array itself is not changed.
    return voltage_number_field(number) + frame3d::focus_value_field(v + s.run.voltage_offset);
  };
  // Always writes all ten lines, so those past the last voltage are blanked and keep nothing from
  // a longer list. With three voltages, j = 1 shows the first two, j = 2 the third alone, and the
  // other eight lines are empty.
  for (int j = 1; j <= 10; ++j) {
    const int first = 2 * j - 1;
    std::string text;
    if (first <= nvar) {
      text = value_of(first);
      if (first + 1 <= nvar) text += value_of(first + 1);
    }
    put_line(t, line++, std::move(text));
  }
  t.line = line;
  refresh_ray_table(s);
}

}  // namespace tyx::frame2d
