/*
 * Composes the text of a data file from the builder's records, section by section in the order in
 * which FILEOPEN reads them back. The sections are not independent: the magnet list, the space
 * charge switch and the kind of ray source decide which later lines are present, and the reader
 * tests the same conditions. The whole text is built in one string before it is written. A shorter
 * composition for viewing keeps the header and the electrodes and puts fixed lines for the rest.
 */
#include <algorithm>
#include <fstream>
#include <vector>

#include "builder3d/data_builder.hpp"
#include "builder3d/electrode_writers.hpp"
#include "builder3d/text_files.hpp"

namespace tyx::builder3d {

namespace {

// The rays part of the file: the ray information, and with rays the test
// planes, the focus section, the scattering file name, the particle, and
// either the own ray data file or the ray sources and the space charge.
void write_rays_part(std::string& out, DataBuilder& b) {
  write_ray_info(out, b.rays, b.ray_settings);
  // The footnote still follows, because compose_data_file adds it after this function returns.
  if (b.ray_settings.no_ray_information) return;
  b.tests.write_test(out, b.focus);
  if (b.focus.method_step || b.focus.method_automatic) write_focus_data(out, b.focus);
  if (b.tests.options.scattering) write_scatter_filename(out, b.scatter_file);
  write_particle_type(out, b.particle, b.particle_options);
  if (b.sources.settings.kind == SourceKind::own_file) {
    write_own_ray_file(out, b.sources.settings);
    // Nothing may be added after this line: the reader takes all the text that follows it as the
    // footnote.
    return;
  }
  const SpaceChargeContext context = space_charge_context(b);
  write_trajectory_sources(out, b.sources, b.particle, context.time_dependent);
  write_space_charge_opening(out, b.space_charge, context);
  if (!b.space_charge.on) {
    // This call and the one after the magnets in compose_data_file exclude each other, so at most
    // one of them runs. With space charge on and no magnets neither does, and read_rays_part
    // expects no symmetries line in that case.
    if (b.magnets.list.number() == 0) write_symmetries(out, b.symmetry, false, b.ui);
  } else {
    b.repeats.write_space_charge(out, b.space_charge, context);
  }
}

}  // namespace

std::string compose_data_file(DataBuilder& b) {
  std::string out;
  write_header(out, b.header, b.symmetry, b.voltages, b.settings);
  write_electrodes(out, b.electrodes, b.ui);
  write_segment_info(out, b.segment, b.segment_extras);
  b.voltages.write_voltages(out, b.electrodes.count > 0, b.ui);
  if (b.voltages.shown.user_defined) write_timedata_filename(out, b.voltages);
  b.magnets.write_magnet(out);
  if (b.magnets.list.number() > 0) write_symmetries(out, b.symmetry, true, b.ui);
  write_nearaxis_filenames(out, b.nearaxis);
  b.alongline.write_alongline(out, b.voltages.mode != TimeDependence::constant, b.settings);
  if (b.segment_extras.net_force) write_net_force_line(out, b.segment_extras);
  write_rays_part(out, b);
  // The footnote, unchanged.
  out += b.footnote;
  return out;
}

// With no_save set the result is 1 although nothing is composed or written. FILEOPEN clears the
// flag through initialise, so its backup is written.
int save_callback(DataBuilder& b) {
  if (b.no_save) return 1;
  return write_data_text(b, compose_data_file(b));
}

// The output name and two file names in the header are replaced for the length of the call, since
// write_header takes them from the record. They are put back on the failure return too, so that a
// later save does not go to the scratch file.
int save_view_file(DataBuilder& b) {
  const std::string kept_output = b.output_name;
  const std::string kept_processed = b.header.processed_file;
  const std::string kept_ray = b.header.ray_file;
  b.output_name = scratch_file;
  b.header.processed_file = "processed.tmp";
  b.header.ray_file = "ray.tmp";

  std::string out;
  write_header(out, b.header, b.symmetry, b.voltages, b.settings);
  write_electrodes(out, b.electrodes, b.ui);
  put_line(out, "0   1   .5    x  final number of segments, number of steps, 'weight'");
  if (b.segment.zero_total_charge_disabled) {
    put_line(out, "1.0           x   fractional inaccuracy of charge evaluation ");
  } else {
    put_line(out, "1.0               fractional inaccuracy of charge evaluation ");
  }
  put_line(out, "end of segment information ");
  // One filler line for each listed voltage: a list of three gives three lines.
  for (int k = 0; k < b.voltages.list.number(); ++k) put_line(out, "1. 2. 3. 4. 5. 6. 7. 8. 9. 10. 11. ");
  put_line(out, "n          no magnetic field  ");
  put_line(out, "n n n      no potentials and electric and magnetic fields");
  put_line(out, "no ray information  ");

  const std::string error = write_text_file(b.output_name, out, false);
  const int result = error.empty() ? 1 : 0;
  if (!error.empty()) b.ui.console("Unable to generate the view file " + b.output_name);
  b.output_name = kept_output;
  b.header.processed_file = kept_processed;
  b.header.ray_file = kept_ray;
  return result;
}

std::string full_list_text(int capacity, bool insert) {
  return full_list_box_text(capacity, insert ? "\nOr are you using a 2D data file?" : "\nAre you using a 2D data file?");
}

}  // namespace tyx::builder3d
