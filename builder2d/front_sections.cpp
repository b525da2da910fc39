// The sections between the electrodes and the ray part of the 2D input data
// file: the segment information, the applied voltages with the time-data
// file name, the magnetic elements, the lens properties and the requests for
// potentials and fields along lines; and the ray-symmetries line.
#include <cmath>
#include <cstdlib>

#include "builder2d/data_builder2d.hpp"
#include "builder3d/number_text.hpp"

namespace tyx::builder2d {

using builder3d::c_format;
using builder3d::column;
using builder3d::first_word;
using builder3d::lg;
using builder3d::lg_within;
using builder3d::left_justified;
using builder3d::name_to_first_blank;
using builder3d::Numbers;
using builder3d::put_line;
using builder3d::trim_right;
using builder3d::UnreadableNumber;

namespace {

// A name of exactly the greatest length passes; a longer one is refused together with its line, so
// that the message can point to it.
void check_name(const FileLine& line, const std::string& name) {
  if (name.size() > max_file_name_length) {
    throw UnreadableNumber{line, c_format("The file name is longer than %zu characters.", max_file_name_length)};
  }
}

// Joins the values with single blanks, at 8 significant digits and with no blank at either end, so
// a caller has to begin its own explanatory text with one.
std::string numbers_text(std::initializer_list<double> values) {
  std::string text;
  for (double v : values) {
    if (!text.empty()) text += ' ';
    text += lg(v, 8);
  }
  return text;
}

constexpr const char* short_list_text =
    "Warning, the number of listed applied voltages\nis smaller than the specified number of voltages.\nThis can "
    "occur with incorrect manual editing.\nOr are you using a 3D data file?";

}  // namespace

// ---- segment information ------------------------------------------------------

std::string write_segment_info(std::string& out, const DataBuilder2d& b) {
  // Writes the segment and charge lines, and the lines that depend on them. The returned text is
  // empty when all fits; otherwise it describes the fault, but the lines are written all the same,
  // so the caller must look at it.
  const segment_info& s = b.segment;
  std::string fault;
  // The file has room for one letter, so switching off the overlap test takes precedence over
  // modifying the nearness test when both are set.
  const char letter = s.no_overlap_test ? 'x' : (s.modify_nearness ? 'y' : ' ');
  if (letter != ' ') {
    // The solver takes the letter from column 15: the three numbers must
    // keep to columns 1 to 13.
    const std::string segments = c_format("%d", s.final_segments);
    const std::string steps = c_format("%d", s.adaptive_steps);
    const std::string weight = lg_within(s.weight, 6, 4);
    // The widths add up as 5 + 1 + 2 + 1 + 4 = 13 columns; a blank in 14 then puts the letter in
    // 15. One character too many, such as 100000 segments, would push the letter to column 16,
    // where it is not looked for.
    if (segments.size() > 5 || steps.size() > 2 || weight.size() > 4) {
      fault = c_format("The final number of segments (%d), the number of steps (%d) or the weight (%s) is too wide "
                       "for the segment line, whose option letter stands in column 15.",
                       s.final_segments, s.adaptive_steps, weight.c_str());
    }
    const std::string numbers =
        left_justified(segments, 5) + ' ' + left_justified(steps, 2) + ' ' + left_justified(weight, 4);
    if (letter == 'x') {
      put_line(out, numbers + " x   final nmbr segments, nmbr steps, weight, disable overlap test");
    } else {
      put_line(out, numbers + " y   final nmbr segments, nmbr steps, weight, mod nearness test");
      // Only the letter y is followed by this line; the reader fetches it on the same condition.
      put_line(out, left_justified(lg(s.nearness_factor), 10) + "    factor for testing nearness of segments");
    }
  } else {
    // Without a letter the widths need no check: the text begins after column 16 at the earliest,
    // so a wide number can put only a part of itself or a blank in column 15, never x or y.
    put_line(out, c_format("%-5d %-2d ", s.final_segments, s.adaptive_steps) + left_justified(lg(s.weight), 4) +
                      "   final number of segments, number of steps, weight");
  }
  const bool space_charge_letter = b.space_charge_on || s.space_charge_letter;
  // The number is padded to 10 columns and followed by 4 blanks, which places n in column 15, x in
  // 17 and y in 18, where read_segment_info looks for them. Column 16 is left blank.
  put_line(out, left_justified(lg_within(s.charge_inaccuracy, 6, 10), 10) + "    " +
                    (s.no_zero_total_charge ? 'n' : ' ') + ' ' + (space_charge_letter ? 'x' : ' ') +
                    (b.imports.import_potentials ? 'y' : ' ') +
                    " charge inacc, non-zero tot Q, improve matrix, space-chrg, import");
  if (b.imports.import_potentials) {
    put_line(out, b.imports.import_file_name + " name of file that holds user-supplied potentials");
  }
  return fault;
}

ReadResult read_segment_info(LineCursor& cursor, DataBuilder2d& b) {
  segment_info& s = b.segment;
  const auto premature = [&]() {
    b.ui.warning("Premature end-of-file reached reading segment information.\nAre you using a 3D data file?");
    return ReadResult::stopped;
  };
  FileLine line;
  if (!cursor.next(line)) return premature();
  {
    Numbers n(line);
    s.final_segments = n.integer();
    s.adaptive_steps = n.integer();
    s.weight = n.real();
  }
  // One step means no adaptation: 1 gives 0 for both flags, 2 gives 1.
  s.adaptive = s.adaptive_enabled = s.adaptive_steps > 1 ? 1 : 0;
  const char letter = column(line.text, 15);
  // Each branch sets all the overlap and nearness flags, so nothing is left over from a file read
  // earlier.
  if (letter == 'x') {
    s.no_overlap_test = 1;
    s.modify_nearness = s.factor_enabled = s.nearness_enabled = 0;
  } else if (letter == 'y') {
    s.no_overlap_test = 0;
    s.modify_nearness = s.factor_enabled = s.nearness_enabled = 1;
    if (!cursor.next(line)) return premature();
    s.nearness_factor = Numbers(line).real();
  } else {
    s.no_overlap_test = s.modify_nearness = s.factor_enabled = s.nearness_enabled = 0;
  }
  if (!cursor.next(line)) return premature();
  // The charge inaccuracy is kept as read, so that a view-only file (0.999)
  // stays one.
  s.charge_inaccuracy = Numbers(line).real();
  s.no_zero_total_charge = column(line.text, 15) == 'n' ? 1 : 0;
  s.improve_matrix = 0;
  // The letter is stored in the segment settings as well as in the general switch; the writer puts
  // x if either of them is on.
  s.space_charge_letter = column(line.text, 17) == 'x';
  b.space_charge_on = s.space_charge_letter;
  b.imports.import_potentials = column(line.text, 18) == 'y';
  if (b.imports.import_potentials) {
    // read_import_filename returns quietly when there is no line left, so the end of the file has
    // to be noticed here for the warning to appear.
    if (cursor.at_end()) return premature();
    read_import_filename(cursor, b.imports);
  }
  return ReadResult::ok;
}

void read_import_filename(LineCursor& cursor, ImportSettings& imports) {
  FileLine line;
  if (!cursor.next(line)) return;
  // The first word is the name, and the explanatory text after it is dropped, so a name with a
  // blank in it would be cut there. The button is enabled only once the name has passed the length
  // check.
  imports.import_file_name = first_word(line.text);
  check_name(line, imports.import_file_name);
  imports.button_enabled = true;
}

// ---- applied voltages -----------------------------------------------------------

// A constant voltage with the digits it needs to read back as the same
// number: six ("%lg") where they do, else up to 17. The six digits alone
// would change a voltage such as 5/3 V, entered to full precision, by 2e-6
// of itself in every run that reads the file the builder wrote (a batch
// run reads its working copy), and the fields and rays with it. The
// comment stays in column 21, where the reader takes it from, or follows a
// value that reaches column 20 after one blank.
std::string voltage_line_2d(const voltages& v) {
  // A constant voltage is dealt with first, whatever the other flags say; the last return serves
  // the voltages that are none of the three.
  if (v.constant) return builder3d::constant_voltage_line(builder3d::lg_exact(v.values[0], 6), v.comment);
  if (v.sinusoidal || v.line_section) return builder3d::voltage_line(v);
  // Up to four characters of value, padded to 4, and 16 blanks fill columns 1 to 20, so the
  // comment starts in column 21.
  return left_justified(lg(v.values[0]), 4) + "                " + v.comment;
}

void write_voltages(std::string& out, DataBuilder2d& b) {
  voltage_class& vc = b.voltages;
  vc.voltage_count = vc.list.number();
  // Walks the list through the working record: afterwards `shown` holds the last voltage written
  // and no longer the one the user was looking at.
  vc.list.beginning();
  switch (vc.form) {
    case TimeDependence::sinusoidal_or_line_section:
      // The first letter of the heading is what read_voltages goes by: s here, t for the
      // user-defined form, anything else for constant. The rest of the wording is free, but the
      // first letters must stay.
      put_line(out, "sinusoidal or line-section applied voltages");
      break;
    case TimeDependence::user_defined:
      put_line(out, "time-dependent applied voltages (via user-defined dll).");
      break;
    default:
      put_line(out, "constant applied voltages");
  }
  for (int k = 0; k < vc.voltage_count; ++k) {
    // Fetch first, then step on; the other order would skip the first entry.
    vc.list.current(vc.shown);
    vc.list.next();
    put_line(out, voltage_line_2d(vc.shown));
  }
  // Only a warning, given after the heading has been written; an empty list without electrodes
  // passes in silence.
  if (b.electrodes.number() > 0 && vc.voltage_count == 0) {
    b.ui.warning("The number of voltages is zero and there are electrodes.\nAre you using a 3D data file?");
  }
}

ReadResult read_voltages(LineCursor& cursor, DataBuilder2d& b) {
  voltage_class& vc = b.voltages;
  vc.lines_misread = false;
  FileLine line;
  if (!cursor.next(line)) return ReadResult::stopped;
  // The letter is taken in either case. The cast to unsigned char is needed because tolower is
  // undefined for negative character values, which accented letters may have.
  const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(column(line.text, 1))));
  vc.form = first == 's'   ? TimeDependence::sinusoidal_or_line_section
            : first == 't' ? TimeDependence::user_defined
                           : TimeDependence::constant;
  static constexpr builder3d::VoltageLineTexts texts{nullptr, short_list_text, "ny", true};
  // The shared reader works on references to the list, the record, the form, the count and the
  // misread flag, so it fills the voltage data directly; the form must therefore be set before
  // this call.
  return builder3d::read_voltage_lines(
      cursor, builder3d::VoltageLines{vc.list, vc.shown, vc.form, vc.voltage_count, vc.lines_misread}, b.ui, texts);
}

