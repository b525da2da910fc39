/*
 * Sums the fields of a run's magnetic items at one point, in two stages. Preparation walks the
 * items once, replaces tiny sizes in them, converts lengths to metres and appends hoops and
 * straight pieces to shared vectors, leaving each item an index range into them. Evaluation
 * prepares again if the item count has changed, then adds the items' values, each scaled. User and
 * grid items have no prepared constants: they work from the item record and the point in
 * millimetres at each call. A refused request or a failed check ends in the local stop routine,
 * which does not return.
 */
#include "fields3d/magnetic_field.hpp"

#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"

namespace tyx {

namespace {

constexpr double mm = 0.001;  // metres per millimetre

// Sizes and positions below 1e-15 in magnitude are taken as 1e-15, so that
// no element divides by an exact zero.
void replace_tiny(double& x) {
  // The sign is lost: -1e-16 becomes +1e-15. The test is made on the value as entered, so a length
  // in millimetres ends up as 1e-18 m.
  if (std::fabs(x) < 1e-15) x = 1e-15;
}

Vec3 point_of(const MagneticItems& m, int first, int k) {
  return {m.item_coords(first, k), m.item_coords(first + 1, k), m.item_coords(first + 2, k)};
}

// The whole number of a real as the user wrote it: 0.1 towards its sign is
// added before truncation toward zero, so that -1 read as -0.9999999 stays
// -1 (adding +0.1 to every value would turn a typed -1 into 0); saturated at
// the range of a 4-byte integer.
int whole_number_of(double x) {
  // For example 2.9999999 becomes 3.0999999 and gives 3, while 2.5 becomes 2.6 and gives 2.
  const double nudged = x < 0.0 ? x - 0.1 : x + 0.1;
  return static_cast<int>(std::clamp(nudged, -2147483648.0, 2147483647.0));
}

// Relies on the four grid codes being consecutive, 8 to 11; a new code placed between them would
// count as a grid.
bool is_grid(int kind) { return kind >= magnetic_kind::grid_3d && kind <= magnetic_kind::grid_2d_incomplete; }

// Adds exactly one entry to the items whatever the kind, so that entry k - 1 belongs to item k
// when the caller goes through them in order.
void prepare_item(MagneticItems& m, int k, MagneticElements& e) {
  const int kind = m.item_kind(k);
  // These replacements write into the item record and must come before the reads below. They do
  // not look at the kind: a user item's whole numbers still come out as 0, because 1e-15 + 0.1
  // truncates to 0, but a zero among its position values reaches the user routine as 1e-15.
  replace_tiny(m.item_values(2, k));
  replace_tiny(m.item_values(3, k));
  for (int j = 1; j <= 6; ++j) replace_tiny(m.item_coords(j, k));
  if (kind == magnetic_kind::coiled_solenoid) {
    for (int j = 7; j <= 9; ++j) replace_tiny(m.item_coords(j, k));
  }
  if (kind == magnetic_kind::arc) {
    for (int j = 4; j <= 6; ++j) replace_tiny(m.item_values(j, k));
  }

  const double I = m.item_values(1, k);
  const double R = mm * m.item_values(2, k);
  // Value 3 is a length for solenoids only. The arc and helix cases pass the same value on without
  // the factor mm, so they read it from the item again.
  const double R2 = mm * m.item_values(3, k);
  const Vec3 A = mm * point_of(m, 1, k);
  const Vec3 B = mm * point_of(m, 4, k);

  MagneticElements::Item item;
  item.kind = kind;
  switch (kind) {
    case magnetic_kind::uniform: item.uniform = uniform_element(I, A, B); break;
    case magnetic_kind::hoop:
      item.first = static_cast<int>(e.hoops.size());
      e.hoops.push_back(hoop_element(I, R, A, B));
      item.count = 1;
      break;
    case magnetic_kind::solenoid:
      item.first = static_cast<int>(e.hoops.size());
      // The number of hoops is decided by the called routine, so the count is taken from the
      // growth of the vector. Ranges are kept as indices because growth may move the elements and
      // would invalidate pointers.
      append_solenoid_hoops(e.hoops, I, R, R2, A, B, m.item_turns(k));
      item.count = static_cast<int>(e.hoops.size()) - item.first;
      break;
    case magnetic_kind::coiled_solenoid:
      item.first = static_cast<int>(e.hoops.size());
      append_coiled_solenoid_hoops(e.hoops, I, R, R2, A, B, mm * point_of(m, 7, k), m.item_turns(k));
      item.count = static_cast<int>(e.hoops.size()) - item.first;
      break;
    case magnetic_kind::straight:
      item.first = static_cast<int>(e.pieces.size());
      e.pieces.push_back(straight_element(I, A, B));
      item.count = 1;
      break;
    case magnetic_kind::arc: {
      const Vec3 C = mm * Vec3{m.item_values(4, k), m.item_values(5, k), m.item_values(6, k)};
      item.first = static_cast<int>(e.pieces.size());
      append_arc_pieces(e.pieces, I, R, m.item_values(3, k), C, A, B);
      item.count = static_cast<int>(e.pieces.size()) - item.first;
      break;
    }
    case magnetic_kind::helix:
      item.first = static_cast<int>(e.pieces.size());
      append_helix_pieces(e.pieces, I, R, m.item_values(3, k), m.item_values(4, k), mm * m.item_values(5, k),
                          mm * m.item_values(6, k));
      item.count = static_cast<int>(e.pieces.size()) - item.first;
      break;
    case magnetic_kind::dipole: item.dipole = dipole_element(I, A, B); break;
    default:  // user and grid items are evaluated by their own routines
      break;
  }
  // Pushed for user and grid items too, with an empty range; leaving them out would shift the
  // entries of all later items.
  e.items.push_back(item);
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const LocalFrame& f) { return finite(f.e1) && finite(f.e2) && finite(f.e3); }

[[noreturn]] void stop(MagneticContext& ctx, std::string_view records) {
  MessageLines& lines = ctx.records.lines;
  CLEAR_S(lines);
  write_message_everywhere(ctx.session, lines, records);
  STOP_MESSAGE2(ctx.session, lines);
}

}  // namespace

// The value 2e10 lies above the 1e9 limit tested in USERB, so an unbound call ends there.
MagneticServices::MagneticServices() : USERBC([](UserRoutineBlock& block) { block.value(9) = 2.0e10; }) {}

void prepare_magnetic_elements(MagneticItems& items, MagneticElements& elements) {
  // Starts from an empty record, whose count is -1. The count is set last, so a preparation that
  // is left early by an exception is repeated at the next evaluation.
  elements = MagneticElements{};
  for (int k = 1; k <= items.item_count; ++k) prepare_item(items, k, elements);
  elements.item_count = items.item_count;
}

// The ranges start at 0 because the vectors hold this item alone, and its entry is the first one
// whatever k is. Tiny values are replaced in the caller's items here as well.
MagneticElements prepared_item(MagneticItems& items, int k) {
  MagneticElements e;
  prepare_item(items, k, e);
  e.item_count = 1;
  return e;
}

bool all_finite(const MagneticElements& elements) {
  for (const MagneticElements::Item& item : elements.items) {
    if (!finite(item.uniform) || !finite(item.dipole.point) || !finite(item.dipole.axis)) return false;
  }
  for (const HoopElement& h : elements.hoops) {
    if (!finite(h.centre) || !finite(h.frame) || !std::isfinite(h.radius)) return false;
  }
  for (const StraightElement& s : elements.pieces) {
    if (!finite(s.first_end) || !finite(s.frame) || !std::isfinite(s.length)) return false;
  }
  return true;
}

Vec3 USERB(MagneticContext& ctx, const Vec3& point, const std::array<int, 3>& integers,
           const std::array<double, 9>& reals) {
  // The block is shared by all calls of a context, so every input is filled in again before each
  // call, and the result is returned as a copy.
  UserRoutineBlock& b = ctx.block;
  b.mode = 0;
  b.position = point;
  b.integers = integers;
  for (int j = 1; j <= 9; ++j) b.value(j) = reals[static_cast<std::size_t>(j - 1)];
  ctx.records.services.USERBC(b);
  if (b.value(9) > 1e9) stop(ctx, "Stopped because of an error\nin User-supplied magnetic field routine");
  return {b.out[0], b.out[1], b.out[2]};
}

// d(a, j) = (B_j(P + h e_a) - B_j(P - h e_a)) / 2h; div B = d(1,1) + d(2,2)
// + d(3,3), curl_j = d(k,l) - d(l,k) for (j,k,l) cyclic.
double TESTUB(MagneticContext& ctx, const Vec3& point, double h, double tolerance, const std::array<int, 3>& integers,
              const std::array<double, 9>& reals) {
  if (tolerance >= 1.0) return 0.0;
  const Vec3 B0 = USERB(ctx, point, integers, reals);
  const double magnitude = norm(B0);
  // Leaves before the divisions by the magnitude below, which is therefore at least 1e-10 T there.
  if (norm2(B0) < 1e-20) return magnitude;
  std::array<Vec3, 3> d{};
  // Six more calls of the user routine, two per axis. Row a of d holds the derivatives of all
  // three components along axis a: with h = 0.1 mm, a difference of 0.0002 T gives 0.001 T per mm.
  for (int a = 0; a < 3; ++a) {
    Vec3 step;
    step[a] = h;
    const Vec3 plus = USERB(ctx, point + step, integers, reals);
    const Vec3 minus = USERB(ctx, point - step, integers, reals);
    d[static_cast<std::size_t>(a)] = (plus - minus) / (2.0 * h);
  }
  const double div = d[0].x + d[1].y + d[2].z;
  const Vec3 curl{d[1].z - d[2].y, d[2].x - d[0].z, d[0].y - d[1].x};
  const bool failed = std::fabs(div) / magnitude > tolerance || std::fabs(curl.x) / magnitude > tolerance ||
                      std::fabs(curl.y) / magnitude > tolerance || std::fabs(curl.z) / magnitude > tolerance;
  if (failed) {
    static const fio::Format report(
        "('div/b or curl/b greater than ',1P,E9.2/'at x,y,z=',3E12.4/"
        "'Is this outside the region in which the field is defined?'/'magnetic field = ',3E12.4/"
        "'curl =           ',3E12.4/'divergence =     ',E12.4)");
    stop(ctx, fio::write(report, tolerance, point.x, point.y, point.z, B0.x, B0.y, B0.z, curl.x, curl.y, curl.z, div));
  }
  return magnitude;
}

Vec3 BFIELD(MagneticContext& ctx, const Vec3& point, MagneticQuantity quantity) {
  return BFIELD(ctx, point, ctx.items.differentiation_length, ctx.items.field_test_tolerance, quantity);
}

Vec3 BFIELD(MagneticContext& ctx, const Vec3& point, double differentiation_length, double tolerance,
            MagneticQuantity quantity) {
  MagneticItems& m = ctx.items;
  MagneticElements& e = ctx.records.elements;
  // Only a change of the count is noticed here. Whoever alters an item and leaves the count as it
  // was must call prepare_magnetic_elements, or the old constants stay in use.
  if (e.item_count != m.item_count) prepare_magnetic_elements(m, e);
  const MagneticScale& scale = ctx.scale;

  // P, in metres, goes to the element formulas; the user routine and the grid take the unconverted
  // point in millimetres.
  Vec3 P = point * mm;
  for (int a = 0; a < 3; ++a)
    if (std::fabs(P[a]) < 1e-15) P[a] = 0.0;

  Vec3 B;
  for (int k = 1; k <= m.item_count; ++k) {
    const MagneticElements::Item& item = e.items[static_cast<std::size_t>(k - 1)];
    const int kind = item.kind;
    if (quantity == MagneticQuantity::vector_potential && (kind == magnetic_kind::user || is_grid(kind))) {
      stop(ctx, "Cannot use magnetic vector option with user-supplied fields.");
    }
    Vec3 value;
    switch (kind) {
      case magnetic_kind::user: {
        // A user item has no geometry: values 1 to 3 are its whole numbers, and values 4 to 6
        // followed by the six coordinates are its nine reals.
        const std::array<int, 3> integers{whole_number_of(m.item_values(1, k)), whole_number_of(m.item_values(2, k)),
                                          whole_number_of(m.item_values(3, k))};
        const std::array<double, 9> reals{m.item_values(4, k), m.item_values(5, k), m.item_values(6, k),
                                          m.item_coords(1, k), m.item_coords(2, k), m.item_coords(3, k),
                                          m.item_coords(4, k), m.item_coords(5, k), m.item_coords(6, k)};
        value = USERB(ctx, point, integers, reals);
        // The test calls the user routine again and overwrites the block, which does no harm
        // because the field was copied out first. Its returned magnitude is not needed; a failure
        // stops the run from inside.
        if (tolerance < 1.0) TESTUB(ctx, point, differentiation_length, tolerance, integers, reals);
        break;
      }
      case magnetic_kind::uniform: value = uniform_value(item.uniform, P, quantity); break;
      case magnetic_kind::hoop:
      case magnetic_kind::solenoid:
      case magnetic_kind::coiled_solenoid:
        // The three coil kinds differ only in how many hoops were prepared, so one sum over the
        // item's range serves them all.
        value = hoops_value(std::span<const HoopElement>(e.hoops).subspan(static_cast<std::size_t>(item.first),
                                                                          static_cast<std::size_t>(item.count)),
                            P, quantity);
        break;
      case magnetic_kind::straight:
      case magnetic_kind::arc:
      case magnetic_kind::helix:
        value = straights_value(std::span<const StraightElement>(e.pieces).subspan(
                                    static_cast<std::size_t>(item.first), static_cast<std::size_t>(item.count)),
                                P, quantity);
        break;
      case magnetic_kind::dipole: value = dipole_value(ctx.session, ctx.records.lines, item.dipole, P, quantity); break;
      default:
        if (is_grid(kind)) {
          // All grid items share the one grid in the records. Item value 1 is passed by reference,
          // since the first call may store the file's scale factor in it.
          value = BGRID(ctx.session, ctx.records.lines, ctx.records.grid, ctx.output_headers, point, kind,
                        m.item_values(1, k), ctx.grid_search);
        }
        break;
    }

    // The total factor takes precedence over the quarters. It is entry 4; quarters 1 to 4 use
    // entries 0 to 3, so quarter 3 takes entry 2, and a quarter number outside 1 to 4 falls back
    // to entry 4.
    if (scale.total_scaling == 1) {
      value *= scale.scale_factor[4];
    } else if (scale.quarter_scaling == 1) {
      const int q = scale.item_quarter(k);
      value *= scale.scale_factor[static_cast<std::size_t>(q >= 1 && q <= 4 ? q - 1 : 4)];
    }
    B += value;
  }

  // Removes rounding residue left by cancelling items: for (1e-12, 0, 0.02) the limit is 2e-12, so
  // x becomes 0. A field of zero passes unchanged, as nothing is below a limit of 0.
  const double largest = std::max({std::fabs(B.x), std::fabs(B.y), std::fabs(B.z)});
  for (int a = 0; a < 3; ++a)
    if (std::fabs(B[a]) < 1e-10 * largest) B[a] = 0.0;
  return B;
}

}  // namespace tyx
