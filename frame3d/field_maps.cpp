/*
 * Serves the menu requests for field maps, number outputs and the beam radius of a finished run.
 * CONTOUR_MENU_ITEM decodes the item name into a two-letter plot code, and the GET_ routines read
 * that code, ask for parameters and write or draw the result. The run state is borrowed for the
 * request: small guard objects open the ray output file, change solver switches and put them back
 * when they go out of scope. For time-dependent voltages the segment charges or their wave factor
 * are set for the entered time before values are computed. A RunAborted raised during the
 * computation ends the request here and not the program.
 */
#include "frame3d/field_maps.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/count_limits.hpp"
#include "fields3d/dielectric_constant.hpp"
#include "fields3d/neighbour_services.hpp"
#include "fields3d/segment_cache.hpp"
#include "fields3d/wave_form.hpp"
#include "frame3d/tyx3d_state.hpp"
#include "maps3d/map_layers.hpp"
#include "plots3d/final_view.hpp"
#include "plots3d/view_menus.hpp"
#include "run3d/segment_field_values.hpp"
#include "maps3d/number_output.hpp"

namespace tyx::frame3d {

namespace {

// The run's field routines as the map sees them.
class RunMapValues : public maps3d::MapPointValues {
 public:
  // The context and the space-charge hooks are borrowed pointers, so they must outlive this
  // object; the field values are owned. Both pointers may be null, and the methods below then
  // answer with neutral values.
  RunMapValues(std::unique_ptr<FieldPointValues> values, FieldContext* ctx, bool workers,
               const maps3d::SpaceChargeValues* space_charge = nullptr, double averaging_radius = 0.0)
      : values_(std::move(values)),
        ctx_(ctx),
        workers_(workers),
        space_charge_(space_charge),
        radius_(averaging_radius) {}
  double potential(const Vec3& p) override { return values_->potential(p); }
  Vec3 electric_field(const Vec3& p) override { return values_->electric_field(p); }
  // Without a context the permittivity is 1, which is the answer a worker copy gives, since
  // worker() passes no context on.
  double permittivity(const Vec3& p) override { return ctx_ != nullptr ? DIELECTRIC_CONSTANT(*ctx_, p) : 1.0; }
  Vec3 magnetic_field(const Vec3& p) override { return values_->magnetic_field(p); }
  double space_charge_density(const Vec3& p) override {
    // The hook is tested as well as the pointer, because a run may have left it unset; the density
    // is then zero.
    return space_charge_ != nullptr && space_charge_->density ? space_charge_->density(p, radius_) : 0.0;
  }
  Vec3 current_density(const Vec3& p) override {
    return space_charge_ != nullptr && space_charge_->current_density ? space_charge_->current_density(p, radius_)
                                                                      : Vec3{};
  }
  std::unique_ptr<maps3d::MapPointValues> worker() const override {
    // A null result tells the caller that no separate copy for another thread is to be had. It
    // comes either from the workers flag or from field values that cannot be copied.
    if (!workers_) return nullptr;
    std::unique_ptr<FieldPointValues> w = values_->worker();
    if (!w) return nullptr;
    // The copy has neither context nor space-charge hooks, so it is fit for potentials, electric
    // and magnetic fields alone: its permittivity would be 1 and its densities 0. It cannot make
    // further workers either.
    return std::make_unique<RunMapValues>(std::move(w), nullptr, false);
  }

