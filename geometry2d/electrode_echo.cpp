// The records of one electrode in the processed data file: compared with
// what was just read while the file is in step, written from the first
// difference on.
#include <cmath>

#include "common/fortran_format.hpp"
#include "geometry2d/electrode_section_call.hpp"
#include "geometry2d/processed_data_file_2d.hpp"
#include "geometry3d/processed_data_file.hpp"

namespace tyx::geometry2d::section {

namespace {

// Takes `count` characters from column `first`, counted from 1 as in a Fortran format. A short
// line is filled with blanks, so the result has exactly `count` characters and its first one can
// be read even when the column lies past the end of the line.
std::string columns(const std::string& line, std::size_t first, std::size_t count) {
  std::string out = first - 1 < line.size() ? line.substr(first - 1, count) : std::string();
  out.resize(count, ' ');
  return out;
}

// Cuts or fills the text to exactly `width` characters, so that trailing blanks do not decide a
// comparison.
std::string padded(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, std::min(text.size(), width));
  out.resize(width, ' ');
  return out;
}

// One point line: r and z within x times the absolute sum of the two values.
void point_item(SectionCall& call, const std::array<double, 2>& p, const char* label) {
  ProcessedItem item(call.session, call.primary_data_unchanged);
  if (item.comparing()) {
    std::string back;
    double r = 0.0;
    double z = 0.0;
    const double x = call.x;
    // The limits use `<=` so that two zeros match, as for a point with r = 0, where the tolerance
    // itself is zero. With r and p[0] both 2.0 the permitted difference is 4x.
    item.expect(item.read(back) && read_back(back, r, z) && std::fabs(r - p[0]) <= x * std::fabs(r + p[0]) &&
                std::fabs(z - p[1]) <= x * std::fabs(z + p[1]));
  }
  // Asked again instead of using an `else`: a failed `expect` can end the comparing, and the line
  // must then be written in this same call. The other items follow the same pattern.
  if (!item.comparing()) write_processed_lines(call.session, fio::write("(1P,2E16.8,A)", p[0], p[1], label));
}

// The type is recognised from single columns of the line, so the texts written below must keep
// their first letters and their spacing.
void type_item(SectionCall& call) {
  const char letter = call.e.letter;
  ProcessedItem item(call.session, call.primary_data_unchanged);
  if (item.comparing()) {
    std::string back;
    bool same = item.read(back);
    if (same) {
      const char c1 = columns(back, 1, 1)[0];
      // Both kinds of arc begin with 'c', and column 15 tells them apart. It holds the 'n' of "no"
      // after "circular arc" and two blanks; the plain text ends at column 12 and so gives a blank
      // here.
      const char c15 = columns(back, 15, 1)[0];
      switch (letter) {
        case 's': same = c1 == 's'; break;
        case 'u': same = c1 == 'u'; break;
        case 'c': same = c1 == 'c' && c15 != 'n'; break;
        default: same = c1 == 'c' && c15 == 'n'; break;
      }
    }
    item.expect(same);
  }
  if (!item.comparing()) {
    const char* text = letter == 's'   ? "straight section"
                       : letter == 'c' ? "circular arc"
                       : letter == 'n' ? "circular arc  no inscribing correction"
                                       : "users equations";
    write_processed_lines(call.session, text);
  }
}

// Writes or checks seven lines in three items: one line with the first name and its range, four
// with the other names and values, and two with the equations. Each block ends its item before the
// next one starts.
void users_equation_items(SectionCall& call) {
  Session& session = call.session;
  const UserEquationCurve& u = call.records.user_equations[call.e.users_slot];
  {
    ProcessedItem item(session, call.primary_data_unchanged);
    if (item.comparing()) {
      std::string back;
      double start = 0.0;
      double end = 0.0;
      // The range ends are compared relative to the length of the range: from 0 to 90 each end may
      // differ by 0.009. A range of zero length needs exact equality.
      const double span = std::fabs(u.range[1] - u.range[0]);
      item.expect(item.read(back) && columns(back, 1, 6) == u.names[0] &&
                  read_back(columns(back, 7, 120), start, end) && std::fabs(start - u.range[0]) <= 1.0e-4 * span &&
                  std::fabs(end - u.range[1]) <= 1.0e-4 * span);
    }
    if (!item.comparing()) {
      write_processed_lines(session, fio::write("(A6,1P,2E12.4)", u.names[0], u.range[0], u.range[1]));
    }
  }
  {
    ProcessedItem item(session, call.primary_data_unchanged);
    if (item.comparing()) {
      bool same = true;
      // Reading stops at the first line that differs. The four lines form one item, so a
      // difference in the last one causes all four to be written again.
      for (std::size_t k = 1; k < 5 && same; ++k) {
        std::string back;
        double value = 0.0;
        same = item.read(back) && columns(back, 1, 6) == u.names[k] && read_back(columns(back, 7, 120), value) &&
               std::fabs(value - u.values[k]) <= 1.0e-5;
      }
      item.expect(same);
    }
    if (!item.comparing()) {
      std::string text;
      for (std::size_t k = 1; k < 5; ++k) {
        if (k > 1) text += "\n";
        text += fio::write("(A6,1P,E12.4)", u.names[k], u.values[k]);
      }
      write_processed_lines(session, text);
    }
  }
  {
    // Only the first 50 characters are kept, so a longer equation never
    // matches and is solved again in every run.
    ProcessedItem item(session, call.primary_data_unchanged);
    if (item.comparing()) {
      bool same = true;
      for (std::size_t k = 0; k < 2 && same; ++k) {
        std::string back;
        // Both sides are filled to the same length, so blanks missing at the end of a line do not
        // count as a difference.
        same = item.read(back) && padded(columns(back, 1, 50), UserEquationStore::equation_length) ==
                                      padded(u.equations[k], UserEquationStore::equation_length);
      }
      item.expect(same);
    }
    if (!item.comparing()) {
      write_processed_lines(session, padded(u.equations[0], 50) + "\n" + padded(u.equations[1], 50));
    }
  }
}

void voltage_items(SectionCall& call) {
  Session& session = call.session;
  const Electrode& e = call.e;
  {
    ProcessedItem item(session, call.primary_data_unchanged);
    if (item.comparing()) {
      std::string back;
      int k1 = 0;
      int k2 = 0;
      // Voltage numbers are whole, so they must agree exactly.
      item.expect(item.read(back) && read_back(back, k1, k2) && k1 == e.k1 && k2 == e.k2);
    }
    if (!item.comparing()) {
      write_processed_lines(session, fio::write("(2I5,A)", e.k1, e.k2, "   numbers of 2 applied voltages (can be same)"));
    }
  }
  // With equal numbers the line with the points of application does not exist. Reading and writing
  // both leave here, which keeps the following items on their own lines.
  if (e.k1 == e.k2) return;
  ProcessedItem item(session, call.primary_data_unchanged);
  if (item.comparing()) {
    std::string back;
    int direction = 0;
    double a1 = 0.0;
    double a2 = 0.0;
    const double x = call.x;
    // The limits are relative to the electrode's own values, so a point of application at zero
    // must be read back as exactly zero.
    item.expect(item.read(back) && read_back(back, direction, a1, a2) && direction == e.direction &&
                std::fabs(a1 - e.application[0]) <= x * std::fabs(e.application[0]) &&
                std::fabs(a2 - e.application[1]) <= x * std::fabs(e.application[1]));
  }
  if (!item.comparing()) {
    write_processed_lines(session, fio::write("(I1,1X,1P,2E16.8,3X,A)", e.direction, e.application[0],
                                              e.application[1], "r or z direction, points of application of voltages"));
  }
}

// The subdivision line with its stretch lines, one item.
void subdivision_item(SectionCall& call) {
  Session& session = call.session;
  const Electrode& e = call.e;
  const bool stretched = e.stretch_letter == 'x';
  ProcessedItem item(session, call.primary_data_unchanged);
  if (item.comparing()) {
    std::string back;
    int n = 0;
    double t = 0.0;
    // The letter stands in column 12 because the format below puts 4 columns for the count, 6 for
    // the type and 1 blank before it: 20 subdivisions of type 2.0 with stretching begin "  20
    // 2.0 x". A change to that format must be matched here.
    bool same = item.read(back) && columns(back, 12, 1)[0] == e.stretch_letter && read_back(back, n, t) &&
                n == e.subdivisions && std::fabs(t - e.type) <= 1.0e-4;
    // The four stretch lines are read only once the first line has matched, letter included;
    // otherwise the reads would take lines that belong to the next item.
    if (stretched && same) {
      std::string l;
      double factor = 0.0;
      std::array<double, 2> p1{};
      std::array<double, 2> p2{};
      std::array<double, 2> middle{};
      // The `&&` chain fixes the reading order: factor, first end, second end, middle. It must
      // stay the order in which the lines are written below.
      same = item.read(l) && read_back(l, factor) && item.read(l) && read_back(l, p1[0], p1[1]) && item.read(l) &&
             read_back(l, p2[0], p2[1]) && item.read(l) && read_back(l, middle[0], middle[1]);
      if (same) {
        const double dr = e.axis_second[0] - e.axis_first[0];
        const double dz = e.axis_second[1] - e.axis_first[1];
        const double tolerance = 1.0e-4 * (dr * dr + dz * dz);
        const auto near = [tolerance](const std::array<double, 2>& a, const std::array<double, 2>& b) {
          return std::fabs(a[0] - b[0]) <= tolerance && std::fabs(a[1] - b[1]) <= tolerance;
        };
        same = std::fabs(factor - e.stretch_factor) <= 1.0e-4 && near(p1, e.axis_first) &&
               near(p2, e.axis_second) && near(middle, e.axis_middle);
      }
    }
    item.expect(same);
  }
  if (!item.comparing()) {
    std::string text = fio::write("(I4,F6.1,1X,A1,A,A)", e.subdivisions, e.type, std::string(1, e.stretch_letter),
                                  "  number of subdivisions, ", "concentration at end, stretch");
    if (stretched) {
      text += "\n" + fio::write("(1P,E12.4,A)", e.stretch_factor, " =stretch factor");
      text += "\n" + fio::write("(1P,2E12.4,A)", e.axis_first[0], e.axis_first[1], " =1st end of stretch axis");
      text += "\n" + fio::write("(1P,2E12.4,A)", e.axis_second[0], e.axis_second[1], " =2nd end of stretch axis");
      text += "\n" + fio::write("(1P,2E12.4,A)", e.axis_middle[0], e.axis_middle[1], " =middle of stretch axis");
    }
    // The main line and its stretch lines go out in one call, since they were compared as one
    // item.
    write_processed_lines(session, text);
  }
}

// The position number: read back (and taken) while the file is in step,
// where it must be readable and name a position a run can hold.
void position_item(SectionCall& call) {
  Session& session = call.session;
  ProcessedItem item(session, call.primary_data_unchanged);
  if (item.comparing()) {
    std::string back;
    int position = 0;
    if (!(item.read(back) && read_back(back, position) && position >= 1 && position <= most_segments_2d)) {
      processed_data_fault(session, call.records.import);
    }
    // The file's number replaces the electrode's own without being compared, so a different number
    // is not a mismatch. Only when the file is out of step is the electrode's own number kept and
    // written.
    call.e.position = position;
    return;
  }
  write_processed_lines(session, fio::write("(I4,A)", call.e.position, " =electrode number"));
}

}  // namespace

// The order of the calls is the order of the lines in the file and must not change for one
// direction only. A straight section with equal voltage numbers and no stretching takes 6 lines:
// type, two ends, voltage numbers, subdivisions and position. An arc with two different voltage
// numbers takes 8. The position comes last, so it is taken from the file only if the file is still
// in step after the electrode's other lines.
void compare_or_write_electrode(SectionCall& call) {
  const Electrode& e = call.e;
  type_item(call);
  if (e.letter == 'u') {
    users_equation_items(call);
  } else {
    point_item(call, e.first, "   r and z of first end");
    point_item(call, e.second, "   r and z of second end");
    if (e.letter == 'c' || e.letter == 'n') point_item(call, e.centre, "   r and z of centre of curvature");
  }
  voltage_items(call);
  subdivision_item(call);
  position_item(call);
}

}  // namespace tyx::geometry2d::section
