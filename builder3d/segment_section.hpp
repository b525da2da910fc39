// The segment-information section: how many final segments to make, the
// adaptive subdivision and its weight, the accuracy of the charge solution
// and of fields at dielectric interfaces, the checks on the segments, and the
// import of a grid of potentials or of the charges of selected segments.
// Also the optional net-force range line, which stands after the potentials
// and fields section.
#pragma once

#include <array>
#include <string>

#include "builder3d/builder_ui.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

// The section's record (the segment dialog copies it whole for Cancel).
struct segment_info {
  int final_segments = 0;  // 0: the sum of the electrodes' segments
  int steps = 1;           // steps of adaptive segmentation, kept positive
  double weight = 0.5;     // weight of adaptive segmentation, kept positive
  double charge_inaccuracy = 1e-7;
  double dielectric_inaccuracy = 0.001;  // fractional inaccuracy of fields at dielectric interfaces
  int concentration_count = 0;
  bool use_adaptive = false;
  bool adaptive_button_enabled = false;
  bool exact_way = false;
  bool concentration = false;
  double concentration_factor = 0;
  double nearness_factor = 0;
  bool overlap_check_disabled = false;  // letter x
  bool nearness = false;                // letter y
  bool nearness_factor_enabled = false;
  bool nearness_enabled = false;
  bool zero_total_charge_disabled = false;  // letter n
  bool improve_inverse = false;             // letter i
  double aspect_weighting_factor = 1.0;
  bool aspect_weighting = false;  // letter a

  // The defaults of a newly opened file (the fields that have one).
  void reset_defaults();
};

// The settings kept beside the record.
struct SegmentSectionSettings {
  bool import_potentials = false;  // letter y
  bool import_potentials_button = false;
  bool import_charges = false;  // letter q
  bool import_charges_button = false;
  unsigned ordinary_segments = 0;
  unsigned imported_segments = 0;
  double charge_scale = 0;
  std::string import_file;
  bool space_charge = false;  // letter x in column 18
  bool advanced_options = false;
  bool advanced_button = false;
  bool net_force = false;
  bool net_force_button = false;
  bool exclude_symmetry_related = false;  // letter F
  unsigned first_segment = 0;
  unsigned last_segment = 0;
};

int write_segment_info(std::string& out, const segment_info& segment, const SegmentSectionSettings& settings);

// `plane_values` are the voltage reflection symmetries of the header: an
// antisymmetric plane disables the zero-total-charge option.
ReadResult read_segment_info(LineCursor& cursor, segment_info& segment, SegmentSectionSettings& settings,
                             const std::array<int, 4>& plane_values, BuilderUi& ui);

// The net-force range line, when net force is on.
void write_net_force_line(std::string& out, const SegmentSectionSettings& settings);
// Reads a net-force line (first character f or F).
void read_net_force_line(const FileLine& line, SegmentSectionSettings& settings);

// The three numbers of line 1 laid out so that the option letters that
// follow stand in columns 15 and 16 (exposed for tests).
std::string segment_numbers_field(int final_segments, int steps, double weight, bool letters_follow);

}  // namespace tyx::builder3d
