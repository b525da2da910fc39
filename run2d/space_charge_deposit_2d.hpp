// The deposit of tyx2d's ray space charge: the coded cell addresses and
// their search, the split of a ray step among the cells it crosses, the
// trajectory tubes made of the steps, the beam radius at a plane, and the
// deposit of a tracing's rays into cells or tubes.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <vector>

#include "common/coded_cells.hpp"
#include "common/constants.hpp"
#include "common/session.hpp"
#include "run2d/space_charge_2d.hpp"

namespace tyx::run2d {

// A stored ray point: coordinate 1, z, time of flight (ms), one value more.
using StoredRayPoint = std::array<double, 4>;

// ---- cells ------------------------------------------------------------------

// The work tables of one step's pieces (owned by the run loop, sized once).
struct DepositPieces2d {
  DepositPieces2d()
      : cells(static_cast<std::size_t>(most_deposit_pieces_2d)),
        charges(static_cast<std::size_t>(most_deposit_pieces_2d)),
        offsets(static_cast<std::size_t>(most_deposit_pieces_2d)) {}
  std::vector<std::array<int, 2>> cells;
  std::vector<double> charges;
  std::vector<Point2> offsets;  // from the cell's lower corner
};

std::array<int, 2> cell_indices_2d(const SpaceChargeMesh2d& mesh, const Point2& p);

// The code of the point's cell, growing the coded range to hold it (in
// look-up mode a point outside sets cell_out_of_range and gives 0).
int INTEGERPOSN_SC(Session& session, SpaceChargeMesh2d& mesh, double c1, double z);

// The entry holding the point's cell (found 1), or where a new one keeps
// the order (found 0); last_found becomes the index.
void FINDADDRESS_SC(Session& session, SpaceChargeMesh2d& mesh, const Point2& point, int& found, int& index);

// The same search without changing anything: the entry of the point's
// cell, or -1 when there is none (also outside the coded range).
int find_cell_entry_2d(const SpaceChargeMesh2d& mesh, const Point2& point);

// Splits the step A..B carrying q among the cells it crosses.
void DEPOSIT_CHARGE(Session& session, const SpaceChargeMesh2d& mesh, double q, const Point2& A, const Point2& B,
                    int& n, DepositPieces2d& pieces);

// The pieces of a deposit gathered by cell, written into the sorted table
// (entries 0..cell_count of the mesh and the run's charges) by `finish`.
class CellDeposit2d {
 public:
  CellDeposit2d(Session& session, SpaceChargeMesh2d& mesh, SpaceChargeRun2d& run);
  void add(const Point2& p, double q);
  void finish();

 private:
  Session& session_;
  SpaceChargeMesh2d& mesh_;
  SpaceChargeRun2d& run_;
  CodedCellTable<2, Point2> cells_;
};

// ---- tubes -----------------------------------------------------------------------

// What the tubes of a deposit need besides the step.
struct TubeDeposit2d {
  char geometry_kind = 'c';
  double inaccuracy = 1.0e-3;  // requested inaccuracy / reference voltage
  // The diameter-change option: set, kind 0 per step range ('w') or 1
  // proportional to the beam radius (variant 1 'v', 0 'u').
  int size_option = 0;
  int size_kind = 0;
  int size_variant = 0;
  char range_letter = ' ';  // 'z', 't', 'n'
  std::vector<double> range_lower;
  std::vector<double> range_upper;
  // The rays of the tracing, for the beam radius.
  std::span<const StoredRayPoint> points;
  std::span<const int> ends;
  int ray_count = 0;
};

// The step P..Q of ray `ray` carrying q: one tube, or two meeting at the
// axis when a rotational step crosses it.
void DEPOSIT_CHARGE_TUBE(Session& session, SpaceChargeState2d& sc, const TubeDeposit2d& c, double q,
                         const Point2& P, const Point2& Q, double mean_time, double energy, double tP, double tQ,
                         int ray);
// Fills tube record `tube` (all but its times).
void CREATE_SPTUBE(SpaceChargeState2d& sc, const TubeDeposit2d& c, const Point2& P, const Point2& Q, double length,
                   double mean_time, double energy, TubeRecord2d& tube, int ray);
// The beam radius at z: mode 1 sqrt(2 <r^2>), otherwise the largest |r|;
// 0 when no ray crosses z. Points are 1-based through `ends`.
double BEAM_RADIUS(double z, std::span<const StoredRayPoint> points, double D, int n, std::span<const int> ends,
                   int mode);

// ---- the deposit of a tracing ------------------------------------------------

// The rays of one tracing and what their deposit reads; the cathode parts
// (the emission laws and the outer virtual cathode segments) are the run
// loop's, reached through the two hooks.
struct RayDeposit2d {
  std::span<StoredRayPoint> points;  // point j is points[j - 1]
  std::span<const int> ends;         // per ray, its last point
  int ray_count = 0;
  int capacity = 500000;
  std::array<int, 2> symmetry{0, 0};  // of the planes coordinate 1 = 0, z = 0
  bool use_tubes = false;
  TubeDeposit2d tubes;
  double particle_mass = electron_mass;  // kg, for the energy of a step
  // The deposit current of ray i (mA).
  std::function<double(int)> current;
  // Whether ray i is deposited (a cathode ray whose marker is 0 is not).
  std::function<bool(int)> deposited;
  // Called for every deposited ray before its charge is placed (the
  // emission law of a space-charge-limited cathode sets its current).
  std::function<void(int)> before_ray;
  // The outer virtual cathode segments: from first index f and end index
  // e of ray i, the first index f' of the ordinary deposit (the point f'
  // may be replaced until `restore` puts it back); the charge placed on
  // the segments is added to the ray's total (the last argument). Empty:
  // none.
  std::function<int(int, int, int, double&)> virtual_charge;
  std::function<void(int)> restore;
  // Stochastic last-only mode: the tubes of the previous iteration stay.
  bool keep_tubes = false;
};

// Clears the previous space charge and deposits every ray's steps; the
// total charge deposited.
double deposit_rays_2d(Session& session, SpaceChargeState2d& sc, const RayDeposit2d& d, DepositPieces2d& pieces);

}  // namespace tyx::run2d
