// The space-charge densities of tyx2d for people to read: at a point (the
// plots and grids of the 2D frame), and the report of the density region
// after each space-charge iteration of a run.
#pragma once

#include <array>

#include "common/session.hpp"
#include "run2d/space_charge_2d.hpp"

namespace tyx::run2d {

struct DensitySettings2d {
  char geometry_kind = 'c';
  bool use_tubes = false;
  // Pulsed beams: only the part of each tube whose times lie within the
  // pulse around plot_time counts.
  bool pulsed_beam = false;
  double pulse_length = 0.0;
  double plot_time = 0.0;
  // The diameter-change option of the tubes: their smallest thickness is
  // then the smallest positive range thickness.
  int size_option = 0;
};

// The density (C/m^3; planar cells C/m^2) at the point, with the symmetry
// values of the planes coordinate 1 = 0 and z = 0 and the averaging radius
// R of the tubes. Nothing is changed: the cells are looked up without
// growing their range (a point outside it has no charge). An averaging
// radius below the tubes' thickness is reported in the error box and gives
// 0 with `failed` set; the run state (abort_run) is left alone, so the
// message does not end a later run.
double SPACE_CHARGE_DENSITY(Session& session, const SpaceChargeState2d& sc, const DensitySettings2d& s,
                            const Point2& point, const std::array<int, 2>& symmetry, double R, bool& failed);

struct DensityReport2d {
  char geometry_kind = 'c';
  int output_headers = 1;
  int comma_output = 0;
};

// The report of the cells inside the density region: mode 0 the full
// report (the last iteration), otherwise the average only.
void SPCH_DENSITY(Session& session, const SpaceChargeState2d& sc, const DensityReport2d& r, int printing_level,
                  int mode);

}  // namespace tyx::run2d
