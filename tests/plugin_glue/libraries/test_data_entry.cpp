// A library that exports the name of the scattering entry, deflex3, as a
// data object rather than a function (not delivered): the glue must refuse
// it instead of calling into data.
#include "plugins/support/plugin_export.hpp"

TYX_PLUGIN_EXPORT int deflex3[4] = {1, 2, 3, 4};