 private:
  std::unique_ptr<FieldPointValues> values_;
  FieldContext* ctx_;
  bool workers_;
  const maps3d::SpaceChargeValues* space_charge_;
  double radius_;
};

// Removes trailing blanks and keeps leading ones; a name made of blanks becomes empty, which
// RayOutputOpen takes as "no file".
std::string trimmed(const std::string& t) {
  const std::size_t last = t.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : t.substr(0, last + 1);
}

// The ray output file open for appending while a map dialog runs.
struct RayOutputOpen {
  fio::Units& units;
  // The channel is closed first, so that it can be opened again at the end of the existing file
  // and earlier output is kept. With a blank name it stays closed, which is why the ray sink tests
  // is_open before writing.
  explicit RayOutputOpen(Tyx3dState& s) : units(s.session.units) {
    const std::string name = trimmed(s.run.file_names.ray_output_name);
    units.close(channel::ray_output);
    if (!name.empty())
      units.open(channel::ray_output, name, {.status = fio::OpenStatus::unknown, .position = fio::Position::append});
  }
  ~RayOutputOpen() { units.close(channel::ray_output); }
  // A copy would close the channel a second time, possibly while the first object still needs it.
  RayOutputOpen(const RayOutputOpen&) = delete;
  RayOutputOpen& operator=(const RayOutputOpen&) = delete;
};

// Eight significant digits without trailing zeros: 123456.789 becomes "123456.79" and 0.5 stays
// "0.5".
std::string free_real(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.8g", v);
  return text;
}

bool interfaces_or_imported_charges(const Tyx3dState& s) {
  return s.run.switches.dielectric_or_neumann != 0 || s.run.import_options.import_charges != 0;
}

// The box of a request the program cannot serve.
void information_box(Tyx3dState& s, const std::string& text) {
  gui::Description d;
  d.caption("Information");
  d.text(text).new_line();
  d.centre().button("OK", {}, {.width = 9, .is_default = true});
  s.gui.run_modal(std::move(d));
}

// What the dialogs of one request know of the run.
struct RequestFacts {
  char q = ' ';
  bool electric = false;        // P, E or D
  bool densities = false;       // S or C
  bool time_dependent = false;  // P, E or D with time-dependent voltages
  bool pulsed = false;          // the pulsed-beam option
  maps3d::SpaceChargeSummary space_charge;
  bool tubes() const { return densities && space_charge.tubes_in_use; }
};

// Takes a snapshot before the dialogs, so later changes to the space-charge side are not seen in
// it. Time-dependent voltages count for P, E and D alone; a magnetic map of the same run has
// time_dependent false. Without a summary hook the space-charge facts keep their defaults.
RequestFacts request_facts(const Tyx3dState& s, char q) {
  RequestFacts f;
  f.q = q;
  f.electric = q == 'P' || q == 'E' || q == 'D';
  f.densities = q == 'S' || q == 'C';
  const char letter = s.run.voltages.time_dependence_letter;
  f.time_dependent = f.electric && (letter == 's' || letter == 't');
  f.pulsed = s.run.pass.pulsed_beam != 0;
  if (s.map_records.space_charge.summary) f.space_charge = s.map_records.space_charge.summary();
  return f;
}

// The time line of the dialogs.
void time_line(gui::Description& d, Tyx3dState& s, const RequestFacts& f) {
  // At most one time field is shown. Time-dependent voltages come first and edit evaluation_time,
  // which entered_time_takes_effect later copies to pulsed_time; otherwise the pulsed option edits
  // pulsed_time itself.
  if (f.time_dependent) {
    d.text("Time in ms (for time-dependent voltages or pulsed beam):")
        .real_field(s.map_records.evaluation_time, {.width = 12, .label = "time"})
        .new_line();
  } else if (f.pulsed) {
    d.text("Time (needed for the pulsed beam option): ")
        .real_field(s.map_records.pulsed_time, {.width = 12, .label = "time"})
        .new_line();
  }
}

void aborted_note(gui::Description& d, const RequestFacts& f, gui::Rgb colour) {
  // D is not in this list, although it is an electric quantity, so its dialogs show no such note.
  const bool quantity = f.q == 'P' || f.q == 'E' || f.densities;
  if (!quantity || !f.space_charge.has_space_charge || !f.space_charge.aborted) return;
  d.new_line();
  d.text("Note that this run has been aborted", colour).new_line();
  d.text("and so the space-charges have not been reset.", colour).new_line();
  d.new_line();
}

void inaccuracy_line(gui::Description& d, double& percent, double lower) {
  // Percent is relative to the reference inaccuracy factor of the run; the callers convert it on
  // the way in and back on the way out. The field accepts values from the given lower limit up to
  // 1 percent.
  d.text("Inaccuracy, percent (for direct method): ")
      .real_field(percent, {.width = 12, .min = lower, .max = 1.0, .label = "inaccuracy"})
      .new_line();
  d.text("(excluding contribution due to limited number of segments)").new_line();
}

void radius_line(gui::Description& d, const RequestFacts& f, double& radius) {
  // With one diameter for all tubes the upper limit is a thousand times that diameter, so 0.5 mm
  // allows up to 500 mm. The lower limit lies just under zero, which leaves an entered 0 inside
  // the range.
  const double upper = f.space_charge.diameters_vary ? 1e10 : 1000.0 * f.space_charge.tube_diameter;
  d.text("Average over radius: ")
      .real_field(radius, {.width = 12, .min = -1e-10, .max = upper, .label = "averaging radius"})
      .new_line();
}

std::string cell_side_line(const RequestFacts& f) {
  return "(You are using cubic space-charge cells of side " + free_real(f.space_charge.cell_side) + " mm.)";
}

// The smallest tube diameter the averaging radius should reach (mm).
double smallest_tube_diameter(const maps3d::SpaceChargeSummary& c) {
  // With a main diameter of 2 mm and a smallest positive one of 0.5 mm the result is 0.5. If no
  // positive smallest diameter is known, the main diameter is used, so a zero cannot switch the
  // check off.
  if (c.diameters_vary && c.smallest_positive_diameter > 0.0)
    return std::min(c.tube_diameter, c.smallest_positive_diameter);
  return c.tube_diameter;
}

// The averaging radius against the smallest tube diameter: the message to
// the information box, the ray output file and the pause box. The maps
// raise the radius (six lines), the number output keeps it (five lines).
double checked_averaging_radius(Tyx3dState& s, const RequestFacts& f, double radius, bool raise) {
  const double diameter = smallest_tube_diameter(f.space_charge);
  // A radius equal to the diameter passes without a message. With a diameter of 0.5 and a radius
  // of 0.2 the message appears, and the function returns 0.5 when raise is set and 0.2 when it is
  // not.
  if (!(diameter > radius)) return radius;
  const std::string d = fio::write("(1P,E9.2)", diameter);
  std::vector<std::string> lines{"The range for averaging over space charge densities",
                                 f.space_charge.diameters_vary ? "should be at least the minimum tube diameter, " + d
                                                               : "should be at least the tube diameter, " + d,
                                 "when space charge tubes are in use.",
                                 "Otherwise the resulting densities will probably be ", "inaccurate and discontinuous."};
  if (raise) lines.emplace_back("So it has been reset to the minimum value.");
  MessageLines m;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    s.session.units.write(channel::info_box, lines[k]);
    s.session.units.write(channel::ray_output, lines[k]);
    m.set(static_cast<int>(k) + 1, lines[k]);
  }
  PAUSE_MESSAGE(s.session, m);
  if (!raise) return radius;
  // The raised value is also handed to the space-charge side, so that it does not go on with the
  // radius set from the dialog.
  if (s.map_records.space_charge.set_averaging_radius) s.map_records.space_charge.set_averaging_radius(diameter);
  return diameter;
}

// The time entered in a dialog takes effect: for time-dependent voltages
// the pulsed-beam time follows the evaluation time.
void entered_time_takes_effect(Tyx3dState& s, const RequestFacts& f) {
  maps3d::MapRecords& m = s.map_records;
  // The dialog showed evaluation_time in this case, so pulsed_time still has its old value until
  // this copy. The hook is called after it and therefore gets the new time.
  if (f.time_dependent) m.pulsed_time = m.evaluation_time;
  if ((f.time_dependent || f.pulsed) && m.space_charge.set_pulsed_time) m.space_charge.set_pulsed_time(m.pulsed_time);
}

// The segment charges rebuilt for the time t (ms) of a request when the
// applied voltages are time-dependent: the unit charge sets superposed with
// the voltages at t. With one waveform shared by all voltages the steady
// and oscillating charge sets are combined with its factor; with
// `factor_only` just the factor is stored, and the field routines combine
// the sets themselves. A user routine that reports an error stops the
// request (`RunAborted`).
void charges_for_map_time(Tyx3dState& s, double t, bool factor_only) {
  Run3DState& r = s.run;
  FieldRecords& rec = r.field;
  const AppliedVoltages& a = r.voltages;
  const int n = r.values.number_of_segments;
  const int nv = a.voltage_count;
  std::vector<double>& q = r.values.segment_charges;
  const char letter = a.time_dependence_letter;
  // The field routines take the voltages near and inside electrodes at this time.
  rec.current_time = t;
  // This branch is for one waveform shared by all voltages. Just the wave factor depends on the
  // time, so neither the user routine nor the unit charge sets are needed.
  if (letter == 's' && rec.sine_mesh_mode != 0) {
    rec.sine.wave_factor = WAVE_FORM(rec.general.waveform_table, t);
    // The segment charges are left as they are here. The other branches below do not look at
    // factor_only and rebuild the charges in full.
    if (factor_only) return;
    // The loop stops at the shortest of the arrays, so a charge set that is absent or shorter than
    // the segment count is not read past its end; charges beyond that stay unchanged.
    const std::size_t count = std::min({static_cast<std::size_t>(n), rec.sine.steady.size(),
                                        rec.sine.amplitude.size(), q.size()});
    // With a steady charge of 2, an amplitude of 3 and a factor of 0.5 the segment gets 3.5.
    for (std::size_t i = 0; i < count; ++i) q[i] = rec.sine.steady[i] + rec.sine.wave_factor * rec.sine.amplitude[i];
    return;
  }
  std::vector<double> v(static_cast<std::size_t>(std::max(nv, 0)), 0.0);
  if (letter == 't') {
    const NeighbourServices services(s.session, r.plugins);
    UserRoutineBlock& block = r.user_block;
    block.mode = 1;
    block.value(1) = t;
    // The count travels in a slot for reals. The added 0.1 keeps it above the whole number, so 3
    // voltages are passed as 3.1, which still truncates to 3.
    block.value(2) = nv + 0.1;
    services.user_volts(block);
    // The user routine reports an error by a value above 1e9 in slot 9. The test stands before the
    // voltages are taken over, so the segment charges are still untouched when the request is
    // stopped.
    if (block.value(9) > 1.0e9) {
      const char* const lines[] = {"Stopped because of an error in User-supplied", "routine for time-dependent voltages"};
      MessageLines m;
      for (int k = 0; k < 2; ++k) {
        s.session.units.write(channel::info_box, lines[k]);
        if (s.session.units.is_open(channel::ray_output)) s.session.units.write(channel::ray_output, lines[k]);
        m.set(k + 1, lines[k]);
      }
      STOP_MESSAGE2(s.session, m);
    }
    // The routine returns its voltages from slot 3 on: voltage 1 is in slot 3, voltage 2 in slot
    // 4.
    for (int k = 1; k <= nv; ++k) v[static_cast<std::size_t>(k - 1)] = block.value(k + 2);
  } else {
    for (int k = 1; k <= nv; ++k) {
      // The shared waveform table is loaded with the slots of voltage k just before WAVE_FORM
      // reads it. After the loop it holds those of the last voltage.
      rec.general.waveform_table = a.oscillation_slots_of(k);
      // The wave is added to the constant part: a constant voltage of 100 and a wave value of 20
      // at this time give 120.
      v[static_cast<std::size_t>(k - 1)] = WAVE_FORM(rec.general.waveform_table, t) + a.voltage(k);
    }
  }
  for (int i = 1; i <= n; ++i) {
    double sum = 0.0;
    // Each unit set holds the charges for one volt on its voltage number, so the weighted sum
    // gives the charge at this time. Voltages 100 and -50 with unit charges 0.02 and 0.01 give 2 -
    // 0.5 = 1.5.
    for (int k = 1; k <= nv; ++k) sum += v[static_cast<std::size_t>(k - 1)] * r.unit_charges(i, k);
    // Segments count from 1 and the vector from 0, hence the shift. The former charge is
    // overwritten, not added to, so a repeated call for the same time gives the same result.
    q[static_cast<std::size_t>(i - 1)] = sum;
  }
}

// The faster-computation check of the OK buttons: it cannot be switched
// off for interfaces or imported charges.
int CONTOUR_TEST_CALLBACK(Tyx3dState& s) {
  // Runs when OK is pressed, after the user may have cleared the check box. It puts the switch
  // back to 1 with a message and returns 0 in either case.
  if (interfaces_or_imported_charges(s) && s.run.switches.faster_computation != 1) {
    MessageLines m;
    m.set(1, "The option for \"Faster computation but....\" cannot be disabled");
    m.set(2, "for dielectric or neumann interfaces, nor for imported charges.");
    m.set(3, "So the disabling has been cancelled.");
    m.set(4, "This is because disabling causes the near-segment potentials");
    m.set(5, "to be improved, using the known applied voltages, which is inappropriate here.");
    PAUSE_MESSAGE(s.session, m);
    s.run.switches.faster_computation = 1;
  }
  return 0;
}

// The faster-computation flag as it was at entry, given back on every way out.
struct RestoreFaster {
  // value refers to the live switch and kept is a copy taken at creation. The callers therefore
  // create this object after forcing the switch to 1 for interfaces or imported charges, so the
  // forced value is what comes back, while a choice made in the dialog lasts for one request.
  int& value;
  int kept;
  ~RestoreFaster() { value = kept; }
};

// The run's field routines for one request: the solid-electrode test is on
// (except with interfaces or imported potentials) and the near-boundary
// improvement follows the faster computation while the object lives.
class MapFieldRoutines {
 public:
  // The old solid-electrode and near-surface settings are copied in the initialiser list, before
  // the body changes them. Two objects alive at once would have to be destroyed in reverse order
  // for the first settings to return.
  MapFieldRoutines(Tyx3dState& s, char q, double averaging_radius)
      : r_(s.run),
        services_(s.session, r_.plugins),
        magnetic_(r_.magnetic_context(s.session)),
        ctx_{s.session, r_.segments, r_.geometry, r_.electrode_records.solid_electrodes, r_.field, cache_, services_},
        solid_(r_.electrode_records.solid_electrodes.in_use),
        kept_solid_(solid_),
        kept_near_off_(r_.geometry.near_surface_off) {
    // Must be set before the segment field values are made, as they take the option as a
    // constructor argument. The destructor does not put this one back.
    r_.ray_options.vector_potential_option = q == 'V' ? 1 : 0;
    // The two flags have the same sense: faster computation on means that the improvement near
    // surfaces is off.
    r_.geometry.near_surface_off = r_.switches.faster_computation;
    solid_ = r_.switches.dielectric_or_neumann != 0 || r_.import_options.import_potentials != 0 ? 0 : 1;
    const SymmetryIntegers sym = r_.geometry.reflection.plane_codes;
    auto segment_values = std::make_unique<SegmentFieldValues>(
        ctx_, r_.values.number_of_segments, std::span<double>(r_.values.segment_charges), sym, r_.pass.pass_count,
        magnetic_, r_.ray_options.vector_potential_option);
    // Worker copies are refused for D because that quantity needs the permittivity, and a worker
    // has no context to work it out from. The address of ctx_ is passed, so this object has to
    // stay where it is.
    values_ = std::make_unique<RunMapValues>(std::move(segment_values), &ctx_, q != 'D', &s.map_records.space_charge,
                                             averaging_radius);
  }
  ~MapFieldRoutines() {
    solid_ = kept_solid_;
    r_.geometry.near_surface_off = kept_near_off_;
  }
  // A copy would restore the settings twice, and its values would still point into the context of
  // the first object.
  MapFieldRoutines(const MapFieldRoutines&) = delete;
  MapFieldRoutines& operator=(const MapFieldRoutines&) = delete;
  maps3d::MapPointValues& values() { return *values_; }

