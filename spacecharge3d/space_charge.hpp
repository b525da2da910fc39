// The ray space charge of a run: after every tracing pass the traced rays
// are turned into charge (cubic mesh cells or trajectory tubes), the
// surface charges are corrected for it, and the next pass feels its field.
//
// What is held here and how it behaves at its edges:
//   - Cells (`SpaceChargeMesh`): cubes of edge h that exist only where charge
//     fell, sorted by a coded address (x index first, then y, then z). Each
//     acts as a uniformly charged sphere of the cell's volume (radius
//     0.6343 h) centred on the charge-weighted centre of what fell into it:
//     1/r outside, the inside form within it.
//   - Tubes (`SpaceChargeTubes`): one uniformly charged solid cylinder per
//     ray step. Far away a tube is a point charge (with a quadrupole term
//     where the accuracy asks for it), nearer a line charge, inside itself a
//     solid cylinder or a set of coaxial sub-tubes. A tube of length 0 (two
//     equal stored points, or a step of no duration) is a point charge at
//     its midpoint.
//   - Symmetry images: the planes x = 0, y = 0, z = 0 and x = y in use for
//     the rays each double the charges that act (up to 16 images). Only the
//     rays of the minimum sector are deposited; the images enter through the
//     potential and field, which mirror the field point instead of the
//     charges, so the records are never rewritten and the field routines are
//     read-only (rays may be traced side by side).
//   - Units: lengths mm, times ms, velocities m/s, currents mA, charges
//     coulomb x 1000 (a ray of I mA carries I x t x 0.001 in t ms), potentials
//     V (8.987552e9 x charge / distance), fields V/mm, densities C/m^3.
//   - Speed: the field of up to 125000 cells or 50000 tubes is summed with a
//     spatial index (`SpaceChargeIndex`, built after every deposit). Members
//     near the point take their own forms exactly; a far group whose
//     expansion (its multipoles to the fourth order) leaves out terms below
//     the accuracy eps of the field evaluation is taken as one. Pulsed beams,
//     whose tubes count only inside the present time window, keep the plain
//     sum.
//
// Errors fill the routine's message lines, write them to the information
// box (unit 2) and the ray output file (unit 7) and end the run through
// `STOP_MESSAGE2`.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "common/session.hpp"
#include "common/vec3.hpp"
#include "fields3d/field_context.hpp"
#include "fields3d/reflection_images.hpp"
#include "records3d/drawing_windows.hpp"
#include "records3d/one_based.hpp"
#include "records3d/ray_pass_records.hpp"
#include "records3d/ray_plot_records.hpp"
#include "spacecharge3d/emission_laws.hpp"
#include "spacecharge3d/virtual_cathode_charge.hpp"

namespace tyx {

namespace space_charge {
using tyx::coulomb_factor;
inline constexpr int max_cells = 125000;     // cell entries 0 .. 125000
inline constexpr int max_tubes = 50000;      // tubes 1 .. 50000
inline constexpr int max_pieces = 50000;     // pieces of one ray step among cells
inline constexpr int max_axis_cells = 32767;  // cell indices per axis
inline constexpr double sphere_factor = 0.6343;  // radius of a cell's sphere / h
inline constexpr int max_reflected_rays = 8000;
}  // namespace space_charge

// ---- records -------------------------------------------------------------------

// The space-charge options of the run and the values the set-up derives from
// them (the space-charge line sets the first group; the option lines the
// rest).
struct SpaceChargeRun {
  // From the space-charge line (the run loop sets them).
  int space_charge_on = 0;
  int tube_method = 0;  // 1 trajectory tubes, 0 mesh cells
  int diameter_change = 0;        // zw, zv or zu
  int diameter_follows_beam = 0;  // zv, zu
  int rms_beam_radius = 0;        // zv
  int quantised_charges = 0;
  int stochastic_option = 0;
  int special_stochastic = 0;
  int full_stochastic = 0;
  int stochastic_start_pass = 1;
  int reuse_previous_rays = 0;

