// The state of one call of the electrode section reader, shared by its
// stages (header lines, electrode lines, checks, users equations, the
// processed data file). Internal to geometry2d.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "geometry2d/electrode_section_reader.hpp"

namespace tyx::geometry2d::section {

inline constexpr std::size_t line_length = 120;

// The electrode in hand, as read and checked.
struct Electrode {
  char letter = 's';  // s straight, c arc, n arc without inscribing correction, u users equations
  std::array<double, 2> first{};   // r, z
  std::array<double, 2> second{};
  std::array<double, 2> centre{};
  double length = 0.0;  // L: distance of the ends (range length for users equations)
  double radius = straight_radius;
  double t0 = 0.0;      // geometric tolerance L x
  int k1 = 0;
  int k2 = 0;
  int direction = 0;    // 1 r, 2 z, 0 when k1 = k2
  std::array<double, 2> application{};
  int subdivisions = 0;
  double type = 1.0;    // subdivision type t
  char stretch_letter = ' ';  // 'x' or blank (column 12)
  double stretch_factor = 0.0;
  std::array<double, 2> axis_first{};
  std::array<double, 2> axis_second{};
  std::array<double, 2> axis_middle{};
  int users_slot = 0;   // slot of the users-equation store (u only)
  int position = 0;
};

struct SectionCall {
  SectionCall(Session& s, ElectrodeInputRecords& r, int level, int& unchanged)
      : session(s), records(r), printing_level(level), primary_data_unchanged(unchanged) {}

  Session& session;
  ElectrodeInputRecords& records;
  int printing_level;
  int& primary_data_unchanged;

  ReflectionSigns signs{};
  int voltage_count = 0;
  double x = 0.0;          // reading inaccuracy, a fraction
  int allow_outside = 0;   // as read (0 when missing)
  double reference_length = 0.0;
  double mean_log = 0.0;
  int electrode_count = 0;
  int position = 0;
  int cancelled = 0;
  int segment_total = 0;
  bool no_inscribing = false;  // sticky: n in column 15 of an arc's type line
  std::array<double, 2> previous_second{};
  char previous_letter = ' ';

  Electrode e;

  bool rotational() const { return records.geometry_kind != 'p'; }
  char r_letter() const { return rotational() ? 'r' : 'x'; }
};

// ---- reading unit 4 ----------------------------------------------------------

// The next line of the input data file, blank-padded to 120 characters; the
// end of the file or an unreadable line is the format error.
std::string read_line(SectionCall& call);
// Values list-directed from a line already read; when they are not there the
// line is reported as a format error with `hints` (empty for the plain form).
void read_from(SectionCall& call, const std::string& line, std::span<const fio::InTarget> targets,
               bool voltage_hint = false);
template <class... T>
void read_from(SectionCall& call, const std::string& line, bool voltage_hint, T&... targets) {
  const fio::InTarget list[] = {&targets...};
  read_from(call, line, std::span<const fio::InTarget>(list), voltage_hint);
}

// "Electrode number" with the count in I5.
std::string electrode_number_line(const SectionCall& call);

// ---- stages ------------------------------------------------------------------

void read_header_lines(SectionCall& call);
void read_ends(SectionCall& call);
void check_geometry(SectionCall& call);
void read_user_equation_lines(SectionCall& call);
void read_voltage_numbers(SectionCall& call);
// Returns false when the electrode is cancelled.
bool read_subdivision(SectionCall& call);
void check_subdivision_type(SectionCall& call);
void settle_number_in_use(SectionCall& call);
void set_zero_voltage_flags(SectionCall& call);
void compare_or_write_electrode(SectionCall& call);
void store_record(SectionCall& call);
void end_of_section(SectionCall& call);

// Updates the geometric mean of the electrode lengths with `length`.
void update_reference_length(SectionCall& call, double length);

}  // namespace tyx::geometry2d::section