 private:
  // The order of these members matters, since they are initialised in this order: ctx_ refers to
  // cache_ and services_, and kept_solid_ reads through solid_. values_ comes last and so is
  // destroyed first, while the context it points to still exists.
  Run3DState& r_;
  SegmentCache cache_;
  NeighbourServices services_;
  MagneticContext magnetic_;
  FieldContext ctx_;
  int& solid_;
  int kept_solid_;
  int kept_near_off_;
  std::unique_ptr<RunMapValues> values_;
};

// The "Option for contours or field directions" dialog; true on OK.
bool contour_parameters_dialog(Tyx3dState& s, const RequestFacts& f, int view_code, double& percent,
                               double lower_percent, double& radius, std::array<double, 4>& limits) {
  const char q = f.q;
  maps3d::ContourGrid& grid = s.contour;
  // The view code decides which two axes lie in the plot and which one is the depth, held constant
  // for the map. The letter below names that depth axis for the user.
  const plots3d::ViewAxes axes = plots3d::axes_of_view(view_code);
  const Box3& v = s.view.current;
  const char letter = view_code == 1 ? 'x' : (view_code == 2 ? 'z' : 'y');
  gui::Description d;
  d.style(gui::Style{});
  d.text("Option for contours or field directions", gui::colour::blue).new_line();
  if (q != 'B') d.text("(If you have just edited voltages then \"save\" file first.)").new_line();
  d.new_line();
  d.text("These plots are two dimensional and require a value to be entered").new_line();
  d.text(std::string("for the constant coordinate in the ") + letter + " direction,").new_line();
  // This range is for information; the field that follows has no limits of its own, so a constant
  // outside the view is not refused by it.
  d.text("in the range from  " + free_real(v.min(axes.depth)) + " to " + free_real(v.max(axes.depth))).new_line();
  d.text(std::string("Value of the constant coordinate in the ") + letter + " direction:  ")
      .real_field(grid.constant, {.width = 12, .label = "constant coordinate"})
      .new_line();
  time_line(d, s, f);
  d.text("Number of grid points (in both the other 2 directions):  ")
      .int_field(grid.n, {.width = 4, .min = 5, .max = 200, .step = 5, .label = "grid points"})
      .new_line();
  aborted_note(d, f, gui::colour::blue);
  if (q == 'P') {
    d.text("If accurate contours are required on and very near an electrode then", gui::colour::red).new_line();
    const char* lines[] = {"(1) the number of grid points should be large,", "(2) some of them should lie on the electrode,",
                           "(3) the number of segments in the electrode should be large,",
                           "(4) the requested inaccuracy of the calculation should be small,",
                           "(5) and perhaps the zoom option should be used."};
    for (int k = 0; k < 5; ++k)
      d.text(std::string("  ") + lines[k], k % 2 == 0 ? gui::colour::blue : gui::colour::red).new_line();
  }
  if (q == 'S') {
    d.text("For information, search for \"space charge density\" in Help", gui::colour::red).new_line();
    d.text("The density is given in Coulomb per metre cubed.").new_line();
    if (f.space_charge.cathode)
      d.text("The calculation does not include the space charge in the cathode region.").new_line();
    if (!f.space_charge.tubes_in_use) d.text(cell_side_line(f)).new_line();
  }
  if (q == 'C') {
    d.text("For information, search for \"current density\" in Help", gui::colour::red).new_line();
    d.text("The current density is given in Amp per square metre.").new_line();
    if (f.space_charge.cathode)
      d.text("The calculation does not include the current density in the cathode region.").new_line();
  }
  // Electric quantities ask for an inaccuracy and densities from tubes for an averaging radius.
  // Magnetic quantities and densities from cubic cells ask for neither.
  if (f.electric) {
    d.new_line();
    inaccuracy_line(d, percent, lower_percent);
    d.new_line();
  } else if (f.tubes()) {
    d.new_line();
    radius_line(d, f, radius);
    d.new_line();
  }
  if (q == 'P') {
    d.check_box("Faster computation but less accurate near electrodes", s.run.switches.faster_computation).new_line();
    d.text("(See Help/faster computation...)").new_line();
  }
  // The fields below edit limits in place, so their bounds are taken from a copy. The view can
  // thus be narrowed in this dialog but not widened beyond what was shown when it opened.
  const std::array<double, 4> old = limits;
  d.new_line().text("Advanced option to limit field of view of contours:").new_line();
  d.text("Horizontally from ")
      .real_field(limits[0], {.width = 12, .min = old[0], .max = old[1], .label = "horizontal from"})
      .text(" to ")
      .real_field(limits[1], {.width = 12, .min = old[0], .max = old[1], .label = "horizontal to"})
      .new_line();
  d.text("Vertically   from ")
      .real_field(limits[2], {.width = 12, .min = old[2], .max = old[3], .label = "vertical from"})
      .text(" to ")
      .real_field(limits[3], {.width = 12, .min = old[2], .max = old[3], .label = "vertical to"})
      .new_line();
  d.centre()
      .button("OK", [&s] { return CONTOUR_TEST_CALLBACK(s); }, {.width = 9, .is_default = true})
      .button("Cancel", {}, {.width = 9});
  // The buttons count from 1 in the order they were added, so 1 is OK; any other result is treated
  // as a cancel.
  return s.gui.run_modal(std::move(d)) == 1;
}

// The "Contour parameters" range dialog (G and C), or the vector limit (V).
void range_dialog(Tyx3dState& s, char display) {
  maps3d::ContourGrid& grid = s.contour;
  gui::Description d;
  if (display == 'V') {
    d.caption("Limit vectors to be plotted");
    d.text("Maximum magnitude of field vector to be plotted:").new_line();
    d.text("     ").real_field(grid.maximum, {.width = 14, .label = "maximum magnitude"}).new_line();
    d.text("-can be useful if high fields exist near point").new_line();
    d.text("dipoles or thin wires of hoops.").new_line().new_line();
  } else {
    d.caption("Contour parameters");
    // Reset at each opening, so an earlier choice of contours is not carried over. The colour
    // display states 16 as a fixed number, while the line contours let the user choose from 5 to
    // 50.
    grid.contour_count = 16;
    d.text("Minimum value: ").real_field(grid.minimum, {.width = 14, .label = "minimum"}).new_line();
    d.text("Maximum value: ").real_field(grid.maximum, {.width = 14, .label = "maximum"}).new_line();
    if (display == 'G') {
      d.text("(The number of different colours is " + fio::write("(I2)", grid.contour_count) + ")").new_line();
    } else {
      d.text("Number of contours")
          .int_field(grid.contour_count, {.width = 4, .min = 5, .max = 50, .step = 1, .label = "contours"})
          .new_line();
    }
  }
  d.centre().button("OK", {}, {.width = 9, .is_default = true});
  s.gui.run_modal(std::move(d));
}

void insufficient_range(Tyx3dState& s) {
  gui::Description d;
  d.caption("Warning").escape_closes();
  d.centre().text("Insufficient range to permit contouring").new_line().new_line();
  d.centre().button("OK", {}, {.width = 9, .is_default = true});
  s.gui.run_modal(std::move(d));
}

// The sinks of the number outputs: channel 7 and channel 2.
maps3d::OutputSinks output_sinks(Tyx3dState& s) {
  maps3d::OutputSinks sinks;
  fio::Units& units = s.session.units;
  // The test skips the file records when the ray output has no name or could not be opened; the
  // information box still gets its own. The sinks hold a reference to the units and must not
  // outlive the session.
  sinks.ray = [&units](const std::string& r) {
    if (units.is_open(channel::ray_output)) units.write(channel::ray_output, r);
  };
  sinks.info = [&units](const std::string& r) { units.write(channel::info_box, r); };
  sinks.headers = s.run.general.output_headers != 0;
  sinks.comma = s.run.general.comma_output != 0;
  return sinks;
}

// A progress window without a button; closing it asks the output to stop.
class OutputProgress {
 public:
  // The close callback keeps this object's address, and the bar is given the fraction_ member. The
  // object must therefore stay in place as long as the window is open, which the deleted copy
  // operations ensure.
  OutputProgress(gui::Gui& gui, const std::string& caption) : gui_(gui) {
    gui::Description d;
    d.caption(caption).keep_open(open_).on_close([this] {
      stop_ = true;
      return 0;
    });
    d.progress_bar(fraction_, 20, gui::Rgb{0, 0, 255}).new_line();
    id_ = gui_.open(std::move(d));
  }
  ~OutputProgress() {
    // The user may have closed the window already, so its state is tested first.
    if (gui_.is_open(id_)) gui_.close(id_);
  }
  OutputProgress(const OutputProgress&) = delete;
  OutputProgress& operator=(const OutputProgress&) = delete;
  // Moves the bar, serves the window system; true once the window was closed.
  bool move(double fraction) {
    // After the user has closed the window there is nothing to redraw, but the window system is
    // still served. stop_ is not cleared again, so each later call returns true as well.
    fraction_ = fraction;
    if (gui_.is_open(id_)) gui_.update(fraction_);
    gui_.yield();
    return stop_;
  }

