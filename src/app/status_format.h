#pragma once
// Number formatting of status texts ("%.0f" of C's printf family: seconds rounded to whole).
#include <cstdio>
#include <string>

namespace vc::app {

inline std::string formatSeconds0(double seconds) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", seconds);
  return buf;
}

}  // namespace vc::app