void write_timedata_filename(std::string& out, const voltage_class& vc) {
  put_line(out, vc.time_data_file_name + " name of data file for user-defined time dependence");
}

void read_timedata_filename(LineCursor& cursor, voltage_class& vc) {
  FileLine line;
  // At the end of the file the former name stays and nothing is reported.
  if (!cursor.next(line)) return;
  vc.time_data_file_name = name_to_first_blank(line.text, line.text.size());
  check_name(line, vc.time_data_file_name);
}

// ---- magnetic elements ------------------------------------------------------------

void magnets::clear_entry() {
  // Resets the element but keeps its current, type, second letter and file name. They are saved
  // first because the assignment of a fresh object overwrites every member; the name is moved out
  // rather than copied, since its old place is about to be overwritten anyway.
  const double kept_current = current;
  const char kept_type = type;
  const char kept_second = second_letter;
  std::string kept_file = std::move(file_name);
  *this = magnets{};
  current = kept_current;
  type = kept_type;
  second_letter = kept_second;
  file_name = std::move(kept_file);
}

std::vector<std::string> find_magnet_type(const magnets& m) {
  // Gives the file lines of one element: a line that starts with the type letter, then its values.
  // read_magnet fetches the same number of value lines for each letter, so a case changed here
  // must be changed there too. An unknown type gives no lines and so leaves the element out of the
  // file.
  switch (m.type) {
    case 'u':
      return {"u    uniform magnetic field", numbers_text({m.strength}) + "    uniform field strength (Teslas)"};
    case 'h':
      return {"h    circular current hoop", numbers_text({m.current, m.r1}) + "  current, radius(mm) of hoop",
              numbers_text({m.z1})};
    case 's':
      return {"s    solenoid", numbers_text({m.current, m.r1, m.r2, m.turns}) + "    current, radii of 2 ends, nr of turns",
              numbers_text({m.z1, m.z2}) + "   z  coordinates of 2 ends of solenoid"};
    case 'x':
      // The i must follow the x directly, as the reader looks for it in column 2.
      return {m.ignore_missing ? "xi   user-supplied 2D complete grid, ignore out-of-range points"
                               : "x   user-supplied 2D complete grid of values",
              m.file_name + " =name of data file"};
    case 'y':
      return {"y    user-supplied 2D incomplete grid of values", m.file_name + " =name of data file"};
    case 'o': {
      const auto& p = m.parameters;
      return {"o     user-supplied field",
              numbers_text({p[0], p[1], p[2], p[3], p[4], p[5]}) + "  first 6 user-defined parameters",
              numbers_text({p[6], p[7], p[8], p[9], p[10], p[11]}) + "   last 6 user-defined parameters"};
    }
    default:
      return {};
  }
}

