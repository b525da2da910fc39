// The entries a plug-in library exports. Everything else in a library is
// hidden (the libraries are built with hidden visibility), so two libraries
// loaded into one program never share a helper or its state.
#pragma once

#define TYX_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
