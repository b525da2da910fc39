// The automatic focusing's search: the downhill simplex method of Nelder
// and Mead over up to 20 voltages or magnetic scale factors, each trial a
// full run of the rays at the trial values measured by its size of focus.
// With one variable the sizes already found are remembered, so that a
// shrink back onto an evaluated value makes no run (and a search that keeps
// coming back is stopped as an endless loop).
#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/run_loop.hpp"

namespace tyx {

namespace {

constexpr int unit2 = channel::info_box;
constexpr int unit7 = channel::ray_output;

void to_file(Session& session, const std::string& text) {
  if (session.units.is_open(unit7)) session.units.write(unit7, text);
}
void to_box(Session& session, const std::string& text) { session.units.write(unit2, text); }

// The trial values into the run: voltages (then the charges for them) and
// magnetic scale factors, and the voltages derived from related ones.
void set_point(Run3DState& state, const OneBasedList<double>& z) {
  const FocusSettings& f = state.focus;
  MagneticScale& m = state.magnetic_scale;
  AppliedVoltages& V = state.voltages;
  const int nv = f.variable_count - m.magnetic_variable_count;
  for (int k = 1; k <= nv; ++k) V.voltage(f.variable_numbers(k)) = z(k);
  for (int k = nv + 1; k <= f.variable_count; ++k) {
    const int number = m.magnetic_variable_list[static_cast<std::size_t>(k - nv - 1)];
    const int component = m.scale_factor_slot(number);
    if (component >= 1 && component <= 4) m.scale_factor[static_cast<std::size_t>(component - 1)] = z(k);
    V.voltage(f.variable_numbers(k)) = z(k);
    if (component == 1) m.scale_factor[4] = z(k);
  }
  if (V.voltages_related != 0) {
    for (int k = 1; k <= V.voltage_count; ++k) {
      double sum = 0.0;
      for (int j = 1; j <= 3; ++j) {
        const int source = V.source_numbers(j, k);
        if (source >= 1) sum += V.source_factors(j, k) * V.voltage(source);
      }
      V.voltage(k) = sum;
    }
  }
  if (nv > 0) superpose_segment_charges(state);
}

// The run at the trial values and its size of focus; a run stopped by the
// user scores an artificial size: 1.0e6, or twice the largest size seen.
double run_and_measure(Session& session, Run3DState& state, const OneBasedList<double>& z) {
  MainprValues& v = state.values;
  set_point(state, z);
  state.focus.focus_run = v.trial_counter;
  RUN_PROBLEM(session, state);
  if (state.pass.stop_run == 1) {
    const int count = state.focus.history_count;
    if (count == 0) return 1.0e6;
    double largest = 0.0;
    for (int k = 0; k < count; ++k) largest = std::max(largest, v.history_sizes[static_cast<std::size_t>(k)]);
    return 2.0 * largest;
  }
  int call_count = 0;
  return SIZE_FOCUS(session, state, call_count);
}

void report_first_trial(Session& session, Run3DState& state, char mode) {
  const FocusSettings& f = state.focus;
  const bool H = state.general.output_headers != 0;
  const bool C = state.general.comma_output != 0;
  const std::string optimising =
      fio::write("('Optimising',I4,' rays,',I4,' voltages')", f.rays_considered, f.variable_count);
  std::string measure;
  if (f.size_measure == 'm') {
    measure = "The User has chosen to define size = mean distance from the centre";
  } else if (f.size_measure == 'r') {
    measure = "The User has chosen to define size = rms distance from the centre";
  } else {
    measure = "The User has chosen to define size = maximum distance from the centre";
  }
  measure += "\n(see Help)\n";
  const bool weighting = state.values.space_charge_switch != 0 && f.current_weighting != 0;
  const std::string weights = "Ray currents will be used as weighting factors\n(see Help)\n";
  if (H) {
    to_file(session, optimising);
    to_file(session, measure);
    if (mode == 's' && weighting) to_file(session, weights);
  } else {
    to_file(session, C ? fio::write("(I4,',',I4)", f.rays_considered, f.variable_count)
                       : fio::write("(2I4)", f.rays_considered, f.variable_count));
  }
  to_box(session, optimising);
  to_box(session, measure);
  if (weighting) to_box(session, weights);
}

void report_trial(Session& session, Run3DState& state, char mode, const OneBasedList<double>& z, double size,
                  bool best) {
  const FocusSettings& f = state.focus;
  const MagneticScale& m = state.magnetic_scale;
  const MainprValues& v = state.values;
  const bool H = state.general.output_headers != 0;
  const bool C = state.general.comma_output != 0;
  const int nv = f.variable_count - m.magnetic_variable_count;
  const double offset = state.charge_options.zero_charge_offset;

  if (v.trial_counter == 1) report_first_trial(session, state, mode);

  std::string worded = fio::write("('The number of the above focus iteration was',I4)", v.trial_counter) +
                       "\nThe voltages used were:";
  std::string plain = fio::write("(I4)", v.trial_counter);
  for (int i = 1; i <= f.variable_count; ++i) {
    const double shown = i <= nv ? z(i) + offset : z(i);
    worded += "\n" + fio::write("('voltage number',I4,4X,F13.6)", f.variable_numbers(i), shown);
    plain += "\n" + (C ? fio::write("(I4,',',F13.6)", f.variable_numbers(i), shown)
                       : fio::write("(I4,4X,F13.6)", f.variable_numbers(i), shown));
  }
  std::string file_magnetic, box_magnetic;
  for (int i = nv + 1; i <= f.variable_count; ++i) {
    const int number = f.variable_numbers(i);
    const int component = m.scale_factor_slot(number);
    const std::string component_line =
        "\n" + fio::write("('Voltage number',I4,' is the scale factor of magnetic field component ','number ',I1)",
                          number, component);
    plain += "\n" + (mode == 's' ? fio::write("(I5,I3)", number, component) : fio::write("(I5,I31)", number, component));
    if (mode == 's' && m.total_scaling != 0 && m.quarter_scaling == 0) {
      if (i == nv + 1) {
        file_magnetic += "\n" + fio::write("('Voltage number',I4,' is the scale factor of magnetic field.')", number);
        box_magnetic +=
            "\n" + fio::write("('Voltage number',I4,' is the scale factor of the magnetic field.')", number);
      }
    } else if (mode == 'g' || m.quarter_scaling != 0) {
      file_magnetic += component_line;
      box_magnetic += component_line;
    }
  }
  to_file(session, H ? worded + file_magnetic : plain);
  to_box(session, worded + box_magnetic);

  // The result line.
  const std::string label = f.maximise_current != 0 ? "max current =    " : "size of focus =  ";
  const std::string head = label + fio::write("(1P,E10.3)", size);
  const std::string next = "\n\nNext focus iteration:\n";
  const bool exceeded = v.constraints_exceeded != 0;
  const bool at_limit = mode == 's' && v.trial_counter >= f.trial_limit;
  std::string file_line, box_line;
  if (exceeded) {
    file_line = head + (best ? " =best so far (constraints exceeded)" : " (constraints exceeded)") + next;
    box_line = file_line;
  } else if (at_limit) {
    file_line = head + (best ? " = best so far" : "");
    box_line = head + (best ? " =best so far" : "") + next;
  } else {
    file_line = head + (best ? " =best so far" : "") + next;
    box_line = file_line;
  }
  if (H) {
    to_file(session, file_line);
  } else {
    to_file(session, (mode == 's' ? fio::write("(1P,E10.3)", size) : fio::write("(F13.6)", size)) + "\n\n");
  }
  to_box(session, box_line);
}

// Counts the trial, reports it and keeps the best so far.
void count_trial(Session& session, Run3DState& state, char mode, const OneBasedList<double>& z, double size) {
  MainprValues& v = state.values;
  v.trial_counter += 1;
  const bool best = size < v.best_value;
  report_trial(session, state, mode, z, size, best);
  if (best) {
    v.best_value = size;
    for (int j = 1; j <= state.focus.variable_count; ++j) v.best_point(j) = z(j);
    v.best_trial = v.trial_counter;
  }
}

void remember(Run3DState& state, double value, double size) {
  FocusSettings& f = state.focus;
  if (f.variable_count != 1 || f.history_count >= 50) return;
  state.values.history_values[static_cast<std::size_t>(f.history_count)] = value;
  state.values.history_sizes[static_cast<std::size_t>(f.history_count)] = size;
  f.history_count += 1;
}

}  // namespace

double SIMPLEX_TRY(Session& session, Run3DState& state, char mode, OneBasedList<double>& point, int worst,
                   double factor) {
  MainprValues& v = state.values;
  FocusSettings& f = state.focus;
  const int n = f.variable_count;

  if (mode == 's') {
    if (n == 1 && f.history_count > 1) {
      const double near = std::abs(f.excursions(1) * 0.001);
      for (int k = 0; k < f.history_count; ++k) {
        if (std::abs(v.history_values[static_cast<std::size_t>(k)] - point(1)) >= near) continue;
        v.repeat_counter += 1;
        if (v.repeat_counter > 2 * f.trial_limit) {
          stop_with_message(session, state,
                            "Simplex routine is caught in an endless loop\n"
                            "-which can happen when only one voltage is being adjusted,\n"
                            "Try changing the initial voltages.");
        }
        return v.history_sizes[static_cast<std::size_t>(k)];
      }
    }
    const double size = run_and_measure(session, state, point);
    count_trial(session, state, mode, point, size);
    remember(state, point(1), size);
    return size;
  }

  // Mode g: the trial point from the sums of the vertices.
  OneBasedList<double> y(FocusSettings::max_variables, 0.0);
  const double a = (1.0 - factor) / n;
  const double b = a - factor;
  for (int j = 1; j <= n; ++j) y(j) = point(j) * a - v.vertices(worst, j) * b;
  if (n == 1 && f.history_count > 1) {
    for (int k = 0; k < f.history_count; ++k) {
      if (std::abs(v.history_values[static_cast<std::size_t>(k)] - y(1)) < std::abs(f.excursions(1) * 1.0e-5)) {
        y(1) += std::abs(f.excursions(1) * 1.0e-4);
      }
    }
  }
  const double size = run_and_measure(session, state, y);
  count_trial(session, state, mode, y, size);
  if (size < v.vertex_values(worst)) {
    v.vertex_values(worst) = size;
    for (int j = 1; j <= n; ++j) {
      point(j) += y(j) - v.vertices(worst, j);
      v.vertices(worst, j) = y(j);
    }
  }
  remember(state, y(1), size);
  return size;
}

void SIMPLEX(Session& session, Run3DState& state) {
  MainprValues& v = state.values;
  const FocusSettings& f = state.focus;
  const int n = f.variable_count;
  OneBasedTable<double>& P = v.vertices;
  OneBasedList<double>& Y = v.vertex_values;
  OneBasedList<double> sums(FocusSettings::max_variables, 0.0);
  v.repeat_counter = 0;
  const auto limit_reached = [&] { return v.trial_counter >= f.trial_limit; };
  const auto compute_sums = [&] {
    for (int j = 1; j <= n; ++j) {
      double s = 0.0;
      for (int m = 1; m <= n + 1; ++m) s += P(m, j);
      sums(j) = s;
    }
  };

  compute_sums();
  while (true) {
    int lowest = 1, highest = 0, next = 0;
    if (Y(2) >= Y(1)) {
      highest = 2;
      next = 1;
    } else {
      highest = 1;
      next = 2;
    }
    for (int i = 1; i <= n + 1; ++i) {
      if (Y(i) <= Y(lowest)) lowest = i;
      if (Y(i) > Y(highest)) {
        next = highest;
        highest = i;
      } else if (Y(i) > Y(next) && i != highest) {
        next = i;
      }
    }
    const double spread = std::abs(Y(highest)) + std::abs(Y(lowest));
    if (spread < 1.0e-20) {
      const char* text =
          "The minimization routine is about to crash, probably because\n"
          "all the recent values of \"size of focus\" are zero.\n"
          "Perhaps there is something wrong in the specification\n"
          "of the focus or the other parameters of the\n"
          "automatic focussing option.";
      MessageLines& lines = v.message_lines;
      to_box(session, text);
      CLEAR_S(lines);
      lines.set_records(1, text);
      to_file(session, text);
      STOP_MESSAGE2(session, lines);
    }
    const double r = 2.0 * std::abs(Y(highest) - Y(lowest)) / spread;
    if (r < f.tolerance) {
      std::swap(Y(1), Y(lowest));
      for (int j = 1; j <= n; ++j) std::swap(P(1, j), P(lowest, j));
      if (state.ray_options.print_level >= -1) {
        if (state.general.output_headers != 0) to_file(session, "Results are within the specified tolerance");
        to_box(session, "Results are within the specified tolerance");
      }
      break;
    }
    const double y = SIMPLEX_TRY(session, state, 'g', sums, highest, -1.0);
    if (limit_reached()) break;
    if (y <= Y(lowest)) {
      SIMPLEX_TRY(session, state, 'g', sums, highest, 2.0);
      if (limit_reached()) break;
      continue;
    }
    if (y < Y(next)) continue;
    const double w = Y(highest);
    const double yc = SIMPLEX_TRY(session, state, 'g', sums, highest, 0.5);
    if (limit_reached()) break;
    if (yc < w) continue;
    bool stop = false;
    for (int i = 1; i <= n + 1 && !stop; ++i) {
      if (i == lowest) continue;
      OneBasedList<double> vertex(FocusSettings::max_variables, 0.0);
      for (int j = 1; j <= n; ++j) {
        P(i, j) = (P(lowest, j) + P(i, j)) * 0.5;
        vertex(j) = P(i, j);
      }
      Y(i) = SIMPLEX_TRY(session, state, 's', vertex, 0, 0.0);
      stop = limit_reached();
    }
    if (stop) break;
    compute_sums();
  }
  session.units.close(unit7);
}

}  // namespace tyx