void write_magnet(std::string& out, magnet_class& mc) {
  mc.number = mc.list.number();
  mc.list.beginning();
  for (int k = 0; k < mc.number; ++k) {
    mc.list.current(mc.shown);
    mc.list.next();
    mc.grid_field_present = mc.shown.type == 'x' || mc.shown.type == 'y';
    for (const std::string& row : find_magnet_type(mc.shown)) put_line(out, trim_right(row));
  }
  // The closing line starts with n, and its next non-blank character tells of scaling: s for the
  // total field, c for the components. In the unscaled form that character is the n of "no", so
  // the wording there must not begin with s or c.
  if (!mc.magnetic_scale_on) {
    put_line(out, "n      no more magnetic fields from menu");
  } else if (!mc.scale_total) {
    put_line(out, "n c    no more magnetic fields, scale 4 components of the field");
    const auto& f = mc.component_scale_factors;
    put_line(out, numbers_text({f[0], f[1], f[2], f[3]}) + "  scale factors");
  } else {
    put_line(out, "n s    no more magnetic fields, scale total field");
    put_line(out, lg(mc.total_scale_factor, 8) + "    scale factor for total field");
  }
}

ReadResult read_magnet(LineCursor& cursor, magnet_class& mc, BuilderUi& ui) {
  const auto premature = [&]() {
    ui.warning("Warning, premature end-of-file reached while\nreading magnetic elements.");
    return ReadResult::stopped;
  };
  FileLine line;
  if (!cursor.next(line)) return premature();
  // Matches the two forms that write_focal_properties produces: in "n          focal" the f stands
  // in column 12, in "y y  general focal" it stands in column 14. The line is handed back for the
  // next section to read.
  if (column(line.text, 12) == 'f' || column(line.text, 14) == 'f') {
    // The lens-properties line of a file without a magnetic section.
    cursor.unread();
    return ReadResult::ok;
  }
  magnets& m = mc.shown;
  int elements = 0;
  const auto value_line = [&](FileLine& l) { return cursor.next(l); };
  for (;;) {
    const char type = column(line.text, 1);
    // The search starts behind the type letter. A line with nothing after it counts as having n,
    // which asks for no scaling.
    const std::size_t second = line.text.find_first_not_of(" \t", 1);
    m.second_letter = second == std::string::npos ? 'n' : line.text[second];
    mc.grid_field_present = false;
    m.type = type;
    FileLine a;
    FileLine c;
    if (type == 'n') break;
    switch (type) {
      case 'u': {
        if (!value_line(a)) return premature();
        m.strength = Numbers(a).real();
        break;
      }
      case 'h': {
        // `||` works from left to right, so the first value line goes to `a` and the second to
        // `c`; the second is not asked for when the first is missing.
        if (!value_line(a) || !value_line(c)) return premature();
        Numbers n(a);
        m.current = n.real();
        m.r1 = n.real();
        m.z1 = Numbers(c).real();
        break;
      }
      case 's': {
        if (!value_line(a) || !value_line(c)) return premature();
        Numbers n(a);
        m.current = n.real();
        m.r1 = n.real();
        m.r2 = n.real();
        m.turns = n.real();
        Numbers z(c);
        m.z1 = z.real();
        m.z2 = z.real();
        break;
      }
      case 'x':
      case 'y': {
        // Only a complete grid can ignore missing points; for y the flag is cleared, so it does
        // not carry over from an x element read before.
        m.ignore_missing = type == 'x' && column(line.text, 2) == 'i' ? 1 : 0;
        mc.grid_field_present = true;
        if (!value_line(a)) return premature();
        m.file_name = first_word(a.text);
        check_name(a, m.file_name);
        break;
      }
      case 'o': {
        if (!value_line(a) || !value_line(c)) return premature();
        Numbers first(a);
        Numbers last(c);
        for (int k = 0; k < 6; ++k) m.parameters[k] = first.real();
        for (int k = 6; k < 12; ++k) m.parameters[k] = last.real();
        break;
      }
      default:
        // Any other letter ends the reading, since the number of value lines to pass over is then
        // unknown. The elements already added stay in the list.
        ui.warning(
            "Warning, an incorrect letter appears in the data file\nfor the type of magnetic field.\nHas the wrong "
            "number of applied voltages been entered by manual editing?");
        return ReadResult::stopped;
    }
    // add gives 0 when the list takes no more; the elements before this one are kept.
    if (mc.list.add(m) == 0) return ReadResult::list_full;
    ++elements;
    if (!cursor.next(line)) return premature();
  }
  mc.grid_field_present = false;
  // The neutral values come first, so that a file without scale factors leaves none from the data
  // read earlier.
  mc.magnetic_scale_on = false;
  mc.total_scale_factor = 1.0;
  mc.component_scale_factors = {1.0, 1.0, 1.0, 1.0};
  // The closing n line may not be the last of the file, as further sections follow it.
  if (cursor.at_end()) return premature();
  const char how = m.second_letter;
  if (how == 's' || how == 'c') {
    FileLine factors;
    if (!cursor.next(factors)) return premature();
    // The factor line is fetched before this test, so the cursor stands at the next section in
    // either case. Without any elements the factors are passed over and scaling stays off.
    if (elements > 0) {
      mc.magnetic_scale_on = true;
      Numbers n(factors);
      if (how == 's') {
        mc.scale_total = true;
        mc.scale_components = false;
        mc.total_scale_factor = n.real();
      } else {
        mc.scale_total = false;
        mc.scale_components = true;
        for (double& f : mc.component_scale_factors) f = n.real();
      }
    }
  }
  return ReadResult::ok;
}

