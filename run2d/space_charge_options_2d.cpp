/*
 * Reads the space-charge options from the run's input unit, checks them and stores them in the
 * shared SpaceChargeState2d and the caller's output record. The input is positional: the flags in
 * the call decide which lines are expected, and each read consumes the next one, so a read added,
 * dropped or moved shifts the meaning of all that follow. OptionLines2d does the reading and turns
 * malformed input into a stop, so the code after a read can rely on its values being present.
 * Derived values are published through finish, early for a trial call and otherwise after the
 * thickness and averaging lines.
 */
#include "run2d/space_charge_options_2d.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "run3d/input_lines.hpp"

namespace tyx::run2d {

namespace {

class OptionLines2d {
 public:
  OptionLines2d(Session& session, int unit) : session_(session), unit_(unit) {}

  // The next line as 80 characters; a missing line is the format-error stop.
  std::string line() {
    std::string text;
    const fio::IoStat status = session_.units.read_record(unit_, text);
    if (status != fio::IoStat::ok) FORMAT_ERROR_STOP(session_, lines_, fixed_text(text, 80));
    last_ = fixed_text(text, 80);
    return last_;
  }

  // Takes exactly one new line per call, however many targets are given, so numbers that share a
  // line must be read in one call.
  template <class... T>
  void values(T&... targets) {
    const std::string text = line();
    if (fio::read_list(std::string_view(text), targets...) != fio::IoStat::ok) format_error(text);
  }

  [[noreturn]] void format_error(const std::string& text) { FORMAT_ERROR_STOP(session_, lines_, text); }
  [[noreturn]] void stop(const std::string& records) { stop_with_message(session_, lines_, records); }
  void warn(const std::string& records) { warn_with_message(session_, lines_, records); }
  const std::string& last() const { return last_; }

