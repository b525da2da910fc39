// The ray printing-level line of tyx2d: its letter replaces the header's
// printing level for the rest of the run; N numbers the rays, M lists
// non-meridional rays in x, y, z, and 'x' in column 4 asks for the extreme
// values of the rays. The two lowest levels explain what the ray data hold.
#include <string>

#include "geometry3d/data_line_helpers.hpp"
#include "run2d/mainpr_phases_2d.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/option_reports.hpp"

namespace tyx::run2d {

namespace {

// The notes in this part go through here, so the same header option is handed over with each
// block.
void note(Session& session, const Run2DState& state, std::string_view block) {
  mainpr::report_option_file_first(session, state.general.output_headers, block);
}

void nearly_zero_note(Session& session, const Run2DState& state) {
  note(session, state,
       "The only ray data given for the nearly-zero print level (for possible\n"
       "use as data input in a subsequent calculation) are the values of");
  // The cylindrical text names r and adds a second layout for non-meridional rays. The planar text
  // has x instead and no such layout; magnetic_section refuses a magnetic field in that symmetry.
  if (state.geometry_kind == 'c') {
    note(session, state,
         "    r, z, cr, cz, kinetic energy, time, current\n"
         "at each test plane, for each ray,' where cr and cz are direction cosines.\n"
         "(Electrode hitting points are substituted if test plane is not reached  -to omit these use print level "
         "partial.)\n"
         "The cathode segment area is also given when relevant.'  The charge and mass are added when they are "
         "variables.\n"
         "The total current is also given for cathode calculations.'  The time is also added at the end.\n"
         "But if the rays are non-meridional then the output is:\n"
         "r,z,phi,vr,vz,vphi,energy,time,current, where vr,vz,vphi 'are components of unit vector.");
  } else {
    note(session, state,
         "    x, z, cx, cz, kinetic energy, time, current\n"
         "at each test plane, for each ray,' where cx and cz are direction cosines.\n"
         "(Electrode hitting points are substituted if test plane is not reached.)\n"
         "The charge and mass are added when they are variables.'  The total current is also given for cathode "
         "calculations.\n"
         "The time is also added at the end.");
  }
}

void numbered_note(Session& session, const Run2DState& state) {
  note(session, state,
       "The only ray data given for the nearly-zero print level with ray numbers\n"
       "-for possible re-use as data input- are the values of");
  // Only the list of columns depends on the symmetry; the lines after it name both cr and cx and
  // serve both cases.
  note(session, state,
       state.geometry_kind == 'c' ? "nr, nt, r, z, cr, cz, kinetic energy, time, current"
                                  : "nr, nt, x, z, cx, cz, kinetic energy, time, current");
  // As the text tells the user, the sign of nt carries the outcome: a ray that hits an electrode
  // before test plane 3 is listed with nt = -3, and one with neither a crossing nor a hit with nt
  // = 0.
  note(session, state,
       "for each ray nr and at each test plane nt, where cr (or cx) and cz are direction cosines.\n"
       "Hitting points are used if the test plane is not reached, and then nt = -nt.\n"
       "But if there is no hitting point then nt = 0.\n"
       "The charge and mass are added when they are variables.\n"
       "The total current is also given for cathode calculations.\n"
       "The time is also added at the end.");
}

}  // namespace

// The letters are case-sensitive and map to levels from -2 to 3: 'n' and 'N' share -1, 'm' and 'M'
// share 1, and the capital only adds a switch of its own.
void ray_printing_level(Session& session, Run2DState& state) {
  RayOptions2d& r = state.rays;
  std::string line = read_input_line(session, state.message_lines, line_buffer_length);
  std::string rest;
  PARSE_STRING(session, line, 1, rest);
  // Only 'M' sets this to 1, so it is put to 0 first and no other letter can inherit it from an
  // earlier run.
  r.cartesian_output = 0;
  int level = 0;
  switch (column(line, 1)) {
    case 'z':
      level = -2;
      note(session, state,
           "The only ray data given for the zero print level are values of variable\n"
           "voltages and size of focus during a minimisation of the focus\n");
      break;
    case 'n':
      level = -1;
      nearly_zero_note(session, state);
      break;
    case 'N':
      level = -1;
      // The one difference in state between 'N' and 'n', which share a level; it is set before the
      // note that explains the numbered columns.
      state.ray_numbers = 1;
      numbered_note(session, state);
      break;
    case 'p': level = 0; break;
    case 'm': level = 1; break;
    case 'M':
      level = 1;
      r.cartesian_output = 1;
      break;
    case 'a': level = 2; break;
    case 'f': level = 3; break;
    default: {
      MessageLines& lines = state.message_lines;
      CLEAR_S(lines);
      const std::string text =
          "Invalid letter entered for printing level.\n"
          "Search for \"printing\" in the Help menu.";
      write_info(session, text);
      write_ray_output(session, text);
      lines.set_records(1, text);
      // The message text fills records 1 and 2, so the heading and the echoed line take 3 and 4. A
      // longer text would need these numbers moved.
      lines.set(3, "Last data line is:");
      // Steps back over the line just read, so that it is shown as it stands in the file and not
      // as the parsed buffer. If the second read fails, an empty text is shown.
      session.units.backspace(channel::input_data);
      std::string again;
      if (session.units.read_record(channel::input_data, again) != fio::IoStat::ok) again.clear();
      lines.set(4, fixed_text(again, 80));
      // Does not return, so the starting level 0 is never stored for an invalid letter.
      STOP_MESSAGE2(session, lines);
    }
  }
  // Stored only after a valid letter. Reports made earlier, such as the scaling lines of the
  // magnetic section, went by the header's level.
  state.printing_level = level;
  // Independent of the letter: an 'x' in column 4 works at every level, and its absence switches
  // the extreme values off.
  r.minmax_output = column(line, 4) == 'x' ? 1 : 0;
}

}  // namespace tyx::run2d