// ---- lens properties ------------------------------------------------------------------

void write_focal_properties(std::string& out, LensSection& lens) {
  if (!lens.lens_properties_on) {
    put_line(out, "n          focal properties? (y/n) ");
    return;
  }
  const lens_settings& s = lens.settings;
  if (lens.object_position_on) {
    // The second y must stand in column 3, and the line with the object position follows directly.
    put_line(out, "y y  general focal properties? (y/n), also at users object position ");
    put_line(out, lg(lens.object_z, 8) + "   z of object position");
  } else {
    put_line(out, "y          focal properties? (y/n) ");
  }
  put_line(out, lg(s.initial_z, 8) + ' ' + lg(s.final_z, 8) + c_format(" %d    initial and final z, number of points",
                                                                       s.points));
  // The sign carries the accuracy setting: 0.001 is written as 0.001 for the higher accuracy and
  // as -0.001 for the other. Taking the magnitude first makes the result independent of the sign
  // in the settings.
  const double inaccuracy = s.higher_accuracy ? std::fabs(s.inaccuracy) : -std::fabs(s.inaccuracy);
  put_line(out, lg(inaccuracy, 8) + c_format(" %d       fractional inaccuracy, print level for focus", s.print_level));
  if (s.vary_voltages) {
    put_line(out, "vary voltages - method of stepping through voltages");
    lens.number = lens.sets.number();
    lens.sets.beginning();
    put_line(out, c_format("%-3u      number of voltages to be varied", lens.lens_voltage_count));
    const unsigned n = std::min(lens.lens_voltage_count, 5u);
    for (int k = 0; k < lens.number; ++k) {
      lens.sets.current(lens.shown);
      lens.sets.next();
      std::string row;
      for (unsigned v = 0; v < n; ++v) row += lg(lens.shown.values[v], 8) + ' ';
      put_line(out, row + " values of voltages for lens calculation");
    }
    // The reader takes a whole set of up to five values before it looks at the first, so five
    // numbers are given. It also means that a set whose first voltage is negative would be read as
    // the end of the list.
    put_line(out, "-1 0 0 0 0   terminate list with v1<0");
  } else if (s.present_voltages) {
    put_line(out, "present voltages");
  } else if (s.step_voltage) {
    put_line(out, "increment one voltage  -method of stepping through one voltage");
    put_line(out, c_format("%d ", s.step_number) + numbers_text({s.step_start, s.step_end, s.step}) +
                      "      voltage nr , start voltage, end voltage, step");
  }
}

