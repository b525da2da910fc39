#include "fields3d/mesh_method.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "fields3d/field_at_point.hpp"
#include "fields3d/potential_at_point.hpp"

namespace tyx {

namespace {

// ln(M1) + ln(M2) + ln(M3) of a coding may not exceed this: a little below
// 30 ln 2, so that every code stays below 2^30.
constexpr double most_code_logarithm = 20.79431541679836;
// A scaled distance from the origin beyond this many mesh sizes cannot be
// a node index (the limit of 32767 positions per axis lies far below).
constexpr double most_scaled_distance = 1.0e9;

[[noreturn]] void mesh_error(Session& session, const std::string& records) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, records);
  STOP_MESSAGE2(session, lines);
}

std::string axis_range_text(int axis) {
  return fio::write("('The number of mesh points in direction ',I1,' (1,2,3=x,y,z) is too large: 32768')", axis) +
         "\nIs there helical motion in a magnetic field and the step length\n"
         "contains too many rotations\n"
         "-which can cause the integration routine to fail, for unknown reasons.";
}

[[noreturn]] void axis_range_error(Session& session, int axis) { mesh_error(session, axis_range_text(axis)); }

constexpr const char* code_range_text =
    "The highest number used to code the coordinates of the mesh points will soon\n"
    "exceed the maximum possible integer, 2**30\n"
    "Try using a larger mesh size.\n"
    "Or is there helical motion in a magnetic field and the step length\n"
    "contains too many rotations\n"
    "-which can cause the integration routine to fail, for unknown reasons.";

[[noreturn]] void table_full_error(Session& session, bool field_table) {
  std::string text = fio::write("('Maximum number,',I8,', of mesh points exceeded.')", MeshCodeTable::max_values);
  if (field_table) text += "\nSearch for \"maximum...\" in the Help menu.";
  mesh_error(session, text);
}

// The index of the lattice plane at or below coordinate x on axis a: the
// floor of the scaled distance from the origin; the 1e-10 puts a point on a
// node into the cell that starts at that node.
int node_index(Session& session, const MeshParams& mesh, const Vec3& x, int a) {
  const std::size_t i = static_cast<std::size_t>(a);
  const double t = (x[a] - mesh.origin[i] + 1.0e-10) / mesh.h[i];
  if (!(std::fabs(t) < most_scaled_distance)) axis_range_error(session, a + 1);
  return NEWINT(t);
}

// The fold of a node into the minimum sector: the folded point, the factor
// of the potential, the signs of the field components and the exchange.
struct Fold {
  Vec3 p;
  double factor = 1.0;
  std::array<double, 3> sign{1.0, 1.0, 1.0};
  bool exchanged = false;
  double s4 = 1.0;
};

Fold fold(const Vec3& point, const SymmetryIntegers& s) {
  Fold f;
  f.p = point;
  for (int a = 0; a < 3; ++a) {
    const double sa = s[static_cast<std::size_t>(a)];
    if (sa != 0.0 && f.p[a] < 0.0) {
      f.p[a] = -f.p[a];
      f.factor *= sa;
      for (int b = 0; b < 3; ++b) f.sign[static_cast<std::size_t>(b)] *= b == a ? -sa : sa;
    }
  }
  if (s[3] != 0 && f.p.x < f.p.y) {
    std::swap(f.p.x, f.p.y);
    f.factor *= s[3];
    f.exchanged = true;
    f.s4 = s[3];
  }
  return f;
}

// The field of the folded node taken back to the node asked for.
Vec3 unfold(const Fold& f, const Vec3& E) {
  Vec3 e = E;
  if (f.exchanged) e = {f.s4 * E.y, f.s4 * E.x, f.s4 * E.z};
  return {e.x * f.sign[0], e.y * f.sign[1], e.z * f.sign[2]};
}

// A table that was never reset, or was filled for the other mode, starts
// empty with the plain coding.
void prepare(MeshCodeTable& t, int width, int sine) {
  if (t.width == width && t.sine == sine && t.values.size() == t.keys.size() * static_cast<std::size_t>(width)) return;
  t.keys.clear();
  t.values.clear();
  t.multipliers = {1, 1, 1};
  t.offsets = {0, 0, 0};
  t.width = width;
  t.sine = sine;
  t.search = {};
}

std::int32_t encode(const MeshCodeTable& t, const std::array<int, 3>& i) {
  const std::int64_t c = (static_cast<std::int64_t>(i[0] + t.offsets[0]) * t.multipliers[1] + i[1] + t.offsets[1]) *
                             t.multipliers[2] +
                         i[2] + t.offsets[2];
  return static_cast<std::int32_t>(c);
}

// The segment counts that the charge sets given can serve.
int usable_count(int n, std::span<const double> q) { return std::min(n, static_cast<int>(q.size())); }

