// A file utility of tyx3d: scales, shifts and rotates the geometry of a
// range of electrode records of an input data file, in place.
//
// The lines of the selected records that hold coordinates or lengths are
// rewritten as numbers only (1P,E13.5 per value, the comment dropped); a
// selected rectangle in a plane x, y or z = constant (rex, rey, rez) that
// is rotated becomes a general rectangle (rec) with four corners. Every
// other line is copied whole. The transformed file is written to the
// working file "trans_uvw.dat" and only then replaces the data file, so a
// refused or failed transform leaves the data file as it was: an electrode
// type the utility does not know, clipping lines of a selected sphere,
// cylinder, cone or disc, a rotation about x or y of an electrode with two
// voltages, a value that cannot be read and a file that ends inside its
// electrode section are reported in an error box, and the program runs on.
#pragma once

#include <string_view>

#include "common/session.hpp"

namespace tyx {

struct TransformSettings {
  int data_channel = 10;  // set by the utility
  int work_channel = 11;  // set by the utility
  // Electrode records first..last (counted from 1 in file order) are transformed.
  int first_electrode = 1;
  int last_electrode = 0;
  double scale_factor = 1.0;  // on every value of a transformed line
  double shift_x = 0.0;       // mm, added after the scaling
  double shift_y = 0.0;
  double shift_z = 0.0;
  // Degrees about x, then y, then z (each applied when above 1e-10).
  double rotation_x = 0.0;
  double rotation_y = 0.0;
  double rotation_z = 0.0;
  int rotation_flag = 0;  // set by the utility: any angle above 1e-10
};

// Transforms the data file named `data_file_name` (the working file is
// made in the working directory). Returns false, with the error box shown
// and the data file unchanged, when the transform is refused.
bool TRANSFORM_PRIMARY_DATA(Session& session, TransformSettings& settings, std::string_view data_file_name);

}  // namespace tyx
