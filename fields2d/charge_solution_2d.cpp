/*
 * Drives the charge solution from the read-in subdivisions of the electrodes to the finished
 * binary file. SEGCHRG subdivides the electrodes, checks the result and solves the unit charges
 * stage by stage; between stages the largest charges become weights, CHANGE_SUB turns the weights
 * into a count for each segment, and the segments are divided again. The working inaccuracy and
 * the thresholds derived from it change together and are put back to the requested value before
 * the segments and charges are written. The counts for the next division travel in the segment
 * table itself, in its subdivisions field.
 */
#include "fields2d/charge_solution_2d.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/whole_numbers.hpp"
#include "fields3d/charge_messages.hpp"
#include "fields3d/side_files.hpp"
#include "geometry2d/segment_checks_2d.hpp"
#include "geometry2d/segment_subdivision.hpp"
#include "geometry3d/processed_data_file.hpp"

namespace tyx::fields2d {

namespace {

namespace el = geometry2d::el;

constexpr int most_segments = most_segments_2d;
// Bounds of the weighting exponent of the adaptive subdivision.
constexpr double largest_wtchrg = 3.0;
constexpr double smallest_wtchrg = 0.1;
// CHANGE_SUB raises its factor from the first value in these steps.
constexpr double first_share_factor = 0.1;
constexpr double share_factor_step = 0.003;
// Ratios of the one-stage rescaling that are moved off by one segment.
constexpr double avoided_ratio_tolerance = 1.0e-5;

struct Solution2dWriter {
  Session& session;
  bool headers;
  // A message line of the charge solution: the information box, and the ray
  // output file with headings.
  void inform(std::string_view text) const { write_information(session, text, headers); }
};

// The voltage number k must be entered as zero.
void flag_zero_voltage(geometry2d::ElectrodeInputRecords& e, int k) {
  // Entries are indexed by the voltage number itself; a number outside the table is passed over
  // without a message.
  if (k >= 1 && k <= most_voltages_2d) e.zero_voltage_flags[static_cast<std::size_t>(k)] = 1;
}

// Segment i touching a plane of voltage anti-symmetry: in an adaptive run the
// run stops; otherwise the voltages applied on the plane are flagged.
void check_antisymmetry_planes(ChargeSolutionContext2d& ctx, const Solution2dWriter& out,
                               const geometry2d::ReflectionSigns& symmetry, int i, int n_stages,
                               int printing_level) {
  geometry2d::ElectrodeInputRecords& e = ctx.electrodes;
  const geometry2d::SegmentRecord& s = e.segments[i];
  // The tolerance scales with the segment: one of length 2 counts as touching when an end lies
  // within 0.002 of the plane.
  const double tol = 0.001 * s(el::length);
  for (int plane = 0; plane < 2; ++plane) {
    if (symmetry[static_cast<std::size_t>(plane)] != -1) continue;
    // Plane 0 is x = 0, which is tested only in planar geometry; with rotational symmetry the
    // first coordinate is the radius.
    if (plane == 0 && e.geometry_kind != 'p') continue;
    const char* plane_name = plane == 0 ? "x=0" : "z=0";
    for (const int end : {el::first_end, el::second_end}) {
      // The sum end + plane picks the first coordinate of an end for x = 0 and the second for z =
      // 0.
      if (!(std::fabs(s(end + plane)) < tol)) continue;
      if (n_stages >= 2) {
        charge_error(out.session,
                     fio::write("(A,I5,A,1P,2E10.2,A)", "Segment number", i, " which extends from (r,z) = (",
                                s(el::first_end), s(el::first_end + 1), ")") +
                         "\n" +
                         fio::write("(A,1P,2E10.2,A,A3,A)", "to (", s(el::second_end), s(el::second_end + 1),
                                    "), touches the ", plane_name, " plane, which is a plane") +
                         "\nof voltage antisymmetry (more precisely it is closer to the"
                         "\nplane than 0.001 times the width of the area of the segment)."
                         "\nFor technical reasons iterations to increase the number of"
                         "\nsegments are therefore not allowed"
                         "\nSearch for \"changing...\" in the Help menu."
                         "\nTry again, with only one step.");
      }
      const int ka = whole(s(el::first_voltage));
      const int kb = whole(s(el::second_voltage));
      // Zero means that no single voltage can be named. With a gradient, the voltage whose
      // application point lies on the plane is taken: points at 0 and 10 give ka alone, points at
      // 10 and 0 give kb, and points at 5 and 10 leave zero, so that both numbers are flagged
      // below.
      int single = 0;
      if (ka != kb) {
        if (s(el::first_application) < tol) {
          single = ka;
        } else if (s(el::second_application) < tol) {
          single = kb;
        }
      }
      const std::string within =
          fio::write("(A,1P,E11.4,A)", "antisymmetry (more precisely it is within ", tol, " of the plane)");
      if (single != 0) {
        flag_zero_voltage(e, single);
        // The flag is set before this test, so a low printing level silences the message but not
        // the requirement of a zero voltage.
        if (printing_level < 1) continue;
        const char* letter = whole(s(el::application_direction)) == 1 ? "x" : "z";
        out.inform(fio::write("(A,I5,A,A1,A)", "Segment number", i, " touches the ", letter,
                              "=0 plane, which is a plane of voltage") +
                   "\n" + within + "\n" +
                   fio::write("(A,A1,A)", "There is a voltage gradient in the ", letter,
                              " direction and the following numbered") +
                   "\n" +
                   fio::write("(A,A1,A,I5)", "voltage is applied at ", letter, "=0 and so must be entered as zero: ",
                              single));
        continue;
      }
      flag_zero_voltage(e, ka);
      flag_zero_voltage(e, kb);
      if (printing_level < 1) continue;
      out.inform(fio::write("(A,I5,A,A3,A)", "Segment number", i, " touches the ", plane_name,
                            " plane, which is a plane of voltage") +
                 "\n" + within +
                 "\nThe following numbered voltages will therefore have to be entered as zero: \n" +
                 fio::write("(2I5)", ka, kb));
    }
  }
}

void write_binary_file(ChargeSolutionContext2d& ctx, const Solution2dWriter& out,
                       const geometry2d::ReflectionSigns& symmetry, int N, int nvolt, int n_stages,
                       int printing_level, const std::string& binary_name) {
  Session& session = out.session;
  const geometry2d::SegmentTable& segments = ctx.electrodes.segments;
  const UnitChargeSets2d& U = ctx.matrix.charge.unit_charges;
  auto window =
      session.ui->open_progress("Writing to binary file", "Saving segment information into binary file", nullptr);
  const bool antisymmetry = symmetry[0] == -1 || symmetry[1] == -1;
  SideFileWriter file(session, channel::binary);
  // The order of the values is the format: the segment count, then every field of each segment in
  // turn, then the charges voltage by voltage with the segment number running fastest.
  file.put(N);
  // At least 1, because a count below 25 would give 0 and the remainder taken below would divide
  // by it.
  const int redraw = std::max(1, N / 25);
  // The bar is scaled by 23 N records, as the program always showed it,
  // but never beyond a full bar.
  const double bar_records = 23.0 * std::max(1, N);
  for (int i = 1; i <= N; ++i) {
    const geometry2d::SegmentRecord& s = segments[i];
    for (int j = 1; j <= geometry2d::SegmentRecord::size; ++j) file.put(s(j));
    if (i % redraw == 0)
      window->set_fraction(std::min(1.0, static_cast<double>(file.records_written() - 1) / bar_records));
    if (antisymmetry) check_antisymmetry_planes(ctx, out, symmetry, i, n_stages, printing_level);
  }
  write_processed_lines(session, "Unit charges have been put in binary file :\n" + binary_name);
  window->set_status("Saving charge information into binary file");
  for (int v = 1; v <= nvolt; ++v) {
    for (int i = 1; i <= N; ++i) file.put(U(i, v));
    window->set_fraction(static_cast<double>(v) / nvolt);
  }
  file.finish();
}

void write_capacitance_listing_2d(ChargeSolutionContext2d& ctx, const Solution2dWriter& out, int N, int nvolt) {
  Session& session = out.session;
  const UnitChargeSets2d& U = ctx.matrix.charge.unit_charges;
  const geometry2d::SegmentTable& segments = ctx.electrodes.segments;
  out.inform("\n\nFor capacitance calculations:");
  const fio::Format line("(I5,1P,2E11.3,2E16.7)");
  for (int v = 1; v <= nvolt; ++v) {
    write_information(session, fio::write("(A,I4,A)", "value of voltage number", v, " is 1, while all others are 0"),
                      out.headers);
    if (!out.headers) write_ray_output(session, fio::write("(I4)", v));
    if (out.headers) {
      std::string title = "number and middle coordinates of segment, charge, cumulative charge:";
      if (ctx.electrodes.geometry_kind == 'p') title += "\nFor planar symmetry the charge is given per unit length (mm).";
      write_information(session, title, true);
    }
    double cumulative = 0.0;
    for (int i = 1; i <= N; ++i) {
      // Dividing by 1000 gives coulombs, the stored charges being 1000 times larger; the
      // cumulative column adds the results in segment order.
      const double c = U(i, v) / 1000.0;
      cumulative += c;
      write_information(session,
                        fio::write(line, i, segments[i](el::mid_point), segments[i](el::mid_point + 1), c, cumulative),
                        true);
    }
  }
  write_information(session, "\n\n", true);
}

// The adaptive weights of the stage just solved: (max over v of |q(i, v)|)^wtchrg.
std::vector<double> stage_weights(const UnitChargeSets2d& U, int n, int nvolt, double wtchrg) {
  std::vector<double> w(static_cast<std::size_t>(n), 0.0);
  for (int i = 1; i <= n; ++i) {
    double qmax = 0.0;
    for (int v = 1; v <= nvolt; ++v) qmax = std::max(qmax, std::fabs(U(i, v)));
    // Largest charges of 4 and 1 give weights 4 and 1 with an exponent of 1 but 2 and 1 with 0.5,
    // so a small exponent evens the segments out.
    w[static_cast<std::size_t>(i - 1)] = std::pow(qmax, wtchrg);
  }
  return w;
}

}  // namespace

// Shares target segments among n existing ones in proportion to w by raising a common factor f
// until the truncated shares add up to target. With a target of 10 and weights 3 and 1 the shares
// are 7.5 f and 2.5 f: at f = 1.066 they give 7 + 2 = 9, one step later 8 + 2 = 10, and the search
// ends. On return target holds the total actually reached, which can be below or above the one
// asked for.
void CHANGE_SUB(ChargeSolutionContext2d& ctx, int printing_level, int n, int& target, std::span<int> sub,
                std::span<const double> w) {
  Session& session = ctx.matrix.session;
  const Solution2dWriter out{session, ctx.matrix.general.output_headers != 0};
  double S = 0.0;
  for (int i = 0; i < n; ++i) S += w[static_cast<std::size_t>(i)];
  // Weights that do not sum to a positive number (no charges at all) share
  // the segments equally.
  std::vector<double> weight(w.begin(), w.begin() + n);
  // Written as a negation so that a sum that is not a number also falls back to equal shares. A
  // zero sum would otherwise become a divisor in the shares below.
  if (!(S > 0.0) || !std::isfinite(S)) {
    std::fill(weight.begin(), weight.end(), 1.0);
    S = n;
  }
  std::vector<int> counts(static_cast<std::size_t>(n), 1), previous;
  int total = 0, previous_total = -1;
  for (double f = first_share_factor;; f += share_factor_step) {
    total = 0;
    for (int i = 0; i < n; ++i) {
      const double x = static_cast<double>(target) * weight[static_cast<std::size_t>(i)] * f / S;
      // The share is cut at 1e9 before the conversion, because converting a double beyond the
      // range of int is undefined. The lower limit of 1 keeps every segment, even one with weight
      // zero.
      const int ni = std::max(1, static_cast<int>(std::min(x, 1.0e9)));
      counts[static_cast<std::size_t>(i)] = ni;
      total += ni;
    }
    if (total == target) break;
    // Equal weights can jump over the target: three segments aiming at 10 go from 9 to 12, and the
    // 9 stands. Five segments aiming at 3 already give 5 on the first pass, and the 5 stands.
    if (total > target) {
      // The pass before stayed below the target; on the first pass there is
      // none, and its numbers stand.
      if (previous_total >= 0) {
        counts = previous;
        total = previous_total;
      }
      break;
    }
    previous = counts;
    previous_total = total;
  }
  target = total;
  for (int i = 0; i < n; ++i) sub[static_cast<std::size_t>(i)] = counts[static_cast<std::size_t>(i)];

  if (printing_level >= 0) {
    out.inform(std::string("\nInformation on segments:\n"
                           "coordinates of centres, charges and intended subdivisions\n"
                           "(the charge used here for a segment is maximum that it can have when any one\n"
                           "of the applied voltages is unity and all the others are zero)\n") +
               (ctx.electrodes.geometry_kind == 'p' ? "     xm         zm         q          n"
                                                    : "    rhom        zm         q          n"));
    const fio::Format line("(1P,3E11.4,I7)");
    for (int i = 1; i <= n; ++i) {
      const geometry2d::SegmentRecord& s = ctx.electrodes.segments[i];
      write_information(session,
                        fio::write(line, s(el::mid_point), s(el::mid_point + 1), w[static_cast<std::size_t>(i - 1)],
                                   counts[static_cast<std::size_t>(i - 1)]),
                        true);
    }
    out.inform(fio::write("(A,I4)", "Total number of segments is now ", total));
  }
  // The limit is also the row count of the unit charge sets, so a larger total would have no place
  // for its charges.
  if (total > most_segments) {
    // Message lines hold 80 characters: the limit goes on a line of its own
    // part, so that the box does not cut its last digit.
    charge_error(session, fio::write("(A,I4,A)", "The new total number of segments (", total, ") is greater than") +
                              fio::write("(/,A,I5)", "the maximum allowed,", most_segments) +
                              "\nSearch for \"maximum...\" in the Help menu.");
  }
}

// The arguments n_seg, n_final, n_stages and wtchrg are rewritten for the caller: the stages fall
// to one when no increase is wanted, an adaptive run adjusts an exponent that is too large or too
// near zero, and a rescaled one-stage run sets n_final to the total of its whole counts. On entry
// the first n_elec entries of the segment table stand for whole electrodes; on return the first
// n_seg hold the final segments.
void SEGCHRG(ChargeSolutionContext2d& ctx, int printing_level, int n_elec, int& n_seg,
             const geometry2d::ReflectionSigns& symmetry, int nvolt, int n_initial, int& n_final,
             const std::string& binary_name, int& n_stages, double& wtchrg, const std::string& shown_name) {
  ChargeMatrixContext2d& mc = ctx.matrix;
  Session& session = mc.session;
  geometry2d::ElectrodeInputRecords& e = ctx.electrodes;
  geometry2d::SegmentTable& segments = e.segments;
  GeneralOptions& general = mc.general;
  const Solution2dWriter out{session, general.output_headers != 0};

  // ---- preparation ----
  if (printing_level >= 0) out.inform(fio::write("(/,A,I4)", "Initial total number of segments=", n_initial));
  if (n_initial >= n_final) n_stages = 1;
  if (n_stages != 1) {
    if (e.stretch[0].stretched == 'y') {
      charge_error(session,
                   "The number of segments cannot be changed\n"
                   "when any of them have been stretched.\n"
                   "Search for \"changing...\" in the Help menu.");
    }
    if (wtchrg > largest_wtchrg) {
      wtchrg = largest_wtchrg;
      if (printing_level >= 2)
        out.inform("Parameter for weighting charges during subdivision\nhas been reset to its maximum value, 3.0");
    } else if (std::fabs(wtchrg) < smallest_wtchrg) {
      wtchrg = smallest_wtchrg;
      if (printing_level >= 2)
        out.inform(
            "Trouble can occur if the value of the parameter that weights charges\n"
            "during subdivision is less than 0.1, so it has been reset to 0.1.\n"
            "Note that this parameter is effectively zero (so that all electrodes and\n"
            "segments are subdivided by approximately the same factor) if no\n"
            "iterations are used");
    }
    if (printing_level >= 1) {
      out.inform(
          "The read-in numbers into which the electrodes are subdivided will\n"
          "be treated as the minimum numbers.\n" +
          fio::write("(A,I2,A)", "The sub-divisions will automatically be increased in ", n_stages, " stages so that") +
          "\n" + fio::write("(A,I4)", "the total number of segments becomes ", n_final) +
          "\nThe electrodes that are subdivided most are usually\n"
          "those that carry the largest charges.\n"
          "The weighting given to the charges is governed by the\n" +
          fio::write("(A,F4.2,A)", "parameter wtchrg (=", wtchrg, ").") +
          "\nWhen wtchrg=1 electrodes are subdivided so that\n"
          "all segments have approximately the same value of qmax, the largest charge\n"
          "carried by that segment when any one of the applied voltages is unity while\n"
          "all the others are zero (warning-it can then happen that most or all of the\n"
          "available extra segments are assigned to one or a few electrodes)\n"
          "When wt_chrg is small the number of segments in each electrode is\n"
          "increased by approximately the same factor, independently of qmax.\n"
          "More precisely, electrodes are subdivided according to qmax**wtchrg");
    }
  } else if (n_initial != n_final) {
    // A single stage has no earlier charges to go by, so all electrodes are scaled by the same
    // ratio.
    double ratio = static_cast<double>(n_final) / n_initial;
    for (const double avoided : {2.0, 4.0, 8.0}) {
      // A ratio of 2, 4 or 8 is shifted by asking for one more segment: 50 to 100 becomes 50 to
      // 101, a ratio of 2.02. At the maximum count there is no room for this and the ratio stays.
      if (std::fabs(ratio - avoided) < avoided_ratio_tolerance && n_final <= most_segments - 1) {
        ++n_final;
        ratio = static_cast<double>(n_final) / n_initial;
        break;
      }
    }
    bool changed = false;
    int total = 0;
    for (int k = 1; k <= n_elec; ++k) {
      geometry2d::SegmentRecord& r = segments[k];
      const int old = whole(r(el::subdivisions));
      r(el::subdivisions) *= ratio;
      const int now = std::max(1, whole(r(el::subdivisions)));
      // The 0.01 keeps the stored count just above a whole number, so that rounding cannot make it
      // read as one less. A count of 5.01 scaled by 2.02 becomes 10.12 and is stored as 10.01.
      r(el::subdivisions) = now + 0.01;
      total += now;
      changed = changed || now != old;
    }
    // Making each count whole and at least 1 can move the sum off the requested number, so the sum
    // replaces it.
    n_final = total;
    if (changed && printing_level >= 0) {
      out.inform(fio::write("(A,I5,A,I5)", "Number of segments has been changed from the initial number, ", n_initial,
                            " to the final number requested by the User, ", n_final));
    }
  }
  int count = 0;
  geometry2d::SUBDIV_SEG(session, e, n_elec, count, ctx.far_distance);
  n_seg = count;
  geometry2d::CHECK_MIRRORED_SEGS(session, e, n_seg, symmetry);
  if (e.overlap.overlap_test != 0)
    geometry2d::TEST_OVERLAP(session, e, n_seg, shown_name, symmetry, printing_level, ctx.builder_holds_data);

  // ---- the stages ----
  const double e_final = general.potential_inaccuracy;
  const double F = general.inaccuracy_factor;
  // Early stages only guide the subdivision, so they may be coarser. With three stages, F = 1 and
  // a final 1e-4, ten to the third times 1e-4 is 0.1, which is cut to 0.05; the stages then run at
  // 0.05, 0.02505 and 0.0001.
  const double e_first = std::min(0.05 * F, std::pow(10.0, n_stages) * e_final);
  for (int s = 1; s <= n_stages; ++s) {
    if (n_stages > 1) {
      general.potential_inaccuracy = e_first + (e_final - e_first) * (s - 1) / (n_stages - 1);
      EVAL_THRESHOLDS(general, ctx.thresholds);
    }
    if (printing_level >= 0) {
      out.inform(fio::write("(A,I2,A,I4,A,1P,E8.1,A)", "Stage", s, ", with number of segments=", n_seg,
                            " and inaccuracy = ", 100.0 * general.potential_inaccuracy / F, " percent"));
    }
    CALC_CHARGE(mc, n_seg, nvolt, printing_level, s == n_stages ? 1 : 0);
    // Leaving before another subdivision keeps the segment table and the unit charges matched,
    // segment for segment.
    if (s == n_stages) break;
    if (n_seg > most_segments) {
      charge_error(session, "During an iteration to improve the subdivision of\n" +
                                fio::write("(A,I4,A)", "electrodes into segments the number of segments (", n_seg, ")") +
                                fio::write("(/,A,I5)", "has become larger than the maximum allowed number,",
                                           most_segments) +
                                "\nSearch for \"maximum...\" in the Help menu.");
    }
    const std::vector<double> w = stage_weights(mc.charge.unit_charges, n_seg, nvolt, wtchrg);
    // The targets grow by an equal factor per stage. From 50 to 300 in three stages, the first
    // target is the square root of 50 x 300, 122.47, cut to 122, and the second is 300 apart from
    // rounding.
    const double x = std::log10(static_cast<double>(n_initial)) +
                     (std::log10(static_cast<double>(n_final)) - std::log10(static_cast<double>(n_initial))) * s /
                         (n_stages - 1);
    int target = static_cast<int>(std::pow(10.0, x));
    std::vector<int> sub(static_cast<std::size_t>(n_seg), 1);
    CHANGE_SUB(ctx, printing_level, n_seg, target, sub, w);
    // The count of each present segment is replaced, so the next call splits the segments of this
    // stage and not the original electrodes.
    for (int i = 1; i <= n_seg; ++i) segments[i](el::subdivisions) = sub[static_cast<std::size_t>(i - 1)] + 0.01;
    geometry2d::SUBDIV_SEG(session, e, n_seg, count, ctx.far_distance);
    n_seg = count;
  }
  // Assigned outright, since the interpolation for the last stage may miss the requested value by
  // a rounding error; the thresholds are then derived from the exact one.
  general.potential_inaccuracy = e_final;
  EVAL_THRESHOLDS(general, ctx.thresholds);
  write_processed_lines(session, fio::write("(I5,A)", n_seg, " =number of segments; information on them:"));

  // ---- the binary file and the checks ----
  write_binary_file(ctx, out, symmetry, n_seg, nvolt, n_stages, printing_level, binary_name);
  if (printing_level >= 2) write_capacitance_listing_2d(ctx, out, n_seg, nvolt);
}

}  // namespace tyx::fields2d
