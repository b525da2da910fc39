// The inaccuracies of a run and the form of the ray output file.
// Header-only: the field routines read the inaccuracies.
//
// Inaccuracies are entered as fractions (0.001 is 0.1 percent), reported in
// percent, and held while potentials and fields are evaluated as the
// fraction times `inaccuracy_factor`.
#pragma once

#include <array>

namespace tyx {

struct GeneralOptions {
  static constexpr int waveform_slots = 11;

  // 0 when the title line begins "nh": the ray output file then gets bare
  // numbers instead of worded lines; `comma_output` 1 (title "nhc")
  // separates them by commas.
  int output_headers = 1;
  int comma_output = 0;

  // Of the charge solution, as requested.
  double charge_inaccuracy = 0.0;
  // Of potentials and fields in force (requested x inaccuracy_factor), the
  // copy kept while the potentials-and-fields section changes it, and the
  // requested fraction that section reports against.
  double potential_inaccuracy = 0.0;
  double potential_inaccuracy_saved = 0.0;
  double potential_inaccuracy_requested = 0.0;
  // The working inaccuracy of potentials and fields as the charge solution
  // left it, kept when the ray-tracing inaccuracy takes its place.
  double charge_inaccuracy_saved = 0.0;
  // Of the fields during ray tracing and of the ray tracing itself, both
  // requested x inaccuracy_factor. The run loop puts the first into
  // `potential_inaccuracy` before every tracing pass; the tracer then
  // changes that for cathode sets and keeps the value it had before the set
  // changed it in `pass_potential_inaccuracy`.
  double field_inaccuracy = 0.0;
  double ray_inaccuracy = 0.0;
  double pass_potential_inaccuracy = 0.0;
  // No inaccuracy below this is used; lowered when a smaller one is asked for.
  double smallest_inaccuracy = 1.0e-7;
  double inaccuracy_factor = 3.0;
  // Of fields at dielectric interfaces.
  double dielectric_inaccuracy = 0.001;

  // The eleven oscillation values of the voltage whose wave form is evaluated.
  std::array<double, waveform_slots> waveform_table{};
};

}  // namespace tyx
