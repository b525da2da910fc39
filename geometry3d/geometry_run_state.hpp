// Settings and flags of the geometry stage of one run that the electrode
// reader, the primary-segment record writer and reader share, and that the
// later stages read: the reflection data, the options of the electrode
// header, and the flags that say what the electrode section holds. The run
// driver owns one record per run and resets it at the start of the run.
#pragma once

#include "geometry3d/reflection_symmetry.hpp"

namespace tyx {

struct GeometryRunState {
  ReflectionSymmetry reflection;

  // Time-dependence letter of the applied voltages (from the electrode
  // header; copied into the applied-voltage record by the run driver).
  char time_dependence = ' ';
  // Largest side ratio allowed for a primary segment (from the header).
  double max_aspect_ratio = 0.0;

  // Sphere offset (mm) of the current spherical electrode; the writer
  // records it with every spherical segment, the reader sets it from them.
  double sphere_offset = 0.0;
  // Stretch switch of the current electrode (1: its curved segments are
  // written as flat ones).
  int stretch_switch = 0;

  int dielectric_present = 0;            // the data hold dielectric interfaces
  int builder_dielectric_or_neumann = 0;  // the data builder's copy of that flag
  int neumann_data = 0;
  int near_surface_correction = 1;  // potential correction near surfaces on
  int near_surface_off = 0;         // the correction has been switched off

  int electrodes_stretched = 0;  // at least one electrode was stretched
  int inscribing_used = 0;       // at least one inscribing correction applied
};

}  // namespace tyx
