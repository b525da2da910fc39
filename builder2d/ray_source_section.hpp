// The ray-source item of the 2D input data file, as far as the builder
// reads it into records: a set of single meridional rays ("set") or of
// single non-meridional rays ("non"), each of them possibly pulsed ("Pet",
// "Pon", followed by the pulse-length line) and possibly followed by a
// colour line ("col" in columns 21-23 of the keyword line). The other items
// (beams, lens-coefficient rays, cathodes, the own ray data file) are kept
// from their keyword line on as the file had them (`RayPartLines`).
//
// A single ray: r (x), z (mm), vr (vx), vz, then for "non" vphi (vy), then
// the energy (eV), the current (mA, or with time-dependent voltages the
// starting time, ms) and with variable particles the charge number and the
// atomic mass.
#pragma once

#include <array>
#include <string>

#include "builder3d/builder_ui.hpp"
#include "builder3d/database.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder2d {

inline constexpr int ray_capacity = 4000;

struct trajectory {
  std::array<double, 10> values{};
  void clear_entry() { values.fill(0.0); }
};

struct trajectory_class {
  builder3d::database<trajectory> list{ray_capacity};
  trajectory shown;
  int number = 0;
};

// The keyword-line settings of a set of single rays.
struct RaySourceSettings {
  std::string kind;  // "set" or "non"; empty when the item is kept as it stands
  bool pulsed_beam = false;
  double pulse_length = 0;  // ms
  bool plot_rcosphi = false;  // "non": r*cos(phi) plotted against z
  // With a colour line: the keyword line and the colour line as read, written
  // back while the kind and the pulsed form are those read.
  std::string colour_keyword_line;
  std::string colour_line;
  std::string colour_kind;
  bool colour_pulsed = false;
};

struct RaySourceFormat {
  bool cylindrical = true;
  bool constant_voltages = true;
  bool variable_particles = false;
};

// Reads the keyword line and, for "set" and "non", the set. For another
// keyword the keyword line is left unread (`settings.kind` empty). Throws
// `UnreadableNumber` for a ray line short of numbers; `list_full` beyond
// 3999 rays.
builder3d::ReadResult read_single_ray_sets(builder3d::LineCursor& cursor, trajectory_class& rays,
                                           RaySourceSettings& settings, const RaySourceFormat& format,
                                           builder3d::BuilderUi& ui);
// Writes the set of "set" or "non"; nothing for another kind.
void write_single_ray_sets(std::string& out, trajectory_class& rays, const RaySourceSettings& settings,
                           const RaySourceFormat& format);

}  // namespace tyx::builder2d
