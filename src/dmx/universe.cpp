/*
 * Implements the ranged operations and comparisons on a universe's 512 channel bytes. Ranges use
 * 1-based channel numbers and are clipped to the universe, so a window hanging over either end
 * touches just the part inside.
 */
#include "dmx/universe.h"

#include <algorithm>

namespace vc::dmx {

size_t Universe::setRange(int first, std::span<const uint8_t> values) {
  size_t written = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    long ch = static_cast<long>(first) + static_cast<long>(i);
    if (ch > kUniverseSize) break;
    // Values below channel 1 are skipped, not shifted: first = -1 with four values writes the last
    // two to channels 1 and 2 and returns 2.
    if (ch < 1) continue;
    data_[static_cast<size_t>(ch - 1)] = values[i];
    ++written;
  }
  return written;
}

void Universe::copyRange(const Universe& other, int first, int count) {
  int lo = std::max(first, 1);
  long hi = std::min<long>(static_cast<long>(first) + count - 1, kUniverseSize);
  for (long ch = lo; ch <= hi; ++ch) data_[static_cast<size_t>(ch - 1)] = other.data_[static_cast<size_t>(ch - 1)];
}

void Universe::zeroRange(int first, int count) {
  int lo = std::max(first, 1);
  long hi = std::min<long>(static_cast<long>(first) + count - 1, kUniverseSize);
  for (long ch = lo; ch <= hi; ++ch) data_[static_cast<size_t>(ch - 1)] = 0;
}

bool Universe::allZero() const {
  return std::all_of(data_.begin(), data_.end(), [](uint8_t v) { return v == 0; });
}

// Channels start at 1, which leaves 0 free to mean equal.
int firstDifference(const Universe& a, const Universe& b) {
  for (size_t i = 0; i < Universe::size(); ++i)
    if (a[i] != b[i]) return static_cast<int>(i) + 1;
  return 0;
}

std::string describeDifference(const Universe& a, const Universe& b) {
  int ch = firstDifference(a, b);
  if (ch == 0) return {};
  return "channel " + std::to_string(ch) + ": " + std::to_string(a.channel(ch)) + " != " +
         std::to_string(b.channel(ch));
}

}  // namespace vc::dmx
