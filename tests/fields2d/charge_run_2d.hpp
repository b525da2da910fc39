// Test support for the 2D charge solution: the records of one run as the 2D
// run driver will leave them before the charge phase (electrode records in
// the segment table, thresholds of the working inaccuracy, reflection
// images), a session whose information box and ray output file are
// recorded, a clock the test sets, and electrodes built as the electrode
// reader writes them.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "common/whole_numbers.hpp"
#include "fields2d/accuracy_thresholds.hpp"
#include "fields2d/charge_solution_2d.hpp"
#include "fields2d/gauss_three_point_table.hpp"
#include "fields2d/planar_reference_length.hpp"
#include "geometry2d/segment_subdivision.hpp"
#include "records3d/voltage_records.hpp"
#include "tests/fields3d/charge_recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::fields2d::testing {

namespace el = geometry2d::el;

struct Electrode2d {
  double type_code = geometry2d::electrode_type::straight;
  double r1 = 0.0, z1 = 0.0, r2 = 0.0, z2 = 0.0;
  int N = 1;
  double rc = 0.0, zc = 0.0;  // centre of an arc
  int v1 = 1, v2 = 1;         // voltage numbers at the two ends
  double p1 = 0.0, p2 = 0.0;  // application coordinates of a gradient
  int direction = 2;          // of the gradient: 1 r (x), 2 z
  double t = 1.0;             // subdivision type (1: equal lengths or angles)
};

inline Electrode2d line(double r1, double z1, double r2, double z2, int N, int v = 1) {
  Electrode2d e;
  e.r1 = r1, e.z1 = z1, e.r2 = r2, e.z2 = z2, e.N = N, e.v1 = v, e.v2 = v;
  return e;
}

inline Electrode2d arc(double r1, double z1, double r2, double z2, double rc, double zc, int N, int v = 1) {
  Electrode2d e = line(r1, z1, r2, z2, N, v);
  e.type_code = geometry2d::electrode_type::arc;
  e.rc = rc, e.zc = zc;
  return e;
}

struct ChargeRun2d {
  test::RecordingUserInterface ui;
  Session session{ui};
  std::vector<std::string> info_box;
  std::vector<std::string> ray_output;
  std::vector<std::string> processed;  // the lines written to the processed data file
  tyx::testing::ScratchDir dir;
  geometry2d::ElectrodeInputRecords electrodes;
  AccuracyThresholds thresholds;
  GaussThreePointTable gauss;
  SegmentKernelInputs kernels{electrodes.segments, thresholds, gauss, 0.0};
  PointFieldRecords2d field_records;
  AppliedVoltages voltages;
  FieldContext2d field{session, kernels, field_records, &voltages, 1};
  GeneralOptions general;
  ChargeSolution2d charge;
  double now = 0.0;  // s, the run-time clock
  ChargeMatrixContext2d matrix{session, field, general, electrodes.charge, charge, nullptr, [this] { return now; }};
  ChargeSolutionContext2d ctx{matrix, electrodes, thresholds, 0.0, 0};
  geometry2d::ReflectionSigns symmetry{1, 0};
  int n_elec = 0;
  int n_initial = 0;

  // kind 'c' or 'p'; s1 (x = 0, planar only), s2 (z = 0); requested
  // inaccuracy e (a fraction); extent of the system for the planar
  // reference length.
  explicit ChargeRun2d(char kind = 'c', int s1 = 1, int s2 = 0, double e = 1.0e-4, double extent = 10.0) {
    session.units.attach_sink(channel::info_box, [this](std::string_view r) { info_box.emplace_back(r); });
    session.units.attach_sink(channel::ray_output, [this](std::string_view r) { ray_output.emplace_back(r); });
    session.units.attach_sink(channel::processed_data, [this](std::string_view r) { processed.emplace_back(r); });
    open_direct(channel::binary, "run.yxx");
    electrodes.prepare_run();
    electrodes.geometry_kind = kind;
    electrodes.overlap.overlap_test = 0;
    field_records.geometry_kind = kind;
    symmetry = {kind == 'c' ? 1 : s1, s2};
    field_records.images = reflection_images_2d(symmetry[0], symmetry[1], kind == 'c');
    const PlanarReferenceLength g = planar_reference_length(extent, kind == 'p');
    kernels.H = g.H;
    ctx.far_distance = g.G;
    general.output_headers = 1;
    set_inaccuracy(e);
  }

