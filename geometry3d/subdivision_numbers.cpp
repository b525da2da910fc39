// Subdivision numbers of an electrode record: how many primary segments it
// is cut into, a total split into numbers along and around, the power-of-4
// rule for triangles, and the automatic change of the numbers of one
// electrode after an overlap restart.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "common/count_limits.hpp"
#include "common/fortran_format.hpp"
#include "geometry3d/electrode_record.hpp"
#include "geometry3d/format_error_report.hpp"
#include "geometry3d/reader_messages.hpp"

namespace tyx::reader {

namespace {

// Refuses the subdivision line, the last line read, whose number is out of
// range; `limit` says what the numbers may be ('\n' between its lines).
[[noreturn]] void subdivision_out_of_range(ReaderCall& call, std::string_view limit) {
  report_number_out_of_range(call.session, std::string(limit) + "\nSearch for \"maximum...\" in the Help menu." +
                                               "\nThis is electrode number " +
                                               fio::write("(I5)", call.electrode_number));
}

// A subdivision number asks for at most as many segments as a run holds.
void limit_subdivision_number(ReaderCall& call, int n) {
  if (n < -most_segments || n > most_segments) subdivision_out_of_range(call, subdivision_limit_text);
}

// The two numbers of a rectangle's line: a total (second number 0) of at
// most 3000, or two numbers of at most 999 each.
void limit_rectangle_numbers(ReaderCall& call, int first_on_line, int second_on_line) {
  const bool within = second_on_line == 0 ? first_on_line <= most_segments
                                          : first_on_line <= most_rectangle_divisions &&
                                                second_on_line <= most_rectangle_divisions;
  if (!within) subdivision_out_of_range(call, rectangle_limit_text);
}

bool restarting(const ReaderCall& call) { return call.session.flags.quickview_rerun == 1; }

// During an automatic restart a number takes the magnitude of the number in
// force, with the sign as read. A number that has none in force yet, or that
// cancels the electrode (0), is kept as read.
int number_in_force(const ReaderCall& call, int as_read, int current) {
  if (!restarting(call) || current == 0 || as_read == 0) return as_read;
  return with_sign_of(current, as_read);
}

bool automatic_change_applies(const ReaderCall& call) {
  const SubdivisionMemory& memory = call.records.subdivision_memory;
  return restarting(call) && call.electrode_number == memory.adjusted_electrode &&
         (memory.restart_letter == 'i' || memory.restart_letter == 'd');
}

// The factor f of this restart: the overlap test's factor times a factor
// that grows by 1.1 (or shrinks by 1.1) each time the same electrode is
// adjusted again.
double change_factor_of_restart(ReaderCall& call) {
  SubdivisionMemory& memory = call.records.subdivision_memory;
  if (memory.adjusted_electrode == memory.last_adjusted) {
    if (memory.restart_letter == 'i') memory.change_factor *= 1.1;
    else memory.change_factor /= 1.1;
  } else {
    memory.change_factor = 1.0;
    memory.last_adjusted = memory.adjusted_electrode;
  }
  return memory.change_factor * memory.overlap_factor;
}

// One number n, whose value in force is c, changed by the factor g: at
// least one more ("i") or one fewer ("d", never below 1).
int changed_number(int n, int c, double g, char letter) {
  double x = 0.0;
  if (letter == 'i') {
    n = std::max(c, n);
    x = std::max(n * g, n + 1.0);
  } else {
    n = std::min(c, n);
    x = std::min(n * g, n - 1.0);
    x = std::max(x, 1.0);
  }
  // Held just beyond the table, so that the writer's limit test refuses it.
  return bounded_count(x + 0.5, most_segments + 1);
}

int integer_power(int p, int k) {
  int v = 1;
  for (int i = 0; i < k; ++i) v *= p;
  return v;
}

// The exponent k of the power of p at or just below N.
int power_exponent(int N, int p) {
  if (N <= 1) return 0;
  return static_cast<int>(std::log(static_cast<double>(N)) / std::log(static_cast<double>(p)) + 0.001);
}

void log_change(ReaderCall& call, bool two_numbers) {
  if (call.printing_level < 1) return;
  const SubdivisionChangeRecord& ch = call.records.subdivision_memory.changes[call.electrode_number];
  std::string text = "Electrode" + int_field(call.electrode_number, 4) + ", subdivision numbers changed from ";
  if (two_numbers) {
    text += int_field(ch.before_1, 4) + int_field(ch.before_2, 4) + " to " + int_field(ch.current_1, 4) +
            int_field(ch.current_2, 4);
  } else {
    text += int_field(ch.before_1, 4) + "     to " + int_field(ch.current_1, 4);
  }
  Session& session = call.session;
  if (session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, text);
  if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, text);
}

// Applies the automatic change to the numbers of the record in hand.
void apply_automatic_change(ReaderCall& call, bool two_numbers, bool triangle) {
  ElectrodeRecord& r = call.record;
  SubdivisionChangeRecord& ch = call.records.subdivision_memory.changes[call.electrode_number];
  const char letter = call.records.subdivision_memory.restart_letter;
  const double f = change_factor_of_restart(call);
  const double g = two_numbers ? std::sqrt(f) : f;
  r.first_subdivision = changed_number(r.first_subdivision, ch.current_1, g, letter);
  if (two_numbers) r.second_subdivision = changed_number(r.second_subdivision, ch.current_2, g, letter);
  if (triangle) {
    const int p = r.thin_flag == 1 ? 4 : 2;
    const int N = r.first_subdivision;
    const int k = power_exponent(N, p);
    if (integer_power(p, k) != N) r.first_subdivision = letter == 'i' ? integer_power(p, k + 1) : integer_power(p, k);
  }
  ch.current_1 = r.first_subdivision;
  if (two_numbers) ch.current_2 = r.second_subdivision;
  log_change(call, two_numbers);
}

[[noreturn]] void negative_number_error(ReaderCall& call) {
  report_error(call.session,
               "A negative subdivision number triggers the clipping\n"
               "option, which is only allowed for spheres, cylinders,\n"
               "cones and ordinary discs");
}

// Rounds n down to a multiple of m, but not below m.
int multiple_not_above(int n, int m) { return std::max(m, m * (n / m)); }

}  // namespace

