// The 2D data builder: the whole content of one open 2D input data file in
// memory, the section readers and writers, and the bridge through which the
// tyx2d frame opens, saves, closes and runs the data.
//
// The bridge state (user interface, names, reading flags) and the bridge
// operations that both programs share (save, save as, the close check with
// its question about unsaved changes, the working file of a run) are the 3D
// builder's (builder3d/bridge_state.hpp); this builder gives them its own
// whole-file writer.
//
// Working files, in the working directory: backup.tmp holds the data as last
// opened or saved; scratch.tmp the current data for a run, a close check or
// a quick view (whose header then names processed.tmp and ray.tmp).
#pragma once

#include <string>
#include <vector>

#include "builder2d/focus_section.hpp"
#include "builder2d/ray_info_section.hpp"
#include "builder2d/ray_source_section.hpp"
#include "builder2d/space_charge_section.hpp"
#include "builder2d/test_planes_section.hpp"
#include "builder2d/records2d.hpp"
#include "builder3d/bridge_state.hpp"
#include "builder3d/builder_settings.hpp"
#include "builder3d/builder_ui.hpp"
#include "builder3d/particle_section.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder2d {

using builder3d::BuilderUi;
using builder3d::CurrentDataFile;
using builder3d::FileLine;
using builder3d::LineCursor;
using builder3d::ReadResult;

// The particle lines of the 2D file: those of the 3D file (read and written
// by the 3D builder's routines) but for the image-force letter, which the 2D
// file has not, two comments, the end-of-file texts and the energy letters t
// and x, which are written in small letters.
using builder3d::particle_info;
using builder3d::ParticleOptions;
inline constexpr builder3d::ParticleLineTexts particle_texts_2d{
    false,
    "Premature end-of-file reached reading the particle type:\nno line begins with el, co or va.\nAre you using a 3D "
    "data file?",
    "Premature end-of-file reached reading the particle type.\nAre you using a 3D data file?",
    "   particle charge and atomic mass", "  kinetic energy (k); or total energy (t) and potential", false};

struct DataBuilder2d : builder3d::BridgeState {
  explicit DataBuilder2d(BuilderUi& user_interface) : BridgeState(user_interface) {}

  int write_output() override;
  std::string full_list_message(int capacity, bool insert) const override;
  // "Do you wish to save changes to the data file", the name and " ?", with
  // the buttons Yes, No and Cancel.
  int ask_to_save_changes(const std::string& name) override;

  bool quick_view_running = false;  // the electrode editor's quick view runs: nothing is written

  HeaderSettings header;
  database<Electrode> electrodes{electrode_capacity};
  Electrode electrode;  // the working record
  segment_info segment;
  ImportSettings imports;
  bool space_charge_on = false;
  voltage_class voltages;
  magnet_class magnets;
  LensSection lens;
  alongline_class alongline;
  ray_info rays;
  RayInfoSettings ray_settings;
  test_class tests;  // with the scattering file-name line
  focus_data focus;
  particle_info particle;
  ParticleOptions particle_options;
  trajectory_class trajectories;  // the single rays of "set" and "non"
  RaySourceSettings ray_sources;   // the kind and the keyword-line settings of the item
  Source beam;                     // "bea"
  BeamSettings beam_settings;
  builder2d::lens lens_rays;  // "coe"
  cathode_source cathode;  // the six cathodes
  SpaceChargeSwitches space_charge;  // the switch line and its value lines
  RepeatSettings repeat_settings;    // the iteration lines and the repeat section
  space_charge_class repeat_elements;
  // How the ray lines are written: the symmetry, the voltage form and the
  // particle kind.
  RaySourceFormat ray_line_format() const {
    return {header.cylindrical, voltages.shown.constant != 0, particle.variable};
  }
  // What the space-charge lines depend on outside them.
  SpaceChargeContext space_charge_context() const;
  RaySymmetries symmetries;
  // The ray-symmetries line was read (after "n     calculate space-charges? "
  // or "finish of space-charge iterations").
  bool symmetries_read = false;
  // A cathode file without space charge whose line after "n     calculate
  // space-charges? " is no ray-symmetries line (the run reads none there for
  // a cathode): it is written without one.
  bool symmetries_line_absent = false;
  // The free text after the last section, kept exactly as read: after "no
  // ray information", after the ray-symmetries line or the closing line of
  // the space-charge section, after the own ray data lines, or from a first
  // ray-source line that starts no item the builder knows.
  std::string footnote;
};

// ---- the bridge (the frame sets the CurrentDataFile before each call) ----------

// Opens the named file: reads every section and writes backup.tmp. Returns 1
// when the file is held (possibly after a warning that ended the reading
// early), 0 when it was refused (it cannot be opened, a number or a name it
// needs cannot be read, or a list is full); a refused file leaves the
// builder holding no file.
int HOST_FO(DataBuilder2d& builder, const CurrentDataFile& file);
// The close check: 0 when the builder may close, 1 when closing is refused.
int HOST_FC(DataBuilder2d& builder);
// Writes the data file, then backup.tmp. True when the data file was written.
bool HOST_SAVE(DataBuilder2d& builder);
// Writes the data under the new name (".dat" appended when its own name
// holds no "."), which becomes the data file, then backup.tmp.
bool HOST_SAVEAS(DataBuilder2d& builder, const CurrentDataFile& file);
// Writes scratch.tmp for a run: 1 when written (or kept during a quick view).
int HOST_TEMP_FILE(DataBuilder2d& builder);