// The values of a new node at the folded point p: the potential (and in
// sine mode its amplitude part) into out.
void new_potential(FieldContext& ctx, const Vec3& p, std::span<double> charges, int n, const SymmetryIntegers& s,
                   int iteration, int sine, double* out) {
  FieldRecords& rec = ctx.records;
  if (sine != 0) {
    // Neither the potential offset nor the ray space charge: the offset is 0
    // for time-dependent voltages, and the ray space charge does not follow
    // the wave form.
    out[0] = CALC_V(ctx, p, usable_count(n, rec.sine.steady), rec.sine.steady, 0, 0);
    out[1] = CALC_V(ctx, p, usable_count(n, rec.sine.amplitude), rec.sine.amplitude, 0, 0);
    return;
  }
  double V = CALC_V(ctx, p, usable_count(n, charges), charges, 0, 0) + rec.charge_options.potential_offset;
  if (iteration >= 1 && ctx.services.spch_v) V += ctx.services.spch_v(p, s);
  out[0] = V;
}

void new_field(FieldContext& ctx, const Vec3& p, std::span<double> charges, int n, const SymmetryIntegers& s,
               int iteration, int sine, double* out) {
  FieldRecords& rec = ctx.records;
  const auto put = [](double* o, const Vec3& E) {
    o[0] = E.x;
    o[1] = E.y;
    o[2] = E.z;
  };
  if (sine != 0) {
    put(out, CALC_E(ctx, p, usable_count(n, rec.sine.steady), rec.sine.steady, iteration, 0, 0, 0));
    put(out + 3, CALC_E(ctx, p, usable_count(n, rec.sine.amplitude), rec.sine.amplitude, iteration, 0, 0, 0));
    return;
  }
  Vec3 E = CALC_E(ctx, p, usable_count(n, charges), charges, iteration, 0, 0, 0);
  if (iteration >= 1 && ctx.services.spch_e) E += ctx.services.spch_e(p, s, iteration);
  put(out, E);
}

// The cached values of the folded node p: found, or computed by `compute`
// and inserted in code order. Returns the node's first value.
template <class Compute>
const double* node_values(FieldContext& ctx, MeshCodeTable& t, const Vec3& p, bool field_table, Compute compute) {
  Session& session = ctx.session;
  const MeshParams& mesh = ctx.records.mesh;
  const std::array<int, 3> i{node_index(session, mesh, p, 0), node_index(session, mesh, p, 1),
                             node_index(session, mesh, p, 2)};
  TESTBASE(session, i, t);
  const std::int32_t code = encode(t, i);
  int found = 0;
  int position = 0;
  code_table_position<std::int32_t>(code, found, position, t.keys, t.last_index(), t.search);
  const std::size_t w = static_cast<std::size_t>(t.width);
  if (found == 1) return t.values.data() + static_cast<std::size_t>(position) * w;

  const long long nodes_after = static_cast<long long>(t.keys.size()) + 1;
  if (nodes_after * (t.sine != 0 ? 2 : 1) > MeshCodeTable::max_values) table_full_error(session, field_table);
  std::array<double, 6> v{};
  compute(v.data());
  const std::size_t at = static_cast<std::size_t>(position);
  t.keys.insert(t.keys.begin() + static_cast<std::ptrdiff_t>(at), code);
  t.values.insert(t.values.begin() + static_cast<std::ptrdiff_t>(at * w), v.begin(),
                  v.begin() + static_cast<std::ptrdiff_t>(w));
  return t.values.data() + at * w;
}

}  // namespace

void TESTBASE(Session& session, const std::array<int, 3>& i, MeshCodeTable& table) {
  static const MeshCodingTexts texts3d{axis_range_text, code_range_text};
  TESTBASE(session, i, table, texts3d);
}

void TESTBASE(Session& session, const std::array<int, 3>& i, MeshCodeTable& table, const MeshCodingTexts& texts) {
  std::array<long long, 3> M{};
  std::array<long long, 3> B{};
  bool change = false;
  for (int a = 0; a < 3; ++a) {
    const std::size_t k = static_cast<std::size_t>(a);
    M[k] = table.multipliers[k];
    B[k] = table.offsets[k];
    const long long ia = i[k];
    if (ia < -B[k]) {
      M[k] = M[k] + (-ia - B[k]);
      B[k] = -ia;
      change = true;
    } else if (B[k] + ia + 1 > M[k]) {
      M[k] = B[k] + ia + 1;
      change = true;
    }
  }
  if (!change) return;
  for (int a = 0; a < 3; ++a) {
    if (M[static_cast<std::size_t>(a)] > MeshCodeTable::max_axis_positions) {
      mesh_error(session, texts.axis_too_large != nullptr ? texts.axis_too_large(a + 1) : axis_range_text(a + 1));
    }
  }
  if (std::log(static_cast<double>(M[0])) + std::log(static_cast<double>(M[1])) +
          std::log(static_cast<double>(M[2])) >
      most_code_logarithm) {
    mesh_error(session, texts.code_too_large.empty() ? std::string(code_range_text) : texts.code_too_large);
  }
  // Recode every key: decode with the old coding, code with the new one.
  const long long oldM2 = table.multipliers[1];
  const long long oldM3 = table.multipliers[2];
  for (std::int32_t& key : table.keys) {
    const long long c = key;
    const long long i1 = c / (oldM2 * oldM3);
    const long long r = c - oldM2 * oldM3 * i1;
    const long long i2 = r / oldM3;
    const long long i3 = r - oldM3 * i2;
    const long long j1 = i1 - table.offsets[0];
    const long long j2 = i2 - table.offsets[1];
    const long long j3 = i3 - table.offsets[2];
    key = static_cast<std::int32_t>(((j1 + B[0]) * M[1] + j2 + B[1]) * M[2] + j3 + B[2]);
  }
  for (std::size_t k = 0; k < 3; ++k) {
    table.multipliers[k] = static_cast<int>(M[k]);
    table.offsets[k] = static_cast<int>(B[k]);
  }
}

