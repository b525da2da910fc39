#include "geometry3d/subdivision_rewrite.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <string_view>

#include "common/fortran_format.hpp"

namespace tyx {

namespace {

// Numbers of electrodes at program start, before the reader has recorded
// any: the sentinel of the change table.
constexpr int not_recorded = 3001;

// The run header before the electrode section: title, processed data file,
// ray output file, printing level.
constexpr std::size_t header_lines = 4;

enum class ElectrodeClass { none, rotational_one, rotational_two, triangle, rectangle, swapped_rectangle, user };

// The class of a line that starts an electrode record, by its first three
// characters as the electrode reader takes them.
ElectrodeClass class_of_line(const std::string& line) {
  if (line.size() < 3) return ElectrodeClass::none;
  const std::string_view w(line.data(), 3);
  for (std::string_view k : {"sph", "edi", "SPH", "SPh"})
    if (w == k) return ElectrodeClass::rotational_one;
  for (std::string_view k : {"con", "cyl", "dis", "CYL", "CYl", "CON", "COn"})
    if (w == k) return ElectrodeClass::rotational_two;
  for (std::string_view k : {"str", "ctr", "tri", "est", "ect", "edt"})
    if (w == k) return ElectrodeClass::triangle;
  for (std::string_view k : {"cre", "ecr"})
    if (w == k) return ElectrodeClass::rectangle;
  for (std::string_view k : {"rec", "rex", "rey", "rez"})  // lines give the numbers as second, first
    if (w == k) return ElectrodeClass::swapped_rectangle;
  for (std::string_view k : {"usr", "use"})
    if (w == k) return ElectrodeClass::user;
  return ElectrodeClass::none;
}

bool ends_section(const std::string& line) { return line.compare(0, 3, "end") == 0; }

bool one_number(ElectrodeClass c) { return c == ElectrodeClass::rotational_one || c == ElectrodeClass::triangle; }

// The lines of one electrode record that the rewrite needs: the voltage-number
// line (the first line holding "numbers of" from one of the columns 1 to 20),
// its two numbers, and the subdivision line after it (after the line of the
// application points when the two numbers differ, which is line
// voltage_line + 1). Indices into the record.
struct RecordLines {
  bool located = false;
  std::size_t voltage_line = 0;
  int v1 = 0;
  int v2 = 0;
  std::size_t subdivision_line = 0;
  std::array<int, 2> numbers{0, 0};  // the subdivision numbers on the line, in their order there
};

RecordLines locate(const std::vector<std::string>& record, ElectrodeClass c) {
  RecordLines r;
  for (std::size_t k = 1; k < record.size(); ++k) {
    const std::size_t at = record[k].find("numbers of");
    if (at == std::string::npos || at >= 20) continue;
    if (fio::read_list(record[k], r.v1, r.v2) != fio::IoStat::ok) return r;
    r.voltage_line = k;
    r.subdivision_line = k + (r.v1 != r.v2 ? 2 : 1);
    if (r.subdivision_line >= record.size()) return r;
    const std::string& line = record[r.subdivision_line];
    const fio::IoStat read = one_number(c) || c == ElectrodeClass::user
                                 ? fio::read_list(line, r.numbers[0])
                                 : fio::read_list(line, r.numbers[0], r.numbers[1]);
    r.located = read == fio::IoStat::ok;
    return r;
  }
  return r;
}

// A record the electrode reader cancels (and does not number).
bool cancelled(const RecordLines& r, ElectrodeClass c) {
  if (!r.located) return false;
  switch (c) {
    case ElectrodeClass::user:
      return r.numbers[0] == -1;
    case ElectrodeClass::rectangle:
    case ElectrodeClass::swapped_rectangle:
      return r.numbers[0] == 0 && r.numbers[1] == 0;
    default:
      return r.numbers[0] == 0;
  }
}

// The subdivision numbers of electrode k as read and in force, in the order
// of its subdivision line, and whether they differ.
struct Change {
  bool changed = false;
  std::array<int, 2> as_read{0, 0};
  std::array<int, 2> now{0, 0};
};

Change change_of(const SubdivisionMemory& memory, int k, ElectrodeClass c, const RecordLines& r) {
  Change ch;
  if (c == ElectrodeClass::user || k < 1 || k > SubdivisionChanges::max_electrodes) return ch;
  const SubdivisionChangeRecord& e = memory.changes[k];
  if (e.current_1 == 0) return ch;  // no numbers in force for this electrode
  const bool swapped = c == ElectrodeClass::swapped_rectangle;
  ch.now = swapped ? std::array<int, 2>{e.current_2, e.current_1} : std::array<int, 2>{e.current_1, e.current_2};
  if (one_number(c)) ch.now[1] = 0;
  const bool adjusted =
      k == memory.adjusted_electrode && (memory.restart_letter == 'i' || memory.restart_letter == 'd');
  if (c == ElectrodeClass::rotational_one || c == ElectrodeClass::rotational_two) {
    // The reader keeps the numbers as read of rotational electrodes (after
    // the choice from a total and the inscribing correction).
    if (e.before_1 == not_recorded) return ch;
    ch.as_read = {e.before_1, one_number(c) ? 0 : e.before_2};
    ch.changed = ch.as_read != ch.now;
    return ch;
  }
  // Triangles and rectangles: the numbers as read are those of the line.
  if (!r.located) {
    ch.changed = adjusted;
    return ch;
  }
  ch.as_read = {r.numbers[0], one_number(c) ? 0 : r.numbers[1]};
  const bool total_form = !one_number(c) && r.numbers[1] == 0;
  // A total on a rectangle line leaves the two numbers to the reader; they
  // are then changed only for the electrode that the restart adjusted.
  ch.changed = total_form ? adjusted : ch.as_read != ch.now;
  return ch;
}

// The new subdivision line: the numbers in force, the first negated when the
// old line asked for clipping, and the stretch mark of column 12 kept.
std::string subdivision_line(const std::string& old_line, const RecordLines& r, ElectrodeClass c, const Change& ch) {
  std::array<int, 2> now = ch.now;
  if (r.numbers[0] < 0 && now[0] > 0) now[0] = -now[0];
  const bool stretched = old_line.size() > 11 && old_line[11] == 'x';
  std::string numbers = one_number(c) ? fio::write("(I4)", now[0]) : fio::write("(2I4)", now[0], now[1]);
  const char* words = one_number(c) ? "total nr of subdivs" : "subdivs in 2 directions";
  if (!stretched) return numbers + "  " + words;
  numbers.resize(std::max<std::size_t>(numbers.size() + 1, 11), ' ');
  return numbers + "x " + words;
}

// The line of the application points after two different voltage numbers,
// rewritten as its two points along z ("direction p1 p2" with direction 3,
// or the older "p1 p2"). A gradient along x or y keeps its line as read: the
// two-point form would turn it into one along z.
void application_points_line(std::string& line) {
  double direction = 0.0;
  double p1 = 0.0;
  double p2 = 0.0;
  if (fio::read_list(line, direction, p1, p2) == fio::IoStat::ok) {
    if (direction != 3.0) return;
  } else if (fio::read_list(line, p1, p2) != fio::IoStat::ok) {
    return;
  }
  line = fio::write("(2E14.6,'  zs of application points')", p1, p2);
}

std::string report_line(int k, ElectrodeClass c, const Change& ch) {
  if (one_number(c)) {
    return fio::write("('Electrode',I4,', subdivision numbers changed from ',I4,'     to ',I4)", k, ch.as_read[0],
                      ch.now[0]);
  }
  return fio::write("('Electrode',I4,', subdivision numbers changed from ',2I4,' to ',2I4)", k, ch.as_read[0],
                    ch.as_read[1], ch.now[0], ch.now[1]);
}

// ---- the tyx2d forms ----

// The run header of tyx2d before the section: title, geometry kind,
// processed data file, ray output file, printing level.
constexpr std::size_t header_lines_2d = 5;

bool electrode_line_2d(const std::string& line) {
  return line.compare(0, 8, "circular") == 0 || line.compare(0, 8, "straight") == 0;
}

SubdivisionRewrite rewrite_lines_2d(const std::vector<std::string>& old_lines, const SubdivisionMemory& memory,
                                    int last_electrode) {
  SubdivisionRewrite out;
  out.lines = old_lines;
  std::vector<std::string>& lines = out.lines;
  int k = 0;
  for (std::size_t at = header_lines_2d; at < lines.size() && k < last_electrode; ++at) {
    if (!electrode_line_2d(lines[at])) continue;
    k += 1;
    if (k > memory.changes.size()) break;
    const SubdivisionChangeRecord& e = memory.changes[k];
    if (e.current_1 == 0 || e.current_1 == e.before_1) continue;
    std::size_t s = at + 1;
    while (s < lines.size() && !electrode_line_2d(lines[s])) {
      const std::size_t found = lines[s].find("number of");
      if (found != std::string::npos && found < 20) break;
      ++s;
    }
    int number = 0;
    double concentration = 0.0;
    if (s >= lines.size() || electrode_line_2d(lines[s]) ||
        fio::read_list(lines[s], number, concentration) != fio::IoStat::ok) {
      out.not_entered.push_back(k);
      continue;
    }
    if (number != e.before_1) {
      // Not the number the reader took for this electrode: the lines are
      // counted out of step with the section (an electrode line in another
      // form), so no later line is changed either.
      out.not_entered.push_back(k);
      break;
    }
    const bool stretched = lines[s].size() > 11 && lines[s][11] == 'x';
    lines[s] = stretched
                   ? fio::write("(I4,F6.2,' x number of subdivs, concentration at end, stretch')", e.current_1,
                                concentration)
                   : fio::write("(I4,F6.2,' number of subdivisions, concentration at end')", e.current_1,
                                concentration);
    out.reports.push_back(fio::write("('Electrode',I4,', subdivision number changed from ',I4,'     to ',I4)", k,
                                     e.before_1, e.current_1));
    at = s;
  }
  return out;
}

}  // namespace

SubdivisionRewrite rewrite_subdivision_lines(const std::vector<std::string>& old_lines, const SubdivisionMemory& memory,
                                             int last_electrode, ElectrodeLineForms forms) {
  if (forms == ElectrodeLineForms::tyx2d) return rewrite_lines_2d(old_lines, memory, last_electrode);
  SubdivisionRewrite out;
  out.lines.reserve(old_lines.size());
  std::size_t at = 0;
  for (; at < old_lines.size() && at < header_lines; ++at) out.lines.push_back(old_lines[at]);
  int k = 0;
  bool searching = last_electrode >= 1;
  while (searching && at < old_lines.size()) {
    const ElectrodeClass c = class_of_line(old_lines[at]);
    if (ends_section(old_lines[at])) break;
    if (c == ElectrodeClass::none) {
      out.lines.push_back(old_lines[at++]);
      continue;
    }
    // The record runs to the next electrode or the end of the section.
    std::size_t next = at + 1;
    while (next < old_lines.size() && class_of_line(old_lines[next]) == ElectrodeClass::none &&
           !ends_section(old_lines[next]))
      ++next;
    std::vector<std::string> record(old_lines.begin() + static_cast<std::ptrdiff_t>(at),
                                    old_lines.begin() + static_cast<std::ptrdiff_t>(next));
    at = next;
    const RecordLines r = locate(record, c);
    if (!cancelled(r, c)) {
      k += 1;
      const Change ch = change_of(memory, k, c, r);
      if (ch.changed && r.located) {
        record[r.voltage_line] = fio::write("(2I5,'  numbers of 2 applied voltages')", r.v1, r.v2);
        if (r.v1 != r.v2) application_points_line(record[r.voltage_line + 1]);
        record[r.subdivision_line] = subdivision_line(record[r.subdivision_line], r, c, ch);
        out.reports.push_back(report_line(k, c, ch));
      } else if (ch.changed) {
        out.not_entered.push_back(k);
      }
      if (k == last_electrode) searching = false;
    }
    for (std::string& line : record) out.lines.push_back(std::move(line));
  }
  for (; at < old_lines.size(); ++at) out.lines.push_back(old_lines[at]);
  return out;
}

namespace {

void write_both(Session& session, std::string_view text) {
  for (int unit : {channel::ray_output, channel::info_box}) {
    if (session.units.is_open(unit)) session.units.write(unit, text);
  }
}

// Reads every record of `unit` from its start.
bool read_all(Session& session, int unit, std::vector<std::string>& lines) {
  lines.clear();
  if (session.units.rewind(unit) != fio::IoStat::ok) return false;
  std::string record;
  for (;;) {
    const fio::IoStat s = session.units.read_record(unit, record);
    if (s == fio::IoStat::end_of_file) return true;
    if (s != fio::IoStat::ok) return false;
    lines.push_back(record);
  }
}

// Writes `lines` over the whole of `unit` (a file holding no more records
// than these, or opened empty) and reads them back: true when the file now
// holds exactly these lines.
bool write_all(Session& session, int unit, const std::vector<std::string>& lines) {
  if (session.units.rewind(unit) != fio::IoStat::ok) return false;
  for (const std::string& line : lines) {
    if (session.units.write(unit, line) != fio::IoStat::ok) return false;
  }
  std::vector<std::string> back;
  return read_all(session, unit, back) && back == lines;
}

// Ends the automatic cycle: no repeated run, no numbers kept in force.
void end_cycle(Session& session, SubdivisionMemory& memory, int n, int builder_holds_data) {
  session.flags.quickview_rerun = 0;
  const int last = std::min(n, memory.changes.size());
  for (int e = 1; e <= last; ++e) {
    memory.changes[e].current_1 = 0;
    memory.changes[e].current_2 = 0;
  }
  session.units.close(channel::processed_data);
  session.units.close(channel::scratch2);
  if (builder_holds_data != 0) session.units.close(channel::builder_data);
}

[[noreturn]] void stop_with(Session& session, const std::string& text) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  STOP_MESSAGE2(session, lines);
}

}  // namespace

