// The space-charge group of the Ray coordinates file: the space charge of
// the last pass, saved after the records of the ray set so that a later
// run that re-uses the rays finds the space charge they made. The order is
// the one the reader of previously calculated rays takes them in; whole
// numbers are stored with 0.1 added and read back by truncation.
#include <string>

#include "common/fortran_format.hpp"
#include "fields3d/side_files.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/run_loop_internal.hpp"

namespace tyx {

namespace {

class GroupWriter {
 public:
  GroupWriter(Session& session, int& record_count) : session_(session), record_(record_count) {}
  void put(double value) {
    record_ += 1;
    int status = 0;
    READWRITE_BINARY(session_, channel::ray_coordinates, "write", record_, status, value);
    if (status == 0) return;
    MessageLines lines;
    write_message_everywhere(session_, lines,
                             fio::write("('The Ray coordinates file could not be written at record',I9/"
                                        "'while the space charges of the pass were saved:'/A)",
                                        static_cast<long long>(record_),
                                        session_.units.name(channel::ray_coordinates)));
    STOP_MESSAGE2(session_, lines);
  }
  // A whole number with 0.1 added, so that truncation reads it back; a
  // negative one (a mesh offset) with 0.1 subtracted for the same reason.
  void put_whole(long long n) { put(static_cast<double>(n) + (n < 0 ? -0.1 : 0.1)); }

 private:
  Session& session_;
  int& record_;
};

}  // namespace

void write_space_charge_group(Session& session, int& record_count, const std::vector<double>& segment_charges,
                              int segment_count, const SpaceChargeSnapshot& sc, const RayPassState& pass,
                              const RayStartData&) {
  if (!session.units.is_open(channel::ray_coordinates)) return;
  GroupWriter out(session, record_count);
  const int n = sc.count;
  out.put(-1.0);
  for (int s = 1; s <= segment_count; ++s) out.put(segment_charges[static_cast<std::size_t>(s - 1)]);
  out.put(sc.tube_method == 1 ? 1.0 : 0.0);
  out.put_whole(n);
  out.put(sc.spacing);
  const auto charge = [&](int k) {
    return k < static_cast<int>(sc.element_charges.size()) ? sc.element_charges[static_cast<std::size_t>(k)] : 0.0;
  };
  if (sc.tube_method == 1) {
    for (int k = 1; k <= n; ++k) out.put(charge(k));
    out.put(sc.averaging_radius);
    out.put(sc.averaging_diameter);
    for (std::size_t value = 0; value < 23; ++value) {
      for (int k = 1; k <= n; ++k) {
        const std::size_t t = static_cast<std::size_t>(k - 1);
        out.put(t < sc.tubes.size() ? sc.tubes[t][value] : 0.0);
      }
    }
    // The rays of the set as the tracer wrote them before the set end (the
    // images of the reflections have no start points of their own), so that
    // the reader, which knows the set's ray count, finds the block's end.
    for (int i = 1; i <= pass.set_ray_count; ++i) {
      out.put_whole(pass.deposit_ray_ends(i));
      for (int c = 1; c <= 3; ++c) out.put(pass.ray_source_table(c, i));
    }
  } else {
    for (int k = 0; k <= n; ++k) out.put(charge(k));
    for (std::size_t c = 0; c < 3; ++c) {
      for (int k = 0; k <= n; ++k) {
        const std::size_t cell = static_cast<std::size_t>(k);
        out.put(cell < sc.cell_points.size() ? sc.cell_points[cell][c] : 0.0);
      }
    }
    for (std::size_t c = 0; c < 3; ++c) out.put(sc.mesh_origin[c]);
    for (std::size_t c = 0; c < 3; ++c) {
      out.put_whole(sc.mesh_counts[c]);
      out.put_whole(sc.mesh_offsets[c]);
    }
  }
}

}  // namespace tyx
