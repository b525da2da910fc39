/*
 * Runs the voltage dialog and passes its result on. `EDIT_VOLTS` copies the entered voltages into
 * a working list, the dialog changes that list in place, and only OK copies it back to the run's
 * records. The same list is then formatted for the information box and the ray output file and,
 * where editing was allowed, kept as the request for a re-run. The ray output unit is reopened
 * before the dialog and closed after it, and the DW call-back is disabled meanwhile.
 */
#include "frame3d/voltage_editing.hpp"

#include <utility>

#include "common/fortran_format.hpp"
#include "frame3d/plot_commands.hpp"
#include "frame3d/tyx3d_state.hpp"

namespace tyx::frame3d {

namespace {

constexpr double kinetic_energy_potential = 1.0e9;  // V: energies above are kinetic

// Numbers start at 1 as in the voltage table: {5.0, -3.0} becomes the items 1, 5.0, 2, -3.0, one
// pair for each repeat of a format's group.
fio::OutList numbered(const std::vector<double>& voltages) {
  fio::OutList items;
  for (std::size_t k = 0; k < voltages.size(); ++k) {
    items.add(static_cast<int>(k + 1));
    items.add(voltages[k]);
  }
  return items;
}

// Keeps empty records, which are the blank lines of a report: "a\n\nb" gives "a", "" and "b".
// Empty text gives one empty record, and a final line break gives an empty last one.
std::vector<std::string> records_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

void write_records(Tyx3dState& s, int unit, const std::vector<std::string>& records) {
  for (const std::string& r : records) s.session.units.write(unit, r);
}

// The dialog; true for OK.
bool voltage_dialog(Tyx3dState& s, std::vector<double>& working, bool editable) {
  gui::Description d;
  d.caption(voltage_dialog_caption).style(gui::Style::shadow);
  if (editable) {
    d.style(gui::Style::thin_3d);
    d.text("Double click on a voltage to change it.").new_line();
    d.text("Use the Run option to re-run with updated voltages.").new_line();
    d.new_line();
    std::vector<gui::ParameterEntry> entries;
    for (std::size_t k = 0; k < working.size(); ++k) {
      // The entries point into `working`, so the vector must not be resized until the dialog has
      // closed.
      entries.push_back({voltage_entry_name(static_cast<int>(k + 1)), &working[k]});
    }
    d.parameter_list(std::move(entries), {.width = 30, .rows = 5});
  } else {
    d.text("The energy of the particle was").new_line();
    d.text("entered as a total energy, and").new_line();
    d.text("so voltages cannot be changed.").new_line();
    d.new_line();
  }
  d.new_line().new_line();
  d.centre().button("&OK", {}, {.width = 7, .is_default = true, .key = 'o'});
  d.button("&Cancel", {}, {.width = 7, .key = 'c'});
  return s.gui.run_modal(std::move(d)) == 1;
}

}  // namespace

std::string voltage_entry_name(int k) {
  static const fio::Format name("('Voltage ',I3,'  ')");
  return fio::write(name, k);
}

std::vector<std::string> voltage_report_lines(const std::vector<double>& voltages) {
  static const fio::Format report("(/'Updated applied voltages are:'/(4(I5,':',1P,E12.4,1X)/))");
  std::vector<std::string> lines = records_of(fio::write(report, numbered(voltages)));
  lines.push_back(" ");
  return lines;
}

int EDIT_VOLTS(Tyx3dState& s) {
  fio::Units& units = s.session.units;
  Run3DState& r = s.run;
  const std::string& ray_file = r.file_names.ray_output_name;
  const std::size_t last = ray_file.find_last_not_of(' ');
  const std::string ray_name = last == std::string::npos ? std::string() : ray_file.substr(0, last + 1);
  units.close(channel::ray_output);
  // Status `old` means a missing file is not created, and the append position keeps the run's
  // earlier output in front of the report.
  const bool ray_file_open =
      !ray_name.empty() && units.open(channel::ray_output, ray_name,
                                      {.status = fio::OpenStatus::old, .position = fio::Position::append}) ==
                               fio::IoStat::ok;
  DISABLE_DW_CALLBACK(s);

  const int n = r.voltages.voltage_count;
  std::vector<double> working;
  for (int k = 1; k <= n; ++k) working.push_back(r.voltages.entered_voltage(k));
  // A potential of exactly 1.0e9 still counts as a total energy, so the voltages stay locked.
  const bool editable = r.particle.energy_potential > kinetic_energy_potential;

  if (voltage_dialog(s, working, editable)) {
    for (int k = 1; k <= n; ++k) r.voltages.entered_voltage(k) = working[static_cast<std::size_t>(k - 1)];
    const std::vector<std::string> report = voltage_report_lines(working);
    write_records(s, channel::info_box, report);
    // A negative printing level leaves out both the file output and the message that the file
    // could not be opened.
    if (r.values.printing_level >= 0) {
      if (!ray_file_open) {
        units.write(channel::info_box, "The ray output file " + ray_name + " could not be opened,");
        units.write(channel::info_box, "so the updated voltages are not written to it.");
      } else if (r.general.output_headers == 1) {
        write_records(s, channel::ray_output, report);
      } else if (r.general.comma_output == 1) {
        // The inner group is used again for each pair, giving one pair to a record: voltage 1 at
        // 1000 becomes "    1, 1.0000E+03".
        static const fio::Format comma("((I5,',',1P,E11.4))");
        write_records(s, channel::ray_output, records_of(fio::write(comma, numbered(working))));
      } else {
        static const fio::Format plain("((I5,':',1P,E12.4,1X))");
        write_records(s, channel::ray_output, records_of(fio::write(plain, numbered(working))));
      }
    }
    // The next Run takes the voltages as edited; refused, they are the
    // file's own and there is nothing to re-run with.
    if (editable) {
      r.voltage_edit_flags.edited_voltages = working;
      r.voltage_edit_flags.rerun_request = 1;
    }
  }

  ENABLE_DW_CALLBACK(s);
  units.close(channel::ray_output);
  return 1;
}

}  // namespace tyx::frame3d
