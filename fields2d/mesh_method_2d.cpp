/*
 * Keeps the potentials and fields already computed at mesh nodes, so that each node costs its
 * direct sum once. MESH_V and MESH_E fold a node into the positive half of each symmetric axis,
 * look up its integer code in a sorted table and compute the values only on a miss. In the
 * oscillating mode an entry holds two parts that are combined with the current time factor at each
 * read, so it stays usable as time advances. The tables do not record which charges they were
 * filled with; reset_mesh_2d has to be called when the charges change.
 */
#include "fields2d/mesh_method_2d.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include "common/fortran_format.hpp"
#include "fields3d/charge_messages.hpp"
#include "fields3d/find_address.hpp"
#include "fields3d/side_files.hpp"

namespace tyx::fields2d {

namespace {

// A scaled distance from the origin beyond this many spacings cannot be a
// node index (the limit of 32767 nodes per axis lies far below).
constexpr double most_scaled_distance = 1.0e9;

std::string axis_text_2d(int axis) {
  return std::string("The number of mesh points in ") + (axis == 1 ? "r" : "z") +
         " direction\nis too large, see Help.";
}

int capacity_in_force(const PointFieldRecords2d& rec) {
  return rec.mesh_oscillating != 0 ? MeshStore2d::capacity_oscillating : MeshStore2d::capacity;
}

// A cache that was never reset, or was filled for the other mode, starts
// empty with the plain coding.
void prepare(MeshCodeTable& t, int width, int oscillating) {
  // The table is kept when its width and mode fit and its values match its keys in number. The
  // charges are not compared.
  if (t.width == width && t.sine == oscillating &&
      t.values.size() == t.keys.size() * static_cast<std::size_t>(width))
    return;
  // Keys and coding have to be cleared together, since a key means a node only under the
  // multipliers and offsets it was made with.
  t.keys.clear();
  t.values.clear();
  t.multipliers = {1, 1, 1};
  t.offsets = {0, 0, 0};
  t.width = width;
  t.sine = oscillating;
  t.search = {};
}

std::int32_t encode(const MeshCodeTable& t, int i1, int i2) {
  // With multiplier 100 and offsets 10 and 20, node (3, -5) becomes 13 x 100 + 15 = 1315. Codes
  // are unique only while i2 plus its offset lies from 0 to below the multiplier. The sum is
  // formed in 64 bits and then narrowed.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(i1 + t.offsets[0]) * t.multipliers[1] + i2 +
                                   t.offsets[1]);
}

std::span<const double> part(const std::vector<double>& v, int nseg) {
  // A negative nseg gives an empty span, and a vector shorter than nseg is taken as far as it
  // goes.
  return {v.data(), std::min(v.size(), static_cast<std::size_t>(nseg < 0 ? 0 : nseg))};
}

void new_potential(FieldContext2d& ctx, const Point2d& p, std::span<const double> q, int nseg, int sc_switch,
                   double* out) {
  PointFieldRecords2d& rec = ctx.records;
  // Slot 0 is the constant part and slot 1 the part multiplied by the time factor. Neither the
  // potential offset nor space charge enters in this mode.
  if (rec.mesh_oscillating != 0) {
    out[0] = CALC_V(ctx, p, nseg, part(rec.mesh_b, nseg), 0);
    out[1] = CALC_V(ctx, p, nseg, part(rec.mesh_a, nseg), 0);
    return;
  }
  double V = CALC_V(ctx, p, nseg, q, 0) + rec.potential_offset;
  if (sc_switch >= 1) V += SPCH_V(ctx, p);
  out[0] = V;
}

void new_field(FieldContext2d& ctx, const Point2d& p, std::span<const double> q, int nseg, int sc_switch,
               double* out) {
  PointFieldRecords2d& rec = ctx.records;
  Point2d E{};
  // The slots are Er and Ez of the constant part, then Er and Ez of the part multiplied by the
  // time factor. This mode bypasses FIND_REQU_EFLD and so its records.
  if (rec.mesh_oscillating != 0) {
    CALC_E(ctx, p, E, nseg, part(rec.mesh_b, nseg), 0);
    out[0] = E[0], out[1] = E[1];
    CALC_E(ctx, p, E, nseg, part(rec.mesh_a, nseg), 0);
    out[2] = E[0], out[3] = E[1];
    return;
  }
  FIND_REQU_EFLD(ctx, p, E, nseg, q, sc_switch);
  out[0] = E[0], out[1] = E[1];
}

// The cached values of the folded node p: found, or computed by `compute`
// and inserted in code order.
template <class Compute>
const double* node_values(FieldContext2d& ctx, MeshCodeTable& t, const Point2d& p, Compute compute) {
  Session& session = ctx.session;
  const int i1 = mesh_node_index_2d(ctx, p[0], 0);
  const int i2 = mesh_node_index_2d(ctx, p[1], 1);
  // Has to come before encode, because it may change the coding in order to fit this node.
  TESTBASE(session, {i1, i2, 0}, t, mesh_coding_texts_2d());
  const std::int32_t code = encode(t, i1, i2);
  int found = 0;
  int position = 0;
  code_table_position<std::int32_t>(code, found, position, t.keys, t.last_index(), t.search);
  const std::size_t w = static_cast<std::size_t>(t.width);
  // The pointer leads into the table's own storage and is good only until the next insertion or
  // reset.
  if (found == 1) return t.values.data() + static_cast<std::size_t>(position) * w;

  const int capacity = capacity_in_force(ctx.records);
  // Tested before the values are computed, so a full table ends the run without another direct
  // sum.
  if (static_cast<long long>(t.keys.size()) + 1 > capacity) {
    charge_error(session, fio::write("('maximum number,',I8,', of mesh points exceeded.')", capacity) +
                              "\nSearch for \"maximum...\" in the Help file.");
  }
  std::array<double, 4> v{};
  // Computed before anything is inserted; if it throws, keys and values still match.
  compute(v.data());
  const std::size_t at = static_cast<std::size_t>(position);
  // On a miss `position` is the place that keeps the keys sorted. Keys and values must be inserted
  // at matching places: with width 4, position 3 belongs to values 12 to 15.
  t.keys.insert(t.keys.begin() + static_cast<std::ptrdiff_t>(at), code);
  t.values.insert(t.values.begin() + static_cast<std::ptrdiff_t>(at * w), v.begin(),
                  v.begin() + static_cast<std::ptrdiff_t>(w));
  return t.values.data() + at * w;
}

}  // namespace