 private:
  gui::Gui& gui_;
  int open_ = 0;
  double fraction_ = 0.0;
  bool stop_ = false;
  gui::WindowId id_;
};

// The grid dialog "Output grid of values"; true on OK.
bool grid_dialog(Tyx3dState& s, const RequestFacts& f, double& percent, double lower, double& radius, int& use_coords) {
  const char q = f.q;
  // The limits and counts of the grid are bound to the stored records and serve again as the
  // starting values of the next dialog. Percent, radius and use_coords belong to the caller.
  maps3d::GridOutputParameters& g = s.map_records.grid;
  gui::Description d;
  d.caption("Output grid of values");
  d.text("You can output potentials, fields or densities either:").new_line();
  d.text("(1) on a grid or line defined below, or").new_line();
  d.text("(2) for points defined in a user-supplied file.").new_line();
  d.begin_box("Information on a grid or line");
  aborted_note(d, f, gui::colour::red);
  d.text("Option to output grid or line of potentials or fields to the information box and ray output file.",
         gui::colour::blue)
      .new_line();
  // The reminder about edited voltages is replaced by a blank line for the magnetic quantities,
  // which do not depend on the applied voltages.
  if (q == 'B' || q == 'V') {
    d.new_line();
  } else {
    d.text("(If you have just edited voltages then \"save\" file first.)").new_line().new_line();
  }
  time_line(d, s, f);
  d.text("Parameters of the grid:").new_line();
  const char* const axes[] = {"x", "y", "z"};
  for (std::size_t a = 0; a < 3; ++a) {
    const std::string axis = axes[a];
    d.text("Minimum and maximum in " + axis + " direction:")
        .real_field(g.minimum[a], {.width = 12, .label = axis + " minimum"})
        .real_field(g.maximum[a], {.width = 12, .label = axis + " maximum"})
        .tab()
        .text("Number of points:")
        .int_field(g.count[a], {.width = 4, .min = 1, .max = 9999, .step = 1, .label = axis + " points"})
        .new_line();
  }
  d.new_line();
  d.end_box();
  d.begin_box("Use user-supplied points");
  d.check_box("Use set of coordinates in file coords.dat", use_coords).new_line();
  d.text("The lines in this file must start with the values of x, y and z.").new_line();
  d.text("Reading will stop when an invalid line is reached, such as at the end of the file.").new_line();
  d.new_line();
  d.text("The results for potentials or fields at these points will be put in the ray output file.").new_line();
  d.end_box();
  if (q == 'P') {
    d.new_line();
    d.text("If accurate potentials are required on or very near an electrode then", gui::colour::red).new_line();
    d.text("  (1) the number of segments in the electrode should be large, and").new_line();
    d.text("  (2) the requested inaccuracy of the calculation should be small.").new_line();
    d.new_line();
  } else if (q == 'S') {
    d.text("For information, search for \"space charge density\" in Help", gui::colour::red).new_line().new_line();
    if (!f.space_charge.tubes_in_use) d.text(cell_side_line(f)).new_line();
  } else if (q == 'C') {
    d.text("For information, search for \"current density\" in Help", gui::colour::red).new_line().new_line();
  }
  if (f.electric) {
    inaccuracy_line(d, percent, lower);
  } else if (f.tubes()) {
    radius_line(d, f, radius);
  }
  if (q == 'P') {
    d.check_box("Faster computation but less accurate near electrodes", s.run.switches.faster_computation).new_line();
    d.text("(See Help/faster computation...)").new_line().new_line();
  }
  d.centre()
      .button("OK", [&s] { return CONTOUR_TEST_CALLBACK(s); }, {.width = 9, .is_default = true})
      .button("Cancel", {}, {.width = 9});
  return s.gui.run_modal(std::move(d)) == 1;
}

// The segment dialog "Output coordinates and potentials of segments"; true on OK.
bool segment_dialog(Tyx3dState& s, const RequestFacts& f, double& percent, double lower, int& charges,
                    int& corners) {
  gui::Description d;
  d.caption("Output coordinates and potentials of segments");
  d.text("Coordinates of centres of segments", gui::colour::blue).new_line();
  d.text("and their calculated potentials").new_line();
  d.text("-data are put in the information box and the ray output file.").new_line().new_line();
  d.check_box("Add charges on segments", charges).new_line().new_line();
  d.check_box("Add coordinates of ends of segments", corners).new_line().new_line();
  inaccuracy_line(d, percent, lower);
  time_line(d, s, f);
  // OK has no faster-computation check here, because the caller sets that switch to 1 itself once
  // this dialog is accepted.
  d.centre().button("OK", {}, {.width = 9, .is_default = true}).button("Cancel", {}, {.width = 9});
  return s.gui.run_modal(std::move(d)) == 1;
}

// What the segment output reads of segment k.
maps3d::SegmentOutputItem segment_item(const Run3DState& r, int k) {
  maps3d::SegmentOutputItem item;
  const SegmentRecord& rec = r.segments[k];
  item.centre = rec.vec(seg::centre);
  // Segments count from 1 as k does, while the charge vector starts at 0.
  item.charge = r.values.segment_charges[static_cast<std::size_t>(k - 1)];
  // The record holds the type as a real number. Types 4 and 5 have four corners and the others
  // three; all four corner slots are copied regardless, so a reader must go by corner_count.
  const int type = static_cast<int>(rec(seg::type_code));
  item.corner_count = type == 4 || type == 5 ? 4 : 3;
  const int first[] = {seg::corner1, seg::corner2, seg::corner3, seg::corner4};
  for (int a = 0; a < 4; ++a) item.corners[static_cast<std::size_t>(a)] = rec.vec(first[a]);
  return item;
}

}  // namespace

