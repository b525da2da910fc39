/*
 * Turns the focal section of the input data into calls of LENS_PARAMS. EVAL_FOCPROP consumes the
 * section strictly in order (range, inaccuracy, letter line, voltage lines), so reading one line
 * too many or too few shifts all that follows. The letter then decides whether one or two axial
 * sets are filled through fill_axial_set, and each requested voltage set is described as a linear
 * combination of them. The caller's V and q serve as working storage: q has to belong to V before
 * a set is filled from it.
 */
#include "fields2d/lens_request_2d.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "fields2d/charge_matrix_2d.hpp"
#include "fields2d/lens_report_2d.hpp"
#include "fields3d/charge_messages.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "geometry3d/format_error_report.hpp"

namespace tyx::fields2d {

namespace {

constexpr int lens_default_points = 11997;
constexpr int lens_least_points = 13;
// Points per slice of the axial evaluation: the progress window and its
// cancel are looked at between slices.
constexpr int lens_slice = 1000;

// A list-directed read of one or more values from the input data file; a
// line that does not read (or the end of the file) is the program-wide
// format-error report.
template <class... T>
void read_focal_values(Session& session, T&... values) {
  const fio::IoStat status = fio::read_list(session.units.source(channel::input_data), values...);
  if (status != fio::IoStat::ok) report_format_error(session, {}, status);
}

// The last `count` lines of the input data file (80 characters each), read
// again after stepping back.
std::vector<std::string> last_data_lines(Session& session, int count) {
  // Stepping back and then reading the same number of records leaves the file position where it
  // was.
  for (int k = 0; k < count; ++k) session.units.backspace(channel::input_data);
  std::vector<std::string> lines;
  for (int k = 0; k < count; ++k) {
    std::string record;
    // A record that does not read becomes 80 blanks, so the caller gets `count` lines in any case.
    if (session.units.read_record(channel::input_data, record) != fio::IoStat::ok) record.clear();
    record.resize(80, ' ');
    lines.push_back(record);
  }
  return lines;
}

[[noreturn]] void lens_request_error(Session& session, const std::string& records) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, records);
  STOP_MESSAGE2(session, lines);
}

// An error whose box shows `box_records` and the last `count` data lines,
// while both outputs get `output_records`.
[[noreturn]] void lens_request_error_with_lines(Session& session, const std::string& output_records,
                                                const std::string& box_records, int count, const char* heading) {
  write_information(session, output_records, true);
  MessageLines lines;
  CLEAR_S(lines);
  lines.set_records(1, box_records);
  // The heading goes below the lines that the box text already takes, and the data lines follow
  // it.
  int k = lines.shown_count() + 1;
  lines.set(k++, heading);
  for (const std::string& line : last_data_lines(session, count)) lines.set(k++, line);
  STOP_MESSAGE2(session, lines);
}

}  // namespace