bool read_triangle_subdivision(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  SubdivisionChangeRecord& ch = call.records.subdivision_memory.changes[call.electrode_number];
  int N = 0;
  read_values(call, FormatHint::voltage_line, N);
  limit_subdivision_number(call, N);
  N = number_in_force(call, N, ch.current_1);
  if (N < 0) negative_number_error(call);
  if (N == 0) return false;

  std::array<Vec3, 3> corners{r.corner[0], r.corner[1], r.corner[2]};
  double factor = 1.0;
  double ratio = 0.0;
  call.division.TEST_THINNESS(call.session, corners, factor, ratio, r.thin_flag);
  // A flat triangle ends the run here: nothing of it is handed on.
  stop_if_aborted(call);

  ch.before_2 = 0;
  if (ch.current_1 == 0) ch.current_1 = N;
  ch.current_2 = 0;
  r.first_subdivision = N;
  if (automatic_change_applies(call)) {
    apply_automatic_change(call, false, true);
    return true;
  }
  // Power rule: the triangle is cut into a power of 4 (of 2 when not thin).
  N = ch.current_1;
  const int p = r.thin_flag == 1 ? 4 : 2;
  const int k = power_exponent(N, p);
  if (integer_power(p, k) != N) {
    N = integer_power(p, k);
    if (call.printing_level >= 1) {
      write_info(call.session,
                 "Electrode number" + int_field(call.electrode_number, 4) +
                     "\nNumber of subdivisions of this triangle has been reduced to" + int_field(N, 4),
                 call.records.output_headers != 0);
    }
  }
  r.first_subdivision = N;
  return true;
}

