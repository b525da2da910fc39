// The lines of the 2D input data file after the particle lines: with rays
// the ray-source item from its keyword line when it is not a set of single
// rays (else what follows the set), the space charge and the ray symmetries,
// then the footnote; without rays the footnote alone. They are kept exactly
// as the file had them and written back unchanged until the builder reads
// those sections into records.
#pragma once

#include <string>

namespace tyx::builder2d {

struct RayPartLines {
  std::string text;  // the lines as read, line breaks included
};

}  // namespace tyx::builder2d