double MESH_V(FieldContext& ctx, const Vec3& point, std::span<double> charges, int n, const SymmetryIntegers& s,
              int iteration) {
  FieldRecords& rec = ctx.records;
  const int sine = rec.sine_mesh_mode != 0 ? 1 : 0;
  PotentialMesh& t = rec.potential_mesh;
  prepare(t, sine != 0 ? 2 : 1, sine);
  const Fold f = fold(point, s);
  const double* v = node_values(ctx, t, f.p, false, [&](double* out) {
    new_potential(ctx, f.p, charges, n, s, iteration, sine, out);
  });
  if (sine != 0) return f.factor * (v[0] + rec.sine.wave_factor * v[1]);
  return f.factor * v[0];
}

Vec3 MESH_E(FieldContext& ctx, const Vec3& point, std::span<double> charges, int n, const SymmetryIntegers& s,
            int iteration) {
  FieldRecords& rec = ctx.records;
  const int sine = rec.sine_mesh_mode != 0 ? 1 : 0;
  FieldMesh& t = rec.field_mesh;
  prepare(t, sine != 0 ? 6 : 3, sine);
  const Fold f = fold(point, s);
  const double* v = node_values(ctx, t, f.p, true, [&](double* out) {
    new_field(ctx, f.p, charges, n, s, iteration, sine, out);
  });
  Vec3 E{v[0], v[1], v[2]};
  if (sine != 0) E += rec.sine.wave_factor * Vec3{v[3], v[4], v[5]};
  return unfold(f, E);
}

void reset_mesh_caches(FieldContext& ctx, const Vec3& start, std::span<double> charges, int n,
                       const SymmetryIntegers& s, int iteration) {
  FieldRecords& rec = ctx.records;
  MeshParams& mesh = rec.mesh;
  for (int a = 0; a < 3; ++a) {
    const std::size_t i = static_cast<std::size_t>(a);
    const double t = (start[a] + 1.0e-10) / mesh.h[i];
    if (!(std::fabs(t) < most_scaled_distance)) axis_range_error(ctx.session, a + 1);
    mesh.origin[i] = NEWINT(t) * mesh.h[i];
    if (s[i] != 0) mesh.origin[i] = std::fabs(mesh.origin[i]);
  }
  if (s[3] != 0 && mesh.origin[0] < mesh.origin[1]) std::swap(mesh.origin[0], mesh.origin[1]);

  const int sine = rec.sine_mesh_mode != 0 ? 1 : 0;
  const Vec3 o{mesh.origin[0], mesh.origin[1], mesh.origin[2]};
  const auto restart = [&](MeshCodeTable& t, int width) {
    t.width = -1;  // forces the plain coding and an empty table
    prepare(t, width, sine);
    t.keys.push_back(0);
    t.values.resize(static_cast<std::size_t>(width));
  };
  restart(rec.potential_mesh, sine != 0 ? 2 : 1);
  new_potential(ctx, o, charges, n, s, iteration, sine, rec.potential_mesh.values.data());
  restart(rec.field_mesh, sine != 0 ? 6 : 3);
  new_field(ctx, o, charges, n, s, iteration, sine, rec.field_mesh.values.data());
}

MeshCell mesh_cell(FieldContext& ctx, const Vec3& p) {
  const MeshParams& mesh = ctx.records.mesh;
  MeshCell cell;
  for (int a = 0; a < 3; ++a) {
    const std::size_t i = static_cast<std::size_t>(a);
    const int k = node_index(ctx.session, mesh, p, a);
    cell.corner[a] = k * mesh.h[i] + mesh.origin[i];
    cell.fraction[i] = (p[a] - cell.corner[a]) / mesh.h[i];
  }
  return cell;
}

}  // namespace tyx