const MeshCodingTexts& mesh_coding_texts_2d() {
  static const MeshCodingTexts texts{axis_text_2d,
                                     "the highest number used to code the coordinates of the mesh points will soon\n"
                                     "exceed the maximum possible integer, 2**30"};
  return texts;
}

int mesh_node_index_2d(const FieldContext2d& ctx, double x, int k) {
  const MeshStore2d& m = ctx.records.mesh;
  const std::size_t a = static_cast<std::size_t>(k);
  const double t = (x - m.origin[a] + 1.0e-10) / m.h[a];
  // Written as a negated comparison so that NaN is refused too, before the conversion to an
  // integer.
  if (!(std::fabs(t) < most_scaled_distance)) charge_error(ctx.session, axis_text_2d(k + 1));
  return NEWINT(t);
}

double MESH_V(FieldContext2d& ctx, const Point2d& node, std::span<const double> q, int nseg,
              const std::array<int, 2>& symflags, int sc_switch) {
  PointFieldRecords2d& rec = ctx.records;
  MeshCodeTable& t = rec.mesh.potentials;
  // The width has to agree with the number of values new_potential writes: 2 when oscillating,
  // else 1.
  prepare(t, rec.mesh_oscillating != 0 ? 2 : 1, rec.mesh_oscillating != 0 ? 1 : 0);
  Point2d p = node;
  double sign = 1.0;
  for (std::size_t k = 0; k < 2; ++k) {
    // The potential is multiplied by the symmetry flag at each fold: with flag -1 in z, a value of
    // 5 stored for z = 3 is returned as -5 at z = -3. An axis with flag 0 is not folded.
    if (symflags[k] != 0 && p[k] < 0.0) {
      p[k] = -p[k];
      sign *= symflags[k];
    }
  }
  const double* v = node_values(ctx, t, p, [&](double* out) { new_potential(ctx, p, q, nseg, sc_switch, out); });
  if (rec.mesh_oscillating != 0) return sign * (v[1] * rec.mesh_time_factor + v[0]);
  return sign * v[0];
}

void MESH_E(FieldContext2d& ctx, const Point2d& node, Point2d& E, std::span<const double> q, int nseg,
            const std::array<int, 2>& symflags, int sc_switch) {
  PointFieldRecords2d& rec = ctx.records;
  MeshCodeTable& t = rec.mesh.fields;
  prepare(t, rec.mesh_oscillating != 0 ? 4 : 2, rec.mesh_oscillating != 0 ? 1 : 0);
  Point2d p = node;
  std::array<double, 2> s{1.0, 1.0};
  for (std::size_t k = 0; k < 2; ++k) {
    if (symflags[k] != 0 && p[k] < 0.0) {
      p[k] = -p[k];
      const double F = symflags[k];
      // From V(-x) = F V(x), the component along the folded axis changes by -F and the other by F.
      // A fold in r with F = 1 gives signs (-1, 1); a fold in z with F = -1 gives (-1, 1) as well.
      // Two folds multiply.
      s[k] = -F * s[k];
      s[1 - k] = F * s[1 - k];
    }
  }
  const double* v = node_values(ctx, t, p, [&](double* out) { new_field(ctx, p, q, nseg, sc_switch, out); });
  if (rec.mesh_oscillating != 0) {
    const double w = rec.mesh_time_factor;
    E = {s[0] * (v[2] * w + v[0]), s[1] * (v[3] * w + v[1])};
    return;
  }
  E = {s[0] * v[0], s[1] * v[1]};
}

