// The potentials-and-fields section of tyx2d's input data file.
//
// `OUTPUT_POTSFLDS` reads the request lines (potential, field and magnetic
// letters in columns 1, 3 and 5; 'D' in column 7 for the axial potential
// with its first three derivatives; 'g' or 'u' in column 10 for a grid or
// user points) up to the terminator "n n n" and writes the requested values
// to the information box and the ray output file. The run driver calls it
// before the rays; with `repeat_after_run` set it finds the section again
// from the top of the input data file and writes everything a second time
// (after a run with space charge).
//
// `POTFLD` writes the values at N equally spaced points of a straight line
// or a circular arc of the (r, z) or (x, z) plane; `EVAL_AXIAL_DERIVS` the
// axial potential and its z-derivatives. Both reach the field routines only
// through `FieldPointValues`, a point (r or x, 0, z).
//
// Every error shows its box and unwinds (RunAborted), after closing the ray
// output file (and the imported-potentials file when it is in use).
#pragma once

#include <array>
#include <memory>

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "run2d/run_state_2d.hpp"
#include "run3d/field_point_values.hpp"

namespace tyx::run2d {

// The run's potentials, electric fields and magnetic fields at a point
// (r or x, 0, z) in mm, for the present segment charges.
class FieldValues2d : public FieldPointValues {
 public:
  FieldValues2d(Session& session, Run2DState& state) : session_(session), state_(state) {}
  double potential(const Vec3& point) override;
  Vec3 electric_field(const Vec3& point) override;
  Vec3 magnetic_field(const Vec3& point) override;
  // Another evaluator of the same charges for a grid thread; none while the
  // potentials come from a plug-in (user-defined time dependence) or from
  // the imported-potentials file.
  std::unique_ptr<FieldPointValues> worker() const override;

 private:
  Session& session_;
  Run2DState& state_;
};

// What POTFLD writes: the letters of the request, the printing level
// (below 0 nothing is written) and whether headings are written.
struct LineRequest2d {
  int N = 0;
  Vec3 A, B, C;  // (r, 0, z) mm; B is moved onto the circle of an arc
  int arc = 0;
  char potential = 'n';
  char field = 'n';
  char magnetic = 'n';
  char request = ' ';
  int printing_level = 0;
  int headings = 1;
};

void POTFLD(Session& session, Run2DState& state, FieldPointValues& values, LineRequest2d& request);

// N of at least 4 points (mm); refused with a message below 4, lowered to
// 12000 above.
void EVAL_AXIAL_DERIVS(Session& session, Run2DState& state, FieldPointValues& values, double z1, double z2, int& N);

// A grid request: nr rows of nz points from (r0, z0) with spacings dr, dz,
// r in the outer order; the records go to the ray output file in grid
// order. The potentials and fields are computed in parallel when the
// evaluator has workers, and written in order (the same records on any
// number of threads).
struct GridRequest2d {
  int nr = 0, nz = 0;
  double dr = 0.0, dz = 0.0, r0 = 0.0, z0 = 0.0;
};
void grid_values(Session& session, Run2DState& state, FieldPointValues& values, const LineRequest2d& letters,
                 const GridRequest2d& grid);

void OUTPUT_POTSFLDS(Session& session, Run2DState& state, double& charge_inaccuracy, int printing_level);

}  // namespace tyx::run2d