ReadResult read_lens_first_line(LineCursor& cursor, LensSection& lens, BuilderUi& ui) {
  // Reset at once, so that a file without lens properties, or with a wrong letter, leaves them
  // switched off.
  lens.lens_properties_on = false;
  lens.object_position_on = false;
  lens.object_z = 0;
  FileLine line;
  const bool present = cursor.next(line);
  // A missing line gives a null character, which is neither n nor y and so leads to the same
  // warning as a wrong letter.
  const char first = present ? column(line.text, 1) : '\0';
  if (first == 'n') return ReadResult::ok;
  if (first != 'y') {
    ui.warning(
        "Warning, an incorrect letter appears in the data file for calculating lens properties.\nHas the wrong number "
        "of voltages been entered by manual editing?\nOr are you using a 3D data file?");
    return ReadResult::stopped;
  }
  lens.lens_properties_on = true;
  if (column(line.text, 3) == 'y') {
    lens.object_position_on = true;
    FileLine object;
    if (cursor.next(object)) lens.object_z = Numbers(object).real();
  }
  // This call reports nothing back: if the file ends within these lines, the settings not yet
  // reached keep their values and the result is still `ok`.
  read_focal_properties(cursor, lens);
  return ReadResult::ok;
}

void read_focal_properties(LineCursor& cursor, LensSection& lens) {
  lens_settings& s = lens.settings;
  FileLine line;
  if (!cursor.next(line)) return;
  {
    Numbers n(line);
    s.initial_z = n.real();
    s.final_z = n.real();
    s.points = n.integer();
  }
  if (!cursor.next(line)) return;
  {
    Numbers n(line);
    const double inaccuracy = n.real();
    s.print_level = n.integer();
    // Undoes the sign of the writer: -0.001 gives the lower accuracy and a magnitude of 0.001.
    // Zero counts as the higher accuracy.
    s.higher_accuracy = inaccuracy >= 0 ? 1 : 0;
    s.inaccuracy = std::fabs(inaccuracy);
  }
  if (!cursor.next(line)) return;
  // Cleared only when the method line is there; after that at most one of the three is set, and an
  // unknown letter leaves none.
  s.vary_voltages = s.present_voltages = s.step_voltage = 0;
  const char method = column(line.text, 1);
  if (method == 'p') {
    s.present_voltages = 1;
  } else if (method == 'i') {
    s.step_voltage = 1;
    if (!cursor.next(line)) return;
    Numbers n(line);
    s.step_number = n.integer();
    s.step_start = n.real();
    s.step_end = n.real();
    s.step = n.real();
  } else if (method == 'v') {
    s.vary_voltages = 1;
    if (!cursor.next(line)) return;
    // At most five voltages are taken, whatever the file asks for, which bounds the index into the
    // values of a set.
    lens.lens_voltage_count = std::min(Numbers(line).uinteger(), 5u);
    // A set of no values would never end the list: at least one is read.
    const unsigned count = std::max(lens.lens_voltage_count, 1u);
    for (;;) {
      if (!cursor.next(line)) return;
      // The values may run on over line ends.
      std::optional<Numbers> n;
      n.emplace(line);
      unsigned read = 0;
      bool ended = false;
      // Collects one set. With three voltages and the lines "10 20" and "30", the first line gives
      // two values, at_end is then true, and the next line supplies the third. What is left of the
      // last line, usually the explanatory text, is dropped, as each set starts on a new line.
      while (read < count) {
        if (n->at_end()) {
          if (!cursor.next(line)) {
            ended = true;
            break;
          }
          n.emplace(line);
          continue;
        }
        lens.shown.values[read++] = n->real();
      }
      // A negative first value ends the list and is not stored, and a set cut short by the end of
      // the file is dropped. A full list ends the reading as well, without a message.
      if (ended || lens.shown.values[0] < 0) return;
      if (lens.sets.add(lens.shown) == 0) return;
    }
  }
}

