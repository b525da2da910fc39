/*
 * Carries out the saving and closing operations shared by both data builders. Each write goes
 * through the virtual `write_output`, which takes its target from `output_name`, so an operation
 * sets that name first. Unsaved changes are found by writing the present data to scratch.tmp and
 * comparing it with backup.tmp, which a successful save rewrites.
 */
#include "builder3d/bridge_state.hpp"

#include <algorithm>
#include <fstream>
#include <vector>

#include "builder3d/text_files.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

std::string given_name(const CurrentDataFile& file) {
  // A negative length gives an empty name, and one beyond the field gives the whole field: 20 for
  // a field of 12 characters becomes 12.
  const std::size_t length = static_cast<std::size_t>(std::clamp(file.length, 0, static_cast<int>(file.name.size())));
  return file.name.substr(0, length);
}

std::string incomplete_reading_text(const BridgeState& b) {
  std::string text = "The data builder passed over or misread part of the data file\n" + b.data_file_name;
  if (b.misread_notes.empty()) {
    text += "\n(the warnings above say where), so the batch run stops before the run.";
  } else {
    // Enough of them to find the fault, within the twenty lines of a
    // message; the rest are counted.
    constexpr std::size_t shown = 5;
    text += ":";
    for (std::size_t k = 0; k < b.misread_notes.size() && k < shown; ++k) text += "\n" + b.misread_notes[k];
    // With seven notes, five are shown and the text adds "(and 2 more lines)".
    if (b.misread_notes.size() > shown) {
      text += c_format("\n(and %zu more lines)", b.misread_notes.size() - shown);
    }
    text += "\nSo the batch run stops before the run.";
  }
  return text + "\nPlease mend the file and run it again.";
}

std::string refused_file_text(const UnreadableNumber& unreadable, const std::string& file_name) {
  if (unreadable.reason.empty()) {
    return c_format("Error, a number cannot be read from line %d of the data file %s:\n%s\nThe file has not been opened.",
                    unreadable.line.number, file_name.c_str(), unreadable.line.text.c_str());
  }
  return c_format("Error, line %d of the data file %s cannot be read:\n%s\n%s\nThe file has not been opened.",
                  unreadable.line.number, file_name.c_str(), unreadable.line.text.c_str(), unreadable.reason.c_str());
}

int write_data_text(BridgeState& b, const std::string& text) {
  const std::string& name = b.output_name;
  // The builder's two working files skip the read-only refusal, which concerns a user's data file.
  const bool working = name == backup_file || name == scratch_file;
  if (!working && is_read_only(name)) {
    b.ui.warning(c_format("File %-40s\n is read-only.\nTherefore any changes that have been made cannot be saved "
                          "unless\nyou choose another name and use SaveAs",
                          name.c_str()));
    return 0;
  }
  const std::string error = write_text_file(name, text, !working);
  if (!error.empty()) {
    b.ui.warning(c_format("Error, the file %s could not be written:\n%s\nThe data have not been saved in it.",
                          name.c_str(), error.c_str()));
    return 0;
  }
  return 1;
}

// This form never returns -1; the close check handles that value for a builder whose override
// offers Cancel.
int BridgeState::ask_to_save_changes(const std::string& name) {
  return ui.ask_yes_no({"Do you wish to save changes to the data file", name}, true) ? 1 : 0;
}

bool save_to_data_file(BridgeState& b) {
  if (b.partial_read) {
    const bool agreed = b.ui.ask_yes_no({"The data file " + b.data_file_name + " was not read completely,",
                                         "so saving it now replaces it with only the data that could be read.",
                                         "Do you wish to save it anyway?"},
                                        false);
    if (!agreed) return false;
  }
  b.output_name = b.data_file_name;
  // On failure backup.tmp is left alone, so the data still compare as changed and the close check
  // asks again.
  if (b.write_output() != 1) return false;
  b.partial_read = false;
  // `output_name` stays at backup.tmp after a save, so whatever writes next must set the name
  // itself. The result of this second write does not affect the return value, as the data file is
  // already written.
  b.output_name = backup_file;
  b.write_output();
  return true;
}

