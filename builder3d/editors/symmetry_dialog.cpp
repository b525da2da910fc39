// The "Symmetries" dialog: the voltage reflection symmetries of the four
// planes, the ray symmetries shown, compounding and forced hexagonal
// symmetry.
#include <array>
#include <string>

#include "builder3d/editors/builder_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"

namespace tyx::builder3d {

namespace {

// The voltage choice of a plane as one index: 1 none, 2 symmetric,
// 3 antisymmetric, 0 no choice (a value the file gave that is none of them).
int choice_of(const symmetry_info::VoltageChoice& v) {
  // The flags are tested in this order, so a record with both none and symmetric set reads as 1. A
  // record with no flag set reads as 0, and then no radio button of that row matches.
  return v.none ? 1 : v.symmetric ? 2 : v.antisymmetric ? 3 : 0;
}

// The reverse of choice_of for 1 to 3: one flag is set and the other two are cleared. A choice of
// 0 would clear all three.
void set_choice(symmetry_info::VoltageChoice& v, int choice) {
  v.none = choice == 1;
  v.symmetric = choice == 2;
  v.antisymmetric = choice == 3;
}

}  // namespace

// The dialog works on local ints and writes them to the record only after OK. The copy taken at
// the start also serves to tell which choices the user has changed.
int EDIT_SYMMETRIES(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  symmetry_info& sym = b.symmetry;
  const symmetry_info copy = sym;

  // All arrays here share one index order: 0 is the x=0 plane, 1 is y=0, 2 is z=0 and 3 is the
  // diagonal x=y. The row and box texts below must keep that order.
  std::array<int, plane_count> choice{};
  std::array<int, plane_count> ray{};
  std::array<int, plane_count> ray_enabled{};
  for (int p = 0; p < plane_count; ++p) {
    const std::size_t i = static_cast<std::size_t>(p);
    choice[i] = choice_of(sym.voltage[i]);
    ray[i] = flag(sym.ray[i]);
  }
  int xy_enabled = 0;
  int compounding_disabled = flag(sym.compounding_disabled);
  int forced = flag(sym.forced_hexagonal);
  int sign_enabled = flag(sym.hexagonal_sign_enabled);
  int sign_box = flag(sym.antisymmetric_sign_box);

  // x=y can be a symmetry plane only when x=0 and y=0 are; a ray symmetry
  // only where the voltages are symmetric.
  const auto symmetry_check = [&] {
    const auto reflected = [](int c) { return c == 2 || c == 3; };
    // Symmetric and antisymmetric both count as reflected: choices 2 and 3 for x=0 and y=0 enable
    // the diagonal row, while 2 and 1 grey it out.
    xy_enabled = reflected(choice[0]) && reflected(choice[1]) ? 1 : 0;
    for (std::size_t i = 0; i < ray.size(); ++i) ray_enabled[i] = choice[i] == 2 ? 1 : 0;
    return 1;
  };
  // Run once before the window is built so that the first display is greyed correctly; afterwards
  // the radio buttons call it on each click.
  symmetry_check();

  gui::Description d;
  d.caption("Symmetries");
  d.text("It is important to utilise all the available planes of symmetry of the electrodes.", colour::red, true)
      .new_line();
  d.text("This will increase the accuracy and decrease the computing time.", colour::red, true).new_line();
  d.begin_box("Voltage reflection symmetries");
  d.text("Voltages can be symmetric or antisymmetric for reflections in the planes below.").new_line();
  d.text("In all cases the electrodes reflections are of course symmetric.").new_line();
  const std::array<const char*, plane_count> rows{"yz symmetry (x=0 plane)", "zx symmetry (y=0 plane)",
                                                  "xy symmetry (z=0 plane)", "x=y symmetry (diagonal)"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string group = rows[i];
    // Only the diagonal row depends on other rows, so the first three planes get no enabling flag.
    int* enabled = i == 3 ? &xy_enabled : nullptr;
    d.text(rows[i]);
    d.radio("none", choice[i], 1, {.group = group, .action = symmetry_check, .enabled = enabled});
    d.radio("symmetric", choice[i], 2, {.group = group, .action = symmetry_check, .enabled = enabled});
    d.radio("antisymmetric", choice[i], 3, {.group = group, .action = symmetry_check, .enabled = enabled});
    d.new_line();
  }
  d.text("(always use x=y for systems with axial symmetry around z axis, giving 8-fold symmetry)");
  d.end_box();
  d.new_line();
  // With space charge on, the ray, compounding and hexagonal controls are left out. Their ints
  // then still hold the opening values, so storing them after OK changes nothing.
  if (b.segment_extras.space_charge) {
    d.text("This is a space-charge calculation, so the ray symmetries").new_line();
    d.text("are automatically set to the voltage reflection symmetries.").new_line();
  } else {
    d.begin_box("Ray symmetries");
    d.text("If there are some voltage reflection symmetries then the program will put").new_line();
    d.text("the start positions of cathode and beam rays in the minimum sector.").new_line();
    d.text("If you want to see these rays reflected in the symmetry planes then click on these boxes.").new_line();
    const std::array<const char*, plane_count> boxes{"yz (x=0 plane)", "zx (y=0 plane)", "xy (z=0 plane)",
                                                     "x=y diagonal plane"};
    for (std::size_t i = 0; i < boxes.size(); ++i) d.check_box(boxes[i], ray[i], {.enabled = &ray_enabled[i]});
    d.end_box();
    d.new_line();
    if (b.magnets.list.number() > 0) {
      d.check_box("Disable compounding of symmetries", compounding_disabled).new_line();
      d.text("-when there is a magnetic field the symmetries are normally").new_line();
      d.text("compounded together to make a single transformation, ").new_line();
      d.text("but this can be disabled here to give separate reflections.").new_line();
    }
    const auto hexagonal_callback = [&] {
      // The sign box can be used only while hexagonal symmetry is forced. This copies the tick
      // into its enabling flag, which is itself stored in the record on OK.
      sign_enabled = forced;
      return 1;
    };
    d.check_box("Force hexagonal symmetry (advanced option)", forced, {.action = hexagonal_callback});
    d.check_box("anti-symmetric +-+-+-, instead of symmetric ++++++", sign_box, {.enabled = &sign_enabled});
    d.new_line();
  }
  const bool accepted = run_dialog(editors, std::move(d), "symmetries, general");

  // Cancel puts back the whole record as it was when the dialog opened.
  const auto cancel_symmetry = [&sym, &copy] {
    sym = copy;
    return 0;
  };
  if (!accepted) {
    cancel_symmetry();
    return 1;
  }
  // Greying a row does not reset its choice. If the user picks symmetric for x=y and then sets x=0
  // to none, choice[3] is still 2 here and has to become none before it is stored.
  if (xy_enabled == 0) choice[3] = 1;
  // Comparing with the opening choice protects unusual records. One with none and symmetric both
  // set reads as 1; if it still reads 1 after OK, both flags stay as they were.
  for (std::size_t i = 0; i < choice.size(); ++i) {
    // A plane whose choice was not touched keeps what the file gave.
    if (choice[i] != choice_of(copy.voltage[i])) set_choice(sym.voltage[i], choice[i]);
    sym.ray[i] = ray[i] != 0;
  }
  sym.compounding_disabled = compounding_disabled != 0;
  sym.forced_hexagonal = forced != 0;
  sym.hexagonal_sign_enabled = sign_enabled != 0;
  // The two six-fold flags are derived from the box only if it was changed, so an untouched box
  // leaves them as they were when the window opened.
  if (sign_box != flag(copy.antisymmetric_sign_box)) {
    // The sign box: ticked gives the antisymmetric six-fold form.
    sym.antisymmetric_sign_box = sign_box != 0;
    sym.antisymmetric_sixfold = sign_box != 0;
    sym.symmetric_sixfold = sign_box == 0;
  }
  return 1;
}

}  // namespace tyx::builder3d
