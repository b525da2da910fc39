/*
 * Reads the five foil parameters in their fixed order, checks them and derives the two angle
 * scales from them.
 */
#include "plugins/support/foil_data.hpp"

#include <array>

#include "plugins/support/data_file.hpp"

namespace tyx::plugins {

FoilData read_foil_data(const char* data_file) {
  constexpr std::array<double, 5> material_factor{0.987, 0.99, 1.113, 0.804, 1.041};
  const std::string name = data_file_name(data_file);
  DataFile file(name, "scattering data file", "Error, cannot locate scattering data file " + name);
  FoilData foil;
  foil.material = file.read_int("the material index");
  foil.transmission = file.read_real("the transmission probability");
  foil.a = file.read_real("a");
  foil.b = file.read_real("b");
  foil.c = file.read_real("c");
  // Must come before the lookup below, which uses the index unchecked.
  if (foil.material < 0 || foil.material > 4) file.fail("the material index must be 0 to 4.");
  if (foil.c == 0.0) file.fail("c must not be 0.");
  // Material 0 with a = 2, b = 3, c = 6 gives s1 = 0.987 and s2 = 1.23375.
  foil.s1 = material_factor[static_cast<std::size_t>(foil.material)] * foil.a * foil.b / foil.c;
  foil.s2 = 1.25 * foil.s1;
  return foil;
}

}  // namespace tyx::plugins
