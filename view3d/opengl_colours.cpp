/*
 * Moves the base colours between the palette file, the caller's editable set and the colour table.
 * READ_OPENGL_COLOURS fills the editable set first and then passes it through apply_base_colours,
 * so the table is set even when there is no file. Saving goes from the editable set through
 * base_colours_text to the file and leaves the table alone.
 */
#include "view3d/opengl_colours.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace tyx::view3d {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

int component(unsigned v) { return static_cast<int>(std::min(v, 255u)); }

}  // namespace

OpenGLColours default_opengl_colours() {
  OpenGLColours c;
  const plots3d::RgbColourTable t = plots3d::default_rgb_colour_table();
  for (std::size_t k = 0; k < c.rgb.size(); ++k) c.rgb[k] = t.rgb[k];
  c.white_background = 1;
  return c;
}

void apply_base_colours(plots3d::RgbColourTable& table, const OpenGLColours& c) {
  for (std::size_t k = 0; k < c.rgb.size(); ++k) {
    for (std::size_t j = 0; j < 3; ++j) table.rgb[k][j] = std::clamp(c.rgb[k][j], 0, 255);
  }
  table.white_background = c.white_background;
}

void READ_OPENGL_COLOURS(plots3d::RgbColourTable& table, OpenGLColours& editable) {
  if (File f{std::fopen(base_colours_file, "r")}) {
    bool ok = true;
    for (std::size_t k = 0; k < editable.rgb.size() && ok; ++k) {
      for (std::size_t j = 0; j < 3 && ok; ++j) {
        unsigned v = 0;
        // At most three digits are taken per value, so 255255 reads as two components of 255 even
        // without a blank.
        ok = std::fscanf(f.get(), "%3u", &v) == 1;
        if (ok) editable.rgb[k][j] = component(v);
      }
    }
    unsigned white = 0;
    if (ok && std::fscanf(f.get(), "%u", &white) == 1) editable.white_background = white != 0 ? 1 : 0;
  }
  apply_base_colours(table, editable);
  for (int k = 17; k <= 32; ++k) {
    const int grey = (k - 17) * 16;
    table.rgb[static_cast<std::size_t>(k - 1)] = {grey, grey, grey};
  }
}

std::string base_colours_text(const OpenGLColours& c) {
  std::string text;
  char line[32];
  for (const auto& rgb : c.rgb) {
    // Clamping comes before the cast, since a negative value turned unsigned would print as a huge
    // number and break the columns.
    std::snprintf(line, sizeof line, "%3u %3u %3u\n", static_cast<unsigned>(std::clamp(rgb[0], 0, 255)),
                  static_cast<unsigned>(std::clamp(rgb[1], 0, 255)), static_cast<unsigned>(std::clamp(rgb[2], 0, 255)));
    text += line;
  }
  std::snprintf(line, sizeof line, "%u\n", static_cast<unsigned>(c.white_background != 0 ? 1 : 0));
  text += line;
  return text;
}

bool write_base_colours(const OpenGLColours& c) {
  File f{std::fopen(base_colours_file, "w")};
  if (!f) return false;
  const std::string text = base_colours_text(c);
  const bool written = std::fwrite(text.data(), 1, text.size(), f.get()) == text.size();
  // release() gives up ownership so that FileCloser does not close the file a second time. Closing
  // flushes the buffer, so its failure counts as a failed write even when fwrite succeeded.
  return std::fclose(f.release()) == 0 && written;
}

}  // namespace tyx::view3d