void lens_axial_values(FieldContext2d& ctx, LensAxialTables& tables, int s, int n, double z1, double z2, int nseg,
                       std::span<double> q, const std::array<int, 2>& symflags, int sc_switch) {
  Session& session = ctx.session;
  // Needs n of at least 2. For example z1 = -10, z2 = 10 and n = 21 give dz = 1, and point 11 lies
  // at z = 0.
  const double dz = (z2 - z1) / (n - 1);
  int cancelled = 0;
  // The callback only sets a flag; the run is ended by the loop below, after the slice in progress
  // is complete.
  const auto progress = session.ui->open_progress("Evaluating lens axial potentials", "", [&cancelled] {
    cancelled = 1;
    return 0;
  });
  // Each call writes row i of set s and nothing else in the tables, which is what lets the
  // iterations run in parallel. Only the axial component E[1] is kept.
  auto value_at = [&](int i) {
    const Point2d point{0.0, z1 + (i - 1) * dz};
    Point2d E{0.0, 0.0};
    tables.LensAxialPotentials(i, s) = POTENTIAL(ctx, 'd', point, nseg, q, symflags, sc_switch);
    ELECFIELD(ctx, 'd', point, E, nseg, q, symflags, sc_switch);
    tables.LensAxialFields(i, s) = E[1];
  };
  // The first point alone: a field that cannot be evaluated stops the run
  // here, on the calling thread.
  value_at(1);
  // Point 1 is done already, so the slices are 2..1001, 1002..2001 and so on; with n = 11997 the
  // twelfth and last is 11002..11997.
  for (int first = 2; first <= n; first += lens_slice) {
    const int last = std::min(n, first + lens_slice - 1);
    std::exception_ptr failure;
#pragma omp parallel for schedule(dynamic, 4)
    // An exception may not leave an OpenMP loop. The first one caught is kept and rethrown after
    // the loop on the calling thread; the other points of the slice are still evaluated.
    for (int i = first; i <= last; ++i) {
      try {
        value_at(i);
      } catch (...) {
#pragma omp critical(lens_axial_failure)
        if (!failure) failure = std::current_exception();
      }
    }
    if (failure) std::rethrow_exception(failure);
    progress->set_fraction(static_cast<double>(last) / n);
    if (cancelled != 0) abort_run_now(session);
  }
}