// ---- potentials and fields along lines ---------------------------------------------------

void alongline::clear_entry() {
  first = second = centre = spare = {0.0, 0.0};
  // The same default in two forms: 1e-5 as a fraction is 0.001 percent. read_alongline keeps the
  // two together in the same way, by a factor of 100.
  inaccuracy = 1e-5;
  percent = 0.001;
  potentials = 1;
  fields = magnetic = axial_derivatives = arc = grid = user_points = 0;
  points = 10;
  grid_r = grid_z = 10;
}

std::string write_alongline(std::string& out, alongline_class& ac, bool time_dependent) {
  std::string fault;
  ac.number = ac.list.number();
  ac.list.beginning();
  alongline& a = ac.shown;
  for (int k = 0; k < ac.number; ++k) {
    ac.list.current(a);
    ac.list.next();
    const char p = a.potentials ? 'y' : 'n';
    const char f = a.fields ? 'y' : 'n';
    const char m = a.magnetic ? 'y' : 'n';
    // A request for nothing would be written as "n n n", which the reader takes as the end of the
    // list, and the requests after it would be lost.
    if (p == 'n' && f == 'n' && m == 'n') continue;
    if (a.grid) {
      // The g, like the u further down, must fall in column 10: three letters with blanks between
      // them fill columns 1 to 5 and four blanks follow. The time comes two blanks later, and the
      // reader looks for it from column 12.
      put_line(out, time_dependent ? c_format("%c %c %c    g  %.10lg  potls and fields 2D grid, time", p, f, m, a.time)
                                   : c_format("%c %c %c    g    potentials and fields along a 2D grid", p, f, m));
      put_line(out, c_format("%u %u  Numbers of points in r or x direction and z direction", a.grid_r, a.grid_z));
      put_line(out, numbers_text({a.first[0], a.first[1], a.second[0], a.second[1]}) + "   grid spacings and origin");
    } else if (a.user_points) {
      put_line(out, time_dependent
                        ? c_format("%c %c %c    u  %.10lg  potls and fields at user-supplied points, time", p, f, m,
                                   a.time)
                        : c_format("%c %c %c    u   potentials and fields at user-supplied points", p, f, m));
      put_line(out, a.file_name + " name of file that holds the coordinates of the points");
    } else {
      if (time_dependent) {
        // A plain line has blanks up to column 10, so that its time starts in column 11 and no
        // digit can be taken for the kind of request.
        put_line(out, c_format("%c %c %c     %.10lg  potentials and fields along a line, time", p, f, m, a.time));
      } else if (a.axial_derivatives && !a.arc) {
        put_line(out, c_format("%c n n D    axial potentials and derivatives", p));
      } else {
        put_line(out, c_format("%c %c %c      potentials and fields along a line", p, f, m));
      }
      put_line(out, numbers_text({a.first[0], a.first[1]}) + "    coordinates of initial end");
      put_line(out, numbers_text({a.second[0], a.second[1]}) + "    coordinates of final end");
      if (a.arc) {
        // The solver finds the arc by the 'c' in column 5.
        if (a.points > 999 && fault.empty()) {
          fault = c_format("Request %d for potentials and fields along an arc has %u points: at most 999 can be "
                           "written.",
                           k + 1, a.points);
        }
        put_line(out, c_format("%-3u c  ", a.points) + numbers_text({a.centre[0], a.centre[1]}) +
                          "  Number of points, circular");
      } else {
        put_line(out, c_format("%-3u    Number of points", a.points));
      }
    }
    // A request for the magnetic field alone has no inaccuracy line; the reader applies the same
    // test to columns 1 and 3. A negative number marks the faster evaluation, so -1e-05 means
    // 1e-05 and faster.
    if (a.potentials || a.fields) {
      put_line(out, lg(a.faster ? -a.inaccuracy : a.inaccuracy, 8) + "    inaccuracy of evaluation");
    }
  }
  put_line(out, "n n n       no more potentials and fields along a line");
  return fault;
}

