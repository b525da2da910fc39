/*
 * Turns a finished charge solution into its lasting output, in a fixed order: the summary head,
 * the segments and solids in the binary file, the middle of the summary, the charges, and last the
 * zero-voltage flags. The segments are tested against the anti-symmetry planes in the same pass
 * that writes them, and that pass marks flags in the shared charge solution. The summary can
 * therefore take its flags only after the segment block is done. The settings give the segment and
 * voltage counts that bound the loops, and printing level 2 adds the capacitance listing and the
 * elapsed time.
 */
#include "fields3d/charge_solution_output.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "common/whole_numbers.hpp"
#include "fields3d/charge_messages.hpp"
#include "fields3d/side_files.hpp"
#include "geometry3d/processed_data_file.hpp"

namespace tyx {

namespace {

constexpr const char* plane_names[4] = {"x=0", "y=0", "z=0", "x=y"};
constexpr const char* axis_letters[3] = {"x", "y", "z"};

// Fills everything but the zero-voltage flags, which are not known until the segments have been
// tested.
SegmentSummary make_summary(ChargeSolutionContext& ctx, const ChargeOutputSettings& out) {
  const FieldRecords& rec = ctx.records;
  const ChargeOptions& opt = rec.charge_options;
  SegmentSummary s;
  s.plane_codes = out.plane_codes;
  s.six_fold_code = ctx.geometry.reflection.six_fold_code;
  s.relative_inaccuracy = rec.general.potential_inaccuracy / rec.general.inaccuracy_factor;
  s.zero_total_charge = opt.zero_total_charge == 'n' ? 'n' : 'y';
  s.improve_inverse = opt.improve_inverse != 0 ? 'i' : ' ';
  // Imported potentials win over imported charges: with both set the letter is y, and q appears
  // only when potentials are off.
  s.import_choice = rec.import.import_potentials != 0 ? 'y' : (rec.import.import_charges != 0 ? 'q' : ' ');
  s.keep_matrix = opt.space_charge_matrix != 0 ? 'x' : ' ';
  s.dielectric_inaccuracy = rec.general.dielectric_inaccuracy;
  s.ordinary_segments = rec.import.ordinary_segments;
  s.selected_segments = rec.import.selected_segments;
  s.import_scale = rec.import.import_scale;
  s.import_file_name = rec.import.import_file_name;
  s.number_of_segments = out.segments;
  s.general_reference_length = out.general_reference_length;
  s.electrodes_stretched = ctx.geometry.stretch.any_stretched;
  s.inscribing_used = ctx.geometry.inscribing_used;
  s.number_of_voltages = out.voltages;
  s.time_dependence = rec.voltages.time_dependence_letter;
  return s;
}

// Numbers outside 1 to 500 are ignored, so a caller may pass a segment's voltage numbers
// unchecked. Marking the same number again changes nothing.
void mark_zero_voltage(ChargeSolutionContext& ctx, int v) {
  if (v >= 1 && v <= UnitChargeSets::max_voltages) ctx.charge.zero_voltage_flag(v) = 1;
}

void write_capacitance_listing(ChargeSolutionContext& ctx, const ChargeOutputSettings& out) {
  Session& session = ctx.session;
  const bool headers = ctx.records.general.output_headers != 0;
  write_information(session, "\nFor capacitance calculations:", headers);
  const fio::Format line("(I5,1P,3E11.3,2E16.7)");
  for (int v = 1; v <= out.voltages; ++v) {
    write_information(session,
                      fio::write("(A,I4,A)", "value of voltage number", v, " is 1, while all others are 0)") +
                          "\nnumber and middle coordinates of segment, charge, cumulative charge:",
                      headers);
    // The sum restarts for each voltage, so the last row of a listing gives the total charge of
    // all segments with that voltage at 1 V and the others at 0.
    double cumulative = 0.0;
    for (int i = 1; i <= out.segments; ++i) {
      // Stored charges are 1000 times the value in coulombs, so the division gives coulombs.
      const double q = ctx.charge.unit_charges(i, v) / 1000.0;
      cumulative += q;
      const Vec3 c = ctx.segments[i].vec(seg::centre);
      write_information(session, fio::write(line, i, c.x, c.y, c.z, q, cumulative), true);
    }
  }
  write_information(session, "", true);
}

}  // namespace

// Every corner is compared with every plane of code -1, and each touching corner is handled by
// itself. A segment with two corners on one plane thus writes its text twice, while its flags are
// merely set again.
void test_antisymmetry_planes(ChargeSolutionContext& ctx, const ChargeOutputSettings& out, int i) {
  const SegmentRecord& s = ctx.segments[i];
  // The tolerance scales with the size of the segment: an area of 4 has root 2 and gives 0.002. A
  // zero area gives 0, and then no corner counts as touching.
  const double t = 0.001 * std::sqrt(s(seg::area));
  const int corners = segment_type::corner_count(whole(s(seg::type_code)));
  Session& session = ctx.session;
  const bool headers = ctx.records.general.output_headers != 0;
  const bool inform = out.printing_level >= 1;
  for (int p = 0; p < 4; ++p) {
    if (out.plane_codes[static_cast<std::size_t>(p)] != -1) continue;
    for (int c = 0; c < corners; ++c) {
      const Vec3 X = s.vec(seg::corner1 + 3 * c);
      // For x=y the value is the difference of the coordinates, which is 1.414 times the
      // perpendicular distance; for the other planes it is the distance itself.
      const double d = p < 3 ? X[p] : X.x - X.y;
      // Written as a negated comparison so that a corner whose distance is not a number is skipped
      // too.
      if (!(std::fabs(d) < t)) continue;
      if (out.stages >= 2) {
        const Vec3 C = s.vec(seg::centre);
        charge_error(session,
                     fio::write("(A,I5,A,A,A)", "Segment number", i, " touches the ", plane_names[p],
                                " plane, which is a plane of voltage") +
                         "\nantisymmetry (more precisely it is closer to the plane than 0.001 times the"
                         "\nsquare root of the area of the segment. For technical reasons iterations to"
                         "\nincrease the number of segments are therefore not allowed"
                         "\nTry again, with only one step\n" +
                         fio::write("(A,1P,3E12.2)", "The centre of the segment is at x,y,z =", C.x, C.y, C.z));
      }
      const int Va = whole(s(seg::voltage1));
      const int Vb = whole(s(seg::voltage2));
      const int g = whole(s(seg::gradient_direction));
      const std::string within = fio::write("(A,1P,E11.4,A)", "antisymmetry (more precisely it is within ", t,
                                            " of the plane)");
      // Gradient directions 1, 2, 3 match planes 0, 1, 2; x=y has no such direction and always
      // takes the general case below. With p = 0, g = 1, Va = 3, Vb = 4 and the second application
      // coordinate at 0, only voltage 4 is marked and 3 stays free.
      if (p < 3 && g == p + 1 && Va != Vb && Va >= 1) {
        // A voltage gradient across the plane: the voltage applied on the
        // plane must be zero.
        int marked = 0;
        if (std::fabs(s(seg::application1)) < t) {
          marked = Va;
        } else if (std::fabs(s(seg::application2)) < t) {
          marked = Vb;
        }
        // If neither application coordinate lies on the plane, control falls through and both
        // voltages are marked.
        if (marked != 0) {
          mark_zero_voltage(ctx, marked);
          if (inform) {
            write_information(session,
                              fio::write("(A,I5,A,A,A)", "Segment number", i, " touches the ", axis_letters[p],
                                         " = 0 plane, which is a plane of voltage") +
                                  "\n" + within +
                                  "\nThere is a voltage gradient in this direction and the following numbered\n" +
                                  fio::write("(A,A,A,I5)", "voltage is applied at ", axis_letters[p],
                                             " = 0 and so must be entered as zero: ", marked),
                              headers);
          }
          continue;
        }
      }
      mark_zero_voltage(ctx, Va);
      mark_zero_voltage(ctx, Vb);
      if (inform) {
        write_information(session,
                          fio::write("(A,I5,A,A,A)", "Segment number", i, " touches the ", plane_names[p],
                                     " plane, which is a plane of voltage") +
                              "\n" + within +
                              "\nThe following numbered voltages will therefore have to be entered as zero: \n" +
                              fio::write("(2I5)", Va, Vb),
                          headers);
      }
    }
  }
}

void write_charge_time(ChargeSolutionContext& ctx, double t) {
  Session& session = ctx.session;
  const bool headers = ctx.records.general.output_headers != 0;
  const std::string head = "Total time for calculating charges, including windows time, is ";
  std::string text;
  std::string bare;
  // Examples: 1234.5 s gives 20 mins 34 secs, and 7384 s gives 2 hours 3 minutes, the remaining
  // seconds being dropped.
  if (t < 600.0) {
    text = fio::write("(A,F7.1,A,/)", head, t, " secs");
    bare = fio::write("(F7.1)", t);
  } else if (t < 3600.0) {
    const int whole_seconds = static_cast<int>(t);
    text = fio::write("(A,I2,A,I2,A)", head, whole_seconds / 60, " mins ", whole_seconds % 60, " secs");
    bare = fio::write("(2I3)", whole_seconds / 60, whole_seconds % 60);
  } else {
    const int whole_seconds = static_cast<int>(t);
    const int h = whole_seconds / 3600;
    text = fio::write("(A,I2,A,I2,A)", head, h, " hours ", whole_seconds / 60 - 60 * h, " minutes");
    bare = fio::write("(2I3)", h, whole_seconds / 60 - 60 * h);
  }
  write_information(session, text, false);
  // With headers off the ray output gets just the numbers, while the information text keeps the
  // full sentence.
  write_ray_output(session, headers ? text : bare);
}

void write_charge_solution_output(ChargeSolutionContext& ctx, const ChargeOutputSettings& out) {
  Session& session = ctx.session;
  const FieldRecords& rec = ctx.records;
  const int n = out.segments;
  const int m = out.voltages;
  SegmentSummary summary = make_summary(ctx, out);
  write_summary_head(session, summary);

  auto window = session.ui->open_progress("Writing to binary file", "Saving segment information into binary file",
                                          nullptr);
  const bool antisymmetry = ctx.geometry.reflection.reflection_present != 0 &&
                            std::find(out.plane_codes.begin(), out.plane_codes.end(), -1) != out.plane_codes.end();
  // About 25 progress steps: 3000 segments redraw every 120. The lower limit of 1 keeps the
  // remainder below from dividing by zero when n is under 25.
  const int redraw = std::max(1, n / 25);
  SideFileWriter file(session, channel::binary);
  write_segment_block(file, ctx.segments, n, [&](int i) {
    if (antisymmetry) test_antisymmetry_planes(ctx, out, i);
    if (i % redraw == 0) window->set_fraction(static_cast<double>(i) / n);
  });
  write_solid_block(file, ctx.solids);

  write_summary_middle(session, summary);

  window->set_status("Saving charge information into binary file");
  window->set_fraction(0.0);
  const bool importing = rec.import.import_charges != 0;
  // The last entry is the count of ordinary segments when charges are imported, otherwise all n.
  const BinaryFileShape shape{n, m, importing, importing ? rec.import.ordinary_segments : n};
  const ChargeBlock block{ctx.charge.unit_charges, rec.import, rec.charge_options.zero_charge_offset,
                          rec.conductor_segments, ctx.charge.linear_charge_segments};
  write_charge_block(file, shape, block,
                     [&](int v) { window->set_fraction(static_cast<double>(v) / std::max(1, m)); });
  file.finish();
  window.reset();

  // Must stay after the segment block, whose tests set these flags. The copy stops at 500 entries,
  // the length of the flag vector.
  summary.zero_voltage_flags.assign(ctx.charge.zero_voltage_flags.begin(),
                                    ctx.charge.zero_voltage_flags.begin() + std::min(m, UnitChargeSets::max_voltages));
  write_summary_flags(session, summary);

  if (out.printing_level == 2) {
    write_capacitance_listing(ctx, out);
    // The start time must come from the same clock as this reading, since only the difference has
    // meaning. The time includes writing the files and the listing.
    write_charge_time(ctx, ctx.clock() - out.start_time);
  }
}

}  // namespace tyx