  // From the option lines.
  int tube_count = 0;
  double input_diameter = 0.0;       // mm: cell size or tube diameter as read
  double averaging_radius = 0.0;     // mm
  double averaging_diameter = 0.0;   // mm
  double base_averaging_radius = 0.0;  // mm
  double diameter_factor = 0.0;
  std::array<double, 9> region_diameters{};      // mm, step regions 1..9 (index 0 is region 1)
  std::array<double, 9> region_averaging_radii{};  // mm
  // The tracer's copies (it reloads its averaging radius from them at the
  // start of every pass).
  double ray_cell_size = 0.0;
  double ray_averaging_radius = 0.0;

  // Quantised charges: tubes tested, below one quantum, given one quantum.
  std::array<int, 3> quantisation_counts{};
  // The seven saved values of a ray's first point (virtual cathodes).
  std::array<double, ray_point::values> saved_first_point{};
};

// The cell table. Entries 0 .. highest_cell, sorted by strictly increasing
// coded address. The tube method shares cell_size (the tube diameter in
// force), highest_cell (= tube_count after a deposit) and space_charges
// (entry k = tube k).
struct SpaceChargeMesh {
  int highest_cell = 0;
  std::array<int, 3> mesh_extent{1, 1, 1};
  std::array<int, 3> mesh_offset{0, 0, 0};
  double cell_size = 0.0;
  std::array<double, 3> mesh_origin{};
  std::vector<Vec3> cell_points = std::vector<Vec3>(1);     // entry 0 .. highest_cell
  std::vector<double> space_charges = std::vector<double>(1, 0.0);  // entry 0 ..
  int last_cell_found = 0;
  int mesh_frozen = 0;
  int point_outside = 0;

  // The reset before a deposit (and at the start of a run): extents 1,
  // offsets 0, entry 0 the origin with charge 0.
  void reset();
};

// The elements of a tube record, numbered from 1 as the Ray coordinates
// file and the save block lay them out.
namespace tube {
inline constexpr int values = 23;
inline constexpr int start = 1;     // 1-3
inline constexpr int end = 4;       // 4-6
inline constexpr int mid = 7;       // 7-9
inline constexpr int direction = 10;  // 10-12
inline constexpr int length = 13;
inline constexpr int t_start = 14;
inline constexpr int radius = 15;
inline constexpr int v_start = 16;  // 16-18
inline constexpr int v_end = 19;    // 19-21
inline constexpr int t_end = 22;
inline constexpr int ray = 23;      // ray number + 1.0e-6
}  // namespace tube

struct SpaceChargeTubes {
  // 23 reals per tube, tube k (from 1) at element (k - 1) * 23 + e - 1.
  std::vector<double> records;
  // The density region: 'x' box, 'r' cylinder about the z axis, ' ' none;
  // density_limits[m][j]: m = 0 minimum, 1 maximum; j = line 1..3 (index 0..2).
  char density_shape = ' ';
  std::array<std::array<double, 3>, 2> density_limits{};

