// The beam item ("bea") and the lens-coefficient item ("coe") of the ray
// sources.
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
namespace beam_lines {

// Warns here, so a reader that gets false only has to pass ReadResult::stopped back. The line is
// to be used only after true.
bool next_source_line(LineCursor& cursor, FileLine& line, builder3d::BuilderUi& ui) {
  if (cursor.next(line)) return true;
  ui.warning("Premature end-of-file reached reading ray sources.\nAre you using a 3D data file?");
  return false;
}

void read_four(const FileLine& line, std::array<double, 4>& values) {
  Numbers numbers(line);
  for (double& v : values) v = numbers.real();
}

// The column positions matter, because read_disc_source reads this line by column. In "random n s"
// the n stands in column 8 and the kind letter in column 10; a meridional beam puts a blank in
// column 8 so that the kind letter does not move.
std::string distribution_line(const BeamSettings& b) {
  if (b.distribution_random) {
    const char* non = b.nonmeridional_beam ? "n" : " ";
    const char* tail = b.nonmeridional_beam ? ", non-meridional" : "";
    if (b.random_same) return c_format("random %s s   same sequence each time%s", non, tail);
    if (b.random_controlled) {
      return c_format("random %s c  %.8lg    random re-seeding value%s", non, b.random_seed, tail);
    }
    return c_format("random %s r, completely random%s", non, tail);
  }
  if (b.distribution_intensity) return "u          uniform intensity, non_random";
  // Uniform spacing, also when no distribution has been chosen: the item
  // always has its distribution line.
  return "e          uniform spacing, non-random";
}

}  // namespace beam_lines
}  // namespace

// Takes the lines in fixed order: distribution, window, pupil, counts with energy and current,
// then the particle line if particles are variable. If the file ends early, what was read so far
// stays in beam and b and the result is stopped.
ReadResult read_disc_source(LineCursor& cursor, Source& beam, BeamSettings& b, bool variable_particles,
                            builder3d::BuilderUi& ui) {
  using namespace beam_lines;
  FileLine line;
  if (!next_source_line(cursor, line, ui)) return ReadResult::stopped;
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(column(line.text, 1))));
  // Checked before b is changed, so a refused line leaves the beam's earlier settings as they
  // were.
  if (letter != 'e' && letter != 'u' && letter != 'r') {
    throw builder3d::UnreadableNumber{
        line, "The distribution line of a beam begins with e (uniform spacing), u (uniform intensity) or r (random)."};
  }
  b.distribution_spacing = letter == 'e';
  b.distribution_intensity = letter == 'u';
  b.distribution_random = letter == 'r';
  // Cleared for every distribution, so a uniform beam keeps no random flags from a beam read
  // before it.
  b.random_same = b.random_controlled = b.random_complete = false;
  b.nonmeridional_beam = false;
  if (b.distribution_random) {
    const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(column(line.text, 10))));
    b.random_same = kind == 's';
    b.random_controlled = kind == 'c';
    // Any letter other than s or c counts as completely random, a blank included, so exactly one
    // of the three random flags is set.
    b.random_complete = !b.random_same && !b.random_controlled;
    // The seed is read from column 11 on, just past the kind letter. For the other kinds
    // random_seed keeps its former value.
    if (b.random_controlled) b.random_seed = Numbers(line, 11, 100).real();
    // n in column 8: the rays are non-meridional.
    b.nonmeridional_beam = column(line.text, 8) == 'n';
  }
  beam.pupil_count_enabled = b.distribution_random ? 0 : 1;
  if (!next_source_line(cursor, line, ui)) return ReadResult::stopped;
  read_four(line, beam.window);
  if (!next_source_line(cursor, line, ui)) return ReadResult::stopped;
  read_four(line, beam.pupil);
  if (!next_source_line(cursor, line, ui)) return ReadResult::stopped;
  {
    Numbers numbers(line);
    beam.window_count = numbers.integer();
    // The numbers are taken in sequence, so the pupil count must be skipped when the line has
    // none. "50 10 2" is 50 rays, 10 eV and 2 mA for a random beam; a uniform beam needs "50 4 10
    // 2", with 4 as the pupil count.
    if (!b.distribution_random) beam.pupil_count = numbers.integer();
    beam.energy = numbers.real();
    beam.current = numbers.real();
  }
  if (variable_particles) {
    if (!next_source_line(cursor, line, ui)) return ReadResult::stopped;
    Numbers numbers(line);
    // Mass comes before charge here; read_cathode takes its particle line in the opposite order.
    b.beam_mass = numbers.real();
    b.beam_charge = numbers.real();
  }
  return ReadResult::ok;
}

