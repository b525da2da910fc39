// The parameter dialogs of the "Advanced options" sheet of the
// ray-information dialog: the range of active segments, the regions of a
// changed maximum step, the distance limit and the nearly-helical step.
// They change the fields in place; the range, region and distance dialogs
// put back what they copied on Cancel.
#include <string>

#include "builder3d/editors/builder_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/shared_dialogs.hpp"

namespace tyx::builder3d {

namespace {

// The array is indexed by region number minus one, so entry 0 names the 1st region. It holds nine
// names for max_step_regions entries: raising that constant without adding names would leave null
// pointers at the end, and get_change_dlmax builds a std::string from each entry it reaches.
const char* const region_names[max_step_regions] = {"1st region: ", "2nd region: ", "3rd region: ",
                                                     "4th region: ", "5th region: ", "6th region: ",
                                                     "7th region: ", "8th region: ", "9th region: "};

// Row k is enabled while k is below the region count: with a count of 2, entries 0 and 1 become
// true and the rest false. The loop runs over all the rows, not just the active ones, so that
// lowering the count also disables rows that were enabled before.
void enable_rows(ray_info& r) {
  for (int k = 0; k < max_step_regions; ++k) r.region_rows_enabled[static_cast<std::size_t>(k)] = k < r.step_region_count;
}

}  // namespace

// The two fields are bound to the caller's variables, so typing changes them while the dialog is
// still open. That is why both values are copied first and put back when run_dialog reports no
// acceptance. The result is 1 after OK and Cancel alike, so a caller cannot tell the two apart
// from it.
int get_hitting_range(EditorContext& editors, int& first_segment, int& last_segment) {
  const int first = first_segment;
  const int last = last_segment;
  gui::Description d;
  d.caption("Option for restricting active segments when an electrode is hit");
  d.text("Use this option if you want some electrodes to stop rays").new_line();
  d.text("while other electrodes are transparent.").new_line();
  d.text("Or if secondaries are being created when an electrode is hit").new_line();
  d.text("use this option if you want some electrodes to be active in creating secondaries").new_line();
  d.text("while others are inactive and simply stop the rays.").new_line();
  d.text("Set the lower and upper limits of the numbers of the segments").new_line();
  d.text("that constitute the active electrodes:").new_line();
  d.text("First segment");
  d.int_field(first_segment, {.width = 8, .label = "First segment"});
  d.new_line();
  d.text("Last segment");
  d.int_field(last_segment, {.width = 8, .label = "Last segment"});
  d.new_line();
  if (!run_dialog(editors, std::move(d), "note 22b/2D, restricting active range")) {
    first_segment = first;
    last_segment = last;
  }
  return 1;
}

// Builds one row of three values for each possible region: initial value, final value and maximum
// step, stored as columns 0, 1 and 2 of target.regions. The letter and the count are read here but
// not changed; they belong to get_change_zte, which can open this dialog from its Parameters
// button.
int get_change_dlmax(EditorContext& editors, const StepRegionsTarget& target, StepRegionTexts texts) {
  const bool times = target.times;
  gui::Description d;
  d.caption("Option for changing maximum step length");
  if (!times) {
    d.text("Use this option if you want the maximum step length, dlmax, ").new_line();
    d.text("to change during a trajectory integration.").new_line();
    d.text("For example you might want dlmax to be 0.1mm for most of the trajectory ").new_line();
    d.text("but to be reduced to 0.01mm").text("for the part of the trajectory ").new_line();
    d.text("that is between z = .95 and 1.05mm.").new_line();
    d.text("You might also want to specify a second region of changed step length, ").new_line();
    d.text("eg to 0.02mm between z = 1.5 and 1.6mm.").new_line();
  } else {
    d.text("Use this option if you want the maximum step time, dtmax, ").new_line();
    d.text("to change during a trajectory integration.").new_line();
    d.text("For example you might want dtmax to be 0.1ms for most of the trajectory ").new_line();
    d.text("but to be reduced to 0.01ms").text("for the part of the trajectory ").new_line();
    d.text("that is between t = .95 and 1.05ms.").new_line();
    d.text("You might also want to specify a second region of changed step time, ").new_line();
    d.text("eg to 0.02ms between t = 1.5 and 1.6ms.").new_line();
  }
  d.text("A maximum of 9 regions can be specified in this way.").new_line();
  d.text("If 2 or more regions are specified the program treats the nth region ").new_line();
  d.text("after the (n-1)th region,").text("which means that the later regions can be ").new_line();
  d.text("superimposed on the earlier regions.").new_line();
  // The wording about step times needs both the time mode and the caller's negative_step_time; in
  // time mode without it the text still speaks of a step length.
  d.text(times && texts.negative_step_time ? "If a step time is negative the region is ignored."
                                            : "If a step length is negative the region is ignored.")
      .new_line();
  if (texts.smoothing_note) d.text("The program automatically smooths the changes.").new_line();
  d.text("You also have the option to effect these changes by the value of").new_line();
  d.text(times ? "the trajectory axial position z or energy instead of the trajectory time."
               : "the trajectory time or energy instead of the trajectory z.")
      .new_line();
  const char letter = target.letter;
  // The letter selects the word used in the row headings: 't' gives "initial time" and "final
  // time". Any letter other than z, t or n gives a null pointer, and then the rows are left out
  // and the dialog shows just its explanation.
  const char* quantity = letter == 'z' ? "z" : letter == 't' ? "time" : letter == 'n' ? "energy" : nullptr;
  // The rows up to the number of regions take values.
  std::array<int, max_step_regions> rows{};
  // With a count of 3 the first three rows take input and the other rows are shown disabled. The
  // flags are worked out once, before the dialog opens, because the count cannot be edited here.
  // The fields keep pointers into this array, so it has to live until run_dialog returns.
  for (std::size_t k = 0; k < rows.size(); ++k) rows[k] = flag(static_cast<int>(k) < target.count);
  if (quantity != nullptr) {
    for (std::size_t k = 0; k < static_cast<std::size_t>(max_step_regions); ++k) {
      const std::string row = region_names[k];
      d.text(row);
      d.text(std::string("initial ") + quantity);
      // The visible text "initial z" repeats on each row, so the label is prefixed with the region
      // name to keep the fields distinct, as in "1st region: initial z".
      d.real_field(target.regions[k][0], {.width = 10, .enabled = &rows[k], .label = row + "initial " + quantity});
      d.text(std::string("final ") + quantity);
      d.real_field(target.regions[k][1], {.width = 10, .enabled = &rows[k], .label = row + "final " + quantity});
      d.text("maximum step");
      d.real_field(target.regions[k][2], {.width = 10, .enabled = &rows[k], .label = row + "maximum step"});
      d.new_line();
    }
  }
  // There is no Cancel here and the result is ignored, so the edits stay in target.regions. When
  // the dialog was opened from get_change_zte, that dialog's own Cancel still undoes them.
  run_dialog(editors, std::move(d), "note 24d/2D, variable maximum step length", {.cancel = false});
  return 1;
}

// Edits the number of regions and the quantity that marks them, and leads to get_change_dlmax for
// the region values. The letter, the count and the regions are reached through references in
// target, so they change in the caller's record at once and are copied on entry for Cancel.
int get_change_zte(EditorContext& editors, const StepRegionsTarget& target, StepRegionTexts texts) {
  const char kind_copy = target.letter;
  const int count_copy = target.count;
  // The plain auto drops the reference, so this is a separate copy of the whole table and not an
  // alias of the one being edited.
  const auto regions_copy = target.regions;
  const bool times = target.times;

  // The radio buttons work on a number while the record keeps a letter: z is 1, t is 2, n is 3.
  // Any other letter gives 0, which selects none of the three buttons; store_kind turns 0 into a
  // blank.
  int kind = kind_copy == 'z' ? 1 : kind_copy == 't' ? 2 : kind_copy == 'n' ? 3 : 0;
  const auto store_kind = [&target, &kind] {
    target.letter = kind == 1 ? 'z' : kind == 2 ? 't' : kind == 3 ? 'n' : ' ';
    return 1;
  };

  gui::Description d;
  d.caption("Option for changing maximum step length");
  if (!times) {
    d.text("Use this option if you want the maximum step length, dlmax, ").new_line();
    d.text("to change during a trajectory integration.").new_line();
    d.text("For example you might want dlmax to be 0.1mm most of the time ").new_line();
    d.text("but to be reduced to 0.01mm").text("for the part of the trajectory ").new_line();
    d.text("that is between z = .95 and 1.05mm.").new_line();
    d.text("You might also want to specify a second region of changed radius, ").new_line();
    d.text("eg to 0.02 between z = 1.5 and 1.6mm.").new_line();
  } else {
    d.text("Use this option if you want the maximum step time, dtmax, ").new_line();
    d.text("to change during a trajectory integration.").new_line();
    d.text("For example you might want dtmax to be 0.1ms most of the time ").new_line();
    d.text("but to be reduced to 0.01ms").text("for the part of the trajectory ").new_line();
    d.text("that is between t = .95 and 1.05ms.").new_line();
    d.text("You might also want to specify a second region of changed radius, ").new_line();
    d.text("eg to 0.02 between t = 1.5 and 1.6ms.").new_line();
  }
  d.text("A maximum of 9 regions can be specified in this way.").new_line();
  d.text("Number of regions");
  d.int_field(target.count, {.width = 4, .min = 0, .max = max_step_regions, .label = "Number of regions"});
  d.new_line();
  if (!times) {
    d.text("Instead of using z, as described above, the time or energy ").new_line();
    d.text("of the ray can be used:").new_line();
  } else {
    d.text("Instead of using t, as described above, the axial position z ").new_line();
    d.text("or enegy of the ray can be used:").new_line();
  }
  d.begin_box("Use z or time or energy");
  d.radio("z, axial distance", kind, 1, {.action = store_kind});
  d.radio("time", kind, 2, {.action = store_kind});
  d.radio("energy", kind, 3, {.action = store_kind});
  d.end_box();
  // The letter is stored before the parameter dialog opens, because get_change_dlmax takes its
  // headings from target.letter and shows no rows without a valid one.
  d.button("Parameters", [&] {
    store_kind();
    return get_change_dlmax(editors, target, texts);
  });
  d.new_line();
  BuilderUi& ui = editors.ui;
  // Storing the kind first also normalises the letter: an unrecognised character has become kind 0
  // and is now written as a blank, so one comparison with ' ' covers every case of no choice. Zero
  // regions without a choice pass, since there is then nothing to mark. The result 1 refuses the
  // OK, 0 accepts it.
  const auto check = [&] {
    store_kind();
    // Regions without the quantity that marks them could not be written:
    // the dialog asks for the choice.
    if (target.count > 0 && target.letter == ' ') {
      ui.warning("Choose z, time or energy for the regions of changed maximum step.");
      return 1;
    }
    return 0;
  };
  if (!run_dialog(editors, std::move(d), "note 24d/2D, variable maximum step length", {.check = check})) {
    // All three go back together, including region values changed in the Parameters dialog, which
    // has no Cancel of its own.
    target.letter = kind_copy;
    target.count = count_copy;
    target.regions = regions_copy;
  }
  return 1;
}

// ---- the 3D ray information's step regions ---------------------------------------

namespace {

StepRegionsTarget regions_of(ray_info& r) {
  // The values are given in the member order of StepRegionsTarget: count, letter, regions, time
  // mode. The dialogs write through the first three into this record, so the target must not
  // outlive it.
  return {r.step_region_count, r.region_kind, r.step_regions, r.limit_step_times};
}

// The flags of the letter and the rows follow the letter and the number.
void sync_region_flags(ray_info& r) {
  // The three flags are derived from the one letter, so at most one of them is true, and a blank
  // letter clears them all. Call this after any change of the letter or the count, or the flags
  // will disagree with the values they come from.
  r.region_by_z = r.region_kind == 'z';
  r.region_by_time = r.region_kind == 't';
  r.region_by_energy = r.region_kind == 'n';
  enable_rows(r);
}

}  // namespace

int get_hitting_range(BuilderEditors& editors) {
  ray_info& r = editors.builder.rays;
  return get_hitting_range(editors, r.first_active_segment, r.last_active_segment);
}

int get_change_dlmax(BuilderEditors& editors) {
  ray_info& r = editors.builder.rays;
  return get_change_dlmax(editors, regions_of(r), {});
}

// The flags are brought into line after Cancel as well as OK; after Cancel they are worked out
// again from the restored letter and count. The 3D form of get_change_dlmax needs no such step,
// because it changes neither.
int get_change_zte(BuilderEditors& editors) {
  ray_info& r = editors.builder.rays;
  get_change_zte(editors, regions_of(r), {});
  sync_region_flags(r);
  return 1;
}

int get_limit_rhorad(BuilderEditors& editors) {
  ray_info& r = editors.builder.rays;
  RayInfoSettings& s = editors.builder.ray_settings;
  const RayInfoSettings settings_copy = s;
  const double minimum = r.minimum_distance;
  const double maximum = r.maximum_distance;
  // Origin takes precedence if both flags are set, and no limit is the choice when neither is. The
  // distance fields start enabled only if a limit is chosen and distance_enabled was already set.
  int choice = s.from_origin ? 1 : s.from_axis ? 2 : 3;
  int fields_enabled = flag(s.distance_enabled && choice != 3);
  // Turns the single choice into three exclusive flags. Choice 2, for example, sets from_axis,
  // clears the other two and enables both distance fields. It writes to the settings as soon as a
  // button is pressed, so Cancel has to undo it.
  const auto limit_callback = [&] {
    s.from_origin = choice == 1;
    s.from_axis = choice == 2;
    s.do_not_limit = choice == 3;
    fields_enabled = flag(choice != 3);
    s.distance_enabled = fields_enabled != 0;
    return 1;
  };
  gui::Description d;
  d.caption("Option for limiting the distance of rays from the origin or the z axis");
  d.radio("limit distance from origin", choice, 1, {.action = limit_callback}).new_line();
  d.radio("limit distance from z axis", choice, 2, {.action = limit_callback}).new_line();
  d.radio("do not limit", choice, 3, {.action = limit_callback}).new_line();
  d.text("Minimum and maximum distance from origin or z axis");
  d.real_field(r.minimum_distance, {.width = 12, .enabled = &fields_enabled, .label = "minimum distance"});
  d.real_field(r.maximum_distance, {.width = 12, .enabled = &fields_enabled, .label = "maximum distance"});
  d.new_line();
  const auto check = [&] {
    // Run once more on OK, so that the flags agree with the choice even if no radio button was
    // touched.
    limit_callback();
    return 0;
  };
  if (!run_dialog(editors, std::move(d), "limits on ranges of rays", {.check = check})) {
    // Just the four flags this dialog writes are put back, not the whole settings record, followed
    // by the two distances that were edited in place.
    s.from_origin = settings_copy.from_origin;
    s.from_axis = settings_copy.from_axis;
    s.do_not_limit = settings_copy.do_not_limit;
    s.distance_enabled = settings_copy.distance_enabled;
    r.minimum_distance = minimum;
    r.maximum_distance = maximum;
  }
  return 1;
}

// Both values are edited directly in the ray settings and there is no Cancel, so whatever is
// entered stays. A negative step length is meaningful input, as the text below explains, so the
// field sets no minimum.
int get_helical_parameters(BuilderEditors& editors) {
  RayInfoSettings& s = editors.builder.ray_settings;
  gui::Description d;
  d.caption("Option for using nearly-helical motion");
  d.text("Use when ratio of electrical to magnetic force is less than");
  d.real_field(s.helical_ratio, {.width = 12, .label = "Use when ratio of electrical to magnetic force is less than"});
  d.new_line();
  d.text("Then use a step length");
  d.real_field(s.helical_step, {.width = 12, .label = "Then use a step length"});
  d.new_line();
  d.text("-which is in mm if the program is using step lengths or ms if using step durations.").new_line();
  d.text("(enter a negative value if you want to force the first step of each trajectory to be helical").new_line();
  d.text("-when the inital field is non-uniform, perhaps due to the presence of space-charge tubes)").new_line();
  run_dialog(editors, std::move(d), "rays, specifying disc source", {.cancel = false});
  return 1;
}

}  // namespace tyx::builder3d