void FIND_REQU_EFLD(FieldContext2d& ctx, const Point2d& point, Point2d& E, int nseg, std::span<const double> q,
                    int sc_switch) {
  MeshStore2d& m = ctx.records.mesh;
  const auto direct = [&] {
    CALC_E(ctx, point, E, nseg, q, sc_switch);
    if (sc_switch >= 1) {
      Point2d Es{};
      SPCH_E(ctx, point, Es);
      E[0] += Es[0];
      E[1] += Es[1];
    }
  };
  // Without the improvement, with the record limit reached or with a space-charge matrix, the
  // field is computed and the records are left alone.
  if (m.near_axis_improvement == 0 || m.record_counter >= m.record_limit || m.space_charge_matrix != 0) {
    direct();
    return;
  }
  int status = 0;
  // Passes before 2 compute the field and store both components; later passes read them back in
  // place of computing. The records carry no position, so the later pass has to request the same
  // nodes in the same order, and the counter must be set back between passes.
  if (m.pass_counter < 2) {
    direct();
    for (double& c : E) {
      // A copy is passed so that the write cannot alter the field being returned.
      double value = c;
      READWRITE_BINARY(ctx.session, channel::ray_coordinates, "write", m.record_counter, status, value);
      if (status != 0) charge_error(ctx.session, "The near-axis field records could not be written\nto the Ray coordinates file.");
      ++m.record_counter;
    }
    return;
  }
  for (double& c : E) {
    READWRITE_BINARY(ctx.session, channel::ray_coordinates, "read ", m.record_counter, status, c);
    if (status != 0) charge_error(ctx.session, "The near-axis field records could not be read\nfrom the Ray coordinates file.");
    ++m.record_counter;
  }
}

void reset_mesh_2d(FieldContext2d& ctx, const Point2d& start, std::span<const double> q, int nseg,
                   const std::array<int, 2>& symflags, int sc_switch) {
  PointFieldRecords2d& rec = ctx.records;
  MeshStore2d& m = rec.mesh;
  for (std::size_t k = 0; k < 2; ++k) {
    const double t = (start[k] + 1.0e-10) / m.h[k];
    if (!(std::fabs(t) < most_scaled_distance)) charge_error(ctx.session, axis_text_2d(static_cast<int>(k) + 1));
    // The origin is placed on a whole multiple of the spacing: index 2 with h = 0.5 puts it at
    // 1.0.
    m.origin[k] = NEWINT(t) * m.h[k];
    // On a symmetric axis the origin must lie in the half into which MESH_V and MESH_E fold their
    // nodes.
    if (symflags[k] != 0) m.origin[k] = std::fabs(m.origin[k]);
  }
  const int osc = rec.mesh_oscillating != 0 ? 1 : 0;
  const auto restart = [&](MeshCodeTable& t, int width) {
    t.width = -1;  // forces the plain coding and an empty table
    prepare(t, width, osc);
    // Under the plain coding the origin is node (0, 0) with code 0, so it is entered directly; its
    // values are filled in by the calls below.
    t.keys.push_back(0);
    t.values.assign(static_cast<std::size_t>(width), 0.0);
  };
  const Point2d o{m.origin[0], m.origin[1]};
  restart(m.potentials, osc != 0 ? 2 : 1);
  new_potential(ctx, o, q, nseg, sc_switch, m.potentials.values.data());
  restart(m.fields, osc != 0 ? 4 : 2);
  // Outside the oscillating mode this goes through FIND_REQU_EFLD, so the origin takes its place
  // in the record order and the record counter has to be right before the reset.
  new_field(ctx, o, q, nseg, sc_switch, m.fields.values.data());
}

int field_node_slot_2d(FieldContext2d& ctx, int i1, int i2) {
  MeshCodeTable& t = ctx.records.mesh.fields;
  if (t.keys.empty()) return -1;
  const long long a = static_cast<long long>(i1) + t.offsets[0];
  const long long b = static_cast<long long>(i2) + t.offsets[1];
  // An index outside the coded range would share its code with another node: with multiplier 10
  // and no offsets, (0, 12) and (1, 2) both give 12. Such a node cannot be in the table, so -1 is
  // returned.
  if (a < 0 || b < 0 || a >= t.multipliers[0] || b >= t.multipliers[1]) return -1;
  const std::int32_t code = encode(t, i1, i2);
  int found = 0;
  int position = 0;
  code_table_position<std::int32_t>(code, found, position, t.keys, t.last_index(), t.search);
  // The slot counts entries, not values; the entry begins at slot times width in `values`.
  return found == 1 ? position : -1;
}

}  // namespace tyx::fields2d