bool read_rectangle_subdivision(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  SubdivisionChangeRecord& ch = call.records.subdivision_memory.changes[call.electrode_number];
  int given_first = 0;
  int given_second = 0;
  read_values(call, FormatHint::voltage_line, given_first, given_second);
  if (given_first == 0 && given_second == 0) return false;
  // A negative number would ask for clipping, which rectangles do not have.
  if (given_first < 0 || given_second < 0) negative_number_error(call);
  limit_rectangle_numbers(call, given_first, given_second);

  // "rec" lines give the numbers in the order second, first.
  const bool swapped = r.type_word == "rec";
  int first = swapped ? given_second : given_first;
  int second = swapped ? given_first : given_second;
  first = number_in_force(call, first, ch.current_1);
  second = number_in_force(call, second, ch.current_2);
  const int line_first = swapped ? second : first;
  const int line_second = swapped ? first : second;

  if (line_second == 0) {
    // The first number on the line is the total T; the two numbers are
    // chosen so that the sides of the pieces are as near equal as possible.
    const int T = line_first;
    double L12 = distance(r.corner[0], r.corner[1]);
    const double L23 = distance(r.corner[1], r.corner[2]);
    if (r.type_word == "cre") {
      const double R = std::fabs(call.records.curvature_table[r.curvature_address](curv::radius_or_angle));
      L12 = 2.0 * R * std::asin(std::clamp(L12 / (2.0 * R) - 1e-10, -1.0, 1.0));
    }
    if (!(L12 > 0.0) || !(L23 > 0.0))
      report_error(call.session, "Electrode number" + int_field(call.electrode_number, 4) + ": two corners touch");
    // The numbers are held just beyond the table while they are formed, so
    // that a long thin rectangle cannot overflow them; a side cut into more
    // than 999 parts is refused below.
    constexpr int ceiling = most_segments + 1;
    const double q = std::sqrt(L12 * L23 / T);
    int d12 = std::max(1, bounded_count(L12 / q + 0.5, ceiling));
    int d23 = std::max(1, bounded_count(L23 / q + 0.5, ceiling));
    const double max_ratio = call.state.max_side_ratio;
    if (d12 * d23 > T) {
      if (L12 > L23) {
        d12 = T / d23;
        if ((L12 / d12) / L23 > max_ratio) d12 = bounded_count(L12 / (max_ratio * L23) + 0.5, ceiling);
      } else {
        d23 = T / d12;
        if ((L23 / d23) / L12 > max_ratio) d23 = bounded_count(L23 / (max_ratio * L12) + 0.5, ceiling);
      }
    }
    if (d12 > most_rectangle_divisions || d23 > most_rectangle_divisions) {
      subdivision_out_of_range(call,
                               "The numbers chosen from this total would cut a side of the rectangle\n"
                               "into more than 999 parts. Give the two numbers instead of a total.");
    }
    first = d23;
    second = d12;
  }
  r.first_subdivision = first;
  r.second_subdivision = second;
  if (ch.current_1 == 0) ch.current_1 = first;
  if (ch.current_2 == 0) ch.current_2 = second;
  if (automatic_change_applies(call)) {
    apply_automatic_change(call, true, false);
  } else {
    r.first_subdivision = ch.current_1;
    r.second_subdivision = ch.current_2;
  }
  return true;
}

bool read_user_subdivision(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  int a = 0;
  int b = 0;
  read_values(call, FormatHint::voltage_line, a, b);
  limit_subdivision_number(call, a);
  limit_subdivision_number(call, b);
  r.first_subdivision = a + 1;
  r.second_subdivision = b + 1;
  if (r.first_subdivision == 0) return false;
  UserEquationElectrodes& user = call.records.user_equation_electrodes;
  user.clipping_on = 0;
  if (r.first_subdivision < 0) {
    const int count = read_clipping(call, r.clip_table);
    if (count <= 0) return true;  // only the first number became its magnitude
    user.clip_table = r.clip_table;
    user.clipping_on = 1;
  }
  r.first_subdivision = std::max(r.first_subdivision, 3);
  r.second_subdivision = std::max(r.second_subdivision, 3);
  return true;
}

bool read_rotational_subdivision(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  Session& session = call.session;
  const SubdivisionChangeRecord& ch = call.records.subdivision_memory.changes[call.electrode_number];
  const bool one_number = r.type_word == "sph" || r.type_word == "edi";

  if (r.type_word == "sph") {
    // The line after the voltage lines must begin with an integer.
    const std::string look = read_text_line(call, FormatHint::plain);
    int n = 0;
    if (fio::read_list(look, n) != fio::IoStat::ok) report_unreadable(call, FormatHint::plain, fio::IoStat::bad_value);
    session.units.backspace(channel::input_data);
  }
  const std::string line = read_text_line(call, FormatHint::voltage_line);
  if (line[11] == 'x') {
    call.state.stretch.electrode_stretched = 1;
    call.state.stretch.any_stretched = 1;
  }
  int first = 0;
  int second = 1;
  if (one_number) {
    read_from_text(call, FormatHint::voltage_line, line, first);
  } else {
    read_from_text(call, FormatHint::voltage_line, line, first, second);
  }
  limit_subdivision_number(call, first);
  limit_subdivision_number(call, second);
  const int first_as_read = first;
  first = number_in_force(call, first, ch.current_1);
  if (!one_number) second = number_in_force(call, second, ch.current_2);
  r.first_subdivision = first;
  r.second_subdivision = second;

  if (call.state.stretch.electrode_stretched == 1) read_stretching(call);
  if (first_as_read == 0) return false;
  r.clipping_flag = 0;
  if (r.first_subdivision < 0) read_clipping(call, r.clip_table);
  return true;
}