// The builder's part of a batch run: opens the file and writes scratch.tmp
// for the run. The exit code: 0 when the run may go on, 1 when the file was
// refused, or read only in part or with lines misread (a warning then says
// that the batch run stops), or scratch.tmp could not be written.
int batch_open(DataBuilder2d& builder, const CurrentDataFile& file);

// The eight record lists are built with the builder, each with its fixed
// capacity. True when all of them got their arrays; otherwise the box "Error,
// unable to allocate sufficient memory in the databuilder" and the request
// to end the program with exit code 1. The frame calls it at program start.
bool check_list_allocation(DataBuilder2d& builder);

// ---- file open and save ----------------------------------------------------------

// Gives every section its defaults and empties every list.
void initialise(DataBuilder2d& builder);
// Reads the data file named in the builder; the result as for HOST_FO.
int FILEOPEN(DataBuilder2d& builder);
// The whole 2D input data file as the builder writes it, in section order;
// an empty result with `fault` set when a value cannot be written in the
// columns the solver reads it from.
std::string compose_data_file(DataBuilder2d& builder, std::string& fault);
// Writes the data to the output name. 1 when written (or while the quick
// view runs), 0 after a reported failure.
int save_callback(DataBuilder2d& builder);
// Writes the quick-view file scratch.tmp: the header and the electrodes with
// a fixed rest that shows the electrodes only. 1 written, 0 failed.
int save_view_file(DataBuilder2d& builder);
// The full-list box of the 2D builder.
std::string full_list_text(int capacity);

// ---- sections (each writer appends its lines to `out`) ----------------------------

void write_header(std::string& out, const DataBuilder2d& builder);
// Returns "" or the reason why a value does not fit its columns.
std::string write_electrodes(std::string& out, DataBuilder2d& builder);
// Why the writer cannot write `e` as electrode `number` (from 1): a users-
// equation electrode without a variable name, or a stretch line whose
// numbers would not leave the 'x' in column 12 with all their digits. ""
// when it can be written.
std::string electrode_write_fault(const Electrode& e, int number);
// Restores exact multiples and fractions of pi that "%lg" wrote with six
// digits in the users-equation limits and parameter values.
void snap_to_pi(Electrode& e);
double snap_value_to_pi(double value);
// Reads the header and the electrode section.
ReadResult read_electrodes(LineCursor& cursor, DataBuilder2d& builder);

std::string write_segment_info(std::string& out, const DataBuilder2d& builder);
ReadResult read_segment_info(LineCursor& cursor, DataBuilder2d& builder);
void read_import_filename(LineCursor& cursor, ImportSettings& imports);

void write_voltages(std::string& out, DataBuilder2d& builder);
ReadResult read_voltages(LineCursor& cursor, DataBuilder2d& builder);
void write_timedata_filename(std::string& out, const voltage_class& voltages);
void read_timedata_filename(LineCursor& cursor, voltage_class& voltages);
// The voltage line of `record` by its own form switches.
std::string voltage_line_2d(const voltages& record);

void write_magnet(std::string& out, magnet_class& magnets);
ReadResult read_magnet(LineCursor& cursor, magnet_class& magnets, BuilderUi& ui);
// The file lines of one element by its type letter.
std::vector<std::string> find_magnet_type(const magnets& element);

void write_focal_properties(std::string& out, LensSection& lens);
// The first line (and object line) of the section; `stopped` after the
// warning of a wrong letter.
ReadResult read_lens_first_line(LineCursor& cursor, LensSection& lens, BuilderUi& ui);
void read_focal_properties(LineCursor& cursor, LensSection& lens);

std::string write_alongline(std::string& out, alongline_class& alongline, bool time_dependent);
ReadResult read_alongline(LineCursor& cursor, alongline_class& alongline, bool time_dependent, BuilderUi& ui);

// The ray part after the particle lines: the ray-source item, the
// space-charge lines and the ray-symmetries line; each reader throws
// `UnreadableNumber` for a line the run cannot read.
ReadResult read_trajectory_sources(LineCursor& cursor, DataBuilder2d& builder);
ReadResult read_ray_part(LineCursor& cursor, DataBuilder2d& builder);
// Writes the item of the chosen kind ("own" excepted: its two lines are
// `write_ray_part`'s).
void write_trajectory_sources(std::string& out, DataBuilder2d& builder);
void write_ray_part(std::string& out, DataBuilder2d& builder);

// The ray-symmetries line that follows "n     calculate space-charges? ".
// `write_symmetries` clears a ray flag whose plane has no voltage
// symmetry, with a warning.
void write_symmetries(std::string& out, RaySymmetries& symmetries, const HeaderSettings& header, BuilderUi& ui);
void read_symmetries(const FileLine& line, RaySymmetries& symmetries);
// Whether `line` begins with two whole numbers, as a ray-symmetries line.
bool is_ray_symmetries_line(const FileLine& line);
// Notes on `cursor` a ray-symmetries line that the run reads otherwise
// than the builder writes it: numbers other than two whole numbers 0 or 1,
// or a ray symmetry in a plane without voltage symmetry, which the writer
// clears.
void check_ray_symmetries(LineCursor& cursor, const FileLine& line, const RaySymmetries& symmetries,
                          const HeaderSettings& header);

}  // namespace tyx::builder2d