void EVAL_FOCPROP(LensRequestContext& ctx, int nseg, std::span<double> q, const std::array<int, 2>& symmetry,
                  int sc_switch, char geometry_kind, std::span<double> V, int nvolt, double offset, int object_flag,
                  double zo) {
  (void)sc_switch;
  Session& session = ctx.session;
  GeneralOptions& options = ctx.options;
  const bool headers = options.output_headers == 1;

  // 1. The axial range and its points.
  double z1 = 0.0, z2 = 0.0;
  int n = 0;
  read_focal_values(session, z1, z2, n);
  limit_data_reals(session, {z1, z2});
  // A count of 0 or above lens_max_points becomes 11997 and is reported. A count below 13,
  // negative ones included, is raised to 13 without a message.
  if (n == 0 || n > lens_max_points) {
    n = lens_default_points;
    write_information(session,
                      fio::write("(\"The number of axial points has been changed\",/,\"to the maximum allowed "
                                 "value,\",I5)",
                                 n),
                      headers);
  } else if (n < lens_least_points) {
    n = lens_least_points;
  }
  // 2, 3.
  const double span = std::fabs(z1) + std::fabs(z2);
  // The first test keeps the division from being 0 / 0 when both ends are 0. The second is
  // relative: 10 and 10.0001 give about 5e-6 and are refused, -1 and 1 give 1 and pass.
  if (span < 1e-10 || std::fabs(z2 - z1) / span < 1e-5)
    lens_request_error(session, fio::write("(\"End axial points for evaluation of lens properties\",/,\"are too "
                                           "close.\",/,\"The values of z are: \",1P,2E11.3)",
                                           z1, z2));
  // The same formula as in lens_axial_values, so the positions handed to the report are those of
  // the table rows. A range given from high to low passes the test above and makes dz negative.
  const double dz = (z2 - z1) / (n - 1);

  // 4 to 7. The inaccuracy.
  double e = 0.0;
  int P = 0;
  read_focal_values(session, e, P);
  limit_inaccuracies(session, {e});
  // The sign of e is a switch and its size is the inaccuracy: -0.001 means 0.001 with the
  // near-electrode correction off. The sign has to be removed before the limits below are applied.
  if (e < 0.0) {
    e = std::fabs(e);
    ctx.field_records.near_electrode_correction = 0;
  } else {
    ctx.field_records.near_electrode_correction = 1;
  }
  // Imported potentials turn the correction off whatever the sign of e asked for.
  if (ctx.field_records.near_electrode_correction == 1 && ctx.field_records.import_potentials != 0)
    ctx.field_records.near_electrode_correction = 0;
  if (e < options.smallest_inaccuracy) {
    e = options.smallest_inaccuracy;
    if (P >= 1)
      write_information(session,
                        fio::write("(\"The inaccuracy has been reset \",\"to the lowest allowed value, \",1P,E8.1,"
                                   "\" percent\")",
                                   100.0 * e),
                        false);
    if (headers)
      write_ray_output(session, fio::write("(\"The inaccuracy \",\"has been reset to the lowest allowed value, \",1P,"
                                           "E8.1,\" percent\")",
                                           100.0 * e));
  }
  // The upper limit of 0.1 (10 percent) is applied without a message, unlike the lower one.
  e = std::min(e, 0.1);
  // The working value is stored before EVAL_THRESHOLDS is called, because the options are what it
  // is given to work from. The report gets the value with the factor divided out again.
  options.potential_inaccuracy = e * options.inaccuracy_factor;
  EVAL_THRESHOLDS(options, ctx.thresholds);
  // 8.
  const int table_flag = P == 2 ? 1 : 0;

  // 9. The letter line.
  std::string line;
  const fio::IoStat status = session.units.read_record(channel::input_data, line);
  if (status != fio::IoStat::ok) report_format_error(session, {}, status);
  // The padding makes line[0] exist even when the record is empty.
  line.resize(120, ' ');
  std::string rest;
  PARSE_STRING(session, line, 1, rest);
  const char letter = line[0];

  LensReportContext report{session, LensOutputForm{options.output_headers, options.comma_output}, ctx.tables,
                           options.potential_inaccuracy / options.inaccuracy_factor, {}};
  // q is captured as a span, so the function sees whatever charges the segments hold when it is
  // called, not those present at this point.
  auto charges_potential = [&ctx, q](double z) { return ctx.axial_potential(z, q); };
  auto params = [&](int ia, double fa, int ib, double fb, double c, bool own_ends) {
    // own_ends may be true only while q holds the charges of the very set being reported. For
    // interpolated or rescaled sets q belongs to another voltage set, so the function is left
    // empty and the end potentials come from the combined table.
    report.axial_potential = own_ends && ctx.axial_potential ? std::function<double(double)>(charges_potential)
                                                             : std::function<double(double)>();
    LENS_PARAMS(report, n, z1, dz, geometry_kind, ia, fa, ib, fb, c, P, object_flag, zo);
  };
  auto bare_or_comma = [&](const std::string& bare) { write_ray_output(session, bare); };

  // 10. The antisymmetric single-voltage system.
  const bool antisymmetric = nvolt == 1 && symmetry[1] == -1;
  double phi0 = 0.0;
  // This runs before the letter is examined, so the 'p' and 'i' branches below are not reached by
  // an antisymmetric system.
  if (antisymmetric) {
    if (letter != 'v')
      lens_request_error(session, "For a system with voltage antisymmetry about z=0\n"
                                  "and a single voltage, the only allowed option for\n"
                                  "lens voltages is \"v\", for \"variable voltages\".\n"
                                  "Search for \"lens...\" or \"focus...\" in the Help menu.");
    // Filled once; every listed pair (v1, v2) later reuses this set with another factor and
    // constant, without new charges.
    ctx.fill_axial_set(1, n, z1, z2, q);
    phi0 = ctx.tables.LensAxialPotentials(1, 1);
    // phi0 is the divisor of the scaling in the 'v' branch, hence the lower limit on its size.
    if (std::fabs(phi0) < 1e-5)
      lens_request_error(session, "Cannot find lens parameters because the voltages\n"
                                  "are antisymmetric and the absolute value of the\n"
                                  "initial voltage is too small.\n"
                                  "Search for \"lens...\" in the Help menu.");
    LENS_HEADERS(report, n, z1, dz, table_flag, 1, 0, 0, {});
  }

  if (letter == 'p') {
    // 11. The present voltages.
    ctx.fill_axial_set(1, n, z1, z2, q);
    // At most five voltages are shown in the header line; the evaluation itself uses the charges
    // of all of them.
    const int m = std::min(nvolt, 5);
    std::vector<double> shown;
    // V holds voltages with the offset taken off, so it is added back for printing. The other
    // branches subtract it when they store a voltage.
    for (int k = 1; k <= m; ++k) shown.push_back(V[static_cast<std::size_t>(k - 1)] + offset);
    LENS_HEADERS(report, n, z1, dz, table_flag, 1, 1, m, shown);
    params(1, 1.0, 1, 0.0, 0.0, true);
    return;
  }

  if (letter == 'i') {
    // 12. One voltage stepped from A to B.
    int k = 0;
    double A = 0.0, B = 0.0, C = 0.0;
    read_focal_values(session, k, A, B, C);
    // Both checks on k have to come before V[k - 1] is touched further down.
    if (k < 1)
      lens_request_error_with_lines(session, "Voltage number of lens potential is less than 1",
                                    "Voltage number of lens potential is less than 1", 3, "Last 3 data lines are:");
    if (k > nvolt)
      lens_request_error_with_lines(
          session,
          fio::write("(\"Voltage number of lens potential is greater than\",/,\"the stated total number of "
                     "voltages, \",I4)",
                     nvolt),
          "Voltage number of lens potential is greater than\nthe stated total number of voltages.", 3,
          "Last 3 data lines are:");
    int N = 1;
    // A = B = 0 is one set too (the relative range would be 0 / 0).
    const double size = std::fabs(A) + std::fabs(B);
    // A and B that agree to a relative 1e-6 count as one voltage. C = 0 then makes the loop below
    // start exactly at A.
    if (size == 0.0 || std::fabs((B - A) / size) < 1e-6) {
      N = 1;
      C = 0.0;
    } else {
      // A step that is zero, of the wrong sign or below 1 percent of the range is replaced by a
      // quarter of it, giving 5 sets. This also limits N to 101.
      if (C / (B - A) < 0.01) C = (B - A) * 0.25;
      // The added 1e-6 keeps a quotient such as 3.9999999 from losing the last step. From 100 to
      // 500, C = 100 gives 5 sets; C = 150 gives 3 (100, 250, 400), so B is reached only when the
      // step divides the range.
      N = static_cast<int>((B - A) / C + 1.000001);
    }
    if (P >= 1) {
      const std::string text = fio::write("(\"Voltage number\",I3,\" goes from\",1P,E12.5,\" to\",E12.5,\" in steps "
                                          "of\",E12.5)",
                                          k, A, B, C);
      write_information(session, text, false);
      if (headers) {
        write_ray_output(session, text);
      } else {
        bare_or_comma(fio::write("(I3,1P,3E11.3)", k, A, B, C));
      }
    }
    double& Vk = V[static_cast<std::size_t>(k - 1)];
    // Only the two end voltages are evaluated, A into set 1 and B into set 2. Each change of Vk
    // must be followed by the superposition before its set is filled. V and q are left at B.
    Vk = A - offset;
    superpose_unit_charges_2d(ctx.unit_charges, nseg, V.first(static_cast<std::size_t>(nvolt)), q);
    ctx.fill_axial_set(1, n, z1, z2, q);
    Vk = B - offset;
    superpose_unit_charges_2d(ctx.unit_charges, nseg, V.first(static_cast<std::size_t>(nvolt)), q);
    ctx.fill_axial_set(2, n, z1, z2, q);
    LENS_HEADERS(report, n, z1, dz, table_flag, 1, 0, 0, {});
    // Starts one step below A because the loop adds C before using v.
    double v = A - C;
    for (int j = 1; j <= N; ++j) {
      v += C;
      const std::string text = fio::write("(/,\"voltage\",I3,\" =\",1P,E12.3)", k, v);
      write_information(session, text, false);
      if (headers) {
        write_ray_output(session, text);
      } else {
        bare_or_comma(fio::write("(I3,1P,E12.3)", k, v));
      }
      // With a single set the weights below could divide by B - A = 0, so set 1 is used alone.
      if (N == 1) {
        params(1, 1.0, 1, 0.0, 0.0, false);
      } else {
        // Linear interpolation between the two sets, with weights that add to 1: for A = 100, B =
        // 500 and v = 200 they are 0.75 and 0.25.
        params(1, (B - v) / (B - A), 2, (v - A) / (B - A), 0.0, false);
      }
    }
    return;
  }

  if (letter == 'v') {
    // 13. Listed voltage sets, until one starts with 0 or less.
    int m = 0;
    read_focal_values(session, m);
    if (m < 1) report_format_error(session, {}, fio::IoStat::bad_value);
    m = std::min(m, 5);
    // The two values are the potentials v1 and v2, whatever count the line gave.
    if (antisymmetric) m = 2;
    // Only the system's own voltages are changed; further values of a line
    // are read and not used.
    const int used = std::min(m, nvolt);
    std::vector<double> values(static_cast<std::size_t>(m), 0.0);
    for (;;) {
      // A line whose first value is 0 or less ends the list, however many
      // values it holds; any other set is read as m values (onto the next
      // line when this one holds fewer).
      std::string set_line;
      const fio::IoStat line_status = session.units.read_record(channel::input_data, set_line);
      // The end of the file is an error here, so the list needs its closing line with 0 or less.
      if (line_status != fio::IoStat::ok) report_format_error(session, {}, line_status);
      double first = 0.0;
      if (fio::read_list(set_line, first) == fio::IoStat::ok && first <= 0.0) return;
      // The line was read only to look at its first value. Stepping back lets the list read start
      // again from that value; a line with no readable first value also comes here and is reported
      // by that read.
      session.units.backspace(channel::input_data);
      std::vector<fio::InTarget> targets;
      for (double& value : values) targets.emplace_back(&value);
      const fio::IoStat set_status = fio::read_list(session.units.source(channel::input_data), targets);
      if (set_status != fio::IoStat::ok) report_format_error(session, {}, set_status);
      if (antisymmetric) {
        const double v1 = values[0], v2 = values[1];
        const std::string text = fio::write("(\"v1=\",1P,E11.3,\", v2=\",E11.3)", v1, v2);
        write_information(session, text, false);
        if (headers) {
          write_ray_output(session, text);
        } else {
          bare_or_comma(fio::write("(1P,E11.3,E11.3)", v1, v2));
        }
        // Scales the odd potential and shifts it so that it is v1 at the start and v2 at the
        // mirrored point. With phi0 = 50, v1 = 100 and v2 = 500 the factor is -4 and the constant
        // 300: 50 x -4 + 300 = 100 and -50 x -4 + 300 = 500.
        params(1, (v1 - v2) * 0.5 / phi0, 1, 0.0, (v1 + v2) * 0.5, false);
        continue;
      }
      for (int k = 1; k <= used; ++k) V[static_cast<std::size_t>(k - 1)] = values[static_cast<std::size_t>(k - 1)] - offset;
      // The charges must be rebuilt before the set is filled; they then belong to exactly this
      // set, which is why own_ends is true below.
      superpose_unit_charges_2d(ctx.unit_charges, nseg, V.first(static_cast<std::size_t>(nvolt)), q);
      ctx.fill_axial_set(1, n, z1, z2, q);
      LENS_HEADERS(report, n, z1, dz, table_flag, 1, 1, m, values);
      params(1, 1.0, 1, 0.0, 0.0, true);
    }
  }

  // 14.
  lens_request_error_with_lines(session,
                                "Incorrect letter for type of lens voltages.\nSearch for \"lens...\" in the Help menu.",
                                "Incorrect letter for type of lens voltages.\nSearch for \"lens...\" in the Help menu.",
                                2, "Last 2 data lines are:");
}

}  // namespace tyx::fields2d