void choose_rotational_from_total(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  const std::string& word = r.type_word;
  if (!(word == "cyl" || word == "con" || word == "dis") || r.second_subdivision != 0) return;
  const RotationalGeometry& g = r.geometry;
  const double r1 = g.end_radius[0];
  const double r2 = g.end_radius[1];
  const double L = distance(g.end_centre[0], g.end_centre[1]);
  const int k = std::max(1, r.sector_count);
  const bool uneven_cone = word == "con" && call.records.uneven_division == 1;

  // Characteristic length along the electrode and the circumference of the
  // sector the division works on.
  double Lc = L;
  if (word == "dis") Lc = 2.0 * r1 * (1.0 - std::sqrt(r2 / r1));
  if (word == "con") Lc = std::sqrt(L * L + (r1 - r2) * (r1 - r2));
  const double c = 6.283 * (r1 + r2) / 2.0 / k;

  int N = r.first_subdivision;
  if (word == "con" || word == "dis") N = std::max(1, N / 4);
  // The divisions along and around; a very long or very thin electrode can
  // make either huge, so the whole numbers below are held just beyond the
  // table, where the writer's limit test refuses them.
  constexpr int ceiling = most_segments + 1;
  double a = std::sqrt(N * Lc / c);
  double b = std::sqrt(N * c / Lc);
  if (uneven_cone && a > 3.0) {
    const double m = r2 + r1 / std::pow(2.0, a);
    const double g_length = Lc * (1.0 - std::pow(r1 / m, -1.0 / (a - 1.0)));
    const double Lc_uneven = std::min(Lc, a * g_length);
    a = std::sqrt(N * Lc_uneven / c);
    b = std::sqrt(N * c / Lc_uneven);
  }
  if (uneven_cone && a > 20.0) a = 20.0;

  int first = 0;
  int second = 0;
  if (a <= 1.5) {
    first = 1;
    second = k >= 4 ? N : (k == 2 ? multiple_not_above(N, 2) : multiple_not_above(N, 4));
  } else if (b <= 1.5) {
    if (k >= 4) {
      first = bounded_count(a, ceiling);
      second = 1;
    } else if (k == 2) {
      second = 2;
      first = std::max(1, bounded_count(a / 2.0, ceiling));
    } else {
      second = 4;
      first = std::max(1, bounded_count(a / 4.0, ceiling));
    }
  } else {
    second = bounded_count(b + 0.5, ceiling);
    if (k == 2) second = multiple_not_above(second, 2);
    if (k == 1) second = multiple_not_above(second, 4);
    first = std::max(1, bounded_count(static_cast<double>(N) / second + 0.5, ceiling));
  }
  if (uneven_cone) first = std::min(first, 20);
  r.first_subdivision = first;
  r.second_subdivision = second;
}

void update_rotational_change_table(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  const bool two_numbers = !(r.type_word == "sph" || r.type_word == "edi");
  SubdivisionChangeRecord& ch = call.records.subdivision_memory.changes[call.electrode_number];
  ch.before_1 = r.first_subdivision;
  ch.before_2 = two_numbers ? r.second_subdivision : 0;
  if (ch.current_1 == 0) ch.current_1 = r.first_subdivision;
  if (ch.current_2 == 0) ch.current_2 = ch.before_2;
  if (automatic_change_applies(call)) {
    apply_automatic_change(call, two_numbers, false);
  } else {
    r.first_subdivision = ch.current_1;
    if (two_numbers) r.second_subdivision = ch.current_2;
  }
}

}  // namespace tyx::reader
