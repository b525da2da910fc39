// The 2D "Cathodes" window of the six cathode kinds, with its quick help.
// The current parameters, their check and the nano-cathode options are the
// shared dialogs on the 2D cathode record.
#include <algorithm>
#include <string>
#include <vector>

#include "builder2d/editors/builder2d_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/shared_dialogs.hpp"

namespace tyx::builder2d {

using builder3d::flag;
namespace colour = gui::colour;

namespace {

// The target is filled by position, so these six members must stay in the order the shared record
// declares them. Swapping two neighbours of one type would still compile and would put a value in
// the wrong field.
builder3d::CathodeCurrentTarget current_of_2d(cathode_source& c) {
  return {c.first_value, c.work_function, c.richardson_constant, c.t, c.temperature_form, c.current_density_form};
}

// The nano-cathode letter of the shared dialogs from the 2D switches, and back.
char nano_letter_of(const RaySourceSettings& s) {
  // The first switch that is on wins, in the order add, start, move. With nano_start and nano_move
  // both set the result is 's', and with none set it is a blank.
  return s.nano_add ? 'a' : s.nano_start ? 's' : s.nano_move ? 'm' : ' ';
}
// Each switch is rewritten from the one letter, so at most one is on afterwards. A blank, or a
// letter other than these three, turns them all off.
void store_nano_letter(RaySourceSettings& s, char letter) {
  s.nano_add = letter == 'a';
  s.nano_start = letter == 's';
  s.nano_move = letter == 'm';
}

struct CathodeWords {
  const char* page;
  const char* help_page;
};

// The last return serves "us2" and also whatever string matches none of the tests. edit_cathode
// rejects strings that are not cathode kinds before it calls this, so a new kind needs its own
// line here or it gets the titles of type 2.
CathodeWords words_of(const std::string& kind) {
  if (kind == "the") return {"Thermionic cathode parameters", "Quick help, thermionic"};
  if (kind == "fie") return {"Field emission cathode", "Quick help, Field emission"};
  if (kind == "ext") return {"Extended Schottky emission cathode", "Quick help, Extended Schottky"};
  if (kind == "zer") return {"Zero kinetic energy cathode", "Quick help, Zero kinetic energy"};
  if (kind == "us1") return {"User-defined cathode, type 1", "Quick help, User-defined cathode, type 1"};
  return {"User-defined cathode, type 2", "Quick help, User-defined cathode, type 2"};
}

void quick_help_lines(gui::Description& d, const std::string& kind) {
  // Each string becomes one line on the page. Adjacent literals with no comma between them are
  // joined by the compiler into a single line, so adding or losing a comma changes the line breaks
  // of the help text.
  const auto lines = [&d](std::initializer_list<const char*> texts, gui::Rgb c = colour::black) {
    for (const char* t : texts) d.text(t, c).new_line();
  };
  lines({"Choose whether to define the cathode by the first N electrodes or the first N segments.  Then enter the "
         "number N.",
         "If you choose to define by the first N electrodes then the program will find the total number of segments in "
         "them.",
         "A single ray will be started from the centre of each cathode segment.",
         "The cathode electrodes and segments must therefore be the first to be specified."});
  lines({"Be careful: if you define the cathode by the number of segments then check that the program has not changed",
         "the number of segments in the cathode  -the program sometimes has to do this for spherical and disc "
         "electrodes."},
        colour::red);
  d.new_line();
  // "fie" and "ext" have no branch in this chain. Their own text comes from the next one, which
  // explains the temperature entry.
  if (kind == "the") {
    lines({"You have the choice of using either ",
           "(1) temperature (degrees K), work function (eV) and Richardsons constant (A/sq-cm/K-squared)",
           "or (2) emitted current density ji (mA/mm-sq).", "The current will be shared between the rays.",
           "The values of K, eV and A, or of ji, are used for the first iteration and are usually",
           "smaller than the maximum values that the cathode can deliver, which are entered later.",
           "They are smaller because the iteration should be started cautiously by using a low current."});
  } else if (kind == "us1") {
    lines({"For convenience, enter the same set of parameters as for the thermionic cathode provided by the program,",
           "which will be transferred to the User-supplied routine.",
           "But these do not have to be used by the User-supplied routine.",
           "The current will be shared between the rays.",
           "Start the iteration cautiously by using a low value of the initial current -see current densities in "
           "Help."});
  } else if (kind == "us2") {
    lines({"For convenience, enter the same set of parameters as for the field emission source provided by the program,",
           "which will be transferred to the User-supplied routine.",
           "But these do not have to be used by the User-supplied routine.",
           "The current will be shared between the rays."});
  } else if (kind == "zer") {
    lines({"The initial current per unit area, in mA/sq mm, from any part of the cathode surface.",
           "The current will be shared between the rays."});
  }
  // This text matches the field bound to c.t, where one number carries two units: 300 is read as
  // an absolute temperature, 0.1 as a mean energy in eV. Keep the limit of 50 the same here and in
  // the field's label.
  if (kind == "fie" || kind == "ext") {
    lines({"Next give the absolute temperature T (>50) or the mean energy kT in eV (<50).",
           "The rays will be given randomised energy components perpendicular and parallel to the surface of the "
           "cathode.  "});
  } else if (kind == "the") {
    lines({"If T or kT is non-zero the rays will be given randomised energy components perpendicular and parallel to "
           "the surface.  ",
           "If kT is negative the directions are lambertian with a fixed energy,",
           "unless the randomisation option is non-random, when the direction is perpendicular to the segment."});
  }
  lines({"Then select 'inside' or 'outside', followed by the coordinates of a suitable point that lies either 'inside' "
         "or 'outside' the cathode."});
  lines({"Be careful: the point must always be either completely 'inside' or completely 'outside'.",
         "For convex or concave cathodes use 'inside' or 'outside' respectively."},
        colour::red);
  if (kind == "the") {
    lines({"Finish with the depth of the cathode region (set this to zero initially)",
           "and the number of interpolation points (usually 3) in the cathode space  -refer to main Help."});
  }
  if (kind == "us1" || kind == "us2") lines({"User-defined current is given by User-supplied emitter2.cpp"});
}

}  // namespace

// The controls write straight into b.cathode while the dialog is open, so cancelling means
// assigning the saved copy back. The function returns 1 on every path, including a kind that is
// not a cathode, for which no window is opened.
int edit_cathode(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  RaySourceSettings& s = b.ray_sources;
  const std::string kind = s.kind;
  if (!is_cathode_kind(kind)) return 1;
  cathode_source& c = b.cathode;
  // This must be taken before the dialog runs, since the first edit already changes c.
  const cathode_source copy = c;
  const CathodeWords words = words_of(kind);
  // These two kinds share the choice between Richardson's law and a direct current density. The
  // flag also picks the title of the randomisation box further down.
  const bool richardson = kind == "the" || kind == "us1";
  // variable only decides whether the particle controls are shown. nano is the integer behind the
  // check box, and its action copies it back to the settings as a truth value.
  int variable = flag(b.particle.variable);
  int nano = flag(s.nano_option);
  // The seed field keeps the address of this integer, so it has to live until run_dialog has
  // returned. It starts from the stored choice, so that the field is right before the first click.
  int seed_enabled = c.controlled;
  // same_controlled: the seed follows the choice.
  const auto same_controlled = [&] {
    seed_enabled = c.controlled;
    return 1;
  };

  gui::Description d;
  d.caption("Cathodes");
  d.style(gui::Style::thin_3d);
  d.begin_sheet();
  d.page(words.page);
  if (kind == "us1" || kind == "us2") {
    d.text(kind == "us1" ? "Cathodes for which space charge in front of cathode is significant."
                         : "Cathodes for which space charge in front of cathode is not significant.")
        .new_line();
    d.text("The following parameters do not have to be used by the User-supplied routine.").new_line();
    d.new_line();
  }
  if (variable != 0) builder3d::add_cathode_particle(d, b.particle.charge, b.particle.mass);
  builder3d::add_cathode_extent(d, {c.by_electrodes, 1, c.by_segments, 1, c.n, {}});
  if (richardson) {
    d.text("You have the choice of specifying either").new_line();
    d.text("(1) the temperature, work function and Richardsons constant").new_line();
    d.text("and then using Richardsons equation to calculate the current density, or").new_line();
    d.text("(2) specifying the emitted current density directly  -see quickhelp.").new_line();
    d.new_line();
    d.text("Specify:");
    // The two forms are separate integers of the record, joined into one choice by the group name.
    // Both buttons need the same group string, or they would act as two independent choices.
    d.radio("temperature etc", c.temperature_form, 1, {.group = "form"});
    d.radio("initial current density", c.current_density_form, 1, {.group = "form"});
    d.button("Edit cathode current", [&] { return builder3d::cathode_current(editors, current_of_2d(c)); });
    d.new_line();
  } else if (kind == "fie") {
    // The meaning of first_value depends on the kind: a work function for "fie" and "ext", a
    // starting distance factor for "us2" and a current density for "zer". For "the" and "us1" it
    // goes to the shared current dialog as the first member of the target.
    d.text("Work function (eV)");
    d.real_field(c.first_value, {.width = 10, .label = "Work function (eV)"});
    d.new_line();
  } else if (kind == "ext") {
    d.text("Work function, in eV");
    d.real_field(c.first_value, {.width = 12, .label = "Work function, in eV"});
    d.new_line();
  } else if (kind == "us2") {
    builder3d::add_starting_distance_factor(d, c.first_value, 10);
  } else {
    d.text("Current density (mA/sq-mm)");
    d.real_field(c.first_value, {.width = 10, .label = "Current density (mA/sq-mm)"});
    d.new_line();
  }
  if (kind == "fie" || kind == "ext" || kind == "us2") {
    d.text("Temperature (>50) or kT in eV (<50)");
    d.real_field(c.t, {.width = 12, .label = "Temperature (>50) or kT in eV (<50)"});
    d.new_line();
  }
  if (kind == "fie" || kind == "ext") {
    // fe_options_callback: the Parameters button follows the toggle.
    d.check_box("Advanced options", nano, {.action = [&] {
                  // Both settings are written together, so the option and its enabling cannot
                  // drift apart when the box is toggled.
                  s.nano_option = nano != 0;
                  s.nano_enabled = nano != 0;
                  return 1;
                }});
    d.button("Parameters", [&] {
      // The letter is worked out at each click, handed to the shared dialog and then spread over
      // the three switches again. With nano_start on, for instance, it goes in as 's'; if it is
      // blank afterwards, all three switches are cleared.
      char letter = nano_letter_of(s);
      if (kind == "fie") {
        builder3d::fe_set_parameters(editors, letter, s.nano_value);
      } else {
        builder3d::schottky_set_parameters(editors, letter, s.nano_value);
      }
      store_nano_letter(s, letter);
      return 1;
    }, {.enabled = &nano});
    d.new_line();
  }
  d.begin_box("Source of rays, is reference point inside or outside cathode?");
  d.radio("&Inside", c.inside, 1, {.group = "inside"});
  d.radio("&Outside  -see Quick help", c.outside, 1, {.group = "inside"});
  d.new_line();
  // Only the wording follows the symmetry. The number goes to reference_r in both cases, so in a
  // planar system that member holds x.
  const std::string reference = b.header.cylindrical ? "Reference point, r" : "Reference point, x";
  d.text(reference);
  d.real_field(c.reference_r, {.width = 10, .label = reference});
  d.text("z");
  d.real_field(c.reference_z, {.width = 10, .label = "Reference point z"});
  d.end_box();
  d.new_line();
  // A "zer" cathode has no randomisation box, so its stored randomisation choice and seed stay as
  // they were.
  if (kind != "zer") {
    d.begin_box(richardson ? "Randomization when T is non-zero" : "Randomization");
    // All four buttons share this action. If only Controlled had it, choosing another button would
    // leave the seed field enabled.
    const gui::RadioOptions random{.group = "random", .action = same_controlled};
    d.radio("&Same each time", c.same, 1, random);
    d.radio("&Controlled", c.controlled, 1, random);
    d.text("(Seed value");
    d.real_field(c.seed, {.width = 12, .enabled = &seed_enabled, .label = "Seed value"});
    d.text(")");
    d.radio("C&ompletely random", c.completely_random, 1, random);
    d.radio("&Non-random", c.non_random, 1, random);
    d.end_box();
    d.new_line();
  }
  if (kind == "the" || kind == "us1") {
    d.text("Depth of cathode region");
    d.real_field(c.depth, {.width = 10, .min = 0, .max = 1000, .label = "Depth of cathode region"});
    d.new_line();
    d.text(kind == "the" ? "(Start by putting at 0 and looking at messages" : "(Start by putting at 0 and looking at messages)")
        .new_line();
    // The same string is the visible text and the field's label, so the two cannot differ. The
    // kinds differ only in wording and field width; the range of 1 to 10 is common to both.
    const char* points = kind == "the" ? "Number of interpolation points" : "Number of interpolation points (usually 3)";
    d.text(points);
    d.int_field(c.interpolation_points, {.width = kind == "the" ? 8 : 6, .min = 1, .max = 10, .label = points});
    d.new_line();
    if (kind == "the") {
      d.text("-the recommended number is 10, but should be smaller in initial exploratory runs, see Help").new_line();
    }
  }
  if (kind == "us1" || kind == "us2") builder3d::add_user_cathode_file(d, s.user_cathode_file);
  // Here c.depth is the starting distance of the rays, while for "the" and "us1" it is the depth
  // of the cathode region. The range of 0 to 1000 is the same, but code that reads the member has
  // to know the kind.
  if (kind == "zer") {
    d.text("Starting distance from cathode");
    d.real_field(c.depth, {.width = 10, .min = 0, .max = 1000, .label = "Starting distance from cathode"});
    d.new_line();
    d.text("(Start by putting at 0 and looking at messages)").new_line();
  }
  d.page(words.help_page);
  quick_help_lines(d, kind);
  d.end_sheet();
  d.new_line();
  const char* topic = kind == "zer" ? "rays, zero initial kinetic energy" : "cathodes";
  // A false result means the dialog was not accepted, and the whole cathode record goes back to
  // its state at opening. The record is assigned in place, so references to b.cathode remain
  // valid. The access keys option goes with the '&' marks in the button texts.
  if (!builder3d::run_dialog(editors, std::move(d), topic, {.access_keys = true})) c = copy;
  // This runs after the restore, so it sees the record that will really be kept, whether the
  // dialog was accepted or not. It applies to "the" alone, although "us1" offers the same two
  // forms.
  if (kind == "the") builder3d::drop_unusable_richardson_law(current_of_2d(c));
  return 1;
}

}  // namespace tyx::builder2d