  // Opens a side file of the run in the scratch directory.
  void open_direct(int unit, const std::string& name) {
    fio::OpenOptions direct;
    direct.access = fio::Access::direct;
    session.units.close(unit);
    session.units.open(unit, dir.file(name), direct);
  }

  // Record k (from 1) of the side file on `unit`; false past its end.
  bool record(int unit, long long k, double& x) { return session.units.read_real(unit, k, x) == fio::IoStat::ok; }

  void set_inaccuracy(double e) {
    general.charge_inaccuracy = e;
    general.potential_inaccuracy = e * general.inaccuracy_factor;
    EVAL_THRESHOLDS(general, thresholds);
  }

  void add(const Electrode2d& e) {
    const int i = ++n_elec;
    geometry2d::SegmentRecord& r = electrodes.segments[i];
    r = geometry2d::SegmentRecord{};
    r(el::type_code) = e.type_code;
    r(el::first_end) = e.r1;
    r(el::first_end + 1) = e.z1;
    r(el::second_end) = e.r2;
    r(el::second_end + 1) = e.z2;
    r(el::centre) = e.rc;
    r(el::centre + 1) = e.zc;
    r(el::mid_point) = 0.5 * (e.r1 + e.r2);
    r(el::mid_point + 1) = 0.5 * (e.z1 + e.z2);
    r(el::length) = std::hypot(e.r2 - e.r1, e.z2 - e.z1);
    r(el::first_voltage) = stored(e.v1);
    r(el::second_voltage) = stored(e.v2);
    r(el::first_application) = e.p1;
    r(el::second_application) = e.p2;
    r(el::position) = stored(i);
    r(el::subdivisions) = e.N + 0.01;
    r(el::subdivision_type) = e.t;
    r(el::radius) = e.type_code < 1.5 ? geometry2d::straight_radius : std::hypot(e.r1 - e.rc, e.z1 - e.zc);
    r(el::application_direction) = e.v1 == e.v2 ? 0.1 : stored(e.direction);
    n_initial += e.N;
  }

  // SEGCHRG in one stage with the subdivision numbers as read; returns the
  // number of segments.
  int solve(int nvolt = 1, int printing_level = -1, const std::string& binary_name = "run.yxx") {
    int n_seg = 0, n_final = n_initial, n_stages = 1;
    double wtchrg = 1.0;
    SEGCHRG(ctx, printing_level, n_elec, n_seg, symmetry, nvolt, n_initial, n_final, binary_name, n_stages, wtchrg,
            "run.dat");
    segment_count = n_seg;
    return n_seg;
  }

  // SUBDIV_SEG of the electrode records alone; returns the number of segments.
  int subdivide() {
    geometry2d::SUBDIV_SEG(session, electrodes, n_elec, segment_count, ctx.far_distance);
    return segment_count;
  }

  std::span<const double> charges(int v) const { return charge.unit_charges.column(v); }

  double total_charge(int v, int first, int last) const {
    double q = 0.0;
    for (int i = first; i <= last; ++i) q += charge.unit_charges(i, v);
    return q;
  }

  double potential(double r, double z, int v = 1) {
    return CALC_V(field, {r, z}, segment_count, charges(v), 0) + field_records.potential_offset;
  }

  std::string info_text() const {
    std::string out;
    for (const std::string& line : info_box) out += line + "\n";
    return out;
  }
  std::string ray_text() const {
    std::string out;
    for (const std::string& line : ray_output) out += line + "\n";
    return out;
  }

  int segment_count = 0;
};

}  // namespace tyx::fields2d::testing