void write_beam_window_and_pupil(std::string& out, const Source& beam) {
  put_line(out, c_format("%.8lg %.8lg %.8lg %.8lg r,z (or x,z) of 2 ends of the 'window '", beam.window[0],
                         beam.window[1], beam.window[2], beam.window[3]));
  put_line(out, c_format("%.8lg %.8lg %.8lg %.8lg r,z (or x,z) of 2 ends of the 'pupil '", beam.pupil[0],
                         beam.pupil[1], beam.pupil[2], beam.pupil[3]));
}

// Writes the lines in the order in which read_disc_source takes them, after the keyword lines,
// which that reader expects to be already consumed. variable_particles must have the same value
// for writing and reading, or the particle line is missed or left over.
void write_disc_source(std::string& out, const Source& beam, const BeamSettings& b, const RaySourceSettings& s,
                       bool variable_particles) {
  using namespace beam_lines;
  write_keyword_lines(out, s, own_keyword_line(s, b));
  put_line(out, distribution_line(b));
  write_beam_window_and_pupil(out, beam);
  if (b.distribution_random) {
    put_line(out, c_format("%d %.8lg %.8lg  n for disc  eV, mA", beam.window_count, beam.energy, beam.current));
  } else {
    put_line(out, c_format("%d %d %.8lg %.8lg   n's for disc and pupil, eV, mA", beam.window_count,
                           beam.pupil_count, beam.energy, beam.current));
  }
  if (variable_particles) {
    put_line(out, c_format("%.8lg %.8lg   particle atomic mass and charge number", b.beam_mass, b.beam_charge));
  }
}

// Each array's length fixes how many numbers are taken from its line: the median ray, the
// increments, then the integer orders. write_lens_coefficients keeps the same order.
ReadResult read_lens_coefficients(LineCursor& cursor, lens& rays, builder3d::BuilderUi& ui) {
  using namespace beam_lines;
  FileLine line;
  if (!next_source_line(cursor, line, ui)) return ReadResult::stopped;
  {
    Numbers numbers(line);
    for (double& v : rays.median_ray) v = numbers.real();
  }
  if (!next_source_line(cursor, line, ui)) return ReadResult::stopped;
  {
    Numbers numbers(line);
    for (double& v : rays.steps) v = numbers.real();
  }
  if (!next_source_line(cursor, line, ui)) return ReadResult::stopped;
  Numbers numbers(line);
  for (int& v : rays.orders) v = numbers.integer();
  return ReadResult::ok;
}

void write_lens_coefficients(std::string& out, const lens& rays, const std::string& keyword_line) {
  put_line(out, keyword_line);
  std::string line;
  for (const double v : rays.median_ray) line += builder3d::lg(v, 8) + ' ';
  put_line(out, line + "    r,z,vr,vz,eV,I of median ray");
  line.clear();
  for (const double v : rays.steps) line += builder3d::lg(v, 8) + ' ';
  put_line(out, line + "    Increments for initial parameters");
  line.clear();
  for (const int v : rays.orders) line += std::to_string(v) + ' ';
  put_line(out, line + "    Choice of coefficients");
}

}  // namespace tyx::builder2d
