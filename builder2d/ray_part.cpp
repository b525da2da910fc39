// The ray-source item and the space-charge lines of the 2D input data file,
// read and written in file order after the particle lines.
#include <string_view>

#include "builder2d/cathode_section.hpp"
#include "builder2d/data_builder2d.hpp"

namespace tyx::builder2d {

using builder3d::put_line;

namespace {

ReadResult read_source_name(LineCursor& cursor, std::string& name, const char* what, BuilderUi& ui) {
  FileLine line;
  if (!cursor.next(line)) {
    ui.warning("Premature end-of-file reached reading ray sources.\nAre you using a 3D data file?");
    return ReadResult::stopped;
  }
  name = builder3d::first_word(line.text);
  if (name.empty()) throw builder3d::UnreadableNumber{line, builder3d::c_format("The line names no %s.", what)};
  if (name.size() > max_source_file_name) {
    throw builder3d::UnreadableNumber{
        line, builder3d::c_format("The name of the %s is longer than %zu characters.", what, max_source_file_name)};
  }
  return ReadResult::ok;
}

}  // namespace

SpaceChargeContext DataBuilder2d::space_charge_context() const {
  SpaceChargeContext c;
  c.kind = ray_sources.kind;
  c.cathode_current_density = cathode.temperature_form == 0;
  c.variable_particles = particle.variable;
  c.cylindrical = header.cylindrical;
  c.constant_voltages = voltages.shown.constant != 0;
  c.stochastic = tests.options.stochastic_on;
  c.step_regions = ray_settings.step_regions_on ? rays.region_count : 0;
  c.two_region_form = ray_settings.step_regions_on && ray_settings.two_region_form;
  c.nonmeridional_beam = beam_settings.nonmeridional_beam || ray_sources.kind == "non";
  c.pulsed_beam = ray_sources.pulsed_beam;
  c.pulse_length = ray_sources.pulse_length;
  c.beam_start_given = ray_sources.kind == "bea" && beam_settings.beam_start_given;
  c.beam_start_z = beam_settings.beam_start_z;
  return c;
}

ReadResult read_trajectory_sources(LineCursor& cursor, DataBuilder2d& b) {
  RaySourceSettings& s = b.ray_sources;
  ReadResult r = ReadResult::ok;
  if (!read_keyword_lines(cursor, s, b.beam_settings, b.ui, r)) return r;
  if (r != ReadResult::ok) return r;
  const std::string& kind = s.kind;
  if (kind == "set" || kind == "non") return read_single_ray_sets(cursor, b.trajectories, s, b.ray_line_format(), b.ui);
  if (kind == "bea") {
    r = read_disc_source(cursor, b.beam, b.beam_settings, b.particle.variable, b.ui);
    // With magnetic elements the beam is non-meridional.
    if (b.beam_settings.magnetic_elements_present) b.beam_settings.nonmeridional_beam = true;
    return r;
  }
  if (kind == "coe") return read_lens_coefficients(cursor, b.lens_rays, b.ui);
  if (kind == "us1" || kind == "us2") {
    r = read_source_name(cursor, s.user_cathode_file, "user cathode data file", b.ui);
    if (r != ReadResult::ok) return r;
  }
  if (kind == "own") return read_source_name(cursor, s.own_ray_data_name, "own ray data file", b.ui);
  return read_cathode(cursor, kind, b.cathode, b.particle, b.ui);
}

ReadResult read_ray_part(LineCursor& cursor, DataBuilder2d& b) {
  b.beam_settings.magnetic_elements_present = b.magnets.list.number() > 0;
  b.beam_settings.nonmeridional_beam = b.beam_settings.magnetic_elements_present;
  ReadResult r = read_trajectory_sources(cursor, b);
  if (r != ReadResult::ok) return r;
  const std::string& kind = b.ray_sources.kind;
  // A first line that starts no item, and everything after it, is kept as
  // the footnote; so is what follows the two lines of the own ray data file.
  if (kind.empty() || kind == "own") return ReadResult::ok;
  const SpaceChargeContext context = b.space_charge_context();
  r = read_space_charge_switches(cursor, b.space_charge, b.space_charge_on, context, b.ui);
  if (r != ReadResult::ok) return r;
  bool symmetries_follow = true;
  if (b.space_charge_on) {
    r = b.repeat_elements.read_space_charge(cursor, b.repeat_settings, context, b.ui, symmetries_follow);
    if (r != ReadResult::ok) return r;
  }
  if (symmetries_follow) {
    FileLine line;
    if (!cursor.next(line)) {
      b.ui.warning("Premature end-of-file reached reading the ray symmetries.\nAre you using a 3D data file?");
      return ReadResult::stopped;
    }
    // Without space charge a cathode's rays take the voltages' symmetries
    // and the run reads no line here: a line that is no ray-symmetries line
    // (the cathode-iteration lines, say) stays where it is, in the footnote.
    const bool cathode = is_cathode_kind(kind);
    if (cathode && !b.space_charge_on && !is_ray_symmetries_line(line)) {
      cursor.unread();
      b.symmetries_line_absent = true;
      return ReadResult::ok;
    }
    read_symmetries(line, b.symmetries);
    b.symmetries_read = true;
    // The run reads the line itself without space charge, a cathode, time
    // dependence or previous rays.
    const bool run_reads_line = !b.space_charge_on && !cathode && b.voltages.shown.constant != 0 &&
                                !b.ray_settings.previous_rays;
    if (run_reads_line) check_ray_symmetries(cursor, line, b.symmetries, b.header);
  }
  return ReadResult::ok;
}

void write_trajectory_sources(std::string& out, DataBuilder2d& b) {
  const std::string& kind = b.ray_sources.kind;
  if (kind == "set" || kind == "non") {
    write_single_ray_sets(out, b.trajectories, b.ray_sources, b.ray_line_format());
  } else if (is_cathode_kind(kind)) {
    write_cathode(out, b.ray_sources, b.cathode, b.particle);
  } else if (kind == "coe") {
    write_lens_coefficients(out, b.lens_rays, own_keyword_line(b.ray_sources, b.beam_settings));
  } else if (kind == "bea") {
    write_disc_source(out, b.beam, b.beam_settings, b.ray_sources, b.particle.variable);
  }
}

void write_ray_part(std::string& out, DataBuilder2d& b) {
  const std::string& kind = b.ray_sources.kind;
  if (kind.empty()) return;
  if (kind == "own") {
    put_line(out, "own ray data file");
    put_line(out, b.ray_sources.own_ray_data_name + " name of Users own ray data file");
    return;
  }
  write_trajectory_sources(out, b);
  const SpaceChargeContext context = b.space_charge_context();
  bool symmetries_follow = true;
  if (b.space_charge_on) {
    write_space_charge_switches(out, b.space_charge, context);
    symmetries_follow = b.repeat_elements.write_space_charge(out, b.repeat_settings, context);
  } else {
    // The d of column 3 (low-current rays kept) is read by the run with space
    // charge off too.
    put_line(out, b.space_charge.keep_low_current_rays ? "n d   calculate space-charges? "
                                                       : "n     calculate space-charges? ");
    // A cathode file without the ray-symmetries line keeps without it.
    if (b.symmetries_line_absent && is_cathode_kind(kind)) symmetries_follow = false;
  }
  if (symmetries_follow) write_symmetries(out, b.symmetries, b.header, b.ui);
}

}  // namespace tyx::builder2d
