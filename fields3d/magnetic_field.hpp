// The magnetic field of a run: `BFIELD` gives the flux density B (tesla) at
// a point (mm) as the sum over the run's magnetic items (`MagneticItems`),
// each multiplied by its scale factor (`MagneticScale`: the total factor, or
// the factor of the item's quarter), or the vector potential instead.
//
// The geometric items are evaluated by the element formulas
// (magnetic_elements.hpp), the grid items by `BGRID` (magnetic_grid.hpp)
// and a user-supplied item by `USERB`, which calls the user plug-in through
// `USERBC`; a user field can be tested for zero divergence and curl at every
// point where it is evaluated (`TESTUB`).
//
// For the ray tracer, the field output and the plots:
//   Vec3 B = BFIELD(ctx, point_mm);                       // tesla
//   Vec3 A = BFIELD(ctx, point_mm, MagneticQuantity::vector_potential);
// The magnetic items do not depend on time. The vector potential is given
// times 1000, in T mm, so that its curl in millimetres is B in tesla. With
// no items B is 0. A component below 1e-10 of the largest component is
// returned as exactly 0. The constants of the items are prepared once when
// the magnetic section has been read (`prepare_magnetic_elements`); BFIELD
// prepares them itself when the item count differs from the prepared one.
//
// At the edges: a user or grid item refuses the vector potential ("Cannot
// use magnetic vector option with user-supplied fields."); a point at a
// point dipole, outside a grid (without the "ignore missing data" option),
// an error of the user routine or a failed divergence-and-curl test stops
// the run (STOP_MESSAGE2, which unwinds). The grid file is read at the first
// evaluation of a grid item after the run driver opened it. After that,
// evaluations read the shared records only, but for the once-per-run
// warning of a grid point without a value (a box on the calling thread);
// each context keeps its own search position in a grid's table, so rays
// traced side by side each take a context of their own.
#pragma once

#include <functional>
#include <vector>

#include "common/message_lines.hpp"
#include "common/session.hpp"
#include "common/vec3.hpp"
#include "fields3d/magnetic_elements.hpp"
#include "fields3d/magnetic_grid.hpp"
#include "fields3d/neighbour_records.hpp"
#include "records3d/magnetic_records.hpp"

namespace tyx {

// The type codes of the magnetic items.
namespace magnetic_kind {
inline constexpr int user = 1;
inline constexpr int uniform = 2;
inline constexpr int hoop = 3;
inline constexpr int solenoid = 4;
inline constexpr int straight = 5;
inline constexpr int dipole = 6;
inline constexpr int arc = 7;
inline constexpr int grid_3d = 8;
inline constexpr int grid_3d_incomplete = 9;
inline constexpr int grid_2d = 10;
inline constexpr int grid_2d_incomplete = 11;
inline constexpr int coiled_solenoid = 12;
inline constexpr int helix = 13;
}  // namespace magnetic_kind

// The constants of every item, in item order: item k's hoops and straight
// pieces are the ranges given by its entry.
struct MagneticElements {
  struct Item {
    int kind = 0;
    int first = 0;  // first hoop or piece
    int count = 0;  // hoops or pieces
    Vec3 uniform;   // uniform field (T)
    DipoleElement dipole;
  };
  int item_count = -1;  // -1: not prepared
  std::vector<Item> items;
  std::vector<HoopElement> hoops;
  std::vector<StraightElement> pieces;
};

// The routine of the plug-in glue that the user magnetic field calls:
// USERBC runs the user routine with mode 0 on the block in place (the
// position, the output triple, the block values and the integers) and
// copies block value 9 back when it is above 1e9 (an error of the user
// routine). The run driver binds it to the program's glue at every run;
// until then (records made outside a run) no user routine can be called,
// and the call reports an error of the user routine, so that a user field
// item stops the run instead of giving a field of zero.
struct MagneticServices {
  std::function<void(UserRoutineBlock& block)> USERBC;
  MagneticServices();
};

// What the magnetic routines keep for a run besides the items: the prepared
// constants, the grid, the glue and the routines' own message lines.
struct MagneticFieldRecords {
  MagneticElements elements;
  MagneticGridData grid;
  MagneticServices services;
  MessageLines lines;
};

struct MagneticContext {
  Session& session;
  // The items (their tiny sizes and positions are replaced by 1e-15 when
  // their constants are prepared; a grid item's first value receives the
  // grid file's scale factor).
  MagneticItems& items;
  const MagneticScale& scale;
  MagneticFieldRecords& records;
  UserRoutineBlock& block;  // the user plug-in's block
  int output_headers = 1;   // 1: reports go to the ray output file too
  // Where this caller's last search of an incomplete grid's table ended
  // (it only steers the next one).
  FindAddressMemory grid_search{};
};

// The constants of items 1 to item_count. Replaces every one of S2, S3 and
// A1..A6 (A7..A9 of a coiled solenoid, S4..S6 of an arc) whose magnitude is
// below 1e-15 by 1e-15, in the items too, as the evaluation would.
void prepare_magnetic_elements(MagneticItems& items, MagneticElements& elements);

// The constants of item k alone (the checks of the section reader use them).
MagneticElements prepared_item(MagneticItems& items, int k);
// True when every constant of the prepared items is finite.
bool all_finite(const MagneticElements& elements);

// B (T) at `point` (mm), or the vector potential times 1000 (T mm), with the
// divergence-and-curl test of a user field at differentiation length
// `differentiation_length` (mm) whenever `tolerance` is below 1.
Vec3 BFIELD(MagneticContext& ctx, const Vec3& point, double differentiation_length, double tolerance,
            MagneticQuantity quantity = MagneticQuantity::flux_density);
// The same with the test's length and tolerance of the items' record (the
// last user or grid item's test line; 10, no test, while rays are traced).
Vec3 BFIELD(MagneticContext& ctx, const Vec3& point, MagneticQuantity quantity = MagneticQuantity::flux_density);

// The user field (T) at `point` (mm) from the user plug-in, with the three
// whole numbers and nine reals of the item. Stops the run when the routine
// reports an error (block value 9 above 1e9 after the call).
Vec3 USERB(MagneticContext& ctx, const Vec3& point, const std::array<int, 3>& integers,
           const std::array<double, 9>& reals);

// The divergence and curl of the user field at `point` (mm) by central
// differences of step h (mm): the run stops when |div B|/|B| or a component
// |curl B|/|B| (per mm) exceeds `tolerance`. No test when the tolerance is 1
// or more, or where |B|^2 < 1e-20. Returns |B| at the point.
double TESTUB(MagneticContext& ctx, const Vec3& point, double h, double tolerance, const std::array<int, 3>& integers,
              const std::array<double, 9>& reals);

}  // namespace tyx
