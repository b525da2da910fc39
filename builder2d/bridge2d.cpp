// The 2D builder's file open and save, and its bridge entries.
#include <string_view>

#include "builder2d/data_builder2d.hpp"
#include "builder3d/text_files.hpp"

namespace tyx::builder2d {

using builder3d::backup_file;
using builder3d::c_format;
using builder3d::put_line;
using builder3d::scratch_file;
using builder3d::UnreadableNumber;

namespace {

// Tells FILEOPEN what to do with the backup when reading stops early: keep_backup makes it return
// before the save, while write_backup lets the save run. It has no effect when the file is
// refused.
enum class Stop { none, keep_backup, write_backup };

// Reads the sections in file order. `stop` tells how an early end is to be
// finished: after the electrodes or a wrong lens letter backup.tmp keeps
// what it held; after the other sections it is written with what was read.
ReadResult read_sections(DataBuilder2d& b, LineCursor& cursor, Stop& stop, int& full_capacity) {
  // full_capacity is set only along with list_full, and FILEOPEN uses it only for that result, to
  // name the size of the list that overflowed.
  ReadResult r = read_electrodes(cursor, b);
  if (r == ReadResult::list_full) full_capacity = b.electrodes.capacity();
  if (r != ReadResult::ok) {
    stop = Stop::keep_backup;
    return r;
  }
  stop = Stop::write_backup;
  r = read_segment_info(cursor, b);
  if (r != ReadResult::ok) return r;
  r = read_voltages(cursor, b);
  if (r == ReadResult::list_full) {
    full_capacity = b.voltages.list.capacity();
    return r;
  }
  // Reaching the end of the file is an early stop even if the voltages themselves were read well,
  // because the magnet, lens and later sections still need lines.
  if (r != ReadResult::ok || cursor.at_end()) {
    b.ui.warning("Premature end-of-file while reading voltages.\nAre you using a 3D data file?");
    return ReadResult::stopped;
  }
  // The file name line exists only for user-defined voltages. compose_data_file writes it under
  // the same condition, and the two must stay in step or the sections after it shift by a line.
  if (b.voltages.shown.user_defined) read_timedata_filename(cursor, b.voltages);
  r = read_magnet(cursor, b.magnets, b.ui);
  if (r == ReadResult::list_full) full_capacity = b.magnets.list.capacity();
  if (r != ReadResult::ok) return r;
  r = read_lens_first_line(cursor, b.lens, b.ui);
  if (r != ReadResult::ok) {
    stop = Stop::keep_backup;
    return r;
  }
  // A constant flag of 0 means time-dependent voltages. compose_data_file hands the same test to
  // write_alongline, so the along-line section is read and written in the same form.
  const bool time_dependent = b.voltages.shown.constant == 0;
  r = read_alongline(cursor, b.alongline, time_dependent, b.ui);
  if (r == ReadResult::list_full) full_capacity = b.alongline.list.capacity();
  if (r != ReadResult::ok) return r;
  // There are three outcomes: stopped ends the reading, rays goes on through the test, focus,
  // particle and ray sections, and any other value skips these and goes straight to the footnote.
  const RayInfoRead rays = read_ray_info(cursor, b.rays, b.ray_settings, b.ui);
  if (rays == RayInfoRead::stopped) return ReadResult::stopped;
  if (rays == RayInfoRead::rays) {
    r = b.tests.read_test(cursor, b.ui);
    if (r == ReadResult::list_full) full_capacity = b.tests.list.capacity();
    if (r != ReadResult::ok) return r;
    r = read_focus_data(cursor, b.focus, b.ui);
    if (r != ReadResult::ok) return r;
    r = builder3d::read_particle_type(cursor, b.particle, b.particle_options, b.ui, particle_texts_2d);
    if (r != ReadResult::ok) return r;
    r = read_ray_part(cursor, b);
    if (r == ReadResult::list_full) {
      // read_ray_part fills two lists but reports only that one is full, so the trajectory count
      // decides which. With a capacity of 100, 99 or more trajectories blame that list; with
      // fewer, the repeat elements' capacity is reported.
      full_capacity = b.trajectories.list.number() >= b.trajectories.list.capacity() - 1
                          ? b.trajectories.list.capacity()
                          : b.repeat_elements.list.capacity();
    }
    if (r != ReadResult::ok) return r;
  }
  // Whatever follows the last section is kept as it stands, and compose_data_file appends it
  // again, so the user's notes survive a save.
  b.footnote = cursor.rest();
  return ReadResult::ok;
}

}  // namespace

// Brings the sections back to an empty document. It leaves the file names and the flags file_open,
// partial_read and read_incomplete alone; FILEOPEN sets those flags itself. A new section setting
// needs a line here, or it carries over from one file to the next.
void initialise(DataBuilder2d& b) {
  b.header = HeaderSettings{};
  b.electrodes.clear();
  b.electrode = Electrode{};
  b.segment = segment_info{};
  b.imports = ImportSettings{};
  b.space_charge_on = false;
  b.voltages.list.clear();
  b.voltages.shown = voltages{};
  // Has to follow the replacement of shown, which would overwrite it. It agrees with form, set to
  // TimeDependence::constant below.
  b.voltages.shown.constant = 1;
  b.voltages.voltage_count = 0;
  b.voltages.form = TimeDependence::constant;
  b.voltages.time_data_file_name.clear();
  b.voltages.lines_misread = false;
  b.magnets.list.clear();
  b.magnets.shown = magnets{};
  b.magnets.magnetic_scale_on = false;
  b.magnets.scale_total = true;
  b.magnets.scale_components = false;
  b.magnets.total_scale_factor = 1.0;
  b.magnets.component_scale_factors = {1.0, 1.0, 1.0, 1.0};
  b.magnets.grid_field_present = false;
  b.lens.lens_properties_on = false;
  b.lens.object_position_on = false;
  b.lens.object_z = 0;
  b.lens.settings = lens_settings{};
  b.lens.lens_voltage_count = 0;
  b.lens.sets.clear();
  b.lens.shown = focusvolts{};
  b.alongline.list.clear();
  b.alongline.shown = alongline{};
  b.rays = ray_info{};
  b.ray_settings = RayInfoSettings{};
  b.tests.list.clear();
  b.tests.shown = test{};
  b.tests.number = 0;
  b.tests.options = TestLineOptions{};
  b.focus = focus_data{};
  b.particle = particle_info{};
  b.particle_options = ParticleOptions{};
  b.trajectories.list.clear();
  b.trajectories.shown = trajectory{};
  b.trajectories.number = 0;
  b.ray_sources = RaySourceSettings{};
  b.beam = Source{};
  b.beam_settings = BeamSettings{};
  b.lens_rays = lens{};
  b.cathode = cathode_source{};
  b.space_charge = SpaceChargeSwitches{};
  b.repeat_settings = RepeatSettings{};
  b.repeat_elements.list.clear();
  b.repeat_elements.shown = space_charge_items{};
  b.repeat_elements.number = 0;
  b.symmetries = RaySymmetries{};
  b.symmetries_read = false;
  b.symmetries_line_absent = false;
  b.footnote.clear();
  // Both flags make save_callback return without writing, so they must be clear before FILEOPEN
  // reaches its backup save.
  b.quick_view_running = false;
  b.no_save = false;
}

// Clears the builder, loads b.data_file_name, parses it and saves a backup copy. The old document
// is gone even if the new file cannot be loaded. The result is 1 for a file that was read in full
// or in part; a file that cannot be loaded, has an unreadable line or overfills a list ends in
// refuse_file.
int FILEOPEN(DataBuilder2d& b) {
  initialise(b);
  b.output_name = backup_file;
  b.file_open = false;
  b.partial_read = false;
  b.read_incomplete = false;
  b.misread_notes.clear();

  std::string error;
  const auto content = builder3d::load_text_file(b.data_file_name, error);
  if (!content) {
    b.ui.console(c_format("The file %s was not opened", b.data_file_name.c_str()));
    b.ui.warning("The file " + b.data_file_name + " was not opened:\n" + error);
    return refuse_file(b);
  }
  b.ui.console(c_format("The file %s has been opened", b.data_file_name.c_str()));

  b.reading = true;
  LineCursor cursor(*content);
  Stop stop = Stop::none;
  int full_capacity = 0;
  ReadResult result = ReadResult::ok;
  // A section refuses the whole file by throwing UnreadableNumber with the line and the reason.
  // Sections already stored at that point are left to refuse_file.
  try {
    result = read_sections(b, cursor, stop, full_capacity);
  } catch (const UnreadableNumber& unreadable) {
    b.ui.warning(refused_file_text(unreadable, b.data_file_name));
    return refuse_file(b);
  }
  if (result == ReadResult::list_full) {
    // The file is refused; nothing ends the program.
    b.ui.warning(full_list_text(full_capacity) + "\nThe file " + b.data_file_name + " has not been opened.");
    return refuse_file(b);
  }
  b.reading = false;
  b.file_open = true;
  b.partial_read = result == ReadResult::stopped;
  b.misread_notes = cursor.misread_notes();
  // Wider than partial_read: a file read to its end also counts as incomplete if voltage lines or
  // other entries were misread. batch_open depends on this to reject such a file.
  b.read_incomplete = b.partial_read || b.voltages.lines_misread || !b.misread_notes.empty();
  // The file still counts as open here, but the backup is left untouched because too little was
  // read to replace it.
  if (result == ReadResult::stopped && stop == Stop::keep_backup) return 1;
  b.output_name = backup_file;
  // The result is not passed on: the file stays open even when its backup could not be written.
  save_callback(b);
  return 1;
}

// Builds the whole file in memory, section by section in the order read_sections expects. All
// writers run even after a fault, but only the first fault is reported and the text comes back
// empty, so callers must test fault before writing.
std::string compose_data_file(DataBuilder2d& b, std::string& fault) {
  std::string out;
  out.reserve(64 * 1024 + b.footnote.size());
  write_header(out, b);
  fault = write_electrodes(out, b);
  std::string more = write_segment_info(out, b);
  if (fault.empty()) fault = more;
  write_voltages(out, b);
  if (b.voltages.shown.user_defined) write_timedata_filename(out, b.voltages);
  write_magnet(out, b.magnets);
  write_focal_properties(out, b.lens);
  more = write_alongline(out, b.alongline, b.voltages.shown.constant == 0);
  if (fault.empty()) fault = more;
  more = write_ray_info(out, b.rays, b.ray_settings, b.header.cylindrical);
  if (fault.empty()) fault = more;
  // The counterpart of the RayInfoRead::rays branch in read_sections: these four sections are
  // present together or not at all.
  if (!b.ray_settings.no_ray_information) {
    b.tests.write_test(out);
    write_focus_data(out, b.focus, b.header.cylindrical);
    builder3d::write_particle_type(out, b.particle, b.particle_options, particle_texts_2d);
    write_ray_part(out, b);
  }
  out += b.footnote;
  if (!fault.empty()) out.clear();
  return out;
}

// Returns 1 both after a successful write and when saving is suppressed, so 1 does not prove that
// a file was written. A fault found while composing gives 0 before any output is started.
int save_callback(DataBuilder2d& b) {
  if (b.quick_view_running || b.no_save) return 1;
  std::string fault;
  const std::string text = compose_data_file(b, fault);
  if (!fault.empty()) {
    b.ui.warning(fault + c_format("\nThe file %s has not been saved.", b.output_name.c_str()));
    return 0;
  }
  const int written = builder3d::write_data_text(b, text);
  b.ui.console(c_format(written ? "The ray output file %s has been saved" : "The ray output file %s has not been saved",
                        b.output_name.c_str()));
  return written;
}

int save_view_file(DataBuilder2d& b) {
  const std::string kept_output = b.output_name;
  const std::string kept_processed = b.header.processed_file_name;
  const std::string kept_ray = b.header.ray_output_name;
  b.output_name = scratch_file;
  b.header.processed_file_name = "processed.tmp";
  b.header.ray_output_name = "ray.tmp";
  // Every return below must call this first; otherwise the next ordinary save would go to the
  // scratch file and the header would name the temporary outputs.
  const auto restore = [&]() {
    b.output_name = kept_output;
    b.header.processed_file_name = kept_processed;
    b.header.ray_output_name = kept_ray;
  };

  std::string out;
  write_header(out, b);
  const std::string fault = write_electrodes(out, b);
  if (!fault.empty()) {
    b.ui.warning(fault + "\nThe view file " + std::string(scratch_file) + " has not been written.");
    restore();
    return 0;
  }
  put_line(out, "0   1   .5    x  final number of segments, number of steps, 'weight'   -note 13");
  put_line(out, "1.0              fractional inaccuracy of charge evaluation        -see note 14 ");
  put_line(out, "constant applied voltages");
  // As many placeholder voltages as the header states.
  for (int k = 0; k < b.voltages.list.number(); ++k) put_line(out, "1. 2. 3. 4. 5. 6. 7. 8. 9. 10. 11.  ");
  put_line(out, "n      no more magnetic fields from menu");
  put_line(out, "n          focal properties");
  put_line(out, "n n n        no potentials and fields along a line");
  put_line(out, "n   trace rays (y/n)?");

  const std::string error = builder3d::write_text_file(scratch_file, out, false);
  if (!error.empty()) {
    b.ui.console(c_format("Unable to generate the view file %s", scratch_file));
    restore();
    return 0;
  }
  b.ui.console(c_format("The ray output file %s has been saved", scratch_file));
  restore();
  return 1;
}

// True when all the builder's lists got their memory. A list added to the builder has to be added
// to this condition as well, or its failure goes unnoticed. On failure the program end is
// requested and the caller gets false.
bool check_list_allocation(DataBuilder2d& b) {
  const bool failed = b.electrodes.allocation_failed() || b.voltages.list.allocation_failed() ||
                      b.trajectories.list.allocation_failed() || b.tests.list.allocation_failed() ||
                      b.lens.sets.allocation_failed() || b.alongline.list.allocation_failed() ||
                      b.magnets.list.allocation_failed() || b.repeat_elements.list.allocation_failed();
  if (!failed) return true;
  // At program start no file is held, so there is nothing to offer to save.
  b.ui.warning("Error, unable to allocate sufficient memory in the databuilder");
  b.ui.request_program_end(1);
  return false;
}

std::string full_list_text(int capacity) {
  return builder3d::full_list_box_text(
      capacity, "  Or are you using a 3D data file?\nOr is the data file incorrect because you have edited manually?");
}

int DataBuilder2d::write_output() { return save_callback(*this); }

// The second argument is ignored: the text is the same for either value.
std::string DataBuilder2d::full_list_message(int capacity, bool) const { return full_list_text(capacity); }

int DataBuilder2d::ask_to_save_changes(const std::string& name) {
  return ui.ask_yes_no_cancel({"Do you wish to save changes to the data file", name + " ?"}, 1);
}

// The data file name must be set before FILEOPEN, which loads from it. The output name set here
// lasts only until FILEOPEN points it at the backup.
int HOST_FO(DataBuilder2d& b, const CurrentDataFile& file) {
  b.data_file_name = builder3d::given_name(file);
  b.output_name = b.data_file_name;
  b.ui.console(c_format("File opened by data-builder: %s", b.data_file_name.c_str()));
  return FILEOPEN(b);
}

int HOST_FC(DataBuilder2d& b) { return builder3d::close_check(b); }

bool HOST_SAVE(DataBuilder2d& b) { return builder3d::save_to_data_file(b); }

bool HOST_SAVEAS(DataBuilder2d& b, const CurrentDataFile& file) {
  return builder3d::save_as(b, builder3d::given_name(file));
}

int HOST_TEMP_FILE(DataBuilder2d& b) { return builder3d::write_temp_file(b); }

// Returns 0 for success and 1 for failure, the reverse of the HOST_ functions that return an int.
// HOST_FO gives 1 even for a partly read file, so read_incomplete is tested as well before the
// temporary file is written.
int batch_open(DataBuilder2d& b, const CurrentDataFile& file) {
  if (HOST_FO(b, file) != 1) return 1;
  if (b.read_incomplete) {
    b.ui.warning(builder3d::incomplete_reading_text(b));
    return 1;
  }
  return HOST_TEMP_FILE(b) == 1 ? 0 : 1;
}

}  // namespace tyx::builder2d