ReadResult read_alongline(LineCursor& cursor, alongline_class& ac, bool time_dependent, BuilderUi& ui) {
  alongline& a = ac.shown;
  const auto premature = [&]() {
    ui.warning("Premature end-of-file reached reading potentials or fields along a line.");
    return ReadResult::stopped;
  };
  for (;;) {
    // The working record is used again for each request, so the flags and the time of the one
    // before must be cleared.
    a.potentials = a.fields = a.axial_derivatives = a.magnetic = a.line = a.arc = a.grid = a.user_points = 0;
    a.time = 0;
    FileLine line;
    if (!cursor.next(line)) return premature();
    const char c1 = column(line.text, 1);
    const char c3 = column(line.text, 3);
    char c5 = column(line.text, 5);
    const auto yn = [](char c) { return c == 'y' || c == 'n'; };
    // A blank third letter counts as n, but only when the first two are valid. A line "n n"
    // therefore ends the list just as "n n n" does.
    if (yn(c1) && yn(c3) && (c5 == ' ' || c5 == '\0')) c5 = 'n';
    if (c1 == 'n' && c3 == 'n' && c5 == 'n') return ReadResult::ok;
    const char kind = column(line.text, 10);
    if (time_dependent) {
      // The number is looked for behind the letter in column 10 if there is one, otherwise right
      // after the three letters.
      Numbers n(line, kind == 'g' || kind == 'u' ? 12 : 6);
      const std::optional<double> time = n.try_real();
      // A missing time, or one within 0.001 of -1, becomes 0; other values are kept as read.
      a.time = !time || std::fabs(*time + 1.0) < 0.001 ? 0.0 : *time;
    }
    FileLine next;
    if (kind == 'g') {
      a.grid = 1;
      if (!cursor.next(next)) return premature();
      Numbers counts(next);
      a.grid_r = counts.uinteger();
      a.grid_z = counts.uinteger();
      if (!cursor.next(next)) return premature();
      Numbers g(next);
      a.first[0] = g.real();
      a.first[1] = g.real();
      a.second[0] = g.real();
      a.second[1] = g.real();
    } else if (kind == 'u') {
      a.user_points = 1;
      if (!cursor.next(next)) return premature();
      a.file_name = first_word(next.text);
      check_name(next, a.file_name);
    } else {
      // The same two numbers are read for the initial and then the final end, each from its own
      // line.
      for (auto* point : {&a.first, &a.second}) {
        if (!cursor.next(next)) return premature();
        Numbers n(next);
        (*point)[0] = n.real();
        (*point)[1] = n.real();
      }
      if (!cursor.next(next)) return premature();
      if (column(next.text, 5) == 'c') {
        // The c stands between the number of points and the centre. With a blank in its place, "20
        // c  1.5 30" reads as the three numbers 20, 1.5 and 30.
        next.text[4] = ' ';
        Numbers n(next);
        a.points = n.uinteger();
        a.centre[0] = n.real();
        a.centre[1] = n.real();
        a.arc = 1;
      } else {
        a.points = Numbers(next).uinteger();
      }
      a.line = 1;
    }
    if (column(line.text, 7) == 'D') a.axial_derivatives = 1;
    if (c1 == 'y' || c3 == 'y') {
      if (!cursor.next(next)) return premature();
      const double inaccuracy = Numbers(next).real();
      a.faster = inaccuracy < 0 ? 1 : 0;
      a.inaccuracy = std::fabs(inaccuracy);
      a.percent = a.inaccuracy * 100.0;
    }
    a.potentials = c1 == 'y';
    a.fields = c3 == 'y';
    a.magnetic = c5 == 'y';
    // Set for potentials or fields; a request for the magnetic field alone leaves it 0.
    a.requested = a.potentials || a.fields ? 1 : 0;
    if (ac.list.add(a) == 0) return ReadResult::list_full;
  }
}

