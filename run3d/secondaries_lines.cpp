// The lines of the secondaries options 's' and 'S' after the electrode-hit
// option line.
//
// The secondary-emission parameter line: column 1 the direction letter,
// column 2 the energy letter, columns 3 to 80 the numbers in free format
// (which numbers, by the letters, below) and a comment. The energies are
// tested; a multiplication factor below 0 selects the empirical yield curve,
// whose three constants then follow the numbers before it (the factor
// itself, written with its minus sign, is the first of them). A direction
// letter other than s, b, n and r has no meaning and is reported as a
// format error of the line.
//
// The multiplication line: 'p' a Poisson draw of every number of
// secondaries, 'h' and an integer n a Poisson draw while a ray has produced
// fewer than n generations, any other letter the mean number itself.
//
// The species line (option 'S' only): the charge number and the atomic mass
// of the secondaries.
#include <cmath>
#include <string>

#include "run3d/secondaries_lines.hpp"

#include "common/fortran_format.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/option_reports.hpp"
#include "geometry3d/format_error_report.hpp"

namespace tyx {

namespace {

bool is_direction_letter(char c) { return c == 's' || c == 'b' || c == 'n' || c == 'r'; }

// The numbers of the parameter line up to the multiplication factor; the
// empirical form reads the same numbers followed by the three constants.
void read_parameter_numbers(Session& session, MessageLines& state, SecondaryOptions& o, char direction, char energy,
                            const std::string& numbers, double* tail, int tail_count) {
  auto read = [&](auto&... head) {
    if (tail_count == 1) {
      read_line_values(session, state, numbers, head..., tail[0]);
    } else {
      read_line_values(session, state, numbers, head..., tail[0], tail[1], tail[2]);
    }
  };
  if (energy == 'r') {
    read(o.random_seed, o.min_primary_energy, o.top_hat_min, o.energy_upper);
  } else if (energy == 'm' || energy == 'u') {
    read(o.random_seed, o.min_primary_energy, o.energy_value, o.energy_upper);
  } else if (direction == 'r' && energy == 's') {
    read(o.random_seed, o.min_primary_energy);
  } else if (direction == 'r') {
    read(o.random_seed, o.min_primary_energy, o.energy_value);
  } else if (energy == 's') {
    read(o.min_primary_energy);
  } else {
    read(o.min_primary_energy, o.energy_value);
  }
}

void read_parameter_line(Session& session, MessageLines& state, SecondaryOptions& o, RayLimits& limits) {
  const std::string line = read_input_line(session, state, 80);
  o.emission_direction = column(line, 1);
  o.emission_energy = column(line, 2);
  const std::string numbers = columns(line, 3, 80);
  const char direction = o.emission_direction;
  const char energy = o.emission_energy;
  if (!is_direction_letter(direction)) FORMAT_ERROR_STOP(session, state, fio::IoStat::bad_value);
  // Values the letters do not read are 0 (the seed keeps its 1001).
  o.min_primary_energy = 0.0;
  o.energy_value = 0.0;
  o.top_hat_min = 0.0;
  o.energy_upper = 0.0;
  limits.empirical_multiplication = 0;
  limits.empirical_constants = {0.0, 0.0, 0.0};

  double M = 0.0;
  read_parameter_numbers(session, state, o, direction, energy, numbers, &M, 1);
  limits.multiplication_factor = M;
  // The energies have no range of their own; the multiplication factor has
  // none either, and the tracer bounds the current it multiplies.
  limit_data_reals(session, {o.random_seed, o.min_primary_energy, o.energy_value, o.top_hat_min, o.energy_upper});

  if (!(o.min_primary_energy > 0.0)) SECONDARIES_STOP(session, state, SecondariesMessage::A);
  if (energy == 'r') {
    if (o.top_hat_min < 0.0 || o.energy_upper < 0.0) SECONDARIES_STOP(session, state, SecondariesMessage::C);
  } else if (energy == 'm' || energy == 'u') {
    if (o.energy_value < 0.0) SECONDARIES_STOP(session, state, SecondariesMessage::C);
  } else if (energy != 's') {
    if (!(o.energy_value > 0.0)) SECONDARIES_STOP(session, state, SecondariesMessage::B);
  }
  if (M >= 0.0) return;

  // The empirical yield curve: the material constant is written negative.
  limits.empirical_multiplication = 1;
  read_parameter_numbers(session, state, o, direction, energy, numbers, limits.empirical_constants.data(), 3);
  limit_data_reals(session, {limits.empirical_constants[0], limits.empirical_constants[1], limits.empirical_constants[2]});
  limits.empirical_constants[0] = std::fabs(limits.empirical_constants[0]);
  limits.multiplication_factor = M;
}

void read_multiplication_line(Session& session, MessageLines& state, RayLimits& limits) {
  std::string line = read_input_line(session, state, 120);
  limits.poisson_multiplication = 0;
  limits.hybrid_multiplication = 0;
  limits.hybrid_poisson_hits = 31;
  const char letter = column(line, 1);
  if (letter == 'p') {
    limits.poisson_multiplication = 1;
  } else if (letter == 'h') {
    limits.hybrid_multiplication = 1;
    line[0] = ' ';
    read_line_values(session, state, line, limits.hybrid_poisson_hits);
  }
}

}  // namespace

void read_secondaries_lines(Session& session, MessageLines& state, SecondaryOptions& o, RayLimits& limits,
                            char option_letter) {
  read_parameter_line(session, state, o, limits);
  read_multiplication_line(session, state, limits);
  limits.secondary_atomic_mass = 0.0;
  if (option_letter == 'S') {
    read_input_values(session, state, limits.secondary_charge_number, limits.secondary_atomic_mass);
  }
}

}  // namespace tyx

namespace tyx {

void check_active_segments_and_report(Session& session, MessageLines& lines, SecondaryOptions& o, int segment_count,
                                      bool report, int output_headers, int comma_output) {
  if (o.restrict_active_segments == 1) {
    const int a = o.first_active_segment;
    const int b = o.last_active_segment;
    if (!(1 <= a && a <= b && b <= segment_count)) {
      stop_with_message(session, lines,
                        "The numbers that specify the active segments\n"
                        "for the crossing test or for secondary electrons\n"
                        "are out of range.");
    }
  }
  o.crossing_count_initial = o.crossing_count;

  if (!report) return;
  if (o.secondaries_on == 1) {
    mainpr::report_option(session, output_headers, "Secondaries will be produced if an electrode is hit");
  } else if (o.stop_on_crossing == 1) {
    mainpr::report_option(session, output_headers, "Rays will be stopped if an electrode is crossed");
  }
  if (o.restrict_active_segments == 1) {
    const int a = o.first_active_segment;
    const int b = o.last_active_segment;
    const std::string sentence = fio::write("('The active segments are ',I5,' to ',I5)", a, b);
    session.units.write(channel::info_box, sentence);
    if (output_headers == 1) {
      mainpr::write_to_ray_output(session, sentence);
    } else {
      mainpr::write_to_ray_output(session, fio::write(comma_output == 1 ? "(I6,',',I6)" : "(2I6)", a, b));
    }
  }
}

}  // namespace tyx
