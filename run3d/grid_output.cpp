// Field output on a 3D grid (kind g) or a 2D grid in the x-z plane at y = 0
// (kind x): the grid's two lines, its summary in the information box, its
// headers and description in the ray output file (with the block that can
// be read back later as an imported potentials file), and the values, one
// line of points along z per POTFLD call, x outermost, then y.
//
// The points of one x column are evaluated in parallel and then written in
// their order, so the ray output file is the same as from a serial
// evaluation. The progress bar moves once per x column; closing the
// progress window stops the grid and ends the run.
#include <omp.h>

#include <array>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "common/count_limits.hpp"
#include "common/fortran_format.hpp"
#include "geometry3d/format_error_report.hpp"
#include "run3d/field_output_call.hpp"
#include "run3d/input_lines.hpp"

namespace tyx {

namespace {

constexpr int unit2 = channel::info_box;
constexpr int unit7 = channel::ray_output;

void read_grid_lines(FieldOutputCall& call) {
  Session& session = call.session;
  Run3DState& state = call.state;
  FieldRequest& r = call.request;
  auto& N = r.grid_counts;
  Vec3& o = r.grid_origin;
  Vec3& d = r.grid_spacings;
  const bool each_axis = r.spacing_letter == 'd';
  if (r.kind_letter == 'g') {
    read_input_values(session, state, N[0], N[1], N[2]);
    limit_grid_counts(session, {N[0], N[1], N[2]});
    if (each_axis) {
      read_input_values(session, state, o.x, o.y, o.z, d.x, d.y, d.z);
    } else {
      double spacing = 0.0;
      read_input_values(session, state, o.x, o.y, o.z, spacing);
      d = {spacing, spacing, spacing};
    }
  } else {
    read_input_values(session, state, N[0], N[2]);
    N[1] = 1;
    limit_grid_counts(session, {N[0], N[1], N[2]});
    o = Vec3{};
    if (each_axis) {
      read_input_values(session, state, o.z, d.x, d.z);
      d.y = 0.0;
    } else {
      double spacing = 0.0;
      read_input_values(session, state, o.z, spacing);
      d = {spacing, spacing, spacing};
    }
  }
  limit_data_reals(session, {o.x, o.y, o.z, d.x, d.y, d.z});
}

void write_summary(FieldOutputCall& call) {
  const FieldRequest& r = call.request;
  const auto& N = r.grid_counts;
  const Vec3& o = r.grid_origin;
  const Vec3& d = r.grid_spacings;
  if (r.kind_letter == 'g') {
    static const fio::Format summary(
        "(/,'Potentials and/or fields at a three-dimensional array of grid points.',/,"
        "'Space-charges are not included here (but space-charges are',/,"
        "'included when a grid is called from the contour option).',/,"
        "'Numbers of points in x, y and z directions =',3I4,/,"
        "'x,y,z coordinates of origin of grid =',3(1P,E11.3),/,"
        "'Grid spacing in x, y and z directions =',3(1P,E11.2),/,"
        "'The results are being put in the ray output file.')");
    call.session.units.write(unit2, summary, N[0], N[1], N[2], o.x, o.y, o.z, d.x, d.y, d.z);
  } else {
    static const fio::Format summary(
        "(/,'Potentials and/or fields at a two-dimensional array of grid points.',/,"
        "'Numbers of points in x and z directions =',2I4,/,"
        "'z coordinates of origin of grid =',1P,E11.3,/,"
        "'Grid spacing in x and z directions =',2(1P,E11.2),/,"
        "'The results are being put in the ray output file.')");
    call.session.units.write(unit2, summary, N[0], N[2], o.z, d.x, d.z);
  }
}

void write_headers(FieldOutputCall& call) {
  const FieldRequest& r = call.request;
  if (call.state.general.output_headers != 1) return;
  Session& session = call.session;
  const bool vector = call.state.ray_options.vector_potential_option == 1;
  if (r.kind_letter == 'g') {
    session.units.write(unit7,
                        "\nPotentials and/or fields at a three-dimensional array of grid points.\n"
                        "Space-charges are not included here (but space-charges are\n"
                        "included when a grid is called from the contour option).\n"
                        "The first line gives the numbers of points in x, y and z directions\n"
                        "The second gives the x,y,z coordinates of the origin of the grid\n"
                        "followed by the grid spacing in the x, y and z directions).\n"
                        "The potentials and/or fields are followed by the coordinates.\n");
    if (r.potential_letter == 'y') {
      session.units.write(unit7, "Coordinates and potentials:");
    } else if (r.field_letter == 'y') {
      session.units.write(unit7, "Coordinates and electric field components:");
    } else if (vector) {
      session.units.write(unit7, "x,y,z magnetic vector components:");
    } else {
      session.units.write(unit7, "x,y,z magnetic field components:");
    }
  } else {
    session.units.write(unit7,
                        "\nPotentials and/or fields at a two-dimensional array of grid points.\n"
                        "The first line gives the numbers of points in x and z directions\n"
                        "The second gives the z coordinate of the origin of the grid (x = 0)\n"
                        "followed by the grid spacing in the x and z directions).\n"
                        "The potentials and/or fields are followed by the coordinates.\n");
    if (r.potential_letter == 'y') {
      session.units.write(unit7, "Coordinates and potentials:");
    } else if (r.field_letter == 'y') {
      session.units.write(unit7, "Coordinates and x,z electric field components:");
    } else if (vector) {
      session.units.write(unit7, "x,z magnetic vector components:");
    } else {
      session.units.write(unit7, "x,z magnetic field components:");
    }
  }
}

// The spacing line, the first line of an imported potentials file.
void write_spacing_line(FieldOutputCall& call) {
  static const fio::Format spacing3("(3(1P,E12.4))");
  static const fio::Format spacing2("(2(1P,E12.4))");
  const Vec3& d = call.request.grid_spacings;
  if (call.request.kind_letter == 'g') {
    call.session.units.write(unit7, spacing3, d.x, d.y, d.z);
  } else {
    call.session.units.write(unit7, spacing2, d.x, d.z);
  }
}

void write_description(FieldOutputCall& call) {
  Session& session = call.session;
  const FieldRequest& r = call.request;
  const bool headers = call.state.general.output_headers == 1;
  const bool comma = call.state.general.comma_output == 1;
  if (r.potential_letter == 'y' && r.field_letter == 'y') {
    // Both potentials and fields: the block that can be imported later.
    if (headers) {
      session.units.write(unit7,
                          "\n\nSpecial case of outputting a grid of both potentials and fields,\n"
                          "for possible use later as imported data, in the required format.\n"
                          "Spacings:");
    }
    write_spacing_line(call);
    return;
  }
  const auto& N = r.grid_counts;
  const Vec3& o = r.grid_origin;
  const Vec3& d = r.grid_spacings;
  if (r.kind_letter == 'g') {
    static const fio::Format plain("(3I6,/,6(1P,E12.4))");
    static const fio::Format commas("(I6,2(',',I6),/,6(',',1P,E11.4))");
    session.units.write(unit7, comma ? commas : plain, N[0], N[1], N[2], o.x, o.y, o.z, d.x, d.y, d.z);
  } else {
    static const fio::Format plain("(2I6,/,3(1P,E12.4))");
    static const fio::Format commas("(I6,',',I6,/,3(',',1P,E11.4))");
    session.units.write(unit7, comma ? commas : plain, N[0], N[2], o.z, d.x, d.z);
  }
  if (r.potential_letter == 'y' && r.field_letter != 'y') {
    if (headers) {
      session.units.write(unit7,
                          "\n\nSpacings: (repeated here in case the data are re-used later as imported data)");
    }
    write_spacing_line(call);
  }
}

// The potentials and fields of the lines j = 1..Ny of one x column, each
// line's Nz points as POTFLD generates them, evaluated by `workers` (one per
// thread). Returns false when some evaluation failed; POTFLD then evaluates
// the column again itself, so that any error is reported as it would be
// without the parallel evaluation.
bool compute_column(const FieldRequest& r, double x, std::vector<std::unique_ptr<FieldPointValues>>& workers,
                    std::vector<PrecomputedLine>& column) {
  const int Ny = r.grid_counts[1];
  const int Nz = r.grid_counts[2];
  const bool want_potential = r.potential_letter == 'y';
  const bool want_field = r.field_letter == 'y';
  std::vector<std::vector<Vec3>> points(static_cast<std::size_t>(Ny));
  for (int j = 0; j < Ny; ++j) {
    const double y = r.grid_origin.y + j * r.grid_spacings.y;
    const Vec3 P1{x, y, r.first_end.z};
    const Vec3 P2{x, y, r.second_end.z};
    points[static_cast<std::size_t>(j)] = straight_line_points(Nz, P1, P2);
    PrecomputedLine& line = column[static_cast<std::size_t>(j)];
    line.potential.assign(want_potential ? static_cast<std::size_t>(Nz) : 0, 0.0);
    line.field.assign(want_field ? static_cast<std::size_t>(Nz) : 0, Vec3{});
  }
  const long long total = static_cast<long long>(Ny) * Nz;
  bool failed = false;
#pragma omp parallel num_threads(static_cast<int>(workers.size()))
  {
    FieldPointValues& values = *workers[static_cast<std::size_t>(omp_get_thread_num())];
#pragma omp for schedule(dynamic, 8)
    for (long long k = 0; k < total; ++k) {
      const std::size_t j = static_cast<std::size_t>(k / Nz);
      const std::size_t i = static_cast<std::size_t>(k % Nz);
      const Vec3& p = points[j][i];
      try {
        if (want_potential) column[j].potential[i] = values.potential(p);
        if (want_field) column[j].field[i] = values.electric_field(p);
      } catch (...) {
#pragma omp atomic write
        failed = true;
      }
    }
  }
  return !failed;
}

}  // namespace

void grid_request(FieldOutputCall& call) {
  Session& session = call.session;
  FieldRequest& r = call.request;
  read_grid_lines(call);
  write_summary(call);
  write_headers(call);
  write_description(call);
  request_inaccuracy_line(call, RequestKind::grid);

  const int Nx = r.grid_counts[0];
  const int Ny = r.grid_counts[1];
  const int Nz = r.grid_counts[2];
  r.first_end.z = r.grid_origin.z;
  r.second_end.z = r.grid_origin.z + (Nz - 1) * r.grid_spacings.z;
  r.count = Nz;
  r.arc_letter = ' ';

  // Closing the window asks the grid to stop after the column in hand.
  bool stop_requested = false;
  const std::string caption =
      r.kind_letter == 'g' ? "Calculation of 3D grid of points" : "Calculation of 2D grid of points";
  std::unique_ptr<ProgressWindow> window =
      session.ui->open_progress(caption, fixed_text("Calculating grid potentials or fields", 55), [&stop_requested] {
        stop_requested = true;
        return 1;
      });

  int& solid = call.solid_electrode_switch();
  const int kept_solid = solid;
  solid = call.solid_switch_for_output();
  struct RestoreSolid {
    int& value;
    int kept;
    ~RestoreSolid() { value = kept; }
  } restore_solid{solid, kept_solid};

  // One evaluator per thread, when the evaluation may leave this thread.
  // A column of more points than a parallel pass should hold is evaluated
  // point by point as it is written.
  constexpr long long most_points_held = 1000000;
  std::vector<std::unique_ptr<FieldPointValues>> workers;
  const bool electric = r.potential_letter == 'y' || r.field_letter == 'y';
  const long long column_points = static_cast<long long>(Ny) * Nz;
  if (electric && column_points > 1 && column_points <= most_points_held) {
    const int threads = omp_get_max_threads();
    for (int t = 0; t < threads; ++t) {
      std::unique_ptr<FieldPointValues> w = call.values.worker();
      if (!w) {
        workers.clear();
        break;
      }
      workers.push_back(std::move(w));
    }
  }
  std::vector<PrecomputedLine> column(static_cast<std::size_t>(std::max(Ny, 0)));

  const FieldOutputSettings settings = call.settings();
  for (int i = 1; i <= Nx; ++i) {
    const double x = r.grid_origin.x + (i - 1) * r.grid_spacings.x;
    r.first_end.x = x;
    r.second_end.x = x;
    window->set_fraction(i * (1.0 / Nx));
    if (stop_requested) {
      const std::string text = "The grid was stopped before its end by closing its progress window.";
      session.units.write(unit2, text);
      session.units.write(unit7, text);
      window.reset();
      abort_run_now(session);
    }
    const bool precomputed = !workers.empty() && compute_column(r, x, workers, column);
    for (int j = 1; j <= Ny; ++j) {
      const double y = r.grid_origin.y + (j - 1) * r.grid_spacings.y;
      r.first_end.y = y;
      r.second_end.y = y;
      POTFLD(session, settings, call.values, call.lines(), r.count, r.first_end, r.second_end, r.arc_centre,
             r.arc_letter, r.potential_letter, r.field_letter, r.magnetic_letter, r.kind_letter,
             precomputed ? &column[static_cast<std::size_t>(j - 1)] : nullptr);
    }
  }
}

}  // namespace tyx