 private:
  Session& session_;
  int unit_;
  MessageLines lines_;
  std::string last_;
};

// Reads the tube thickness changes in one of three layouts: one line per range, a single older
// line of six numbers, or, when size_kind is not 0, one factor. It then stops if the thickness
// found is too small for the system's size.
void read_tube_thickness_changes(OptionLines2d& in, SpaceChargeState2d& sc, const SpaceChargeOptionCall2d& c) {
  SpaceChargeTubes2d& t = sc.tubes;
  const int ranges = std::max(c.range_count, 0);
  // Starting from the base thickness means the final check has a value even when there are no
  // ranges.
  double smallest = t.base_thickness;
  if (c.size_kind == 0 && c.old_step_range_format == 0) {
    t.range_thickness.assign(static_cast<std::size_t>(ranges), 0.0);
    if (ranges == 1) {
      const std::string text = in.line();
      double a = 0.0, b = 0.0, d = 0.0;
      // The three-number read is tried first because a single-number read could also accept an
      // older line and hide the need for the warning. Both attempts parse the same saved text, so
      // no second line is consumed.
      if (fio::read_list(std::string_view(text), a, b, d) == fio::IoStat::ok) {
        t.range_thickness[0] = a;
        in.warn(
            "Warning\n"
            "It looks as though this data file was created before April 2004\n"
            "because there are 3 numbers on this line instead of the expected single number.\n"
            "There is 1 range of z, say dz1, over which \n"
            "the maximum ray step length can be changed.\n"
            "At that time this range could be different from the range, say dz2, \n"
            "over which the diameter of the space-charge tubes can be changed.\n"
            "The range dz2 and the new tube diameter are now being read,\n"
            "but they cannot be used.\n"
            "So you must edit the data file to make 2 ranges,\n"
            "1 of which is used for the first purpose and the other for the second.\n"
            "Search for \"changing maximum step length\" in Help");
      } else if (fio::read_list(std::string_view(text), a) == fio::IoStat::ok) {
        t.range_thickness[0] = a;
      } else {
        in.format_error(text);
      }
    } else {
      for (int k = 0; k < ranges; ++k) in.values(t.range_thickness[static_cast<std::size_t>(k)]);
    }
    for (double d : t.range_thickness) {
      // A zero or negative entry does not take part in the minimum: with base 0.5 and ranges 0.2
      // and 0, smallest is 0.2.
      if (d > 0.0) smallest = std::min(smallest, d);
    }
  } else if (c.size_kind == 0) {
    double v[6] = {};
    in.values(v[0], v[1], v[2], v[3], v[4], v[5]);
    // The line holds two groups of three, and the last number of each is the thickness. The list
    // gets two entries whatever range_count says.
    t.range_thickness = {v[2], v[5]};
    in.warn(
        "Warning\n"
        "This data file was created before April 2004,\n"
        "and there are 2 ranges of z, say dz1 and dz2,\n"
        "over which the maximum ray step length can be changed.\n"
        "At that time those 2 ranges could be different from the ranges,\n"
        "say dz3 and dz4, over which the diameter of \n"
        "the space-charge tubes can be changed.\n"
        "The ranges dz3 and dz4 are now being read,\n"
        "but they will ignored and replaced by dz1 and dz2.\n"
        "So you will probably have to edit the data file to make 4 ranges,\n"
        "2 of which are used for the first purpose and the other 2 for the second.\n"
        "Search for \"changing maximum step length\" in Help");
  } else {
    in.values(t.thickness_factor);
  }
  // The limit scales with the system: a reference length of 100 makes it 1e-6.
  if (smallest < 1.0e-8 * c.general_reference_length) {
    in.stop("Radius of ray space-charge tubes is too small, " + fio::write("(1P,E10.2)", smallest));
  }
}

}  // namespace

void read_space_charge_options_2d(Session& session, SpaceChargeState2d& sc, const SpaceChargeOptionCall2d& c,
                                  SpaceChargeOptionsOut2d& out) {
  OptionLines2d in(session, c.input_unit);
  const std::string first = in.line();
  double h = 0.0;
  if (fio::read_list(std::string_view(first), h) != fio::IoStat::ok) in.format_error(first);
  SpaceChargeTubes2d& t = sc.tubes;
  sc.mesh.spacing = h;
  t.base_thickness = h;
  // This default of three spacings stands unless the stochastic option reads its own radius below.
  t.averaging_radius = 3.0 * h;
  t.density_averaging_radius = t.averaging_radius;
  // Run only once the averaging radius is settled, since it copies that radius to the caller as
  // well as setting the kernel constants.
  auto finish = [&]() {
    out.ray_spacing = sc.mesh.spacing;
    out.ray_averaging_radius = t.averaging_radius;
    set_kernel_constants(c.geometry_kind, sc.mesh, sc.run);
  };
  // A trial call consumes just the first line and leaves the symmetries, the density request and
  // the mesh origin untouched.
  if (c.trial != 0) return finish();
  for (std::size_t k = 0; k < 2; ++k) {
    if (c.reflection[k] == -1) {
      in.stop(" Cannot have negative voltage reflection in a\n"
              " plane of symmetry, for a space-charge problem, because\n"
              " space-charge cloud cannot have negative symmetry");
    }
    out.ray_symmetries[k] = c.reflection[k];
  }
  if (c.tubes && c.field_method != 'd' && c.printing_level >= 1 && h < 0.2 * c.mesh_spacing[0] &&
      h < 0.2 * c.mesh_spacing[1]) {
    in.warn("The thickness of the space-charge tubes is less then\n"
            "0.2 of the spacing of the ray-tracing mesh.\n"
            "\n"
            "Are you sure that you want a thickness as small as this?\n"
            "\n"
            "Problems can arise when calculating the fields at the\n"
            "ends of the tubes, particularly at the beginning of a\n"
            "ray  -see Help.\n"
            "\n"
            "This message does not appear at lower printing levels.");
  }
  // The averaging radius of the stochastic option, for cells as for tubes.
  if (c.stochastic != 0) in.values(t.averaging_radius);
  // Repeated because the line before may have replaced the averaging radius that was copied
  // earlier.
  t.density_averaging_radius = t.averaging_radius;
  if (c.tubes && c.size_option != 0) read_tube_thickness_changes(in, sc, c);
  if (c.stochastic != 0 && c.size_option != 0) {
    const int ranges = std::max(c.range_count, 0);
    // The older layout writes entries 0 and 1 regardless of the range count, so at least two must
    // exist; a count of 0 still gives two there.
    t.range_averaging_radius.assign(static_cast<std::size_t>(std::max(ranges, c.old_step_range_format != 0 ? 2 : 0)),
                                    0.0);
    if (c.old_step_range_format != 0) {
      in.values(t.range_averaging_radius[0], t.range_averaging_radius[1]);
    } else {
      for (int k = 0; k < ranges; ++k) in.values(t.range_averaging_radius[static_cast<std::size_t>(k)]);
    }
  }
  finish();
  SpaceChargeRun2d& run = sc.run;
  run.density_letter = ' ';
  // The request is a letter in column 12 of the first line, the same line that supplied the
  // spacing, which is why that text was kept.
  if (first.size() >= 12 && first[11] == 'q') {
    if (c.tubes) {
      in.stop("Cannot output space-charge density information with\n"
              "space-charge tube option  -use cell option.");
    }
    // One line of lower and upper limit for each coordinate. Equal limits are accepted.
    for (std::size_t k = 0; k < 2; ++k) {
      double lo = 0.0;
      double hi = 0.0;
      in.values(lo, hi);
      run.density_limits[k] = {lo, hi};
      if (hi < lo) {
        in.stop("Coordinate limits for space-charge density information\n"
                "are inconsistent -search for charge density in Help.");
      }
      // With a reflection of 1 only the non-negative side is represented, so a lower limit below
      // zero is refused.
      if (c.reflection[k] == 1 && lo < 0.0) {
        in.stop("Coordinate limits for space-charge density information\n"
                "are not in the minimum sector.");
      }
    }
    // Set last, so the letter marks a request whose limits have both passed the checks.
    run.density_letter = 'r';
  }
  // Places the cell mesh's origin on a multiple of h near the first point. The test on h guards
  // the division below; when any condition fails the origin keeps its earlier value.
  if (!c.tubes && c.has_first_point && h > 0.0) {
    for (std::size_t k = 0; k < 2; ++k) {
      // The small offset keeps a point that lies on a cell boundary from falling one cell short:
      // 0.3 / 0.1 is just under 3 in doubles and would truncate to 2.
      double u = (c.first_point[k] + 1.0e-10) / h;
      // The cast truncates toward zero, so one is subtracted first to round negative values down.
      // With h = 0.5, a point at 1.3 gives u = 2.6 and m = 2, while -1.3 gives -2.6, then -3.6,
      // and m = -3.
      if (u < 0.0) u -= 1.0;
      const int m = static_cast<int>(u);
      // The magnitude is stored, so m = -3 with h = 0.5 gives 1.5.
      double o = std::abs(m * h);
      // Without a symmetry plane the origin is moved a millionth of a cell off the exact multiple:
      // 1.0 becomes 0.9999995 for h = 0.5.
      if (c.reflection[k] == 0) o -= 1.0e-6 * h;
      sc.mesh.origin[k] = o;
    }
  }
}

}  // namespace tyx::run2d
