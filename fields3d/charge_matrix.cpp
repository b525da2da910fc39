#include "fields3d/charge_matrix.hpp"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "common/whole_numbers.hpp"
#include "fields3d/charge_messages.hpp"
#include "fields3d/charge_matrix_parts.hpp"
#include "fields3d/charge_progress_window.hpp"
#include "fields3d/dielectric_row_field.hpp"
#include "fields3d/field_at_point.hpp"
#include "fields3d/inverse_improvement.hpp"
#include "fields3d/lu_decomposition.hpp"
#include "fields3d/matrix_storage.hpp"
#include "fields3d/potential_at_point.hpp"
#include "fields3d/side_files.hpp"

namespace tyx {

namespace {

// Right-hand sides solved together between two updates of the window.
constexpr int voltages_per_solve = 64;
// A requested inaccuracy of this or more selects the fast approximations of
// the potential, which can make every matrix element the same.
constexpr double coarse_inaccuracy = 0.0999;


// Reads the charges of the selected segments from the import file (unit 21),
// one value per line, and scales them (x 1000, to the units of the potential
// routines, and by the import scale factor).
std::vector<double> read_imported_charges(ChargeSolutionContext& ctx, int n, int no) {
  Session& session = ctx.session;
  const ImportOptions& imp = ctx.records.import;
  if (imp.ordinary_segments + imp.selected_segments != n) {
    charge_error(session, fio::write("('The option to read-in charges on selected segments is in use,',/,"
                                     "'but the stated number of ordinary segments, ',I8,/,"
                                     "'plus the stated number of segments with read-in charges',I8,/,"
                                     "'is not equal to the actual total number of segments',I8,/,"
                                     "'So please check these numbers, by using the output information on the segments',/,"
                                     "'or by looking at the graphics.',/,"
                                     "'Remember that the program sometimes changes',/,"
                                     "'the number of segments in an electrode.')",
                                     imp.ordinary_segments, imp.selected_segments, n));
  }
  std::vector<double> q(static_cast<std::size_t>(n - no));
  for (int k = 1; k <= n - no; ++k) {
    double value = 0.0;
    const fio::IoStat status =
        session.units.is_open(channel::imported_potentials)
            ? fio::read_list(session.units.source(channel::imported_potentials), value)
            : fio::IoStat::bad_value;
    if (status != fio::IoStat::ok) {
      charge_error(session, fio::write("('The option to read-in charges on selected segments is in use,',/,"
                                       "'but reading has failed at line',I8,/,'of file ',A70)",
                                       k, ctx.records.import.import_file_name));
    }
    q[static_cast<std::size_t>(k - 1)] = value * 1000.0 * imp.import_scale;
  }
  return q;
}

// Finds the first interface segment (negative first voltage number), checks
// the options that interfaces exclude and sets the interface flags.
// Returns the number of conductor segments before it.
int scan_interface_segments(ChargeSolutionContext& ctx, int n, int no) {
  FieldRecords& rec = ctx.records;
  ChargeSolution& cs = ctx.charge;
  const SegmentOptions& opt = cs.segment_options;
  GeometryRunState& geo = ctx.geometry;
  geo.dielectric_present = 0;
  geo.builder_dielectric_or_neumann = 0;
  geo.neumann_data = 0;
  for (int i = 1; i <= n; ++i) {
    if (!(ctx.segments[i](seg::voltage1) < 0.0)) continue;
    Session& session = ctx.session;
    // Space charge is asked for by keeping the matrix for its passes.
    if (rec.charge_options.space_charge_matrix != 0 && ctx.geometry.neumann_present != 0)
      charge_error(session, "The neumann option cannot be used with space charge.");
    if ((opt.overlap_checks != 0 || opt.nearness_checks != 0) && ctx.geometry.neumann_present != 0)
      charge_error(session,
                   "The options to check for overlaps or nearness of segments\n"
                   "cannot be used when neumann interfaces are present.\n"
                   "To disable them, go to \\databuilder\\segment and charge options");
    if (opt.overlap_checks == 0)
      charge_error(session,
                   "The option to check for overlaps of segments\n"
                   "must be used when dielectric interfaces are present.\n"
                   "To enable it, go to \\databuilder\\segment and charge options");
    if (ctx.solids.in_use != 0)
      charge_error(session,
                   "The option for solid electrodes\n"
                   "cannot be used when dielectric or neumann interfaces are present.");
    if (geo.near_surface_correction != 0)
      charge_error(session,
                   "The option for improving potentials near boundaries must be disabled\n"
                   "when dielectric or neumann interfaces are present\n"
                   "-so unclick \"Slower computation but slightly more \n"
                   "accurate very near electrodes\".");
    if (rec.charge_options.zero_total_charge != 'n')
      charge_error(session,
                   "The \"zero total charge\" option must be disabled\n"
                   "when dielectric or neumann interfaces are in use.");
    geo.dielectric_present = 1;
    geo.builder_dielectric_or_neumann = 1;
    geo.neumann_data = 1;
    return i - 1;
  }
  return no;
}

}  // namespace

double right_hand_side(const SegmentRecord& s, int v, bool conductor) {
  if (!conductor) return 0.0;
  const int a = whole(s(seg::voltage1));
  const int c = whole(s(seg::voltage2));
  const double ua = a == v ? 1.0 : 0.0;
  if (a == c) return ua;
  const double uc = c == v ? 1.0 : 0.0;
  const int x = std::clamp(whole(s(seg::gradient_direction)), 1, 3);
  const double centre_x = s(seg::centre + x - 1);
  return ua + (centre_x - s(seg::application1)) * (uc - ua) / (s(seg::application2) - s(seg::application1));
}

std::string solving_status(int no, const std::array<int, 4>& plane_codes) {
  const int planes = static_cast<int>(std::count_if(plane_codes.begin(), plane_codes.end(), [](int c) { return c != 0; }));
  std::string text = fio::write("(A,I4,1X)", "Solving for charges on ", no);
  if (planes == 0) return text + " segments using no reflection planes";
  if (planes == 1) return text + " segments using 1 reflection plane";
  return text + fio::write("(A,I1,A)", " segments using ", planes, " reflection planes");
}

// Every row is built by one thread alone, with the scratch of that thread
// for the pieces of dielectric sources, so the matrix is the same whatever
// the number of threads. The progress window is updated by the first
// thread. A fault found by a row (segments too near, no room for the
// pieces) is reported for the first such row, after all threads have
// stopped.
void build_matrix(ChargeSolutionContext& ctx, ProgressWindow* window, std::span<double> A, int n, int no,
                  int conductors, std::span<const double> unit) {
  Session& session = ctx.session;
  const SegmentTable& segments = ctx.segments;
  const auto at = [n](int k, int j) { return static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(j - 1) * n; };
  const int conductor_rows = std::min(conductors, no);
  std::atomic<int> rows_done{0};
  std::atomic<bool> stop{false};
  std::exception_ptr failure;
  int fault_row = no + 1;
  DielectricRowScratch fault;

  const auto show_progress = [&](int done) {
    session.flags.charge_progress = static_cast<double>(done) / no;
    if (window != nullptr) window->set_fraction(session.flags.charge_progress);
    return session.flags.charge_cancel == 0;
  };

  // Conductor rows: the potential at the centre of segment k of the unit
  // charge of each segment j.
  const auto conductor_row = [&](FieldContext& field, std::vector<double>& row, int k) {
    const Vec3 P = segments[k].vec(seg::centre);
    for (int j = 1; j <= n; ++j) row[static_cast<std::size_t>(j - 1)] = CALC_V(field, P, no, unit, j, j == k ? 1 : 0);
    return true;
  };
  // Interface rows: the jump of the normal displacement across segment k,
  // from the normal field averaged over it (corrected for the curvature of
  // the surface) and the self term of its own charge density.
  const auto interface_row = [&](FieldContext& field, DielectricRowScratch& scratch, std::vector<double>& row, int k) {
    const SegmentRecord& s = segments[k];
    const double f = interface_curvature_factor(s, ctx.curvature, ctx.geometry.neumann_present);
    const Vec3 P = s.vec(seg::centre);
    const Vec3 N = s.vec(seg::normal);
    const Vec3 R = s.vec(seg::reference_point);
    const double s1 = dot(P - R, N);
    const double o = s(seg::voltage2) * s1 >= 0.0 ? 1.0 : -1.0;
    const double eps1 = s(seg::application1);
    const double eps2 = s(seg::application2);
    for (int j = 1; j <= n; ++j) {
      const Vec3 E = CALC_E(field, P, no, unit, 0, j, j == k ? 1 : 0, k, &scratch);
      if (scratch.fault != DielectricRowFault::none) return false;
      const double En = dot(N, f * E);
      row[static_cast<std::size_t>(j - 1)] = -o * En * (eps2 - eps1);
    }
    row[static_cast<std::size_t>(k - 1)] += (eps1 + eps2) * sheet_field_factor / s(seg::area);
    return true;
  };

#pragma omp parallel
  {
    FieldContext field = ctx.field();
    DielectricRowScratch scratch;
    // A row is built here and then copied into the matrix; each thread
    // takes 8 neighbouring rows at a time, which share the cache lines of
    // the matrix's columns.
    std::vector<double> row(static_cast<std::size_t>(n), 0.0);
#pragma omp for schedule(dynamic, 8)
    for (int k = 1; k <= no; ++k) {
      if (stop) continue;
      try {
        const bool built =
            k <= conductor_rows ? conductor_row(field, row, k) : interface_row(field, scratch, row, k);
        if (built)
          for (int j = 1; j <= n; ++j) A[at(k, j)] = row[static_cast<std::size_t>(j - 1)];
        if (!built) {
#pragma omp critical(charge_matrix_failure)
          if (k < fault_row) {
            fault_row = k;
            fault = scratch;
          }
          stop = true;
          continue;
        }
        const int done = ++rows_done;
        if (omp_get_thread_num() == 0 && !show_progress(done)) stop = true;
      } catch (...) {
#pragma omp critical(charge_matrix_failure)
        if (!failure) failure = std::current_exception();
        stop = true;
      }
    }
  }
  if (failure) std::rethrow_exception(failure);
  report_dielectric_row_fault(session, fault);
  if (stop) abort_run_now(session);
}

void write_solution_time(Session& session, int output_headers, double t, int empty_lines) {
  const bool headers = output_headers != 0;
  const std::string after(static_cast<std::size_t>(std::max(0, empty_lines)), '\n');
  if (t < 3600.0) {
    const std::string text =
        fio::write("(A,F7.1,A)", "Total time for calculating surface charges is ", t, " secs") + after;
    write_information(session, text, false);
    write_ray_output(session, headers ? text : fio::write("(F7.1)", t));
  } else {
    const int h = static_cast<int>(t) / 3600;
    const int m = static_cast<int>(t) / 60 - 60 * h;
    const std::string text =
        fio::write("(A,I2,A,I2,A)", "Total time for calculating surface charges is ", h, " hours ", m, " minutes") +
        after;
    write_information(session, text, false);
    write_ray_output(session, headers ? text : fio::write("(2I3)", h, m));
  }
}

void write_solution_time(ChargeSolutionContext& ctx, double t) {
  write_solution_time(ctx.session, ctx.records.general.output_headers, t, 1);
}

std::vector<double> import_charge_set(ChargeSolutionContext& ctx, std::span<const double> A, int n, int no, int nv,
                                      std::span<const double> q_imp) {
  ImportOptions& imp = ctx.records.import;
  UnitChargeSets& U = ctx.charge.unit_charges;
  const auto at = [n](int i, int j) { return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * n; };
  std::vector<double> s_imp(static_cast<std::size_t>(no), 0.0);
  for (int i = 1; i <= no; ++i) {
    double s = 0.0;
    for (int m = no + 1; m <= n; ++m) s += q_imp[static_cast<std::size_t>(m - no - 1)] * A[at(i, m)];
    s_imp[static_cast<std::size_t>(i - 1)] = s;
  }
  imp.import_corrections = s_imp;
  // The import charge set: the imported charges themselves, and the
  // solution for their potentials on the ordinary segments.
  for (int i = no + 1; i <= n; ++i) U(i, nv + 1) = q_imp[static_cast<std::size_t>(i - no - 1)];
  for (int i = 1; i <= no; ++i) U(i, nv + 1) = s_imp[static_cast<std::size_t>(i - 1)];
  if (no >= 1) lu_solve_columns(A, no, n, ctx.charge.pivot, U.column(nv + 1), UnitChargeSets::max_segments, 1);
  return s_imp;
}

void voltage_right_hand_side(ChargeSolutionContext& ctx, std::span<double> b, int v, int n, int no, int conductors,
                             const std::vector<double>* s_imp) {
  for (int k = 1; k <= no; ++k) b[static_cast<std::size_t>(k - 1)] = right_hand_side(ctx.segments[k], v, k <= conductors);
  if (s_imp == nullptr) return;
  if (ctx.records.import.import_voltage_flags(v) != 0) {
    for (int k = 1; k <= no; ++k) b[static_cast<std::size_t>(k - 1)] -= (*s_imp)[static_cast<std::size_t>(k - 1)];
  } else {
    // No segment carries this voltage: it puts no charge anywhere.
    for (int k = 1; k <= no; ++k) b[static_cast<std::size_t>(k - 1)] = 0.0;
  }
  for (int k = no + 1; k <= n; ++k) b[static_cast<std::size_t>(k - 1)] = 0.0;
}

namespace {

// Stops the run when every element equals the first one to within 1e-4,
// which the fast approximations of a coarse requested inaccuracy can give.
void check_elements_not_all_equal(Session& session, std::span<const double> A, int n, int no) {
  if (no <= 1) return;
  const double a11 = A[0];
  for (int j = 0; j < no; ++j)
    for (int i = 0; i < no; ++i)
      if (!(std::fabs(1.0 - A[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * n] / a11) <= 1.0e-4)) return;
  charge_error(session,
               "All the matrix elements are the same, probably\n"
               "because the requested charge inaccuracy is too high,\n"
               "so please start again with a lower inaccuracy");
}

}  // namespace

void write_inverse_matrix_file(Session& session, std::span<const double> values, bool rows_of_inverse, int n,
                               std::span<const int> pivot, bool for_space_charge) {
  auto window = session.ui->open_progress("Writing to binary file", "Writing inverse matrix to binary file", nullptr);
  SideFileWriter out(session, channel::inverse_matrix);
  for (int i = 0; i < n; ++i) {
    for (int r = 0; r < n; ++r) {
      const std::size_t k = rows_of_inverse ? static_cast<std::size_t>(i) + static_cast<std::size_t>(r) * n
                                            : static_cast<std::size_t>(r) + static_cast<std::size_t>(i) * n;
      out.put(values[k]);
    }
    out.put(pivot[static_cast<std::size_t>(i)] + 0.1);
    window->set_fraction(static_cast<double>(i + 1) / n);
  }
  // With the matrix kept for the space-charge iterations the file holds the
  // LU factors; writing them a second time into the same records would
  // change nothing, so the second pass only shows its status.
  if (for_space_charge) window->set_status("Writing matrix to binary file, for space-charge iterations");
  out.finish();
}

void write_kept_charge_matrix(ChargeSolutionContext& ctx, int n, const std::array<int, 4>& plane_codes) {
  if (n <= 0) return;
  Session& session = ctx.session;
  ImportedPotentialsOff imported_potentials_off(ctx.records.import);
  ctx.cache.invalidate();
  const int conductors = scan_interface_segments(ctx, n, n);
  const std::vector<double> unit(static_cast<std::size_t>(SegmentTable::max_segments), 1.0);
  // The solution is over: closing this window cancels nothing.
  auto window = session.ui->open_progress("Calculating surface charges", "Setting up calculation of surface charges",
                                          nullptr);
  MatrixStorage storage(static_cast<std::size_t>(n) * n);
  const std::span<double> A = storage.span();
  build_matrix(ctx, window.get(), A, n, n, conductors, unit);
  window->set_status(solving_status(n, plane_codes));
  std::vector<int> pivot(static_cast<std::size_t>(n), 0);
  LUDCMP(session, window.get(), A, n, n, pivot);
  session.flags.charge_progress = 1.01;
  window.reset();
  write_inverse_matrix_file(session, A, false, n, pivot, true);
}

double interface_curvature_factor(const SegmentRecord& s, const CurvatureTable& curvature, int neumann_present) {
  const int t = whole(s(seg::type_code));
  if (t < 2 || t > 7 || t == segment_type::flat_rectangle || neumann_present != 0) return 1.0;
  const double r = s(seg::curvature_radius);
  const double S = s(seg::area);
  const Vec3 P = s.vec(seg::centre);
  const Vec3 N = s.vec(seg::normal);
  const Vec3 R = s.vec(seg::reference_point);
  const CurvatureRecord& row = curvature[whole(s(seg::curvature_row))];
  const bool sphere = t == segment_type::spherical_triangle || t == segment_type::end_spherical_triangle;
  Vec3 C;
  if (sphere) {
    C = row.vec(curv::point1);
  } else {
    const Vec3 A = row.vec(curv::point1);
    const Vec3 B = row.vec(curv::point2);
    const double tau = dot(B - P, B - A) / norm2(B - A);
    C = tau * A + (1.0 - tau) * B;
  }
  const double s1 = dot(P - R, N);
  const double s2 = dot(P - C, N);
  const double w = (s1 >= 0.0) == (s2 >= 0.0) ? 1.0 : -1.0;
  const double o = s(seg::voltage2) * w >= 0.0 ? 1.0 : -1.0;
  // The ratio of the permittivities, made 1 or more; g tells which side of
  // the interface the curvature centre lies on, relative to the denser one.
  double rho = s(seg::application2) / s(seg::application1);
  bool g = false;
  if (o < 0.0) {
    if (rho < 1.0) {
      rho = 1.0 / rho;
      g = true;
    }
  } else if (rho > 1.0) {
    g = true;
  } else {
    rho = 1.0 / rho;
  }
  if (sphere) {
    const double x = (2.0 * r) * (2.0 * r) * 0.785398175 / S;
    const double a = 0.00272 - 0.00283 * std::pow(rho, -0.75);
    const double b = 0.25597 - 0.29335 * std::pow(rho, -0.75);
    const double c = b * std::pow(x, -0.83) + a;
    return g ? 1.0 + c : 1.0 - c;
  }
  if (t == segment_type::cylindrical_rectangle) {
    const double d = distance(s.vec(seg::corner1), s.vec(seg::corner2));
    const double theta = std::asin(0.5 * d / r);
    const double x = (pi / 8.0) / theta;
    const double a = g ? 0.006 * std::pow(rho, -0.75) - 0.00097 : 0.01315 * std::pow(rho, -0.75) - 0.00626;
    const double b = g ? 0.18014 - 0.21521 * std::pow(rho, -0.75) : 0.12711 * std::pow(rho, -0.75) - 0.12393;
    return 1.0 + b / x + a;
  }
  const double x = 6.2831854 * r / std::sqrt(S / 0.433);
  const double c = g ? (1.467 - 0.914 / std::pow(rho, 0.65)) / (x * x) : (1.059 / std::sqrt(rho) - 1.766) / (x * x);
  return 1.0 + c;
}

void CALC_CHARGE(ChargeSolutionContext& ctx, int n, const std::array<int, 4>& plane_codes, int nv,
                 int printing_level, int last_stage) {
  Session& session = ctx.session;
  FieldRecords& rec = ctx.records;
  ChargeSolution& cs = ctx.charge;
  UnitChargeSets& U = cs.unit_charges;
  const double start = ctx.clock();
  cs.inverse_in_file = 0;

  if (charges_left_unsolved(rec.general)) {
    session.flags.view_only_run = 1;
    for (int v = 1; v <= nv; ++v)
      for (int i = 1; i <= n; ++i) U(i, v) = 1.0;
    return;
  }
  session.flags.view_only_run = 0;
  const std::vector<double> unit(static_cast<std::size_t>(SegmentTable::max_segments), 1.0);
  ctx.cache.invalidate();

  // Imported charges of the last n - no segments.
  const bool importing = rec.import.import_charges != 0;
  ImportOptions& imp = rec.import;
  const int no = importing ? imp.ordinary_segments : n;
  std::vector<double> q_imp;
  if (importing) {
    q_imp = read_imported_charges(ctx, n, no);
    // Voltage numbers carried by some segment (1 and above; dielectric
    // segments carry negative numbers) have their columns solved with the
    // imported charges in place.
    for (int v = 1; v <= nv; ++v) imp.import_voltage_flags(v) = 0;
    for (int i = 1; i <= n; ++i) {
      for (const int e : {seg::voltage1, seg::voltage2}) {
        const double x = ctx.segments[i](e);
        if (x > 1.0 && whole(x) <= nv) imp.import_voltage_flags(whole(x)) = 1;
      }
    }
  }
  ImportedPotentialsOff imported_potentials_off(rec.import);

  const int conductors = scan_interface_segments(ctx, n, no);
  rec.conductor_segments = conductors;
  rec.number_of_final_segments = n;
  cs.linear_charge_segments = n - rec.cathode.virtual_segment_count() - (importing ? n - no : 0);

  session.flags.charge_progress = 0.0;
  auto window = open_cancellable_charge_window(session, "Calculating surface charges", "");

  // The matrix, stored by columns with leading dimension n; rows 1..no of
  // every column are built before they are read.
  MatrixStorage storage(static_cast<std::size_t>(n) * n);
  const std::span<double> A = storage.span();
  std::vector<double> s_imp;  // potentials of the imported charges at the ordinary segments

  for (int v0 = 1; v0 <= nv; v0 += voltages_per_solve) {
    const int v1 = std::min(nv, v0 + voltages_per_solve - 1);
    if (v0 == 1) {
      window->set_status("Setting up calculation of surface charges");
      build_matrix(ctx, window.get(), A, n, no, conductors, unit);
      if (rec.general.potential_inaccuracy >= coarse_inaccuracy * rec.general.inaccuracy_factor)
        check_elements_not_all_equal(session, A, n, no);
      window->set_status(solving_status(no, plane_codes));
      const bool improve = last_stage != 0 && rec.charge_options.improve_inverse != 0 && !importing;
      std::vector<double> A0;
      if (improve) A0.assign(A.begin(), A.end());
      LUDCMP(session, window.get(), A, no, n, cs.pivot);
      std::vector<double> improved;
      if (improve) {
        const InverseImprovementReport report = improve_inverse(session, window.get(), A, A0, n, cs.pivot, improved);
        std::vector<double>().swap(A0);
        write_inverse_improvement_report(session, report, printing_level, rec.general.output_headers,
                                         rec.general.comma_output);
      }
      const bool keep = rec.charge_options.space_charge_matrix != 0;
      if (last_stage != 0 && (improve || keep)) {
        if (keep)
          write_inverse_matrix_file(session, A, false, n, cs.pivot, true);
        else
          write_inverse_matrix_file(session, improved, true, n, cs.pivot, false);
      }
      if (importing) s_imp = import_charge_set(ctx, A, n, no, nv, q_imp);
    }

    // Right-hand sides of the voltage numbers v0..v1, solved together.
    for (int v = v0; v <= v1; ++v) {
      if (v > 1)
        window->set_status(fio::write("(A,I5,A,I5)", "Calculating charges for voltage number: ", v, " of ", nv));
      voltage_right_hand_side(ctx, U.column(v), v, n, no, conductors, importing ? &s_imp : nullptr);
    }
    window->set_status("Calculating unit boundary charges");
    session.flags.charge_progress = static_cast<double>(v1) / nv;
    window->set_fraction(session.flags.charge_progress);
    if (no >= 1) {
      lu_solve_columns(A, no, n, cs.pivot,
                       std::span<double>(U.q).subspan(static_cast<std::size_t>(v0 - 1) * UnitChargeSets::max_segments),
                       UnitChargeSets::max_segments, v1 - v0 + 1);
    }
  }

  session.flags.charge_progress = 1.01;
  window.reset();
  if (printing_level >= -1) write_solution_time(ctx, ctx.clock() - start);
}

}  // namespace tyx
