// Entering the subdivision numbers of an automatic change into the data file.
//
// After the user has chosen Auto increase or Auto decrease, the run is
// repeated with the changed numbers of one electrode (the electrode reader
// applies them). Once the nearness test passes, the numbers now in force are
// written into the data file: the whole file is first copied to the working
// file "scratch2.tmp" (channel 17, in the working directory, left there),
// then copied back line by line with the subdivision lines of the changed
// electrodes replaced. Every other line stays exactly as it was, however
// long. Both copies are read back and checked; a copy that did not reach the
// disk is reported and nothing is lost (the data file is not touched when
// "scratch2.tmp" fails, and "scratch2.tmp" keeps the old file when the data
// file fails).
//
// The data file is the run's input data file (channel 4), or, when the data
// builder holds the data (the run reads its "scratch.tmp"), the file of the
// builder under the name the user knows it by (channel 16).
#pragma once

#include <string>
#include <vector>

#include "common/session.hpp"
#include "geometry3d/subdivision_changes.hpp"

namespace tyx {

// The forms of the electrode records of each program's data file. tyx3d:
// electrode keywords of three characters, the subdivision line found from
// the voltage-number line. tyx2d: electrode lines begin "circular" or
// "straight" (as its data builder writes them), the subdivision line is the
// first after one of them holding "number of" from one of the columns 1 to
// 20, rewritten with the number in use and the concentration type read
// (I4,F6.2), the stretch mark x in column 12 kept.
enum class ElectrodeLineForms { tyx3d, tyx2d };

// The data file with the changed numbers entered.
struct SubdivisionRewrite {
  std::vector<std::string> lines;    // the new data file
  std::vector<std::string> reports;  // one line per changed electrode
  std::vector<int> not_entered;      // changed electrodes whose lines were not found
};

// The new data file for the old lines of an input data file: the electrodes
// of the electrode section are counted as the electrode reader numbers them
// (every record from the fifth line on whose first three characters are an
// electrode keyword, "usr" and the solid forms included, a cancelled record
// not counted) up to the electrode `last_electrode`; an electrode whose
// numbers in force differ from its numbers as read gets the new subdivision
// line, its voltage-number line in the form "numbers of 2 applied voltages"
// that marks where its subdivision line is.
//
// With the tyx2d forms the electrodes are counted by their position in the
// section from the sixth line on, cancelled ones included, and an electrode
// whose subdivision line is not found before the next electrode line is
// listed in `not_entered`; so is one whose subdivision line does not hold
// the number the reader read for it (the lines are then out of step with
// the section, and nothing further is changed).
SubdivisionRewrite rewrite_subdivision_lines(const std::vector<std::string>& old_lines, const SubdivisionMemory& memory,
                                             int last_electrode, ElectrodeLineForms forms = ElectrodeLineForms::tyx3d);

// Enters the changed numbers into the data file, reports them to the ray
// output file and the information box, clears `quickview_rerun` and the
// current numbers of electrodes 1..n, closes the processed data file, and
// stops the run with the stop message (STOP_MESSAGE2). With the tyx2d forms
// the closing box says what reached the data file: nothing when no line could
// be changed, or only the working file when the run read another file than
// the data file (a run of the manual editor's scratch.tmp).
[[noreturn]] void enter_changed_subdivision_numbers(Session& session, SubdivisionMemory& memory, int n,
                                                    int last_electrode, const std::string& data_file_name,
                                                    int builder_holds_data,
                                                    ElectrodeLineForms forms = ElectrodeLineForms::tyx3d);

}  // namespace tyx
