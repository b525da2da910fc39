// The surface charges of the electrodes corrected for the ray space charge,
// between the passes of a space-charge iteration, from the matrix that the
// charge solution kept in the Inverse matrix file: back substitution with its
// LU factors, or the product with its stored inverse.
#include <algorithm>
#include <cmath>
#include <vector>

#include "fields3d/charge_matrix.hpp"
#include "fields3d/lu_decomposition.hpp"
#include "common/untrusted_reals.hpp"
#include "fields3d/side_files.hpp"
#include "spacecharge3d/space_charge.hpp"
#include "spacecharge3d/space_charge_internal.hpp"
#include "spacecharge3d/stored_charge_matrix.hpp"

namespace tyx {

namespace {

// A short or unreadable Inverse matrix file: the message names it, and the
// side files that a later run would trust are deleted, so that it solves
// afresh.
[[noreturn]] void missing_matrix(Session& session) {
  const std::string name = session.units.is_open(channel::inverse_matrix) ? session.units.name(channel::inverse_matrix)
                                                                          : std::string("(not open)");
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines,
                           "Information on the previous saved ray data is missing\n"
                           "or has been corrupted in the Inverse matrix file\n" +
                               name.substr(0, 80) +
                               "\n"
                               "so the processed data, binary and Inverse matrix files\n"
                               "have been deleted.\n"
                               "Please start again.");
  for (int unit : {channel::binary, channel::inverse_matrix, channel::ray_coordinates, channel::processed_data}) {
    if (session.units.is_open(unit)) session.units.close(unit, fio::CloseStatus::del);
  }
  for (int unit : {channel::input_data, channel::ray_output}) {
    if (session.units.is_open(unit)) session.units.close(unit);
  }
  STOP_MESSAGE2(session, lines);
}

}  // namespace

void read_stored_charge_matrix(Session& session, int n, StoredChargeMatrix& m) {
  m = StoredChargeMatrix{};
  if (n <= 0) return;
  const std::size_t N = static_cast<std::size_t>(n);
  std::vector<double> work(N * N);
  std::vector<int> pivot(N);
  auto window = session.ui->open_progress("Reading from binary file", "Reading inverse matrix from binary file", nullptr);
  // Read as untrusted: the factors must be finite numbers, the pivot of
  // each row a whole number from 1 to n, before either is used.
  UntrustedReals in(side_file_source(session, channel::inverse_matrix));
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = 0; j < N; ++j) {
      if (!in.real(work[i * N + j], any_finite_real)) missing_matrix(session);
    }
    if (!in.whole(1, n, pivot[i])) missing_matrix(session);
    window->set_fraction(static_cast<double>(i + 1) / n);
  }
  m.n = n;
  m.work = std::move(work);
  m.pivot = std::move(pivot);
}

void solve_with_stored_matrix(Session& session, const StoredChargeMatrix& m, int inverse_stored,
                              std::span<double> rhs) {
  const int n = m.n;
  const std::size_t N = static_cast<std::size_t>(n);
  if (inverse_stored == 0) {
    LUBKSB(m.work, n, n, m.pivot, rhs.first(N));
  } else {
    std::vector<double> q(N, 0.0);
    for (std::size_t i = 0; i < N; ++i) {
      for (std::size_t j = 0; j < N; ++j) q[i] += m.work[i * N + j] * rhs[j];
    }
    std::copy(q.begin(), q.end(), rhs.begin());
  }
  // Factors that are numbers but not those of a charge matrix (a damaged
  // file) can still give charges that are not: they are a fault of the file,
  // never charges of the run.
  for (std::size_t i = 0; i < N; ++i) {
    if (!std::isfinite(rhs[i])) missing_matrix(session);
  }
}

void CALC_CHARGESC(Session& session, SurfaceChargeRecords& r, SpaceChargeState& sc, int n,
                   std::span<double> segment_charges, const AppliedVoltages& V, const SymmetryIntegers& S) {
  if (r.improve_inverse != 0) {
    report_space_charge_error(session,
                              "Space-charge iterations cannot be called if the advanced option\n"
                              "for improving the invertion of the matrix is in use.");
  }
  if (r.field_inaccuracy != nullptr) *r.field_inaccuracy = r.field_inaccuracy_saved;
  sc.field.field_inaccuracy = r.field_inaccuracy_saved;
  if (n <= 0) return;
  const std::size_t N = static_cast<std::size_t>(n);
  StoredChargeMatrix matrix;
  read_stored_charge_matrix(session, n, matrix);
  auto window = session.ui->open_progress("Recalculating surface charges",
                                          "Using ray space-charges to recalculate surface charges", nullptr);
  std::vector<double> rhs(N, 0.0);
  // The space-charge terms are read-only sums: the segments are taken in
  // parallel, each writing its own right-hand side.
#pragma omp parallel for schedule(dynamic, 8)
  for (int i = 1; i <= n; ++i) {
    const SegmentRecord& s = r.segments[i];
    const Vec3 centre = s.vec(seg::centre);
    double v = 0.0;
    if (s(seg::voltage1) < 0.0) {
      // The interface condition with the normal field of the space charge.
      const Vec3 Nn = s.vec(seg::normal);
      const Vec3 R = s.vec(seg::reference_point);
      const double o = s(seg::voltage2) * dot(centre - R, Nn) >= 0.0 ? 1.0 : -1.0;
      const double f = r.curvature != nullptr ? interface_curvature_factor(s, *r.curvature, r.neumann_present) : 1.0;
      const Vec3 E = SPCH_E(sc, centre, S, 1);
      v = o * (s(seg::application2) - s(seg::application1)) * dot(Nn, f * E);
    } else {
      const int k1 = whole(s(seg::voltage1));
      const int k2 = whole(s(seg::voltage2));
      v = V.voltage(k1);
      if (k1 != k2) {
        const int m = whole(s(seg::gradient_direction));
        const double c = s(seg::centre + m - 1);
        const double s1 = s(seg::application1);
        const double s2 = s(seg::application2);
        v = V.voltage(k1) + (c - s1) * (V.voltage(k2) - V.voltage(k1)) / (s2 - s1);
      }
      v -= SPCH_V(sc, centre, S);
    }
    rhs[static_cast<std::size_t>(i - 1)] = v;
  }
  for (int i = 1; i <= n; ++i) {
    const SegmentRecord& s = r.segments[i];
    if (r.virtual_cathode_potential && s(seg::voltage1) >= 0.0) {
      rhs[static_cast<std::size_t>(i - 1)] -= r.virtual_cathode_potential(s.vec(seg::centre));
    }
    window->set_fraction(static_cast<double>(i) / n);
  }
  solve_with_stored_matrix(session, matrix, r.inverse_stored, rhs);
  std::copy(rhs.begin(), rhs.end(), segment_charges.begin());
}

}  // namespace tyx
