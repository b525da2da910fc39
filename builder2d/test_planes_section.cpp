/*
 * Reads and writes the test-plane section of the 2D input file, turning lines with fixed columns
 * into `options` and `list` and back again. The reader decodes the option line first, because that
 * line settles how many plane lines follow, whether each carries a crossing number, and whether a
 * stop-plane line and a scattering file line surround them. The writer must put each letter and
 * number back in the column where the reader looks for it.
 */
#include "builder2d/test_planes_section.hpp"

#include <cctype>

#include "builder3d/focus_section.hpp"

namespace tyx::builder2d {

using builder3d::c_format;
using builder3d::column;
using builder3d::FileLine;
using builder3d::Numbers;
using builder3d::put_line;
using builder3d::ReadResult;

namespace {
namespace test_plane_lines {

constexpr const char* end_of_file_text = "Premature end-of-file reached\nreading test planes.\nAre you using a 3D data file?";

bool next_line(builder3d::LineCursor& cursor, FileLine& line, builder3d::BuilderUi& ui) {
  if (cursor.next(line)) return true;
  ui.warning(end_of_file_text);
  return false;
}

// The iteration at which the stochastic option starts: the run reads it
// from columns 16 to 19, so a number that runs on past them (five digits)
// would reach the run cut short, and is refused.
int read_stochastic_start(const FileLine& line) {
  const auto digit = [&line](int c) { return std::isdigit(static_cast<unsigned char>(column(line.text, c))) != 0; };
  // Digits in both columns 15 and 16 mean that a number began before the field; a digit in column
  // 20 means that it runs on past it. So 12345 in columns 16 to 20 is refused, not read as 1234.
  if (digit(20) || (digit(15) && digit(16))) {
    throw builder3d::UnreadableNumber{
        line, "The iteration at which the stochastic option starts has at most four digits, in columns 16 to 19."};
  }
  return Numbers(line, 16, 19).integer();
}

}  // namespace test_plane_lines
}  // namespace

ReadResult test_class::read_test(builder3d::LineCursor& cursor, builder3d::BuilderUi& ui) {
  using namespace test_plane_lines;
  list.clear();
  FileLine line;
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  TestLineOptions& o = options;
  const int count = Numbers(line).count();
  const char option = column(line.text, 5);
  o.stochastic_on = option == 'T';
  o.scattering_on = option == 'S' || option == 'T';
  // Kept in a local because `line` is overwritten by the stop-plane and plane lines; everything
  // needed from the option line is taken before the next read.
  const bool multiple = column(line.text, 6) == 'm';
  o.stop_at_plane = column(line.text, 8) == 's';
  o.beam_section_points = default_beam_section_points;
  if (column(line.text, 7) == 'l') {
    const int points = Numbers(line, 9).integer();
    // A number outside 1 to 4000 falls back to 4000: 250 stays 250, while 0 and 5000 both give
    // 4000.
    o.beam_section_points = points >= 1 && points <= default_beam_section_points ? points : default_beam_section_points;
  }
  if (o.stochastic_on) o.stochastic_start = read_stochastic_start(line);
  if (o.stop_at_plane) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    o.stop_plane_number = Numbers(line).count();
  }
  for (int k = 0; k < count; ++k) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    Numbers numbers(line);
    test plane;
    plane.a = numbers.real();
    plane.b = numbers.real();
    plane.c = numbers.real();
    // Without the letter m any text after the three coefficients is left unread and the crossing
    // is the first.
    plane.n = multiple ? numbers.count() : 1;
    if (list.add(plane) == 0) return ReadResult::list_full;
  }
  number = list.number();
  if (o.scattering_on) return builder3d::read_scatter_filename(cursor, o.scattering_file, ui);
  return ReadResult::ok;
}

void test_class::write_test(std::string& out) {
  const TestLineOptions& o = options;
  number = list.number();
  bool multiple = false;
  // One plane with a crossing other than 1 brings the letter m for the whole section: crossings 1,
  // 1, 3 make every plane line carry its number, as the reader then expects one on each.
  for (int k = 0; k < number; ++k) multiple = multiple || list[k].n != 1;
  const char m = multiple ? 'm' : ' ';
  const char s = o.stop_at_plane ? 's' : ' ';
  const auto count = static_cast<unsigned>(number);
  const bool limit = o.beam_section_points != default_beam_section_points;
  const auto points = static_cast<unsigned>(o.beam_section_points);
  std::string text;
  if (!limit) {
    // T must be tested before S, since reading a T sets `scattering_on` as well; the other order
    // would write a stochastic section as plain scattering.
    if (o.stochastic_on) {
      text = c_format("%-3u T%c %c       %-4d", count, m, s, o.stochastic_start) +
             "nr test planes,stochastic,mult cross,stop at tstpln,start itn";
    } else if (o.scattering_on) {
      text = c_format("%-3u S%c %c ", count, m, s) + "nr test planes,scattering,multiple crossings,stop at tstpln";
    } else {
      text = c_format("%-3u  %c %c  ", count, m, s) + "number of test planes, multiple crossings,stop at tstpln";
    }
  } else if (o.stochastic_on) {
    // The widths hold the columns: with 500 points and start 3, the letter l stands in column 7,
    // 500 begins in column 9 and 3 in column 16.
    text = c_format("%-3u T%cl%c%-6u %-4d ", count, m, s, points, o.stochastic_start) +
           "nr test planes,stoch,mult cross,stop at tstpln,beam sect pts,start itn";
  } else if (o.scattering_on) {
    text = c_format("%-3u S%cl%c%u  ", count, m, s, points) + "nr test planes,scatt,mult cross,stop at tstpln,beam sect pts";
  } else {
    text = c_format("%-3u  %cl%c%u  ", count, m, s, points) + "nr test planes, mult cross, stop at tstpln, beam sect pts";
  }
  put_line(out, text);
  if (o.stop_at_plane) put_line(out, c_format("%u  number of the stop test plane", static_cast<unsigned>(o.stop_plane_number)));
  for (int k = 0; k < number; ++k) {
    const test& p = list[k];
    std::string line = c_format("%.8lg %.8lg %.8lg ", p.a, p.b, p.c);
    if (multiple) {
      line += c_format("%u      a,b,c of test plane, number of crossings", static_cast<unsigned>(p.n));
    } else {
      line += "     a,b,c of test plane";
    }
    put_line(out, line);
  }
  if (o.scattering_on) builder3d::write_scatter_filename(out, o.scattering_file);
}

}  // namespace tyx::builder2d
