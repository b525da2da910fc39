#include "frame3d/field_maps.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fields3d/dielectric_constant.hpp"
#include "fields3d/neighbour_services.hpp"
#include "fields3d/segment_cache.hpp"
#include "frame3d/tyx3d_state.hpp"
#include "maps3d/map_layers.hpp"
#include "plots3d/final_view.hpp"
#include "plots3d/view_menus.hpp"
#include "run3d/segment_field_values.hpp"

namespace tyx::frame3d {

namespace {

// The run's field routines as the map sees them.
class RunMapValues : public maps3d::MapPointValues {
 public:
  RunMapValues(std::unique_ptr<FieldPointValues> values, FieldContext* ctx, bool workers)
      : values_(std::move(values)), ctx_(ctx), workers_(workers) {}
  double potential(const Vec3& p) override { return values_->potential(p); }
  Vec3 electric_field(const Vec3& p) override { return values_->electric_field(p); }
  double permittivity(const Vec3& p) override { return ctx_ != nullptr ? DIELECTRIC_CONSTANT(*ctx_, p) : 1.0; }
  Vec3 magnetic_field(const Vec3& p) override { return values_->magnetic_field(p); }
  std::unique_ptr<maps3d::MapPointValues> worker() const override {
    if (!workers_) return nullptr;
    std::unique_ptr<FieldPointValues> w = values_->worker();
    if (!w) return nullptr;
    return std::make_unique<RunMapValues>(std::move(w), nullptr, false);
  }