void draw_field_map_layer(Tyx3dState& s, plots3d::Drawing& d, int stage) {
  maps3d::draw_map_layer(s.plots, d, s.contour, stage);
}

// Takes one map from dialog to drawing. The order is fixed: the limits are aligned before the grid
// is set up, charges and averaging radius are settled before evaluation, and levels are chosen
// once the values are known. The plot code must already hold its two letters, quantity and
// display.
void GET_CONTOUR_PARAMETERS(Tyx3dState& s) {
  Run3DState& r = s.run;
  maps3d::ContourGrid& grid = s.contour;
  const char q = s.plot.plot_code[0];
  const char display = s.plot.plot_code[1];
  const RequestFacts f = request_facts(s, q);
  s.plot.view.zoom_armed = 0;
  RayOutputOpen ray_output(s);
  RunSwitches& sw = r.switches;
  if (interfaces_or_imported_charges(s)) sw.faster_computation = 1;
  RestoreFaster restore_faster{sw.faster_computation, sw.faster_computation};
  s.session.flags.abort_run = 0;
  grid.cancel = 0;
  // The map counts as not ready from here until the very end, so each early return below leaves no
  // map marked for drawing.
  s.plot.map_ready = 0;
  grid.first_readout = 1;

  GeneralOptions& g = r.general;
  const double reference = g.inaccuracy_factor;
  // The stored inaccuracy contains the reference factor, which the user does not see. A stored
  // 0.002 with a factor of 2 is shown as 0.1 percent, and the way back after the dialog gives 0.1
  // / 100 * 2 = 0.002.
  double percent = 100.0 * g.potential_inaccuracy / reference;
  const double lower = 100.0 * g.smallest_inaccuracy;
  double radius = f.space_charge.averaging_radius;
  const int view_code = s.view.view_axes[3];
  const plots3d::ViewAxes axes = plots3d::axes_of_view(view_code);
  Box3& v = s.view.current;
  std::array<double, 4> limits{v.min(axes.h), v.max(axes.h), v.min(axes.v), v.max(axes.v)};
  const std::array<double, 4> before = limits;
  if (!contour_parameters_dialog(s, f, view_code, percent, lower, radius, limits)) return;

  // Smaller differences count as rounding from the text fields. For a view of 200 by 100 the
  // tolerance is 0.002, so a limit that comes back changed by 0.001 does not make the view
  // narrowed.
  const double tau = 1e-5 * std::max(before[1] - before[0], before[3] - before[2]);
  grid.narrowed = 0;
  for (std::size_t k = 0; k < 4; ++k)
    if (std::abs(limits[k] - before[k]) > tau) grid.narrowed = 1;
  if (f.tubes() && s.map_records.space_charge.set_averaging_radius)
    s.map_records.space_charge.set_averaging_radius(radius);
  // Repeated after the dialog, where the user can clear the check box, and extended to imported
  // potentials.
  if (r.import_options.import_potentials != 0 || interfaces_or_imported_charges(s)) sw.faster_computation = 1;
  g.potential_inaccuracy = std::max(percent, lower) / 100.0 * reference;
  // Both directions start with the same number of points; the alignment below then works on each
  // direction with its own count.
  grid.m = grid.n;
  entered_time_takes_effect(s, f);

  // A grid line on each symmetry plane of the shown axes, unless narrowed.
  if (grid.narrowed == 0) {
    const auto& codes = r.geometry.reflection.plane_codes;
    // Axis numbers start at 1 and the plane codes at index 0. A code other than zero means that
    // the axis has a symmetry plane.
    maps3d::align_to_symmetry(limits[0], limits[1], grid.n, codes[static_cast<std::size_t>(axes.h - 1)] != 0);
    maps3d::align_to_symmetry(limits[2], limits[3], grid.m, codes[static_cast<std::size_t>(axes.v - 1)] != 0);
  }
  // The limits, aligned or narrowed, become the current view itself, so they stay in force for the
  // plot and are the starting limits of the next dialog.
  v.min(axes.h) = limits[0];
  v.max(axes.h) = limits[1];
  v.min(axes.v) = limits[2];
  v.max(axes.v) = limits[3];
  maps3d::set_up_grid(grid, view_code, limits, grid.constant);

  // Records what the map values depend on, so that a later request with the same inputs can reuse
  // them. A new input that changes the values has to be added here, or an outdated map could be
  // taken for a current one.
  maps3d::MapCacheKey key;
  key.constant = grid.constant;
  key.limits = limits;
  key.time = s.map_records.evaluation_time;
  key.inaccuracy = g.potential_inaccuracy;
  key.averaging_radius = radius;
  key.pulsed_time = s.map_records.pulsed_time;
  key.view_code = view_code;
  key.n = grid.n;
  key.faster = sw.faster_computation;
  key.quantity = q;
  key.imported = r.import_options.import_potentials;
  // These three flags say which entries count for the quantity. For a magnetic map of an unpulsed
  // run, time, inaccuracy and radius all have no influence.
  key.time_matters = f.time_dependent || f.pulsed;
  key.inaccuracy_matters = f.electric;
  key.radius_matters = f.tubes();

  // The progress window with its Cancel button.
  double fraction = 0.0;
  int keep_open = 1;
  gui::Description pd;
  pd.caption("Setting up contours").keep_open(keep_open);
  pd.progress_bar(fraction, 20, gui::Rgb{0, 0, 255}).new_line();
  // The button just sets a flag; the evaluation learns of it through the first function of the
  // yield pair, which serves the window system and then returns the flag.
  pd.centre().button("Cancel", [&grid] {
    grid.cancel = 1;
    return 1;
  });
  const gui::WindowId progress = s.gui.open(std::move(pd));

  maps3d::MapYield yield{[&s, &grid] {
                           s.gui.yield();
                           return grid.cancel != 0;
                         },
                         [&s, &fraction](double fr) {
                           fraction = fr;
                           s.gui.update(fraction);
                         }};
  maps3d::MapEvaluation outcome = maps3d::MapEvaluation::complete;
  try {
    // Done even if the stored map turns out to be usable. The full charges are asked for, not just
    // the factor, so that segment_charges holds the sum for this time when the evaluation reads
    // it.
    if (f.time_dependent) charges_for_map_time(s, s.map_records.evaluation_time, false);
    if (maps3d::needs_fresh_evaluation(grid, key, tau)) {
      // The key is stored before the values exist. An evaluation that is cut short therefore
      // leaves a key that does not match its contents, which is why the cancel path sets force.
      grid.key = key;
      grid.has_key = true;
      if (f.tubes()) {
        radius = checked_averaging_radius(s, f, radius, true);
        // The radius may just have been raised, and the key must name the one the densities are
        // really averaged with.
        grid.key.averaging_radius = radius;
      }
      // Lives inside this block, so the solid-electrode and near-surface settings are back before
      // the range dialog opens, and also when the evaluation throws.
      MapFieldRoutines routines(s, q, radius);
      // Densities and magnetic values stay on this thread.
      outcome = maps3d::EVALUATE_MAP(grid, q, routines.values(), yield, omp_get_max_threads());
    }
  } catch (const RunAborted&) {
    // An error stop is handled like the Cancel button: the progress window is closed and the
    // incomplete map is marked.
    outcome = maps3d::MapEvaluation::cancelled;
  }
  if (s.gui.is_open(progress)) s.gui.close(progress);
  if (outcome == maps3d::MapEvaluation::cancelled) {
    grid.force = 1;
    return;
  }

  if (display == 'V') {
    range_dialog(s, display);
  } else {
    range_dialog(s, display);
    // Levels need a usable span between minimum and maximum. Without one the contours are switched
    // off and map_ready stays 0. The vector display has no levels and skips this test.
    if (!maps3d::set_levels(grid, q, grid.contour_count)) {
      insufficient_range(s);
      plots3d::DISABLE_CONTOURS(s.plot);
      return;
    }
    for (const std::string& line : maps3d::level_lines(grid)) s.session.units.write(channel::info_box, line);
  }
  s.plot.map_ready = 1;
  plots3d::PLOT2D_SUB(s.plots);
}

