// The centre of the focus, after the focus variables: 's' x y z one given
// centre for every ray, 'f' a free centre, 'S' n given centres of groups of
// the rays 1 to n (a line "first last x y z" each), 'T' n free centres of
// up to 20 groups (a line "first last" each). The groups ascend without
// overlapping and the last ends at ray n. A given centre must lie on the
// first or the second test plane, to 1e-5 of the general reference length;
// it is then moved onto that plane exactly, along the axis of the plane's
// largest coefficient.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"
#include "run3d/option_checks.hpp"

namespace tyx::mainpr {

namespace {

using Point = std::array<double, 3>;

// The centre moved onto the nearer of test planes 1 and 2.
Point centre_on_plane(Session& session, Run3DState& state, const Point& centre) {
  const TestPlaneOptions& t = state.test_planes;
  const int m = std::min(t.test_plane_count, 2);
  double best = 1.0e10;
  int chosen = 0;
  for (int i = 1; i <= m; ++i) {
    const auto& p = t.test_planes;
    const double v = p(1, i) * centre[0] + p(2, i) * centre[1] + p(3, i) * centre[2] - p(4, i);
    if (std::abs(v) < std::abs(best)) {
      best = v;
      chosen = i;
    }
  }
  const double reference = 1.0e-5 * state.values.general_reference_length;
  // The coefficients of the chosen plane (none without test planes).
  std::array<double, 4> plane{};
  for (int e = 1; e <= 4 && chosen > 0; ++e) plane[static_cast<std::size_t>(e - 1)] = t.test_planes(e, chosen);
  if (std::abs(best) > reference) {
    static const fio::Format message(
        "('The specified centre of the focus does not lie in the ','beam section'/"
        "'-ie on the first test plane when there is no cathode'/"
        "'or on the second test plane when there is a cathode.'/"
        "'In more detail: the value of a*x+b*y+c*z-d is ',1P,E8.1,', which is non-zero,'/"
        "'where a,b,c,d =',4E14.6/"
        "'and x,y,z =',3E14.6/"
        "'(more exactly, the absolute value is greater than'/"
        "'the reference value used by the program, ',E8.1,')')");
    stop_with_message(session, state,
                      fio::write(message, best, plane[0], plane[1], plane[2], plane[3], centre[0], centre[1],
                                 centre[2], reference));
  }
  // Along the axis of the largest coefficient (the earlier on a tie).
  std::size_t k = 0;
  for (std::size_t j = 1; j < 3; ++j) {
    if (std::abs(plane[j]) > std::abs(plane[k])) k = j;
  }
  Point moved = centre;
  moved[k] -= best / plane[k];
  return moved;
}

void set_centre(FocusSettings& f, int ray, const Point& c) {
  for (int j = 1; j <= 3; ++j) f.focus_centres(j, ray) = c[static_cast<std::size_t>(j - 1)];
}

// The number of rays of an 'S' or 'T' line, 1 to the ray limit.
int ray_count_of(Session& session, Run3DState& state, const std::string& rest, char kind) {
  int n = 0;
  read_line_values(session, state, rest, n);
  if (n >= 1 && n <= limits3d::max_rays) return n;
  if (kind == 'S') {
    stop_with_message(session, state,
                      fio::write("('The number of rays to be focussed is ',I7/'which is out of range.'/"
                                 "'Search for \"maximum...\" in the Help menu.')",
                                 n));
  }
  stop_with_message(session, state,
                    fio::write("('The number of rays to be focussed is',I7/"
                               "'which is greater than the maximum allowed',I7/"
                               "'Search for \"maximum...\" in the Help menu.')",
                               n, limits3d::max_rays));
}

void read_given_groups(Session& session, Run3DState& state, int n) {
  FocusSettings& f = state.focus;
  int previous_last = 0;
  while (previous_last != n) {
    int first = 0;
    int last = 0;
    Point c{};
    read_input_values(session, state, first, last, c[0], c[1], c[2]);
    if (!range_is_valid(first, last, previous_last, n)) {
      stop_with_message(session, state,
                        fio::write("('The range of rays to be focussed is ',I7,' to',I7/'which is wrong.')", first,
                                   last));
    }
    const Point moved = centre_on_plane(session, state, c);
    for (int ray = first; ray <= last; ++ray) set_centre(f, ray, moved);
    previous_last = last;
  }
}

}  // namespace

void read_focus_centre(Session& session, Run3DState& state) {
  FocusSettings& f = state.focus;
  std::string line = read_input_line(session, state, 120);
  std::string rest;
  PARSE_STRING(session, line, 1, rest);
  const char kind = column(line, 1);
  f.centre_kind = kind;
  switch (kind) {
    case 's': {
      Point c{};
      read_line_values(session, state, rest, c[0], c[1], c[2]);
      const Point moved = centre_on_plane(session, state, c);
      for (int ray = 1; ray <= limits3d::max_rays; ++ray) set_centre(f, ray, moved);
      break;
    }
    case 'f':
      break;
    case 'S':
      read_given_groups(session, state, ray_count_of(session, state, rest, kind));
      break;
    case 'T':
      read_free_groups(session, state.values.message_lines, f, ray_count_of(session, state, rest, kind));
      break;
    default:
      stop_with_message(session, state,
                        "Wrong letter used in specifying type of centre for focus\n"
                        "iteration.\n"
                        "Search for \"focus...\" in the Help menu.");
  }
}

}  // namespace tyx::mainpr