 private:
  std::unique_ptr<FieldPointValues> values_;
  FieldContext* ctx_;
  bool workers_;
};

std::string trimmed(const std::string& t) {
  const std::size_t last = t.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : t.substr(0, last + 1);
}

// The ray output file open for appending while a map dialog runs.
struct RayOutputOpen {
  fio::Units& units;
  explicit RayOutputOpen(Tyx3dState& s) : units(s.session.units) {
    const std::string name = trimmed(s.run.file_names.ray_output_name);
    units.close(channel::ray_output);
    if (!name.empty())
      units.open(channel::ray_output, name, {.status = fio::OpenStatus::unknown, .position = fio::Position::append});
  }
  ~RayOutputOpen() { units.close(channel::ray_output); }
  RayOutputOpen(const RayOutputOpen&) = delete;
  RayOutputOpen& operator=(const RayOutputOpen&) = delete;
};

std::string free_real(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.8g", v);
  return text;
}

bool interfaces_or_imported_charges(const Tyx3dState& s) {
  return s.run.switches.dielectric_or_neumann != 0 || s.run.import_options.import_charges != 0;
}

// The "Option for contours or field directions" dialog; true on OK.
bool contour_parameters_dialog(Tyx3dState& s, char q, int view_code, double& percent, double lower_percent,
                               std::array<double, 4>& limits) {
  maps3d::ContourGrid& grid = s.contour;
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
  d.text("in the range from  " + free_real(v.min(axes.depth)) + " to " + free_real(v.max(axes.depth))).new_line();
  d.text(std::string("Value of the constant coordinate in the ") + letter + " direction:  ")
      .real_field(grid.constant, {.width = 12, .label = "constant coordinate"})
      .new_line();
  d.text("Number of grid points (in both the other 2 directions):  ")
      .int_field(grid.n, {.width = 4, .min = 5, .max = 200, .step = 5, .label = "grid points"})
      .new_line();
  if (q == 'P') {
    d.text("If accurate contours are required on and very near an electrode then", gui::colour::red).new_line();
    const char* lines[] = {"(1) the number of grid points should be large,", "(2) some of them should lie on the electrode,",
                           "(3) the number of segments in the electrode should be large,",
                           "(4) the requested inaccuracy of the calculation should be small,",
                           "(5) and perhaps the zoom option should be used."};
    for (int k = 0; k < 5; ++k)
      d.text(std::string("  ") + lines[k], k % 2 == 0 ? gui::colour::blue : gui::colour::red).new_line();
  }
  if (q == 'P' || q == 'E' || q == 'D') {
    d.new_line().text("Inaccuracy, percent (for direct method): ")
        .real_field(percent, {.width = 12, .min = lower_percent, .max = 1.0, .label = "inaccuracy"})
        .new_line();
    d.text("(excluding contribution due to limited number of segments)").new_line().new_line();
  }
  if (q == 'P') {
    d.check_box("Faster computation but less accurate near electrodes", s.run.switches.faster_computation).new_line();
    d.text("(See Help/faster computation...)").new_line();
  }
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
      .button("OK",
              [&s] {
                // Faster computation cannot be switched off for interfaces or imported charges.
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
              },
              {.width = 9, .is_default = true})
      .button("Cancel", {}, {.width = 9});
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

}  // namespace

void map_item_standin(Tyx3dState& s, const std::string& what) {
  gui::Description d;
  d.caption("Information");
  d.text(what + " is not part of this version of the program.").new_line();
  d.centre().button("OK", {}, {.width = 9, .is_default = true});
  s.gui.run_modal(std::move(d));
}

void draw_field_map_layer(Tyx3dState& s, plots3d::Drawing& d, int stage) {
  maps3d::draw_map_layer(s.plots, d, s.contour, stage);
}

void GET_CONTOUR_PARAMETERS(Tyx3dState& s) {
  Run3DState& r = s.run;
  maps3d::ContourGrid& grid = s.contour;
  const char q = s.plot.plot_code[0];
  const char display = s.plot.plot_code[1];
  s.plot.view.zoom_armed = 0;
  RayOutputOpen ray_output(s);
  RunSwitches& sw = r.switches;
  if (interfaces_or_imported_charges(s)) sw.faster_computation = 1;
  const int kept_faster = sw.faster_computation;
  struct RestoreFaster {
    int& value;
    int kept;
    ~RestoreFaster() { value = kept; }
  } restore_faster{sw.faster_computation, kept_faster};
  s.session.flags.abort_run = 0;
  grid.cancel = 0;
  s.plot.map_ready = 0;
  grid.first_readout = 1;

  GeneralOptions& g = r.general;
  const double reference = g.inaccuracy_factor;
  double percent = 100.0 * g.potential_inaccuracy / reference;
  const double lower = 100.0 * g.smallest_inaccuracy;
  const int view_code = s.view.view_axes[3];
  const plots3d::ViewAxes axes = plots3d::axes_of_view(view_code);
  Box3& v = s.view.current;
  std::array<double, 4> limits{v.min(axes.h), v.max(axes.h), v.min(axes.v), v.max(axes.v)};
  const std::array<double, 4> before = limits;
  if (!contour_parameters_dialog(s, q, view_code, percent, lower, limits)) return;

  const double tau = 1e-5 * std::max(before[1] - before[0], before[3] - before[2]);
  grid.narrowed = 0;
  for (std::size_t k = 0; k < 4; ++k)
    if (std::abs(limits[k] - before[k]) > tau) grid.narrowed = 1;
  if (r.import_options.import_potentials != 0 || interfaces_or_imported_charges(s)) sw.faster_computation = 1;
  g.potential_inaccuracy = std::max(percent, lower) / 100.0 * reference;
  grid.m = grid.n;

  // A grid line on each symmetry plane of the shown axes, unless narrowed.
  if (grid.narrowed == 0) {
    const auto& codes = r.geometry.reflection.plane_codes;
    maps3d::align_to_symmetry(limits[0], limits[1], grid.n, codes[static_cast<std::size_t>(axes.h - 1)] != 0);
    maps3d::align_to_symmetry(limits[2], limits[3], grid.m, codes[static_cast<std::size_t>(axes.v - 1)] != 0);
  }
  v.min(axes.h) = limits[0];
  v.max(axes.h) = limits[1];
  v.min(axes.v) = limits[2];
  v.max(axes.v) = limits[3];
  maps3d::set_up_grid(grid, view_code, limits, grid.constant);

  maps3d::MapCacheKey key;
  key.constant = grid.constant;
  key.limits = limits;
  key.inaccuracy = g.potential_inaccuracy;
  key.view_code = view_code;
  key.n = grid.n;
  key.faster = sw.faster_computation;
  key.quantity = q;
  key.imported = r.import_options.import_potentials;
  key.inaccuracy_matters = q == 'P' || q == 'E' || q == 'D';

  // The progress window with its Cancel button.
  double fraction = 0.0;
  int keep_open = 1;
  gui::Description pd;
  pd.caption("Setting up contours").keep_open(keep_open);
  pd.progress_bar(fraction, 20, gui::Rgb{0, 0, 255}).new_line();
  pd.centre().button("Cancel", [&grid] {
    grid.cancel = 1;
    return 1;
  });
  const gui::WindowId progress = s.gui.open(std::move(pd));

  // The field routines of this map.
  SegmentCache cache;
  const NeighbourServices services(s.session, r.plugins);
  MagneticContext magnetic = r.magnetic_context(s.session);
  r.ray_options.vector_potential_option = q == 'V' ? 1 : 0;
  FieldContext ctx{s.session, r.segments, r.geometry, r.electrode_records.solid_electrodes, r.field, cache, services};
  // The near-boundary improvement is off while the faster computation is on.
  const int kept_near_off = r.geometry.near_surface_off;
  r.geometry.near_surface_off = sw.faster_computation;
  int& solid = r.electrode_records.solid_electrodes.in_use;
  const int kept_solid = solid;
  solid = r.switches.dielectric_or_neumann != 0 || r.import_options.import_potentials != 0 ? 0 : 1;
  const SymmetryIntegers sym = r.geometry.reflection.plane_codes;
  auto segment_values = std::make_unique<SegmentFieldValues>(
      ctx, r.values.number_of_segments, std::span<double>(r.values.segment_charges), sym, r.pass.pass_count, magnetic,
      r.ray_options.vector_potential_option);
  RunMapValues values(std::move(segment_values), &ctx, q != 'D');

  maps3d::MapYield yield{[&s, &grid] {
                           s.gui.yield();
                           return grid.cancel != 0;
                         },
                         [&s, &fraction](double f) {
                           fraction = f;
                           s.gui.update(fraction);
                         }};
  maps3d::MapEvaluation outcome = maps3d::MapEvaluation::complete;
  bool evaluated = false;
  try {
    outcome = maps3d::evaluate_if_needed(grid, key, tau, values, yield, omp_get_max_threads(), evaluated);
  } catch (const RunAborted&) {
    outcome = maps3d::MapEvaluation::cancelled;
  }
  solid = kept_solid;
  r.geometry.near_surface_off = kept_near_off;
  if (s.gui.is_open(progress)) s.gui.close(progress);
  if (outcome == maps3d::MapEvaluation::cancelled) {
    grid.force = 1;
    return;
  }

  if (display == 'V') {
    range_dialog(s, display);
  } else {
    range_dialog(s, display);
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

int CONTOUR_MENU_ITEM(Tyx3dState& s, const std::string& name) {
  static const std::vector<std::pair<std::string, char>> quantities{
      {"SPCHRG", 'S'}, {"CURDEN", 'C'}, {"MVP", 'V'}, {"ED", 'D'}, {"P", 'P'}, {"E", 'E'}, {"M", 'B'}};
  if (name == "BEAM_RADIUS_CALLBACK") {
    s.plot.plot_code = "RO";
    s.run.ray_options.vector_potential_option = 0;
    map_item_standin(s, "The beam-radius output");
    return 1;
  }
  char q = ' ';
  std::string rest;
  for (const auto& [prefix, letter] : quantities) {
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
  if (q == 'B') s.run.ray_options.vector_potential_option = 0;
  if (q == 'V') s.run.ray_options.vector_potential_option = 1;
  if (rest.rfind("SEGS", 0) == 0) {
    s.plot.plot_code[0] = 'P';
    map_item_standin(s, "The output at segment centres");
    return 1;
  }
  s.plot.plot_code = std::string{q, display};
  if (q == 'S' || q == 'C') {
    map_item_standin(s, q == 'S' ? "The ray space-charge density" : "The current density");
    return 1;
  }
  if (display == 'O') {
    map_item_standin(s, "The grid and point output");
    return 1;
  }
  GET_CONTOUR_PARAMETERS(s);
  return 1;
}

}  // namespace tyx::frame3d
