/*
 * Runs the charge solution of one data set: it reads the segment and inaccuracy lines, brings the
 * subdivision to the requested size, tests the segments and solves in one or more stages. SEGCHRG
 * leads and the helpers above it each take the next lines of the input data file, so their order
 * of calls is the order of the lines and cannot be changed. What they read is left in the records
 * and segment options of the shared context, where the solver and the later stages find it. After
 * each stage but the last, the charges just found decide where the segments are cut further.
 * Unusable input ends the run through an error box, while several out-of-range numbers are reset
 * to a limit.
 */
#include "fields3d/charge_solution_driver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "fields3d/charge_matrix.hpp"
#include "fields3d/charge_messages.hpp"
#include "fields3d/charge_solution_output.hpp"
#include "fields3d/dielectric_recalculation.hpp"
#include "fields3d/linear_charges.hpp"
#include "fields3d/subdivision_rescaling.hpp"
#include "geometry3d/final_subdivision.hpp"
#include "geometry3d/format_error_report.hpp"
#include "geometry3d/segment_checks.hpp"

namespace tyx {

namespace {

constexpr int unit4 = channel::input_data;
constexpr int most_segments = SegmentTable::max_segments;
constexpr int most_stages = 9;
// Largest and smallest weighting exponents of the adaptive subdivision.
constexpr double largest_weight = 3.0;
constexpr double smallest_weight = 0.1;
constexpr double default_dielectric_inaccuracy = 0.001;

// The program-wide report of a line of the input data file that does not
// fit its format: the line is read again and shown in the error box.
[[noreturn]] void format_error(Session& session) {
  // The failed read has already passed the line, so the unit is set back by one record to read it
  // again as plain text. If even that fails, the box shows an empty line in its place.
  MessageLines lines;
  CLEAR_S(lines);
  std::string line;
  session.units.backspace(unit4);
  if (session.units.read_record(unit4, line) != fio::IoStat::ok) line.clear();
  lines.set(1, "The following line in the input data file has a format error:");
  lines.set(2, line);
  write_ray_output(session, "A line in the input data file has a format error:");
  STOP_MESSAGE2(session, lines);
}

// The next line of the segment information, as a text of `width` columns.
std::string read_line(Session& session, std::size_t width) {
  std::string line;
  if (session.units.read_record(unit4, line) != fio::IoStat::ok) format_error(session);
  // Cuts or pads the line to the fixed width, so that the option letters can be taken by index and
  // the column ranges lie inside the text even when the line in the file is short.
  line.resize(width, ' ');
  return line;
}

// Columns first..last (1-based) of a line.
std::string_view columns(const std::string& line, std::size_t first, std::size_t last) {
  // The first column must lie within the padded line, since substr throws beyond its end. Columns
  // 17 to 34 become offset 16 and length 18.
  return std::string_view(line).substr(first - 1, last - first + 1);
}

// Carries the context and the print level through the reading steps. A text given to inform with
// level 1 appears at print levels 1 and above; it goes to the ray output file as well only when
// output headers are on.
struct Driver {
  ChargeSolutionContext& ctx;
  int printing_level;
  bool headers() const { return ctx.records.general.output_headers != 0; }
  void inform(int from_level, std::string_view text) {
    if (printing_level >= from_level) write_information(ctx.session, text, headers());
  }
};

// The first line: final number of segments, stages, charge weighting, the
// overlap-test letter (column 15) and the aspect weighting (column 16 on).
struct FirstLine {
  int final_segments = 0;
  int stages = 1;
  double wtchrg = 1.0;
};

// The option letters are handled before the three numbers are read from the same line, because the
// letter y takes a further line from the file. That line must be consumed here, before the
// concentration or inaccuracy line is looked for.
FirstLine read_first_line(Driver& d, int initial_segments) {
  ChargeSolutionContext& ctx = d.ctx;
  Session& session = ctx.session;
  SegmentOptions& opt = ctx.charge.segment_options;
  const std::string line = read_line(session, 79);
  // With dielectric or neumann surfaces the overlap tests can be neither
  // disabled nor modified.
  const char c15 = ctx.geometry.dielectric_present != 0 ? ' ' : line[14];
  if (c15 == 'x') {
    opt.overlap_checks = 0;
    opt.nearness_checks = 0;
    if (d.printing_level >= 0) {
      charge_warning(session,
                     "You have disabled the checks for overlapping segments,\n"
                     "which is definitely not advisable and should only be temporary.\n"
                     "(This message does not appear at lower print levels.)\n"
                     "But ignore this message if you are using Quickview,\n"
                     "since this temporarily disables the checks.");
    }
  } else if (c15 == 'y') {
    opt.overlap_checks = 1;
    opt.nearness_checks = 1;
    double factor = 0.0;
    if (fio::read_list(session.units.source(unit4), factor) != fio::IoStat::ok) format_error(session);
    // The factor stands on a line of its own and is kept at 0.1 or more: an entry of 0.02, zero or
    // a negative number gives 0.1.
    opt.nearness_factor = std::max(factor, 0.1);
    if (d.printing_level >= 1) {
      charge_warning(session,
                     "You have modified the nearness factor for overlapping tests,\n"
                     "which is not advisable and should only be temporary.\n"
                     "(This message does not appear at lower print levels.)");
    }
  } else {
    // Sets all three values again rather than relying on what the options held before, so settings
    // from an earlier solution cannot carry over.
    opt.overlap_checks = 1;
    opt.nearness_checks = 1;
    opt.nearness_factor = 1.0;
  }
  if (line[15] == 'a') {
    double w = 0.0;
    if (fio::read_list(columns(line, 17, 34), w) != fio::IoStat::ok) format_error(session);
    opt.aspect_weighting = 1;
    // Only the magnitude counts, and it is limited to 3: an entry of -4 becomes 4 and then 3.0,
    // with a message.
    opt.wt_aspect = std::fabs(w);
    if (opt.wt_aspect > largest_weight) {
      opt.wt_aspect = largest_weight;
      d.inform(0, "Parameter for weighting aspect ratios during subdivision\nhas been reset to its maximum value, 3.0");
    }
  } else {
    opt.aspect_weighting = 0;
    opt.wt_aspect = 0.0;
  }

  FirstLine f;
  if (fio::read_list(std::string_view(line), f.final_segments, f.stages, f.wtchrg) != fio::IoStat::ok)
    format_error(session);
  // The sign of the stage number is a switch of its own, so it must be taken before the magnitude
  // replaces it. An entry of -4 gives four stages with no_top_up set; 0 gives one stage and 12
  // gives nine, without a message.
  opt.no_top_up = f.stages < 0 ? 1 : 0;
  // The magnitude in a wider type: the smallest int has none as an int.
  f.stages = static_cast<int>(std::clamp<long long>(std::llabs(static_cast<long long>(f.stages)), 1, most_stages));
  // Zero asks for the subdivision as it stands. There is then nothing to refine, so a larger stage
  // number on the line is dropped.
  if (f.final_segments == 0) {
    f.final_segments = initial_segments;
    f.stages = 1;
  }
  if (f.final_segments > most_segments) {
    charge_error(session, fio::write("(A,I5)", "Final number of segments is too large:", f.final_segments) +
                              "\nSearch for \"maximum...\" in the Help menu.");
  }
  // Runs after zero has been replaced by the initial number, so stretched electrodes are accepted
  // with either 0 or the exact initial number on the line.
  if (f.final_segments != initial_segments && ctx.geometry.stretch.any_stretched != 0) {
    charge_error(session, "The number of segments cannot be changed\nwhen any of the electrodes have been stretched");
  }
  const std::string initial =
      fio::write("(/,A,I4)", "Initial total number of segments (before sym refls)=", initial_segments);
  // The information box gets the count at every print level; only the copy in the ray output file
  // depends on the level and the headers.
  write_information(session, initial, d.printing_level >= 0 && d.headers());
  // Also catches a negative final number, which passes the test against the maximum above.
  if (initial_segments > f.final_segments) {
    charge_error(session,
                 "The final number of segments cannot be less than the initial number\n"
                 "(to reduce the number of segments, see the reduction program described in the Help)");
  }
  // Tested after the stage number has its final value, so a line that asks for several stages but
  // gives 0 segments is still accepted with dielectric interfaces.
  if (f.stages > 1 && ctx.geometry.dielectric_present != 0) {
    charge_error(session, "Adaptive segmentation cannot be used when there are dielectric interfaces.");
  }
  return f;
}

[[noreturn]] void inscribing_error(Session& session) {
  charge_error(session,
               "The total number of segments cannot be changed because\n"
               "an inscribing correction has been used.\n"
               "Try entering larger numbers of subdivisions of each\n"
               "electrode when the electrode data are first entered.\n"
               "Otherwise, disable the inscribing correction.\n"
               "Go to \"Inscribing\" in the data-builder menu, segments,\n"
               "or search for \"inscribing...\" in the Help menu.");
}

[[noreturn]] void concentration_error(Session& session) {
  charge_error(session,
               "The option to concentrate segment subdivisions has been called,\n"
               "but this is allowed only with adaptive segmentation.");
}

// One stage: the subdivision is kept, or rescaled once to the final number.
void prepare_one_stage(Driver& d, FirstLine& f, int initial_segments, int& nprim, int& nfinal) {
  ChargeSolutionContext& ctx = d.ctx;
  Session& session = ctx.session;
  // A negative weighting announces a concentration line, which only the adaptive path reads. Going
  // on would leave that line to be taken for the inaccuracy line.
  if (f.wtchrg < 0.0) concentration_error(session);
  // With equal numbers nothing is rebuilt, and nprim and nfinal stay as the caller passed them.
  // This also lets an inscribing correction through, since it only forbids a change of the number.
  if (initial_segments == f.final_segments) return;
  if (ctx.geometry.inscribing_used != 0) inscribing_error(session);
  const RescalingResult r = rescale_subdivision_codes(ctx.primaries, nprim, initial_segments, f.final_segments);
  // From here on the total returned by the rescaling counts, not the requested number. It is
  // therefore tested against the maximum again and written back to the first-line values.
  const int total = r.total;
  if (total > most_segments) {
    charge_error(session, fio::write("(A,I5)", "Final number of segments is too large:", total) +
                              "\nSearch for \"maximum...\" in the Help menu.");
  }
  nfinal = total;
  f.final_segments = total;
  if (r.changed) {
    d.inform(1, fio::write("(A,I5,/,A,I5)", "Number of segments has been changed from the initial number, ",
                           initial_segments, "to the final number requested by the User, ", total));
    // The rescaling works on the primary segments; the final segments are cut anew from them here.
    // The cache must then be dropped, because it was filled for the previous final segments.
    nfinal = ELEC_DIV(session, ctx.primaries, ctx.curvature, ctx.segments, nprim, ctx.geometry.neumann_data);
    ctx.cache.invalidate();
  }
}

// Several stages: the concentration line, the weighting exponent and the
// explanation of the adaptive segmentation.
void prepare_stages(Driver& d, FirstLine& f, int initial_segments) {
  ChargeSolutionContext& ctx = d.ctx;
  Session& session = ctx.session;
  SegmentOptions& opt = ctx.charge.segment_options;
  if (ctx.geometry.inscribing_used != 0) inscribing_error(session);
  // The sign only says that a concentration line follows, and the magnitude is the exponent: -1.5
  // reads the extra line and then weights with 1.5. The sign has to be removed before the limits
  // below, or the value would be reset to 0.1.
  if (f.wtchrg < 0.0) {
    if (initial_segments == f.final_segments) concentration_error(session);
    if (fio::read_list(session.units.source(unit4), opt.concentration_count, opt.concentration_factor) !=
        fio::IoStat::ok)
      format_error(session);
    f.wtchrg = -f.wtchrg;
  } else {
    // Without a concentration line the options get fixed values, so that a count and factor from
    // an earlier solution are not used by the cutting step.
    opt.concentration_count = -1;
    opt.concentration_factor = 1.0;
  }
  if (f.wtchrg > largest_weight) {
    f.wtchrg = largest_weight;
    d.inform(0, "Parameter for weighting charges during subdivision\nhas been reset to its maximum value, 3.0");
  } else if (f.wtchrg < smallest_weight) {
    f.wtchrg = smallest_weight;
    d.inform(0,
             "Trouble can occur if the value of the parameter that weights charges during\n"
             "subdivision is less than 0.1, so it has been reset to 0.1  -but electrodes\n"
             "and segments are still subdivided by approximately the same factor.");
  }
  // Stored before the return for low print levels, because the weighting of the segments reads it
  // from the options and not from the first-line values.
  opt.wtchrg = f.wtchrg;
  if (d.printing_level < 0) return;
  std::string text =
      "The read-in numbers into which the electrodes are subdivided\n"
      "will be treated as the minimum numbers.\n"
      "The sub-divisions will automatically be increased in\n" +
      fio::write("(I2,A,I4)", f.stages, " stages so that the total number of segments becomes ", f.final_segments) +
      "\nThe electrodes that are subdivided most are usually\n"
      "those that carry the largest charges.\n"
      "The weighting given to the charges is governed by the\n" +
      fio::write("(A,F4.2,A)", "parameter wtchrg (=", f.wtchrg, ").") +
      "\nWhen wtchrg=1 electrodes are subdivided so that\n"
      "all segments have approximately the same value of qmax, the largest charge\n"
      "carried by that segment when any one of the applied voltages is unity while\n"
      "all the others are zero (warning-it can then happen that most or all of the\n"
      "available extra segments are assigned to one or a few electrodes)\n"
      "When wtchrg is small the number of segments in each electrode is increased by\n"
      "approximately the same factor, independently of qmax.\n"
      "More precisely, electrodes are subdivided according to qmax^wtchrg";
  if (opt.aspect_weighting != 0) {
    text += "\n\nThe option to improve the aspect ratios of the segments has been activated.\n"
            "Therefore the factor qmax^wtchrg defined above will be multiplied\n"
            "by the factor a_r^wt_aspect, where a_r is the aspect ratio of the segment\n" +
            fio::write("(A,F4.2)", "and wt_aspect = ", opt.wt_aspect) +
            "\nFor rectangles a_r is the ratio of the longest to the shortest side,\n"
            "for triangles it is the ratio of the base to height, \n"
            "where the base is the longest side.\n";
  }
  write_information(session, text, d.headers());
}

// The requested inaccuracy u as entered becomes the value used: a fraction
// strictly between the lowest allowed value L and 0.1 is replaced by L (with
// its sign); 0.1 and more select the fast approximations and stay; below L
// a positive value is raised to L and a negative one, taken as its
// magnitude, lowers L itself (never below 0.01 L).
double accepted_inaccuracy(Driver& d, double u) {
  GeneralOptions& g = d.ctx.records.general;
  const double L = g.smallest_inaccuracy;
  // The sign is kept so that the branch below can still tell the two kinds of entry apart. With L
  // = 0.001, an entry of 0.02 becomes 0.001, while 0.3 passes through unchanged.
  if (std::fabs(u) > L && std::fabs(u) < 0.1) u = std::copysign(L, u);
  if (u < L) {
    bool raised = false;
    double floor = L;
    if (u >= 0.0) {
      u = L;
      raised = true;
    } else {
      u = std::fabs(u);
      // Example with L = 0.001: -0.0004 is accepted as 0.0004, but -0.000002 is raised to 0.00001,
      // the hundredth part of L, and reported.
      if (u < 0.01 * L) {
        u = 0.01 * L;
        floor = u;
        raised = true;
      }
      // The limit is changed in the general options themselves, so it stays in force after this
      // call for whatever reads it later. L keeps the old value for the rest of this function.
      g.smallest_inaccuracy = u;
    }
    if (raised)
      d.inform(1, fio::write("(A,1P,E8.1,A)", "The inaccuracy has been reset to the lowest allowed value, ",
                             100.0 * floor, "percent"));
  }
  return u;
}

// The import step of column 17 ('y' potentials, 'q' charges of selected
// segments): the import line, the import file on unit 21 and the checks.
void read_import_lines(Driver& d, char letter, int stages) {
  // Must be called after the option letters of columns 15 and 16 have been stored: it overrides
  // the first and tests the second. The lines it takes are the import line, for the letter q only,
  // and then the line with the file name.
  ChargeSolutionContext& ctx = d.ctx;
  Session& session = ctx.session;
  FieldRecords& rec = ctx.records;
  ImportOptions& imp = rec.import;
  if (letter == 'y') {
    // The two kinds of import exclude each other, so each branch clears the switch of the other.
    rec.import.import_potentials = 1;
    rec.import.import_charges = 0;
  } else {
    rec.import.import_charges = 1;
    rec.import.import_potentials = 0;
    if (fio::read_list(session.units.source(unit4), imp.ordinary_segments, imp.selected_segments,
                       imp.import_scale) != fio::IoStat::ok)
      format_error(session);
  }
  // Replaces what column 15 has just set: with either kind of import the total charge is not
  // forced to zero.
  rec.charge_options.zero_total_charge = 'n';
  const std::string line = read_line(session, 128);
  std::string name(line.substr(line.find_first_not_of(' ') == std::string::npos ? line.size()
                                                                                 : line.find_first_not_of(' ')));
  // The name runs from the first non-blank character to the next blank, so a file name that
  // contains a blank is cut there. A blank line gives an empty name.
  name = name.substr(0, name.find(' '));
  rec.import.import_file_name = name;
  // The unit may still be connected to the import file of an earlier solution, so it is released
  // before the new file is opened on it.
  session.units.close(channel::imported_potentials);
  // The file must exist: opening it would otherwise create an empty file
  // under a mistyped name.
  fio::OpenOptions options;
  options.status = fio::OpenStatus::old;
  if (session.units.open(channel::imported_potentials, name, options) != fio::IoStat::ok) {
    charge_error(session, "The program calls the file named\n" + name.substr(0, 80) +
                              "\nbut this does not exist or is in use by another program");
  }
  rec.import.import_file_open = 1;
  rec.import_grid.print_level = d.printing_level;
  if (rec.import.import_potentials != 0 && ctx.solids.in_use != 0) {
    ctx.solids.in_use = 0;
    d.inform(1,
             "\nThe \"solid electrode\" option has been disabled\n"
             "because the option to import previously calculated potentials is in use.\n"
             "(This message does not appear at lower print levels.)\n");
  }
  const char td = rec.voltages.time_dependence_letter;
  // These limits concern imported charges only; imported potentials may be combined with several
  // stages or an improved inverse. The stage number has to be passed in because it comes from the
  // first line.
  if (rec.import.import_charges != 0 &&
      (ctx.geometry.neumann_present != 0 || rec.charge_options.improve_inverse != 0 || stages > 1 || td == 's' ||
       td == 't')) {
    charge_error(session,
                 "The option to import charges of selected segment cannot \n"
                 "be used together with:\n"
                 "improving matrix inverse, or adaptive segmentation,\n"
                 "or zero total charge, or space charge,\n"
                 "or time-dependent voltages, or automatic focusing,\n"
                 "or the neumann version.");
  }
}

// The inaccuracy line: requested inaccuracy, the option letters of columns
// 15 to 18 and the dielectric inaccuracy.
void read_inaccuracy_line(Driver& d, const std::array<int, 4>& plane_codes, int stages, int nfinal) {
  ChargeSolutionContext& ctx = d.ctx;
  Session& session = ctx.session;
  FieldRecords& rec = ctx.records;
  GeneralOptions& g = rec.general;
  ChargeOptions& opt = rec.charge_options;
  const std::string line = read_line(session, 80);
  double u = 0.0;
  // Only the first 12 columns are read as the number, which keeps the option letters from column
  // 15 on out of it.
  if (fio::read_list(columns(line, 1, 12), u) != fio::IoStat::ok) format_error(session);
  limit_inaccuracies(session, {u});
  // Keeps the value as entered, after the general limits but before it is adjusted. The working
  // inaccuracy below comes from the adjusted value times the inaccuracy factor, so the two can
  // differ.
  g.charge_inaccuracy = u;
  u = accepted_inaccuracy(d, u);
  g.potential_inaccuracy = u * g.inaccuracy_factor;

  opt.zero_total_charge = line[14] == 'n' ? 'n' : 'y';
  // A plane code of -1 on any of the four planes overrules the letter in column 15.
  if (std::find(plane_codes.begin(), plane_codes.end(), -1) != plane_codes.end()) opt.zero_total_charge = 'n';
  opt.improve_inverse = line[15] == 'i' ? 1 : 0;
  ImportOptions& imp = rec.import;
  // By default every final segment is an ordinary one. Set before the import step, because with
  // the letter q the import line puts its own number here.
  imp.ordinary_segments = nfinal;
  opt.space_charge_matrix = line[17] == 'x' ? 1 : 0;
  if (line[16] == 'y' || line[16] == 'q') {
    read_import_lines(d, line[16], stages);
  } else {
    rec.import.import_potentials = 0;
    rec.import.import_charges = 0;
    imp.ordinary_segments = nfinal;
    imp.selected_segments = 0;
  }
  // The dielectric inaccuracy stands after the four option letters: read
  // from column 19, so that the letter x of column 18 does not hide it.
  double dielectric = default_dielectric_inaccuracy;
  // A missing or unreadable number is not an error here, unlike elsewhere in these lines. The
  // default is assigned again in case the failed read has changed the variable.
  if (fio::read_list(columns(line, 19, 80), dielectric) != fio::IoStat::ok) dielectric = default_dielectric_inaccuracy;
  g.dielectric_inaccuracy = dielectric;
  const double trigger = rec.eval.recalculation_trigger;
  // Equal values leave the recalculation off: with the default of 0.001 the trigger must be larger
  // than 0.001 to switch it on.
  if (trigger > dielectric) {
    opt.dielectric_recalculation = 1;
    d.inform(1, fio::write("(A,1P,E9.2,A,/,A,E9.2,A,/,A)", "You have put ", dielectric,
                           " for the inaccuracy of dielectric calculations,", "which is < ", trigger,
                           ", the trigger value for the recalculation procedure",
                           "-so this procedure will be called later."));
  } else {
    opt.dielectric_recalculation = 0;
  }
}

// The scaled imported charges of the selected segments, as the solution put
// them into the import charge set (column nv + 1); none without imported
// charges.
std::vector<double> imported_charges(ChargeSolutionContext& ctx, int n, int nv) {
  // Valid only after CALC_CHARGE has filled the import column for these segments. With 90 ordinary
  // segments and n = 100, the result holds ten charges, the first from row 91.
  std::vector<double> q;
  if (ctx.records.import.import_charges == 0) return q;
  const UnitChargeSets& U = ctx.charge.unit_charges;
  for (int i = ctx.records.import.ordinary_segments + 1; i <= n; ++i) q.push_back(U(i, nv + 1));
  return q;
}

}  // namespace

// On entry the input data file must stand at the first segment line, and the context must hold the
// nfinal segments cut from nprim primaries. Both counts are updated in place, so on return they
// describe the last subdivision solved.
void SEGCHRG(ChargeSolutionContext& ctx, int printing_level, int initial_segments, int& nprim, int& nfinal,
             const std::array<int, 4>& plane_codes, int nv, double general_reference_length,
             const std::string& shown_name) {
  Session& session = ctx.session;
  FieldRecords& rec = ctx.records;
  // Taken before any line is read, so the time given to the output step covers reading, tests and
  // all stages.
  const double start = ctx.clock();
  Driver d{ctx, printing_level};

  FirstLine f = read_first_line(d, initial_segments);
  const int N0 = initial_segments;
  if (f.stages == 1) {
    prepare_one_stage(d, f, N0, nprim, nfinal);
  } else {
    prepare_stages(d, f, N0);
  }
  const int Nf = f.final_segments;
  const int k = f.stages;
  read_inaccuracy_line(d, plane_codes, k, nfinal);

  const ImageCounts images = image_counts_of_planes(plane_codes);
  if (plane_codes[0] != 0 || plane_codes[1] != 0 || plane_codes[2] != 0)
    CHECK_MIRRORED_SEGS(session, ctx.segments, nfinal, images);
  const SegmentOptions& opt = ctx.charge.segment_options;
  // Runs after both input steps, because it needs the segments as rescaled and the dielectric
  // inaccuracy from the second line. It is done once, on the subdivision that enters the first
  // stage.
  if (opt.overlap_checks != 0) {
    OverlapTestSettings settings;
    settings.image_count = images;
    settings.nearness_checks = opt.nearness_checks;
    settings.nearness_factor = opt.nearness_factor;
    settings.dielectric_present = ctx.geometry.dielectric_present;
    settings.dielectric_inaccuracy = rec.general.dielectric_inaccuracy;
    settings.builder_holds_data = ctx.run.builder_holds_data;
    TEST_OVERLAP(session, ctx.segments, nfinal, shown_name, settings, ctx.subdivision_memory);
  }

  GeneralOptions& g = rec.general;
  const double e0 = g.potential_inaccuracy;
  // Early stages only have to show where charge gathers, so they may be coarser. The starting
  // value is 10 to the power k times the final one, capped at 0.05: with a factor of 1, k = 3 and
  // e0 = 0.0001 the product 0.1 is cut to 0.05.
  const double e1 = std::min(std::pow(10.0, k) * e0, 0.05 * g.inaccuracy_factor);
  for (int s = 1; s <= k; ++s) {
    // Falls linearly from e1 in the first stage to e0 in the last; in the example above the stages
    // use 0.05, 0.02505 and 0.0001. The test for k avoids dividing by zero with a single stage,
    // which keeps e0.
    if (k > 1) g.potential_inaccuracy = e1 + (e0 - e1) * (s - 1) / (k - 1);
    d.inform(0, fio::write("(A,I2,A,I4,A,1P,E9.2,A)", "Stage", s, ", with number of segments = ", nfinal,
                           " and inaccuracy = ", 100.0 * g.potential_inaccuracy / g.inaccuracy_factor, "percent"));
    CALC_CHARGE(ctx, nfinal, plane_codes, nv, printing_level, s == k ? 1 : 0);
    // The recalculation solves again what the first solution solved; a run
    // that only shows the electrodes solved nothing.
    if (rec.charge_options.dielectric_recalculation != 0 && session.flags.view_only_run == 0) {
      // The neighbours belong to the present final segments, so they are set up afresh in each
      // stage, before the recalculation that follows.
      SETUP_NEIGHBOURS(session, ctx.segments, ctx.geometry.reflection, ctx.charge.linear_charge_segments,
                       rec.eval.neighbours);
      RECALC_CHARGE(ctx, nfinal, nv, printing_level, imported_charges(ctx, nfinal, nv));
    }
    // Leaves before any further cutting: the charges must belong to the segments that the output
    // step and the rest of the run will use.
    if (s == k) break;
    if (nfinal > most_segments) {
      charge_error(session, fio::write("(A,/,A,/,A,I5)", "During iteration to improve subdivision of an electrode",
                                       "into segments the number of segments has become larger",
                                       "than the maximum allowed number,", most_segments) +
                                "\nSearch for \"maximum...\" in the Help menu.");
    }
    // The final segments become the primary segments of the next stage,
    // cut according to their charges towards the target of that stage.
    CONVER(ctx.segments, ctx.primaries, nfinal, nprim);
    SegmentOptions& so = ctx.charge.segment_options;
    const WeightSettings w{so.wtchrg, so.aspect_weighting, so.wt_aspect, so.concentration_count,
                           so.concentration_factor};
    const UnitChargeSets& U = ctx.charge.unit_charges;
    // The weights pair each segment with its row in the unit charge sets, so they must be formed
    // before ELEC_DIV replaces the final segments.
    const std::vector<double> weights = segment_weights(
        session, ctx.segments, nfinal, nv, [&U](int j, int v) { return U(j, v); }, w);
    int target = stage_target(N0, Nf, s, k);
    if (nprim < target) {
      CHANGE_SUB(session, ctx.segments, ctx.primaries, printing_level, nprim, target, weights, so.no_top_up,
                 so.concentration_count, rec.general.output_headers);
      // The count of ordinary segments has to grow with the subdivision. No imported charges can
      // be present here, since they are refused with more than one stage.
      rec.import.ordinary_segments = target;
      nfinal = ELEC_DIV(session, ctx.primaries, ctx.curvature, ctx.segments, nprim, ctx.geometry.neumann_data);
      ctx.cache.invalidate();
    } else {
      // The target of this stage is already reached, so nothing is cut and the next stage solves
      // the same number of segments with a smaller inaccuracy setting.
      nfinal = nprim;
    }
  }

  // Filled after the last stage, so the output gets the final segment count and not the one
  // requested on the first line.
  ChargeOutputSettings out;
  out.printing_level = printing_level;
  out.segments = nfinal;
  out.voltages = nv;
  out.plane_codes = plane_codes;
  out.stages = k;
  out.general_reference_length = general_reference_length;
  out.start_time = start;
  write_charge_solution_output(ctx, out);
}

}  // namespace tyx
