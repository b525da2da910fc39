// A stand-in for the ray part of the 2D input data file: everything after
// the potentials-and-fields section (the ray information, and with rays the
// test planes, the focus section, the particle, the ray sources, the space
// charge and the ray symmetries, then the footnote) is kept exactly as the
// file had it and written back unchanged. It stands in until the builder's
// readers and writers of the ray part land, which will then take these lines
// section by section.
#pragma once

#include <string>

namespace tyx::builder2d {

struct RayPartLines {
  std::string text;  // the lines as read, line breaks included
};

}  // namespace tyx::builder2d
