#include <algorithm>

#include "builder3d/data_builder.hpp"
#include "builder3d/electrode_list.hpp"
#include "builder3d/text_files.hpp"

namespace tyx::builder3d {

namespace {

// The rays part of the file, from the ray information to the footnote.
ReadResult read_rays_part(DataBuilder& b, LineCursor& cursor, int& full_capacity) {
  const RayInfoRead rays = read_ray_info(cursor, b.rays, b.ray_settings, b.segment_extras, b.ui);
  if (rays == RayInfoRead::stopped) return ReadResult::stopped;
  if (rays == RayInfoRead::no_rays) {
    b.footnote = cursor.rest();
    return ReadResult::ok;
  }
  ReadResult result = ReadResult::ok;
  if (rays == RayInfoRead::not_found) {
    // The ray information, test planes and focus section keep their values.
    b.rays_part_skipped = true;
  } else {
    result = b.tests.read_test(cursor, b.focus, b.ui);
    if (result == ReadResult::list_full) full_capacity = b.tests.list.capacity();
    if (result != ReadResult::ok) return result;
    if (b.focus.method_step || b.focus.method_automatic) {
      result = read_focus_data(cursor, b.focus, b.ui);
      if (result != ReadResult::ok) return result;
    }
    if (b.tests.options.scattering) {
      result = read_scatter_filename(cursor, b.scatter_file, b.ui);
      if (result != ReadResult::ok) return result;
    }
  }
  result = read_particle_type(cursor, b.particle, b.particle_options, b.ui);
  if (result != ReadResult::ok) return result;
  result = read_trajectory_sources(cursor, b.sources, b.particle, b.ui);
  if (result == ReadResult::list_full) full_capacity = b.sources.trajectories.list.capacity();
  if (result != ReadResult::ok) return result;
  // After the own ray data file only the footnote follows.
  if (b.sources.settings.kind == SourceKind::own_file) {
    b.footnote = cursor.rest();
    return ReadResult::ok;
  }
  const SpaceChargeContext context = space_charge_context(b);
  result = read_space_charge_opening(cursor, b.space_charge, context, b.ui);
  if (result != ReadResult::ok) return result;
  const bool symmetries_follow = b.magnets.list.number() == 0 && !b.space_charge.on;
  if ((symmetries_follow || b.space_charge.on) && cursor.at_end()) {
    b.ui.warning("Premature end-of-file while reading ray sources.\nAre you using a 2D data file?");
    return ReadResult::stopped;
  }
  if (symmetries_follow) {
    FileLine line;
    cursor.next(line);
    read_symmetries(line, b.symmetry, false);
    // The run reads the line itself but for a cathode (whose rays take the
    // voltage symmetries; a zero-energy set is traced as an ordinary one)
    // and time-dependent voltages.
    const SourceKind kind = b.sources.settings.kind;
    const bool cathode = is_cathode(kind) && kind != SourceKind::zero_energy;
    if (!cathode && b.voltages.mode == TimeDependence::constant) check_ray_symmetries(cursor, line, b.symmetry);
  } else if (b.space_charge.on) {
    result = b.repeats.read_space_charge(cursor, b.space_charge, context, b.ui);
    if (result == ReadResult::list_full) full_capacity = b.repeats.list.capacity();
    if (result != ReadResult::ok) return result;
  }
  b.footnote = cursor.rest();
  return ReadResult::ok;
}

}  // namespace

SpaceChargeContext space_charge_context(const DataBuilder& b) {
  SpaceChargeContext c;
  c.kind = b.sources.settings.kind;
  c.cathode_temperature_form = b.sources.cathode.temperature_form != 0;
  c.variable_mass = b.particle.variable;
  c.time_dependent = b.voltages.mode != TimeDependence::constant;
  c.stochastic = stochastic_in_force(b.tests.options);
  c.step_regions = step_regions_in_force(b.rays);
  c.focusing = b.focus.method_step || b.focus.method_automatic;
  c.voltage_symmetries = b.symmetry.plane_value;
  return c;
}

void initialise(DataBuilder& b) {
  b.voltages.list.clear();
  b.magnets.list.clear();
  b.alongline.list.clear();

  b.header = header_info{};
  clear_electrodes(b.electrodes);
  // Every segment setting starts afresh, so that nothing of the file opened
  // before reaches a file whose reading stops early.
  b.segment = segment_info{};
  b.segment_extras = SegmentSectionSettings{};
  b.voltages.shown = voltages{};
  b.voltages.header_count = 0;
  b.voltages.mode = TimeDependence::constant;
  b.voltages.timedata_file = default_timedata_file;
  b.magnets.shown = magnets{};
  b.magnets.scaling = false;
  b.magnets.scale_total = true;
  b.magnets.scale_factor = 1.0;
  b.magnets.scale_factors = {1.0, 1.0, 1.0, 1.0};
  b.nearaxis = nearaxis_filenames{};
  b.alongline.shown = alongline{};
  // The ray information returns to "no ray information", with the defaults
  // of every record of the rays part; the footnote of the file opened before
  // is not carried into the next one. The particle settings and the tube
  // options of the space charge stay as they were.
  b.rays = ray_info{};
  b.ray_settings = RayInfoSettings{};
  b.tests.list.clear();
  b.tests.shown = test{};
  b.tests.no_planes = false;
  b.tests.options = TestLineOptions{};
  b.focus = focus_data{};
  b.scatter_file.clear();
  b.sources.reset();
  {
    const SpaceChargeSettings kept = b.space_charge;
    b.space_charge = SpaceChargeSettings{};
    b.space_charge.proportional = kept.proportional;
    b.space_charge.defined_regions = kept.defined_regions;
    b.space_charge.mean_square = kept.mean_square;
    b.space_charge.maximum_radius = kept.maximum_radius;
    b.space_charge.fraction = kept.fraction;
    b.space_charge.new_diameters = kept.new_diameters;
  }
  b.repeats.list.clear();
  b.repeats.shown = space_charge_items{};
  b.footnote.clear();
  b.no_save = false;
}

int FILEOPEN(DataBuilder& b) {
  initialise(b);
  b.output_name = backup_file;
  b.file_open = false;
  b.partial_read = false;
  b.read_incomplete = false;
  b.misread_notes.clear();
  // What the sections' readers note of this file alone.
  b.electrode_reading.lines_passed_over = false;
  b.rays_part_skipped = false;
  b.ray_settings.start_lines_passed_over = false;
  b.electrode_reading.lines_misread = false;
  b.voltages.lines_misread = false;

  std::string error;
  const auto content = load_text_file(b.data_file_name, error);
  if (!content) {
    b.ui.warning("The file " + b.data_file_name + " was not opened:\n" + error);
    return refuse_file(b);
  }

  b.reading = true;
  LineCursor cursor(*content);
  ReadResult result = ReadResult::ok;
  int full_capacity = 0;
  const auto ok = [&]() { return result == ReadResult::ok; };
  try {
    result = read_header(cursor, b.header, b.symmetry, b.voltages, b.settings, b.ui);
    if (ok()) {
      result = read_electrodes(cursor, b.electrodes, b.header, b.voltages.header_count, b.electrode_reading, b.ui);
    }
    if (ok()) result = read_segment_info(cursor, b.segment, b.segment_extras, b.symmetry.plane_value, b.ui);
    if (ok()) {
      result = b.voltages.read_voltages(cursor, b.ui);
      if (result == ReadResult::list_full) full_capacity = b.voltages.list.capacity();
    }
    if (ok() && b.voltages.shown.user_defined) read_timedata_filename(cursor, b.voltages);
    if (ok()) {
      result = b.magnets.read_magnet(cursor, b.ui);
      if (result == ReadResult::list_full) full_capacity = b.magnets.list.capacity();
    }
    if (ok() && b.magnets.list.number() > 0) {
      FileLine line;
      if (cursor.next(line)) {
        read_symmetries(line, b.symmetry, true);
        check_ray_symmetries(cursor, line, b.symmetry);
      }
    }
    if (ok()) {
      // One line: the near-axis option line, or the first line of the
      // potentials and fields section.
      FileLine line;
      if (cursor.next(line)) {
        if (is_nearaxis_option_line(line.text)) {
          result = read_nearaxis_filenames(cursor, b.nearaxis, b.ui);
        } else {
          cursor.unread();
        }
      }
    }
    if (ok()) {
      const bool time_dependent = b.voltages.mode != TimeDependence::constant;
      result = b.alongline.read_alongline(cursor, time_dependent, b.settings, b.segment_extras.net_force, b.ui);
      if (result == ReadResult::list_full) full_capacity = b.alongline.list.capacity();
    }
    if (ok()) result = read_rays_part(b, cursor, full_capacity);
  } catch (const UnreadableNumber& unreadable) {
    b.ui.warning(refused_file_text(unreadable, b.data_file_name));
    return refuse_file(b);
  }

  if (result == ReadResult::list_full) {
    full_list_stop(b, full_list_text(full_capacity, false));
    return refuse_file(b);
  }
  b.reading = false;
  b.file_open = true;
  // Electrode lines passed over count as not read, like an early stop.
  b.partial_read = result == ReadResult::stopped || b.electrode_reading.lines_passed_over || b.rays_part_skipped ||
                   b.ray_settings.start_lines_passed_over;
  b.misread_notes = cursor.misread_notes();
  b.read_incomplete = b.partial_read || b.electrode_reading.lines_misread || b.voltages.lines_misread ||
                      !b.misread_notes.empty();
  // The first electrode is the current one.
  show_electrode(b.electrodes, 0, b.ui);
  // backup.tmp holds the data as opened (after an early stop: what was read,
  // with the later sections at their defaults).
  b.output_name = backup_file;
  save_callback(b);
  return 1;
}

}  // namespace tyx::builder3d