// ---- ray symmetries -----------------------------------------------------------------------

void write_symmetries(std::string& out, RaySymmetries& s, const HeaderSettings& h, BuilderUi& ui) {
  bool cleared = false;
  for (int k = 0; k < 2; ++k) {
    // A ray symmetry may stand only where the voltages are reflected in the same plane. With
    // reflections 1 0, ray symmetries 1 1 become 1 0. The settings themselves are changed, so the
    // builder agrees with the file it writes, and one warning covers both planes.
    if (h.voltage_reflection[k] == 0 && s.ray_symmetry[k] != 0) {
      s.ray_symmetry[k] = 0;
      cleared = true;
    }
  }
  if (cleared) {
    ui.warning("Warning, ray symmetries were greater than\nvoltage reflection symmetries.\nThe ray symmetries have been "
               "altered.");
  }
  put_line(out, c_format("%1d %1d     symmetries of rays in r=0 (or x=0) and z=0 planes", s.ray_symmetry[0],
                         s.ray_symmetry[1]));
}

void read_symmetries(const FileLine& line, RaySymmetries& s) {
  Numbers n(line);
  for (int& flag : s.ray_symmetry) {
    const std::optional<int> value = n.try_integer();
    // Anything but 0 counts as 1, and a missing or unreadable number as 0, so this function
    // accepts any line; check_ray_symmetries reports the ones that are not as they should be.
    flag = value && *value != 0 ? 1 : 0;
  }
}

bool is_ray_symmetries_line(const FileLine& line) {
  Numbers n(line);
  // The second number is tried only after the first has been read, so the line must begin with two
  // whole numbers. Their values are not looked at, and "5 7" passes as well.
  return n.try_integer() && n.try_integer();
}

void check_ray_symmetries(LineCursor& cursor, const FileLine& line, const RaySymmetries& s, const HeaderSettings& h) {
  // Reads the line again and notes where it differs from what would be written; the settings are
  // not changed. The message quotes `s`, so read_symmetries must have filled it from this line
  // beforehand.
  Numbers n(line);
  bool whole = true;
  for (int k = 0; k < 2; ++k) {
    // The number is read before `whole` is tested, so the second is fetched even when the first
    // was wrong.
    const std::optional<int> value = n.try_integer();
    whole = whole && value && (*value == 0 || *value == 1);
  }
  if (!whole) {
    cursor.note_misread(line, c_format("The ray symmetries are two whole numbers, each 0 or 1; the data builder\n"
                                       "would write %d %d.",
                                       s.ray_symmetry[0], s.ray_symmetry[1]));
    // One note per line is enough: the test of the reflections is made only for two proper values,
    // and it too stops at the first plane that fails.
    return;
  }
  for (int k = 0; k < 2; ++k) {
    if (s.ray_symmetry[k] != 0 && h.voltage_reflection[k] == 0) {
      cursor.note_misread(line, "A ray symmetry needs the voltages to be reflected in its plane; the data\n"
                                "builder would write 0 for it.");
      return;
    }
  }
}

}  // namespace tyx::builder2d