void GET_GRID_PARAMETERS(Tyx3dState& s, bool segment_centres) {
  Run3DState& r = s.run;
  const char q = s.plot.plot_code[0];
  s.session.flags.abort_run = 0;
  // Segment output is a list of potentials, so the facts are those of P whatever the plot code
  // says. That also makes tubes() false, and no averaging radius is dealt with.
  const RequestFacts f = request_facts(s, segment_centres ? 'P' : q);
  RayOutputOpen ray_output(s);
  RunSwitches& sw = r.switches;
  if (interfaces_or_imported_charges(s)) sw.faster_computation = 1;
  RestoreFaster restore_faster{sw.faster_computation, sw.faster_computation};

  GeneralOptions& g = r.general;
  const double reference = g.inaccuracy_factor;
  double percent = 100.0 * g.potential_inaccuracy / reference;
  const double lower = 100.0 * g.smallest_inaccuracy;
  double radius = f.space_charge.averaging_radius;
  int use_coords = 0;
  int charges = 0;
  int corners = 0;
  if (segment_centres) {
    if (!segment_dialog(s, f, percent, lower, charges, corners)) return;
    // Potentials at the segment centres lie on the surfaces themselves, so the improvement near
    // surfaces is kept off. RestoreFaster brings the former setting back.
    sw.faster_computation = 1;
  } else {
    if (!grid_dialog(s, f, percent, lower, radius, use_coords)) return;
    if (f.tubes() && s.map_records.space_charge.set_averaging_radius)
      s.map_records.space_charge.set_averaging_radius(radius);
    // Stored with the reference factor, as the contour request does. For segment output the stored
    // value stays unchanged and percent goes straight to write_segments.
    g.potential_inaccuracy = std::max(percent / 100.0, g.smallest_inaccuracy) * reference;
    if (r.import_options.import_potentials != 0 || interfaces_or_imported_charges(s)) sw.faster_computation = 1;
  }
  // The relative inaccuracy that chooses the digits of the grid records.
  const double relative = std::max(percent / 100.0, g.smallest_inaccuracy);
  entered_time_takes_effect(s, f);

  OutputProgress progress(s.gui, segment_centres ? "Calculating segment data" : "Calculating grid data");
  const maps3d::OutputSinks sinks = output_sinks(s);
  maps3d::HeaderFacts facts;
  facts.averaging_radius = radius;
  facts.cathode = f.space_charge.cathode;
  facts.pulsed = f.pulsed;
  facts.pulsed_time = s.map_records.pulsed_time;
  try {
    // The factor alone is enough here when all voltages share one waveform; in the other cases the
    // charges are rebuilt in full all the same.
    if (f.time_dependent) charges_for_map_time(s, s.map_records.evaluation_time, true);
    if (segment_centres) {
      for (const std::string& line : maps3d::segment_header(charges != 0, corners != 0)) sinks.header(line);
      if (f.pulsed) sinks.header(maps3d::grid_header(' ', facts).back());
    } else if (use_coords != 0) {
      // For points from a file this header goes to the information box alone. The ray output file
      // gets a header of its own further down, once the file has proved readable.
      for (const std::string& line : maps3d::grid_header(q, facts)) sinks.info(line);
    } else {
      for (const std::string& line : maps3d::grid_header(q, facts)) sinks.header(line);
    }
    // The returned radius is not used, because with raise off it is the one passed in; the call is
    // made for its message.
    if (f.tubes()) checked_averaging_radius(s, f, radius, false);
    MapFieldRoutines routines(s, q, radius);
    if (segment_centres) {
      // The progress function passes no answer back, so closing the window does not end this
      // output. The grid output below returns the answer of move and can be ended that way.
      maps3d::write_segments(
          r.values.number_of_segments, [&r](int k) { return segment_item(r, k); }, routines.values(), percent,
          charges != 0, corners != 0, sinks, [&progress](double fr) { progress.move(fr); });
    } else if (use_coords != 0) {
      fio::Units& units = s.session.units;
      constexpr int coords_channel = 30;
      units.close(coords_channel);
      // Reading one real from the first line shows that the file holds numbers and not just that
      // it exists. The backspace further down returns to that line, so the first point is not
      // lost.
      double test = 0.0;
      const bool readable =
          units.open(coords_channel, "coords.dat", {.status = fio::OpenStatus::old}) == fio::IoStat::ok &&
          fio::read_list(units.source(coords_channel), test) == fio::IoStat::ok;
      if (!readable) {
        units.close(coords_channel);
        const std::string text = "Stopped because the file coords.dat does not exist or cannot be read.";
        sinks.data("", "");
        sinks.data(text, text);
        MessageLines m;
        m.set(1, "");
        m.set(2, text);
        // The stop is caught on the spot and abort_run cleared, so an unreadable coords.dat ends
        // this request without leaving the run marked as aborted.
        try {
          STOP_MESSAGE2(s.session, m);
        } catch (const RunAborted&) {
          s.session.flags.abort_run = 0;
        }
        return;
      }
      units.backspace(coords_channel);
      if (sinks.headers)
        for (const std::string& line : maps3d::user_point_header(q, radius)) sinks.ray(line);
      const int bad_point = maps3d::write_user_points(q, units, coords_channel, routines.values(), sinks);
      units.close(coords_channel);
      // Zero means that the reading ended normally; otherwise it is the number of the point that
      // was refused. The file is closed before the message, and the stop raised below goes to the
      // outer handler.
      if (bad_point != 0) {
        const std::string text = "Stopped at point number " + std::to_string(bad_point) +
                                 " of the file coords.dat: " + data_real_limit_text;
        sinks.data("", "");
        sinks.data(text, text);
        MessageLines m;
        m.set(1, "");
        m.set(2, text);
        STOP_MESSAGE2(s.session, m);
      }
    } else {
      maps3d::write_grid(q, s.map_records.grid, relative, routines.values(), sinks,
                         [&progress](double fr) { return progress.move(fr); });
    }
  } catch (const RunAborted&) {
    // The stop may have come while points were being read, so the channel is closed here too.
    s.session.units.close(30);
    if (!segment_centres && use_coords == 0) s.plot.map_ready = 0;
  }
}