  int count() const { return static_cast<int>(records.size() / tube::values); }
  double value(int k, int e) const {
    return records[static_cast<std::size_t>(k - 1) * tube::values + static_cast<std::size_t>(e - 1)];
  }
  double& value(int k, int e) {
    return records[static_cast<std::size_t>(k - 1) * tube::values + static_cast<std::size_t>(e - 1)];
  }
  Vec3 vec(int k, int e) const { return {value(k, e), value(k, e + 1), value(k, e + 2)}; }
  int ray_of(int k) const { return static_cast<int>(value(k, tube::ray)); }
};

// The ray tables of the space-charge run (the run loop sets them after each
// pass, the deposit writes ray_first_points(1..)). ray_first_points[0] is
// the number of rays the last deposit took; entry r the first point of ray
// r used for the deposit. Indexed 0 .. 8000.
struct SpaceChargeRayTables {
  std::vector<int> ray_first_points = std::vector<int>(space_charge::max_reflected_rays + 1, 0);
  std::vector<int> tube_ray_last = std::vector<int>(space_charge::max_reflected_rays + 1, 0);
  std::vector<int> tube_ray_first_copy = std::vector<int>(space_charge::max_reflected_rays + 1, 0);
  // Where each ray of the last traced set started (mm), and how many.
  std::vector<Vec3> ray_start_points;
  // The run loop's step before the deposit: ray_first_points[0] = rays,
  // tube_ray_last = their last points, tube_ray_first_copy = the first
  // points of the previous deposit.
  void before_deposit(int set_ray_count, std::span<const int> ray_step_counts);
};

// What the field of the space charge reads besides the charges.
struct SpaceChargeFieldSettings {
  double field_inaccuracy = 1.0e-4;     // the tracer's accuracy for potentials and fields
  double inaccuracy_reference = 3.0;
  int pulsed_beam = 0;
  double pulse_length = 0.0;      // ms
  double pulse_start_time = 0.0;  // ms: the present time of the ray being traced
  double plot_time = 0.0;         // ms: the time at which plots evaluate pulsed tubes
  int tracing_active = 0;
  int exclude_own_tubes = 0;
  int traced_ray = 0;             // the shared ray index: the ray being traced
  // Term-by-term sums (the reference of the grouped sums; pulsed beams
  // always sum term by term).
  int plain_sum = 0;

  double eps() const { return field_inaccuracy / inaccuracy_reference; }
};

class SpaceChargeIndex;  // the spatial index of the field sums

// Everything the space-charge routines share: one per run.
struct SpaceChargeState {
  SpaceChargeRun run;
  SpaceChargeMesh mesh;
  SpaceChargeTubes tubes;
  SpaceChargeRayTables rays;
  SpaceChargeFieldSettings field;
  // Density queries: set by the current-density plots around their queries.
  int current_density_mode = 0;
  Vec3 current_density_vector;  // A/m^2

