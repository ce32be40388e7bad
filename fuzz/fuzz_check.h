// What the fuzz targets use to stop at the first broken property.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace tarnbeck::fuzz {

// Ends the run (libFuzzer then saves the input) when `property` does not hold.
inline void Check(bool property, const char* what) {
  if (property) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

}  // namespace tarnbeck::fuzz