void GET_BEAM_RADIUS(Tyx3dState& s) {
  s.session.flags.abort_run = 0;
  const maps3d::SpaceChargeValues& hooks = s.map_records.space_charge;
  // Tested before the ray output file is opened and the dialog shown, so a run without a held beam
  // radius gets just the information box.
  if (!hooks.beam_radius_held()) {
    information_box(s, maps3d::no_beam_radius);
    return;
  }
  RayOutputOpen ray_output(s);
  maps3d::BeamRadiusSettings& b = s.map_records.beam;
  gui::Description d;
  d.caption("Output beam radius");
  d.text("Option to output beam radius at a series of z values.").new_line().new_line();
  d.radio("Use mean-square, see below, or ", b.mean_square, 1, {.group = "radius"}).new_line();
  d.radio("use maximum radius", b.maximum, 1, {.group = "radius"}).new_line();
  d.text("Minimum and maximum z:")
      .real_field(b.z_minimum, {.width = 12, .label = "z minimum"})
      .real_field(b.z_maximum, {.width = 12, .label = "z maximum"})
      .new_line();
  d.text("Number of points:")
      .int_field(b.points, {.width = 4, .min = 1, .max = 9999, .step = 1, .label = "points"})
      .new_line()
      .new_line();
  for (const char* line : {"The beam is assumed to be centred on the z axis", "and to have axial (cylindrical) symmetry.",
                           "If you use the mean square option then the outer radius of the beam",
                           "is defined as sqrt(2*mean_square_radius),", "which is exact for a uniformly populated circle.",
                           "Otherwise the radius of the outer ray is used."})
    d.text(line).new_line();
  d.new_line().text("The results are put in the information box and the ray output file.").new_line();
  d.centre().button("OK", {}, {.width = 9, .is_default = true}).button("Cancel", {}, {.width = 9});
  if (s.gui.run_modal(std::move(d)) != 1) return;
  // One definition only: the radio group keeps one of the two flags.
  if (b.maximum == 1) b.mean_square = 0;
  // Together with the line before, this leaves exactly one flag at 1. If both were 1 the maximum
  // radius wins, and if both were 0 it is chosen as well.
  if (b.mean_square != 1) b.maximum = 1;

  OutputProgress progress(s.gui, "Calculating beam radius");
  const RayStartData& rays = s.run.ray_start_data;
  const int mean_square = b.mean_square;
  // Turns the hook's long argument list into a function of z and tolerance. The hooks and rays are
  // held by reference and last as long as the state; the flag is held as a copy.
  const maps3d::BeamRadiusAt radius_at = [&hooks, &rays, mean_square](double z, double tolerance) {
    return hooks.beam_radius(z, rays, tolerance, rays.ray_count, rays.last_point, mean_square);
  };
  try {
    maps3d::write_beam_radius(b, radius_at, output_sinks(s), [&progress](double fr) { progress.move(fr); });
  } catch (const RunAborted&) {
    // The radius routine has shown its message; the remaining planes are skipped.
  }
}

