// The lines of the 2D input data file that the builder does not read into
// records: with rays the ray-source item from its keyword line when it is
// not a set of single rays, or the space-charge lines after a set, and the
// footnote; without rays the footnote alone. They are kept exactly
// as the file had them and written back unchanged until the builder reads
// those sections into records.
#pragma once

#include <string>

namespace tyx::builder2d {

struct RayPartLines {
  std::string text;  // the lines as read, line breaks included
};

}  // namespace tyx::builder2d
