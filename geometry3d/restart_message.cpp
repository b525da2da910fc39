/*
 * Turns a segment pair found too near into a warning text and lets the user choose how the run is
 * to be repeated. write_nearness_warning fills the message buffer, which STOP_MESSAGE3 then shows.
 * The answer is left in the restart letter and the session flags, and a manual choice also spoils
 * the processed data file.
 */
#include "geometry3d/restart_message.hpp"

#include <iostream>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/message_markup.hpp"

namespace tyx {

namespace {

// Positions in the button list below, counted from 0; Manual is 0 and needs no constant because
// the final else branch handles it.
constexpr int button_increase = 1;
constexpr int button_decrease = 2;

void write_to_output_files(Session& session, const std::string& text) {
  for (int unit : {channel::ray_output, channel::info_box}) {
    if (session.units.is_open(unit)) session.units.write(unit, text);
  }
}

}  // namespace

// Ordinary choices return with abort_run set, so the caller must test that flag. Batch mode leaves
// by an exception instead, and a refused automatic choice leaves through STOP_MESSAGE2.
void STOP_MESSAGE3(Session& session, const MessageLines& lines, SubdivisionMemory& memory, bool refuse_automatic) {
  // Tested before the user interface is touched. The restart letter and the processed data file
  // stay as they were on this path.
  if (session.flags.batch_mode != 0) {
    std::cerr << "Restart message:\n";
    const std::string text = without_markup(lines.text());
    if (!text.empty()) std::cerr << text << '\n';
    std::cerr.flush();
    session.flags.abort_run = 1;
    throw RunAborted(1);
  }
  const std::vector<std::string> buttons{"&Manual", "Auto &increase", "Auto &decrease"};
  const int choice = session.ui->choice_box("Restart message", lines, buttons, 0);
  if (choice == button_increase) {
    memory.restart_letter = 'i';
    session.flags.quickview_rerun = 1;
  } else if (choice == button_decrease) {
    memory.restart_letter = 'd';
    session.flags.quickview_rerun = 1;
  } else {
    // Any answer other than the two automatic buttons lands here, so closing the box counts as
    // Manual.
    memory.restart_letter = 'n';
    session.flags.quickview_rerun = 0;
    if (session.units.is_open(channel::processed_data)) {
      session.units.rewind(channel::processed_data);
      // This text must stay equal to spoil_file_line. Writing it directly after the rewind drops
      // the old contents, since a write ends the file after the line.
      session.units.write(channel::processed_data, "spoil file");
      session.units.flush(channel::processed_data);
    }
  }
  if (refuse_automatic && session.flags.quickview_rerun != 0) {
    // The flag has to be reset before STOP_MESSAGE2, which does not come back here.
    session.flags.quickview_rerun = 0;
    MessageLines refusal;
    CLEAR_S(refusal);
    write_message_everywhere(session, refusal,
                             "The option to automatically change subdivision numbers\n"
                             "cannot be used because one or more electrodes are\n"
                             "defined by users equations.");
    STOP_MESSAGE2(session, refusal);
  }
  session.flags.abort_run = 1;
}

void write_nearness_warning(Session& session, const SegmentTable& segments, int n, const NearSegmentPair& pair,
                            double factor, MessageLines& lines) {
  using fio::write;
  std::string text = "Warning, a small segment is near a much larger one:\n";
  text += write("('Segment number ',I4,' from electrode number ',I4,' has length l1=',1P,E11.3)", pair.large,
                pair.large_electrode, pair.large_radius);
  text += '\n';
  text += write("('Segment number ',I4,' from electrode number ',I4,' has length l2=',1P,E11.3)", pair.small,
                pair.small_electrode, pair.small_radius);
  text += '\n';
  text += write("('The distance between their centres is d=',1P,E11.3)", pair.distance);
  text +=
      "\nIs the second segment in a critical region?"
      "\nRemember that the Surface Charge Method makes the approximation that the charge"
      "\ndistributions on the segments are uniform.  Therefore the potential distribution"
      "\nwithin about 2*d of the larger segment is not accurate, except at the centre of"
      "\nthe segment.  (But the potentials are of course very accurate further away.)\n";
  // The electrode of the larger segment is the one to divide more finely, and that of the smaller
  // one the one to divide less.
  text += write("('Can correct by increasing number of segments for electrode ',I4)", pair.large_electrode);
  text += '\n';
  text += write("('or decreasing number for electrode ',I4,' by factor >=',F6.2)", pair.small_electrode, factor);
  text +=
      "\nTo view these segments disable or modify the test temporarily"
      "\nand then restore the test -it is VERY UNWISE not to do this.\n";
  text += write("('Segment numbers ',I4,' and ',I4,' have 1st 3 corners, before reflections, at xyz =')", pair.large,
                pair.small);
  static const fio::Format corner_lines("(1P,3E9.2)");
  for (int s : {pair.large, pair.small}) {
    const SegmentRecord& r = segments[s];
    for (int c = 0; c < 3; ++c) {
      // Corners are stored as consecutive x, y, z triples, so c = 2 starts six places after
      // corner1.
      const Vec3 p = r.vec(seg::corner1 + 3 * c);
      text += '\n';
      text += write(corner_lines, p.x, p.y, p.z);
    }
  }
  write_to_output_files(session, text);

  std::string box =
      "Warning, a small segment is near a much larger one.\n"
      "This is not advisable, especially if the segments are in a critical region.\n"
      "Please see detailed information given in the information box.\n"
      "Or look at nearness tests in Help.\n";
  box += write("('Correct this by increasing the number of segments for electrode ',I4)", pair.large_electrode);
  box += '\n';
  box += write("('or decreasing the number for electrode ',I4,' by a factor >=',F6.2)", pair.small_electrode, factor);
  box += "\n(or change the concentration parameter p of one of  the electrodes)\n";
  box += write("('The present total number of segments is',I5)", n);
  // The %tc colour marks belong to the box text only; the text for the output files above has
  // none, and batch mode strips them before printing.
  box +=
      "\n%tc[red]To change the numbers automatically click on the relevant box below"
      "\n%tc[black](Note that for automatic changes:"
      "\n(1) if the data file is not already in the format produced by"
      "\n    Open data builder, Save"
      "\n%tc[red]    then the operation will have to be carried out twice,%tc[black]"
      "\n(2) small changes might require repeated operations.)";
  // Clearing first keeps lines of an earlier, longer message from showing below this one.
  CLEAR_S(lines);
  lines.set_records(1, box);
}

}  // namespace tyx
