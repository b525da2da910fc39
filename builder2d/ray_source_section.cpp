#include "builder2d/ray_source_section.hpp"

#include "builder3d/number_text.hpp"

namespace tyx::builder2d {

using builder3d::c_format;
using builder3d::column;
using builder3d::FileLine;
using builder3d::LineCursor;
using builder3d::Numbers;
using builder3d::put_line;
using builder3d::ReadResult;

namespace {
namespace ray_set_lines {

// The plain keyword of a pulsed one ("pet" is "set").
std::string plain_keyword(std::string lower) {
  static constexpr std::array<std::pair<const char*, char>, 9> pulsed{
      {{"pet", 's'}, {"pea", 'b'}, {"phe", 't'}, {"pie", 'f'}, {"pxt", 'e'}, {"per", 'z'}, {"ps1", 'u'}, {"ps2", 'u'},
       {"pon", 'n'}}};
  for (const auto& [word, letter] : pulsed) {
    if (lower.compare(0, 3, word) == 0) {
      lower[0] = letter;
      break;
    }
  }
  return lower;
}

int values_per_ray(bool non, bool variable) { return (non ? 7 : 6) + (variable ? 2 : 0); }

}  // namespace ray_set_lines
}  // namespace

ReadResult read_single_ray_sets(LineCursor& cursor, trajectory_class& rays, RaySourceSettings& s,
                                const RaySourceFormat& format, builder3d::BuilderUi& ui) {
  using namespace ray_set_lines;
  rays.list.clear();
  s = RaySourceSettings{};
  FileLine line;
  if (!cursor.next(line)) {
    ui.warning("Premature end-of-file reached reading ray sources.");
    return ReadResult::stopped;
  }
  std::string lower = line.text;
  builder3d::convert_to_lower(lower);
  const bool pulsed = column(lower, 1) == 'p';
  if (pulsed) lower = plain_keyword(lower);
  const std::string keyword = lower.substr(0, 3);
  if (keyword != "set" && keyword != "non") {
    cursor.unread();
    return ReadResult::ok;
  }
  s.kind = keyword;
  s.pulsed_beam = pulsed;
  // The run takes the plot letters and the colour word from fixed columns.
  s.plot_rcosphi = keyword == "non" && builder3d::columns(lower, 36, 39) == "plot";
  const auto next = [&](const char* eof_text) {
    if (cursor.next(line)) return true;
    ui.warning(eof_text);
    return false;
  };
  constexpr const char* set_eof = "Premature end-of-file reached reading a set of rays.\nAre you using a 3D data file?";
  if (builder3d::columns(lower, 21, 23) == "col") {
    s.colour_keyword_line = line.text;
    s.colour_kind = keyword;
    s.colour_pulsed = pulsed;
    if (!next(set_eof)) return ReadResult::stopped;
    s.colour_line = line.text;
  }
  if (pulsed) {
    if (!next(set_eof)) return ReadResult::stopped;
    s.pulse_length = Numbers(line).real();
  }
  const int count = values_per_ray(keyword == "non", format.variable_particles);
  for (;;) {
    if (!next(set_eof)) return ReadResult::stopped;
    if (line.text.compare(0, 3, "las") == 0) break;
    Numbers numbers(line);
    trajectory ray;
    for (int k = 0; k < count; ++k) ray.values[static_cast<std::size_t>(k)] = numbers.real();
    if (rays.list.add(ray) == 0) return ReadResult::list_full;
  }
  rays.number = rays.list.number();
  return ReadResult::ok;
}

void write_single_ray_sets(std::string& out, trajectory_class& rays, const RaySourceSettings& s,
                           const RaySourceFormat& format) {
  using namespace ray_set_lines;
  if (s.kind != "set" && s.kind != "non") return;
  const bool non = s.kind == "non";
  if (!s.colour_line.empty() && s.colour_kind == s.kind && s.colour_pulsed == s.pulsed_beam) {
    put_line(out, s.colour_keyword_line);
    put_line(out, s.colour_line);
  } else if (!non) {
    put_line(out, s.pulsed_beam ? "Pet pulsed set of single rays: " : "set of single rays: ");
  } else {
    const char* plot = s.plot_rcosphi ? ", plot r*cos(phi) and z instead of usual r and z" : "";
    put_line(out, std::string(s.pulsed_beam ? "Pon" : "non") + " meridional set of single rays" + plot);
  }
  if (s.pulsed_beam) put_line(out, c_format("%.8lg pulse length (ms)", s.pulse_length));
  const char* comment = nullptr;
  if (!non) {
    comment = format.cylindrical ? (format.constant_voltages ? "        r,z,vr,vz,eV,I" : "        r,z,vr,vz,eV,initial time")
                                 : (format.constant_voltages ? "        x,z,vx,vz,eV,I" : "        x,z,vx,vz,eV,initial time");
  } else {
    comment = format.cylindrical
                  ? (format.constant_voltages ? "        r,z,vr,vz,vphi,energy,current"
                                              : "        r,z,vr,vz,vphi,energy,initial time")
                  : (format.constant_voltages ? "        x,z,vx,vz,vy,energy,current"
                                              : "        x,z,vx,vz,vy,energy,initial time");
  }
  const char* tail = format.variable_particles ? ",q,m" : "    ";
  const int count = values_per_ray(non, format.variable_particles);
  rays.number = rays.list.number();
  std::string line;
  for (int k = 0; k < rays.number; ++k) {
    line.clear();
    const trajectory& ray = rays.list[k];
    for (int i = 0; i < count; ++i) {
      builder3d::append_lg(line, ray.values[static_cast<std::size_t>(i)], 8);
      line += ' ';
    }
    line += comment;
    line += tail;
    put_line(out, line);
  }
  put_line(out, "last of this set of rays");
}

}  // namespace tyx::builder2d
