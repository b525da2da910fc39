// The ray printing-level line: how much the ray tracing prints (column 1),
// which radial quantity bounds the rays (column 3) and whether the extreme
// coordinates of the rays are written (column 4). Its level replaces the
// header line's for the rest of the run.
#include <string>

#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"
#include "run3d/option_reports.hpp"

namespace tyx::mainpr {

namespace {

constexpr const char* zero_level_text =
    "The only ray data given for the zero print level are values of variable\n"
    "voltages and size of focus during a minimisation of the focus.";

constexpr const char* nearly_zero_text =
    "The only ray data given for the nearly-zero print level (for possible re-use\n"
    "as data input) are values of:  x, y, z, cx, cy, cz, kinetic energy, time , current\n"
    "at each test plane and ray, where cx, cy and cz are direction cosines.\n"
    "(Hitting points are used if the test plane is not reached -to omit these use print level partial.)\n"
    "The cathode segment area is also given when relevant.\n"
    "The charge and mass are added when they are variables.\n"
    "The total current is also given for cathode calculations.\n"
    "The time is also added at the end.";

constexpr const char* numbered_text =
    "The only ray data given for the nearly-zero print level with ray numbers\n"
    "-for possible re-use as data input- are values of:\n"
    "nr, nt, x, y, z, cx, cy, cz, kinetic energy, time , current\n"
    "for each ray nr and at each test plane nt, where cx, cy and cz are direction cosines.\n"
    "Hitting points are used if the test plane is not reached, and then nt = -nt.\n"
    "But if there is no hitting point then nt = 0.\n"
    "(to omit these use print level partial)\n"
    "The cathode segment area is also given when relevant.\n"
    "The charge and mass are added when they are variables.\n"
    "The total current is also given for cathode calculations.\n"
    "The time is also added at the end.";

}  // namespace

// The line is read by fixed columns and the letters are case-sensitive: 'n' and 'N' give the same
// level but different output.
void read_ray_printing_level(Session& session, Run3DState& state) {
  RayOptions& r = state.ray_options;
  const std::string line = read_input_line(session, state, 120);
  const char radial = column(line, 3);
  // Any other character, a blank included, is stored as a blank, so later code has just three
  // values to tell apart.
  r.radial_limit_kind = radial == 's' || radial == 'c' ? radial : ' ';
  r.minmax_output = column(line, 4) == 'x' ? 1 : 0;

  int level = 0;
  // The letters map to levels -2 to 3. The three lowest choices also report what the ray output
  // will hold, since they change its contents. Only 'N' touches ray_numbers; the other cases leave
  // it as it was.
  switch (column(line, 1)) {
    case 'z':
      level = -2;
      report_option_file_first(session, state, zero_level_text);
      break;
    case 'n':
      level = -1;
      report_option_file_first(session, state, nearly_zero_text);
      break;
    case 'N':
      level = -1;
      r.ray_numbers = 1;
      report_option_file_first(session, state, numbered_text);
      break;
    case 'p': level = 0; break;
    case 'm': level = 1; break;
    case 'a': level = 2; break;
    case 'f': level = 3; break;
    default:
      // There is no default level: a blank in column 1 is refused like any unknown letter.
      stop_with_message(session, state,
                        "Invalid letter entered for printing level.\n"
                        "Search for \"printing...\" in the Help menu.");
  }
  // Stored after the switch, so the texts above are reported while the state still holds the
  // header line's level. The level is kept in two places, the general values and the ray options,
  // and both must be set together or the two would disagree.
  state.values.printing_level = level;
  r.print_level = level;
}

}  // namespace tyx::mainpr