int CONTOUR_MENU_ITEM(Tyx3dState& s, const std::string& name) {
  // The first matching prefix wins, so longer ones must stand before their own beginnings: MVP
  // before M and ED before E. With M first, "MVPGRID" would be taken as B with the rest "VPGRID",
  // and no display would be recognised.
  static const std::vector<std::pair<std::string, char>> quantities{
      {"SPCHRG", 'S'}, {"CURDEN", 'C'}, {"MVP", 'V'}, {"ED", 'D'}, {"P", 'P'}, {"E", 'E'}, {"M", 'B'}};
  if (name == "BEAM_RADIUS_CALLBACK") {
    s.plot.plot_code = "RO";
    s.run.ray_options.vector_potential_option = 0;
    GET_BEAM_RADIUS(s);
    return 1;
  }
  char q = ' ';
  std::string rest;
  for (const auto& [prefix, letter] : quantities) {
    // True when the name begins with the prefix. "EDCOL" passes E-less entries, matches ED, and
    // gives the quantity D with the rest "COL", hence the plot code "DG".
    if (name.rfind(prefix, 0) == 0) {
      q = letter;
      rest = name.substr(prefix.size());
      break;
    }
  }
  char display = ' ';
  if (rest.rfind("COL", 0) == 0) display = 'G';
  else if (rest.rfind("CONT", 0) == 0) display = 'C';
  else if (rest.rfind("VECT", 0) == 0) display = 'V';
  else if (rest.rfind("GRID", 0) == 0) display = 'O';
  // Both magnetic quantities set the option explicitly, since a value left by an earlier request
  // would otherwise select the wrong one.
  if (q == 'B') s.run.ray_options.vector_potential_option = 0;
  if (q == 'V') s.run.ray_options.vector_potential_option = 1;
  if (rest.rfind("SEGS", 0) == 0) {
    // Just the quantity letter is replaced; the display letter stays as the last request left it.
    s.plot.plot_code[0] = 'P';
    GET_GRID_PARAMETERS(s, true);
    return 1;
  }
  // The current density is worked out from the trajectory tubes: after a
  // run without them the map is still evaluated, after the warning.
  const maps3d::SpaceChargeValues& held = s.map_records.space_charge;
  // The hook is tested before it is called; a run without one is treated like a run without tubes.
  if (q == 'C' && !(held.summary && held.summary().tubes_in_use)) {
    MessageLines m;
    m.set(1, "The current density option cannot be used if space-charge tubes are not in use.");
    PAUSE_MESSAGE(s.session, m);
  }
  // The braces make a string of these two characters. Round brackets would select the constructor
  // that takes a repeat count and a character.
  s.plot.plot_code = std::string{q, display};
  // Number output goes to the grid routine and every other display to the contour routine,
  // including the blank left when the rest of the name was not recognised.
  if (display == 'O') {
    GET_GRID_PARAMETERS(s, false);
  } else {
    GET_CONTOUR_PARAMETERS(s);
  }
  return 1;
}

}  // namespace tyx::frame3d
