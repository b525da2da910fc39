// The 3D data builder's state: the record lists and settings of every
// section of the open input data file, the names it reads and writes, and
// the bridge operations through which the frame opens, saves and closes the
// file and writes the working file scratch.tmp for a run.
//
// Working files, in the working directory: backup.tmp holds the data as last
// opened or saved; scratch.tmp the current data for a run, a close check or
// a quick view.
#pragma once

#include <string>

#include "builder3d/alongline_section.hpp"
#include "builder3d/bridge_state.hpp"
#include "builder3d/builder_settings.hpp"
#include "builder3d/builder_ui.hpp"
#include "builder3d/electrode.hpp"
#include "builder3d/electrode_reader.hpp"
#include "builder3d/electrode_transform.hpp"
#include "builder3d/header_section.hpp"
#include "builder3d/focus_section.hpp"
#include "builder3d/magnets_section.hpp"
#include "builder3d/particle_section.hpp"
#include "builder3d/ray_info_section.hpp"
#include "builder3d/ray_sources.hpp"
#include "builder3d/segment_section.hpp"
#include "builder3d/space_charge_section.hpp"
#include "builder3d/symmetries.hpp"
#include "builder3d/test_planes_section.hpp"
#include "builder3d/voltages_section.hpp"

namespace tyx::builder3d {

// The 3D builder's data; the bridge state (user interface, settings, names
// and reading flags) is its base.
struct DataBuilder : BridgeState {
  explicit DataBuilder(BuilderUi& user_interface) : BridgeState(user_interface) {}

  int write_output() override;
  std::string full_list_message(int capacity, bool insert) const override;

  // No start line of the ray information was found: the reading went on at
  // the particle line.
  bool rays_part_skipped = false;

  // Limits set by HOST_INIT.
  int max_electrodes = 1000;
  int max_voltages = 500;
  int max_display_points = 2000;

  header_info header;
  symmetry_info symmetry;
  ElectrodeList electrodes;             // allocated by HOST_INIT
  ElectrodeReadState electrode_reading;  // what the electrode reader keeps between files
  TransformSettings transform_settings;  // the electrode transform's settings and range
  segment_info segment;
  SegmentSectionSettings segment_extras;
  voltage_class voltages;
  magnet_class magnets;
  nearaxis_filenames nearaxis;
  alongline_class alongline;
  // The rays part of the file.
  ray_info rays;
  RayInfoSettings ray_settings;
  test_class tests;
  focus_data focus;
  std::string scatter_file;      // control data of the user's scattering routine
  particle_info particle;        // kept from file to file (a file without rays leaves it)
  ParticleOptions particle_options;
  RaySources sources;
  SpaceChargeSettings space_charge;
  space_charge_class repeats;    // the space-charge repeat elements
  // Everything after the last section, kept verbatim.
  std::string footnote;
};

// What the space-charge section's lines depend on in the rest of the data.
SpaceChargeContext space_charge_context(const DataBuilder& builder);

// ---- the bridge -------------------------------------------------------------

// Sizes the tables for n electrodes and n voltages (the frame passes 3000).
// A failed allocation is reported and ends the program (exit code 1).
// Returns true when every list was allocated.
bool HOST_INIT(DataBuilder& builder, int& n);

// Opens the data file named by `file`: reads every section into the lists
// and writes backup.tmp. Returns 1 when the file is held (possibly after a
// warning that ended the reading early), 0 when it was refused (it cannot
// be opened, or a number it needs cannot be read, or a list is full); a
// refused file leaves the builder holding no file, and in batch mode the
// caller ends with exit code 1.
int HOST_FO(DataBuilder& builder, BuilderSettings& settings, const CurrentDataFile& file);

// The close check: 0 when the builder may close, 1 when the close is refused
// (the data file is gone, a read-only file's changes are kept for Save As,
// or the changes could not be saved).
int HOST_FC(DataBuilder& builder, BuilderSettings& settings);

// Writes backup.tmp, then the data file. Returns true when the data file was
// written.
bool HOST_SAVE(DataBuilder& builder, BuilderSettings& settings);

// Writes backup.tmp, then the data under the new name (".dat" appended when
// the file's own name holds no "."), which becomes the data file. Returns
// true when it was written.
bool HOST_SAVEAS(DataBuilder& builder, BuilderSettings& settings, const CurrentDataFile& file);

// Writes the current data to scratch.tmp for a run. Returns 1 when written
// (or while the quick view's no-save flag keeps scratch.tmp as it is), 0
// when scratch.tmp could not be written.
int HOST_TEMP_FILE(DataBuilder& builder, BuilderSettings& settings);

// ---- file open and save ------------------------------------------------------

// Gives every section its defaults.
void initialise(DataBuilder& builder);

// Reads the data file into the lists and writes backup.tmp; the result as
// for HOST_FO.
int FILEOPEN(DataBuilder& builder);

// The whole input data file as the builder writes it, in section order.
std::string compose_data_file(DataBuilder& builder);

// Writes the data to the output name. Returns 1 when written (or when the
// no-save flag is set), 0 after a reported failure.
int save_callback(DataBuilder& builder);

// Writes the quick-view file scratch.tmp (header, electrodes and a fixed
// rest that shows the electrodes only). Returns 1 written, 0 failed.
int save_view_file(DataBuilder& builder);

// ---- full lists ----------------------------------------------------------------

// The text of the full-list box for a list of `capacity` records.
std::string full_list_text(int capacity, bool insert);

}  // namespace tyx::builder3d
