// The test planes a*x + b*y + c*z = d, their number from columns 1 to 3 of
// the run option line and one line each after the option line's extra
// lines (with a crossing number when column 4 is 'm'). The first plane is
// put into the standard form of a plane across an axis when it is one, and
// must lie across the z axis with the phase-space option; a first plane
// beyond d = 990000 switches the cathode test off. A stop plane must be one
// of the planes: the tracer indexes the planes with it.
#include <cmath>
#include <string>

#include "common/count_limits.hpp"
#include "common/fortran_format.hpp"
#include "geometry3d/format_error_report.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"
#include "run3d/option_checks.hpp"
#include "run3d/option_reports.hpp"

namespace tyx::mainpr {

namespace {

// Plane 1 across an axis becomes (0, 0, 1, d/c), (1, 0, 0, d/a) or
// (0, 1, 0, d/b).
void set_standard_form(OneBasedTable<double>& p) {
  const double a = p(1, 1);
  const double b = p(2, 1);
  const double c = p(3, 1);
  const double d = p(4, 1);
  const auto set = [&p](double a1, double b1, double c1, double d1) {
    p(1, 1) = a1;
    p(2, 1) = b1;
    p(3, 1) = c1;
    p(4, 1) = d1;
  };
  const double small = 1.0e-7;
  if (std::abs(a) < small && std::abs(b) < small) {
    set(0.0, 0.0, 1.0, d / c);
  } else if (std::abs(b) < small && std::abs(c) < small) {
    set(1.0, 0.0, 0.0, d / a);
  } else if (std::abs(c) < small && std::abs(a) < small) {
    set(0.0, 1.0, 0.0, d / b);
  }
}

}  // namespace

void read_test_planes(Session& session, Run3DState& state, const std::string& option_line) {
  TestPlaneOptions& t = state.test_planes;
  OneBasedTable<double>& p = t.test_planes;
  // Read after the lines that follow the option line: a failure shows it.
  if (fio::read_list(columns(option_line, 1, 3), t.test_plane_count) != fio::IoStat::ok) {
    FORMAT_ERROR_STOP(session, state, option_line);
  }
  const int n = t.test_plane_count;
  if (n < 0 || n > TestPlaneOptions::max_planes) {
    stop_with_message(session, state, "Number of test planes is out of range.\nAllowed range is 0 to 25.");
  }
  for (int i = 1; i <= TestPlaneOptions::max_planes; ++i) {
    for (int e = 1; e <= 14; ++e) p(e, i) = 0.0;
  }
  if (n > 0) {
    const bool crossing_numbers = column(option_line, 4) == 'm';
    for (int i = 1; i <= n; ++i) {
      if (crossing_numbers) {
        double crossing = 0.0;
        read_input_values(session, state, p(1, i), p(2, i), p(3, i), p(4, i), crossing);
        p(15, i) = 0.1 - crossing;
      } else {
        read_input_values(session, state, p(1, i), p(2, i), p(3, i), p(4, i));
        p(15, i) = -0.1;
      }
      if (!data_reals_in_range(p(1, i), p(2, i), p(3, i), p(4, i))) {
        report_number_out_of_range(session, data_real_limit_text);
      }
      if (std::abs(p(1, i)) + std::abs(p(2, i)) + std::abs(p(3, i)) < 1.0e-5) {
        stop_with_message(session, state, fio::write("('a, b and c of test plane',I3,' are all zero.')", i));
      }
    }
    set_standard_form(p);
    if (t.phase_space_on == 1 && std::abs(p(3, 1) - 1.0) > 0.1) {
      stop_with_message(session, state,
                        "When the option to calculate the volume of\n"
                        "phase space is in use the first test plane\n"
                        "must be perpendicular to the z axis.");
    }
    if (reports_at(state, 0)) {
      report_option(session, state,
                    "\n"
                    "Ray data will be given at test planes that have been specified\n"
                    "by a*x+b*y+c*z=d\n"
                    "Interpolation is used, based on up to 5 points, but fewer at the beginning of\n"
                    "a ray or if the function is double-valued or has a very large slope.\n"
                    "For more accurate interpolated values use a smaller step size.");
    }
    // A first plane far beyond the electrodes keeps every ray's crossing
    // mark of the cathode test.
    if (p(4, 1) > 990000.0) {
      state.ray_options.cathode_test_off = 1;
      for (int k = 1; k <= ray_pass::max_set_rays; ++k) state.pass.ray_plane_flags(1, k) = 1;
    }
  }
  const TestPlaneOptions& options = state.test_planes;
  check_stop_plane(session, state.values.message_lines, options.stop_at_plane, options.stop_plane,
                   options.test_plane_count);
}

}  // namespace tyx::mainpr