int close_check(BridgeState& b) {
  // Every way out passes through here, so that a result of 0 also marks the builder as holding no
  // file.
  const auto finish = [&](int result) {
    if (result == 0) b.file_open = false;
    return result;
  };
  if (!b.file_open) return finish(0);

  b.output_name = scratch_file;
  b.write_output();
  // A comparison that cannot read one of the files also gives 0, so in doubt the data count as
  // changed and the user is asked.
  if (compare_files(scratch_file, backup_file) == 1) return finish(0);

  const std::string& name = b.data_file_name;
  if (!file_exists(name)) {
    b.ui.warning(c_format("Error, file %s cannot be found.", name.c_str()));
    return finish(1);
  }
  if (is_read_only(name)) {
    // The changes cannot go into this file: say so before they are lost,
    // and let the user keep them for Save As.
    const bool close = b.ui.ask_yes_no({"File " + name + " is read-only,",
                                        "so the changes that have been made cannot be saved to it",
                                        "unless you choose another name and use SaveAs.",
                                        "Do you wish to close it and lose the changes?"},
                                       false);
    return finish(close ? 0 : 1);
  }
  b.output_name = name;
  const int answer = b.ask_to_save_changes(name);
  if (answer < 0) return finish(1);
  // A No skips the save and closes without the changes; a Yes closes only if the save succeeded.
  if (answer == 1 && !save_to_data_file(b)) return finish(1);
  return finish(0);
}

bool save_as(BridgeState& b, const std::string& given) {
  std::string name = given;
  // ".dat" is added when the file's own name (after the last "/") has no ".".
  const std::size_t slash = name.rfind('/');
  // Only the part after the last slash is searched, so a dot in a folder name does not count:
  // "runs.v2/model" becomes "runs.v2/model.dat", while "model.txt" stays as it is.
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.find('.') == std::string::npos) name += ".dat";

  const std::string old_name = b.data_file_name;
  b.output_name = name;
  const bool saved = b.write_output() == 1;
  if (saved) {
    b.data_file_name = name;
    // The new file holds all that the builder has, so a later save to it need not ask about an
    // incomplete reading.
    b.partial_read = false;
    b.output_name = backup_file;
    b.write_output();
    b.output_name = b.data_file_name;
  } else {
    b.data_file_name = old_name;
    b.output_name = old_name;
  }
  return saved;
}

int write_temp_file(BridgeState& b) {
  b.output_name = scratch_file;
  return b.write_output();
}

void full_list_stop(BridgeState& b, const std::string& text) {
  b.ui.warning(text);
  offer_to_save_changes(b);
  b.ui.request_program_end(1);
}

void offer_to_save_changes(BridgeState& b) {
  // During a reading the builder holds only part of the file, and saving that would replace the
  // whole; a list that fills up then ends the program without the question.
  if (!b.file_open || b.reading) return;
  const std::string kept_output = b.output_name;
  b.output_name = scratch_file;
  b.write_output();
  // The caller's target is put back before any return, so the trial write leaves no trace in
  // `output_name`.
  b.output_name = kept_output;
  if (compare_files(scratch_file, backup_file) == 1) return;
  if (b.ui.ask_yes_no({"Do you wish to save changes to the data file", b.data_file_name}, true)) {
    save_to_data_file(b);
  }
}

std::string full_list_box_text(int capacity, const std::string& program_text) {
  return c_format("Warning, the number of entries exceeds the %d permitted.\nSearch for 'maximum' in Help.", capacity) +
         program_text;
}

int compare_files(const std::string& first, const std::string& second) {
  std::ifstream a(first, std::ios::binary);
  std::ifstream b(second, std::ios::binary);
  if (!a.is_open() || !b.is_open()) return 0;
  constexpr std::size_t block = 65536;
  std::vector<char> x(block);
  std::vector<char> y(block);
  for (;;) {
    a.read(x.data(), block);
    b.read(y.data(), block);
    const std::streamsize nx = a.gcount();
    const std::streamsize ny = b.gcount();
    if (a.bad() || b.bad()) return 0;
    // The counts must agree before the bytes are compared: `y` may hold old bytes beyond `ny`.
    if (nx != ny) return 0;
    if (!std::equal(x.begin(), x.begin() + nx, y.begin())) return 0;
    // Equal files end with an empty read on both sides: 70000 bytes come as 65536, 4464 and 0. Two
    // empty files are therefore identical.
    if (nx == 0) return 1;
  }
}

}  // namespace tyx::builder3d