void enter_changed_subdivision_numbers(Session& session, SubdivisionMemory& memory, int n, int last_electrode,
                                       const std::string& data_file_name, int builder_holds_data,
                                       ElectrodeLineForms forms) {
  const bool two_d = forms == ElectrodeLineForms::tyx2d;
  std::string name = data_file_name;
  name.erase(name.find_last_not_of(' ') + 1);

  // The data file and the working copy.
  const int source = builder_holds_data != 0 ? channel::builder_data : channel::input_data;
  std::vector<std::string> old_lines;
  bool readable = true;
  if (builder_holds_data != 0) {
    readable = session.units.open(channel::builder_data, name, {fio::OpenStatus::old}) == fio::IoStat::ok;
  }
  readable = readable && session.units.is_open(source) && read_all(session, source, old_lines);
  if (!readable) {
    end_cycle(session, memory, n, builder_holds_data);
    stop_with(session, "The data file\n" + name +
                           "\ncannot be read, so the new numbers of subdivisions cannot be entered in it.");
  }
  const bool copied =
      session.units.open(channel::scratch2, "scratch2.tmp", {fio::OpenStatus::replace}) == fio::IoStat::ok &&
      write_all(session, channel::scratch2, old_lines);
  std::vector<std::string> copy;
  if (!copied || !read_all(session, channel::scratch2, copy)) {
    end_cycle(session, memory, n, builder_holds_data);
    stop_with(session,
              "The working file scratch2.tmp could not be written, so the new numbers\n"
              "of subdivisions have not been entered in the data file, which is unchanged.\n"
              "(Is the disk full, or the working directory write-protected?)");
  }

  write_both(session,
             "\nOVERALL CHANGES TO THE SUBDIVISION NUMBERS,\n"
             "to avoid a large segment being too near a small one,\n"
             "made with the automatic option:");
  const SubdivisionRewrite rewrite = rewrite_subdivision_lines(copy, memory, last_electrode, forms);
  for (const std::string& report : rewrite.reports) write_both(session, report);
  if (!write_all(session, source, rewrite.lines)) {
    end_cycle(session, memory, n, builder_holds_data);
    stop_with(session, "The new numbers of subdivisions could not be written into the data file\n" + name +
                           "\nwhich may now be incomplete.  A copy of the data file as it was before\n"
                           "is in the working file scratch2.tmp.");
  }
  if (!two_d) {
    write_both(session,
               "(Note that some of these changes might represent changes\n"
               "to the initial subdivision numbers, made by the program.)\n");
  }

  // The file the run read, when it is not the data file itself (a run of
  // the manual editor's working file).
  std::string run_file = builder_holds_data == 0 ? session.units.name(source) : name;
  run_file.erase(run_file.find_last_not_of(' ') + 1);
  std::error_code same_error;
  const bool same_file = run_file == name || std::filesystem::equivalent(run_file, name, same_error);
  std::string box;
  if (two_d && rewrite.reports.empty()) {
    const std::string note =
        "No subdivision line of the data file could be changed, so nothing has been\n"
        "entered in it.  (Electrode lines must begin \"circular\" or \"straight\",\n"
        "as the data builder writes them.)";
    write_both(session, note);
    box = "Some of the numbers of subdivisions have been changed automatically\n"
          "for the runs just made.  The changes are described in the information box.\n" +
          note;
  } else if (two_d && builder_holds_data == 0 && !same_file) {
    const std::string note = "The above new numbers have been entered only in the file\n" + run_file +
                             "\nthat this run read, not in the data file\n" + name;
    write_both(session, note);
    box = "Some of the numbers of subdivisions have been changed automatically.\n"
          "The changes are described in the information box and the\n"
          "ray output file.\n" +
          note;
  } else if (two_d && builder_holds_data == 0) {
    write_both(session, "The above new numbers have been entered in the primary data file.");
    box =
        "Some of the numbers of subdivisions have been changed automatically.\n"
        "The changes are described in the information box and the\n"
        "ray output file.\n"
        "The new numbers have been entered in the primary data file.";
  } else if (two_d) {
    write_both(session,
               "The above new numbers can be confirmed by closing\n"
               "and then re-opening the primary data file.");
    box =
        "Some of the numbers of subdivisions have been changed automatically.\n"
        "The changes are described in the information box.\n"
        "%tc[red]To confirm these changes please close\n"
        "and then re-open the data file.\n"
        "%tc[black](You might have to do this two or more times.)";
  } else if (builder_holds_data == 0) {
    write_both(session, "The above new numbers have been entered in the primary data file.");
    box =
        "Some of the numbers of subdivisions have been changed automatically.\n"
        "The changes are described in the information box and the\n"
        "ray output file.\n"
        "The new numbers have been entered in the primary data file.";
  } else {
    write_both(session,
               "The above new numbers can be confirmed by closing\n"
               "and then re-opening the primary data file.\n"
               "(This might have to be done twice because the changes\n"
               "are firstly made to the saved file, not to the original\n"
               "primary data file, so to avoid this start by saving.");
    box =
        "Some of the numbers of subdivisions have been changed automatically.\n"
        "The changes are described in the information box.\n"
        "%tc[red]To confirm these changes please close\n"
        "and then re-open the data file\n"
        "%tc[black](You might have to do this two or more times.)";
  }
  if (!rewrite.not_entered.empty()) {
    // Electrodes whose voltage-number line (tyx2d: subdivision line) is not
    // in the builder's form.
    std::string note =
        "The new numbers of these electrodes could not be entered, because the data\n"
        "file is not in the format produced by Open data builder, Save:";
    const std::size_t shown = std::min<std::size_t>(rewrite.not_entered.size(), 40);
    for (std::size_t e = 0; e < shown; ++e) {
      if (e % 10 == 0) note += '\n';
      note += fio::write("(I4)", rewrite.not_entered[e]);
    }
    write_both(session, note);
    box += "\n" + note;
  }
  end_cycle(session, memory, n, builder_holds_data);
  MessageLines lines;
  CLEAR_S(lines);
  lines.set_records(1, box);
  STOP_MESSAGE2(session, lines);
}

}  // namespace tyx