  // The index of the last deposit (built by `ADD_SPACECHARGE`, or by
  // `rebuild_index` after the tables were filled otherwise, such as the
  // reader of a saved space charge).
  std::shared_ptr<const SpaceChargeIndex> index;
  void rebuild_index();
};

// ---- cells ---------------------------------------------------------------------

// The pieces of one ray step among cells (work tables of 50000 entries).
struct DepositPieces {
  std::vector<std::array<int, 3>> piece_cells = std::vector<std::array<int, 3>>(space_charge::max_pieces);
  std::vector<double> piece_charges = std::vector<double>(space_charge::max_pieces, 0.0);
  std::vector<Vec3> piece_offsets = std::vector<Vec3>(space_charge::max_pieces);
};

// The coded address of the cell holding (x, y, z), after widening the
// covered indices to include it. With mesh_frozen, a point outside sets
// point_outside and gives 0.
int INTEGERPOSN_SC(Session& session, SpaceChargeMesh& mesh, double x, double y, double z);
// The cell entry holding `point`: found 1 and its index, or found 0 and the
// index (0 .. highest + 1) at which it would be inserted.
void FINDADDRESS_SC(Session& session, SpaceChargeMesh& mesh, const Vec3& point, int& found, int& index);
// Splits the charge dq of the step p1 -> p2 among the cells it crosses: n
// pieces, each with its cell indices, charge and midpoint offset in its cell.
void DEPOSIT_CHARGE(Session& session, const SpaceChargeMesh& mesh, double dq, const Vec3& p1, const Vec3& p2,
                    int& n, DepositPieces& pieces);

// ---- tubes ---------------------------------------------------------------------

class BeamRadiusIndex;  // the steps of the beam rays by z

// The records a tube deposit reads besides the tube table.
struct TubeDepositContext {
  // Step regions of the ray options: letter z, t or n, count 0..9, bounds.
  char step_region_letter = ' ';
  int step_region_count = 0;
  std::array<double, 9> region_lower{};
  std::array<double, 9> region_upper{};
  double charge_number = -1.0;
  // The shared ray index (the ray being deposited).
  int ray = 0;
  // The uniform random numbers of the quantisation, in [0, 1).
  std::function<double()> uniform;
  // zv, zu: the rays of the pass before their reflection.
  const RayStartData* points = nullptr;
  int beam_ray_count = 0;
  std::span<const int> beam_ray_ends;
  // The same rays indexed by z (built by the deposit; null: BEAM_RADIUS walks
  // every step).
  const BeamRadiusIndex* beam_index = nullptr;
};

// Adds one tube of charge dq (replaced by the quantisation when on) for the
// step p1 -> p2 (x, y, z mm, vx, vy, vz m/s) at times t1, t2 (ms) with mean
// kinetic energy `energy` (eV).
void DEPOSIT_CHARGE_TUBE(Session& session, SpaceChargeState& sc, const TubeDepositContext& c, double& dq,
                         const std::array<double, 6>& p1, const std::array<double, 6>& p2, double t1, double t2,
                         double energy);
// Fills tube record k from the same values and chooses its radius.
void CREATE_SPTUBE(SpaceChargeState& sc, const TubeDepositContext& c, const std::array<double, 6>& p1,
                   const std::array<double, 6>& p2, double t1, double t2, double energy, int k);

// ---- potential and field ----------------------------------------------------

// The ray being traced when the field is asked for (pulsed beams): its
// number, whose own tubes are left out, and its present time (ms), the
// centre of the time window. Handed in with each evaluation, so rays traced
// side by side each have their own; without it the field settings'
// `traced_ray` and `pulse_start_time` stand for it.
struct SpaceChargeRay {
  int ray = 0;
  double time = 0.0;
};

// Potential (V) of the space charge with its images in the planes S.
double SPCH_V(const SpaceChargeState& sc, const Vec3& point, const SymmetryIntegers& S,
              const SpaceChargeRay* traced = nullptr);
// Field (V/mm); 0 with the full stochastic option from its start pass on.
Vec3 SPCH_E(const SpaceChargeState& sc, const Vec3& point, const SymmetryIntegers& S, int pass,
            const SpaceChargeRay* traced = nullptr);

// One tube of unit charge (1/r far away): mode 'p' potential into V, 'f'
// field into E. Reads tube k of `sc` and never writes it.
void POTFIELD_TUBE(const SpaceChargeState& sc, char mode, const Vec3& point, int k, double& V, Vec3& E);
// The same with the given radius, accuracy 10 eps, no time window and no
// ring subdivision.
void POTFIELD_TUBE2(const SpaceChargeState& sc, char mode, const Vec3& point, int k, double& V, Vec3& E,
                    double radius);
// A solid cylinder of radius R, length L, unit charge, at radial distance
// rho and axial distance z >= 0 from its midpoint: 'p' potential in out1;
// 'f' radial field in out1, axial field in out2.
void AXIS_TUBE(char mode, double rho, double z, double R, double L, double eps, double& out1, double& out2);

// The hooks of the field library (fields3d/neighbour_services.hpp) bound
// to a run's space charge; `traced` (when given) tells at each evaluation
// which ray is being traced and its present time.
void bind_space_charge_field(NeighbourServices& services, const SpaceChargeState& sc,
                             std::function<SpaceChargeRay()> traced = {});

// ---- reflections ---------------------------------------------------------------

struct ReflectionRecords {
  RayPassState& pass;           // set_ray_count, deposit tables, final_ray_values, store_points
  RayStartData& points;         // the point store (ray_step_counts = points.last_point)
  DrawingWindows& drawing;
  std::array<int, 4> view_projection{0, 0, 0, 1};  // ZY, XY, ZX, all three
  int magnetic_case = 0;        // magnetic items present and the ray-symmetry letter c
  int output_headers = 1;
};
// Appends the images of the rays of the pass in the planes in use to the
// point store, draws every ray and image, and extends the per-ray tables.
// test_plane_normal: (a, b, c) of the first test plane.
void REFLECT_IN_SYM(Session& session, ReflectionRecords& r, const std::array<int, 4>& reflection_planes,
                    const Vec3& test_plane_normal);

// ---- surface charges --------------------------------------------------------

// What the recalculation of the surface charges reads besides the space
// charge.
struct SurfaceChargeRecords {
  const SegmentTable& segments;
  const CurvatureTable* curvature = nullptr;  // curved interface segments
  int neumann_present = 0;
  int inverse_stored = 0;         // 1 the file holds the inverse, 0 the LU factors
  int improve_inverse = 0;        // the inverse-improvement option of the segment line
  // The run's inaccuracy of potentials and fields, restored from its saved
  // value (undoing a change made for a cathode set); null: not kept here.
  double* field_inaccuracy = nullptr;
  double field_inaccuracy_saved = 1.0e-4;
  // The potential (V) of the virtual-cathode charges alone at a point
  // (CALC_V with selector -1); null without a space-charge-limited cathode.
  std::function<double(const Vec3&)> virtual_cathode_potential;
};
// New segment charges (1..n) for the applied voltages V with the space
// charge present, from the matrix in the Inverse matrix file (unit 6). A
// conductor segment's right-hand side is its applied voltage less the
// potential of the space charge at its centre; a dielectric interface
// segment (negative first voltage number) keeps its interface condition,
// with the normal field of the space charge on the right-hand side. A short
// or unreadable file is reported, and the processed data, binary, Inverse
// matrix and Ray coordinates files are deleted so that the next run solves
// afresh.
void CALC_CHARGESC(Session& session, SurfaceChargeRecords& r, SpaceChargeState& sc, int n,
                   std::span<double> segment_charges, const AppliedVoltages& V, const SymmetryIntegers& S);

// ---- densities, beam radius, nearest rays ----------------------------------

struct DensityQueryRecords {
  // The point lies in a solid electrode or one of its images (null: none).
  std::function<bool(const Vec3&)> inside_solid;
  int abort_run = 0;
};
// Space-charge density (C/m^3) at a point, or the current density (A/m^2)
// in current-density mode. r: the averaging radius (mm). start_reference:
// the present ray's starting point, or 1.0e10 as x for the nearest start
// point of the last set. Cells: the mesh is searched without growing it
// when frozen.
double SPACE_CHARGE_DENSITY(SpaceChargeState& sc, Session& session, const DensityQueryRecords& q,
                            const Vec3& point, const SymmetryIntegers& ray_symmetries, double r,
                            int exclude_ray, const Vec3& start_reference);
// The density report of the cells inside the density region.
void SPCH_DENSITY(Session& session, const SpaceChargeState& sc, int printing_level, int density_report,
                  int output_headers, int comma_output);
// Radius (mm) where the stored rays cross the plane z: mode 1 the edge of
// the uniform beam with the same mean square radius, otherwise the largest.
double BEAM_RADIUS(double z, const RayStartData& points, double D, int n, std::span<const int> last_points,
                   int mode);

// The 10-entry result tables of `NEAREST_RAYS` (entries 3..10 always keep
// their initial values).
struct NearestRayTables {
  std::array<Vec3, 10> velocities;
  std::array<double, 10> distances{};
  std::array<Vec3, 10> positions;
  std::array<int, 10> ray_numbers{};
};
// The two nearest points of the last deposit's trajectories to P.
void NEAREST_RAYS(const SpaceChargeState& sc, const Vec3& P, const SymmetryIntegers& ray_symmetries,
                  NearestRayTables& out, const OneBasedTable<int>& ray_plane_flags, int cathode_flag);

// ---- set-up and deposit -------------------------------------------------------

// The arguments of `ADD_SPACECHARGE`, by reference, as the run loop passes
// them (the point store and the per-ray tables travel in `pass` and
// `points`; the cathode tables in the cathode record of `emission`).
struct SpaceChargeDepositCall {
  int& pass_count;
  const std::array<int, 4>& ray_symmetries;
  RayPassState& pass;              // store_points, deposit tables, set_ray_count, last_pass, currents, flags
  RayStartData& points;            // RayStartData with ray_step_counts (its last_point)
  int segment_count = 0;           // n
  std::span<double> segment_charges;  // n charges, then the virtual-cathode charges
  DepositPieces& pieces;
  double& cathode_total;           // the running cathode total of this pass
  double& previous_cathode_total;  // that of the pass before
  int& finish;                     // out: the iterations are finished
  std::array<int, 4>& reflection_planes;
  Vec3 test_plane_normal;
  int focus_run = 0;
  double general_reference_length = 1.0e10;
  // Options and records the set-up reads.
  int print_level = 0;
  int output_headers = 1;
  char ray_method = 'd';
  std::array<double, 3> mesh_spacing{};
  double ray_inaccuracy = 1.0e-3;
  double inaccuracy_reference = 3.0;
  double damping_constant = 0.5;
  double particle_mass = electron_mass;
  // Step regions, charge number, quantisation draws (the ray number is set
  // here, ray by ray).
  TubeDepositContext tube_context;
  // The drawing of the rays and their images (null: nothing is drawn), the
  // view in use and the magnetic case of the reflections.
  DrawingWindows* drawing = nullptr;
  std::array<int, 4> view_projection{0, 0, 0, 1};
  int magnetic_reflection = 0;
  // Line 2 of the status box (null: not shown).
  std::function<void(const std::string&)> show_status;
  // The cathode laws (null: no cathode set is traced).
  EmissionRecords* emission = nullptr;
  VirtualCathodeRecords* virtual_cathode = nullptr;
};
// Turns the rays of a pass into space charge (see the file comment).
void ADD_SPACECHARGE(Session& session, SpaceChargeState& sc, SpaceChargeDepositCall& a);

// The values of the space-charge save block of the Ray coordinates file, in
// order: -1.0, the segment charges, 1.0 tubes / 0.0 cells, the count + 0.1,
// cell_size, the charges, then for tubes averaging_radius,
// averaging_diameter, the 23 elements grouped by element, and per ray of
// the set deposit_ray_ends + 0.1 and its start point; for cells the points
// grouped by coordinate, mesh_origin, and per axis extent + 0.1, offset + 0.1 (a
// negative offset - 0.1).
std::vector<double> space_charge_save_block(const SpaceChargeState& sc, std::span<const double> segment_charges,
                                            int segment_count, int set_ray_count,
                                            std::span<const int> deposit_ray_ends);

// The save block read back, value by value from `next` (called once per
// value; it handles read faults itself), after its -1.0 marker: the first
// `segment_count` segment charges into `segment_charges`, then the cells or
// tubes, their charges and the mesh or averaging values into `sc`, and for
// tubes the last point and start point of each of the `set_ray_count` rays
// of the set (the ray tables of the deposit). `sc` is left as a deposit
// leaves it: space charge on, the method of the block, counts, the field
// index rebuilt. False, with `sc` and `segment_charges` in an unspecified
// state, when the values do not fit the layout (a mode other than 0 or 1,
// a count outside the table, a cell size or charge that is not a finite
// number, a mesh extent below 1, ray ends that go backwards); nothing is
// allocated for a count beyond the table.
bool read_space_charge_save_block(const std::function<double()>& next, int segment_count, int set_ray_count,
                                  SpaceChargeState& sc, std::vector<double>& segment_charges);

}  // namespace tyx
