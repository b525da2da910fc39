// The modes of the run phase, as both run drivers drive them once the
// option sections are read: the voltage steps, the automatic focusing (the
// starting simplex evaluated, the search, the best set applied and, when
// the last trial was not the best, traced again) and the single focus
// evaluation; and the size of focus when every ray is lost, with which the
// best size is compared afterwards.
//
// What a run, a trial and the search are is the program's (`FocusPhaseCalls`);
// the storage is the run driver's (`SimplexStore`).
#pragma once

#include <functional>

#include "records3d/magnetic_records.hpp"
#include "records3d/one_based.hpp"
#include "records3d/ray_option_records.hpp"
#include "records3d/voltage_records.hpp"
#include "run3d/simplex_search.hpp"

namespace tyx {

// Runs `run_at(V0 + (i - 1) dV)` for i = 1..count (none when count < 1).
void run_voltage_steps(int count, double start, double increment, const std::function<void(double)>& run_at);

class FocusPhaseCalls {
 public:
  virtual ~FocusPhaseCalls() = default;
  // V(w(i)), the present value of variable i.
  virtual double variable_value(int i) = 0;
  // A trial in set mode at `point` (SIMPLEX_TRY 's'), its size of focus.
  virtual double try_point(OneBasedList<double>& point) = 0;
  // The search from the evaluated starting simplex (SIMPLEX), which closes
  // the ray output file.
  virtual void search() = 0;
  // Variable i set to the best value (the voltage and its entered value).
  virtual void apply_best(int i, double value) = 0;
  // The ray output file opened again for appending (an error box when it
  // cannot be).
  virtual void reopen_ray_output() = 0;
  // "Repeat of the best set:" before the best set is traced again.
  virtual void repeat_heading() = 0;
  // The one-variable history emptied.
  virtual void clear_history() = 0;
  virtual bool aborted() = 0;
};

// The automatic focusing: best 1e10 and trial 0; vertex 1 the present
// values, vertex j + 1 with variable j raised by `excursions(j)`, each
// evaluated in turn; the search; every variable set to its best value, the
// history emptied, the ray output file reopened, and the best set traced
// again when it was not the last trial. Returns at once after an error.
void automatic_focusing(SimplexStore& store, int variable_count, const OneBasedList<double>& excursions,
                        OneBasedList<double>& point, FocusPhaseCalls& calls);

// One trial at the present values, from a best of 1e10, with the history
// emptied; its size becomes the value of vertex 1.
void single_evaluation(SimplexStore& store, int variable_count, OneBasedList<double>& point, FocusPhaseCalls& calls);

// The centres of the size of focus: given centres, the centroid of all
// rays, or the centroids of ray groups.
enum class FocusCentres { given, all_rays, groups };

// The size of focus when every ray misses the focus plane: (4f + 1) R plus
// the angle penalty (4 w A, or 0) for given centres; (4f + 1) R for each
// ray that counts for centroid centres (the N of all rays, or per group the
// smaller of its rays and N).
double all_lost_size(double R, double f, FocusCentres centres, int rays_considered, double angle_penalty,
                     int group_count, const OneBasedList<int>& group_first, const OneBasedList<int>& group_last);

// The trial values z(1..n) into the run: the voltages of the voltage
// variables, the magnetic scale factors of the last ones (with the voltage
// slot of each; factor 5 follows factor 1), then the derived voltages of
// related voltages. Returns whether a voltage variable exists (the segment
// charges are then to be rebuilt).
bool set_focus_variables(const FocusSettings& f, MagneticScale& m, AppliedVoltages& V, const OneBasedList<double>& z);

// The best size equals the all-lost size (to 1e-4 of it).
bool best_is_all_lost(double best, double lost);

}  // namespace tyx
