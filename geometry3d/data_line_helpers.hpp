// Helpers for lines of the input data file read whole as text.
#pragma once

#include <string>

#include "common/session.hpp"

namespace tyx {

// Moves the first `n` non-blank characters of a 120-character data line to
// its front and hands back, in `remainder`, the text that follows the n-th of
// them (blank-padded to 120 characters); the spacing after them is kept.
// Only columns 1 to 119 are scanned; a blank is a space. A line with fewer
// than n non-blank characters is left as it is and reported in the error box
// (the run ends).
void PARSE_STRING(Session& session, std::string& line, int n, std::string& remainder);

// Steps `input_unit` back one record and copies that record, as 80
// characters, to `output_unit`. A record that cannot be read again ends the
// program through the stop box.
void BACK_SPACE(Session& session, int input_unit, int output_unit);

}  // namespace tyx
