#pragma once
// One DMX universe: 512 channel bytes, byte i carrying channel i + 1. A plain value type, passed
// and copied whole; not thread-safe (its owner guards it).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vc::dmx {

inline constexpr int kUniverseSize = 512;

class Universe {
 public:
  using Bytes = std::array<uint8_t, kUniverseSize>;

  Universe() = default;
  explicit Universe(const Bytes& bytes) : data_(bytes) {}

  // 1-based channel access. Channels outside 1..512 read as 0 and are not written.
  uint8_t channel(int ch) const { return inRange(ch) ? data_[static_cast<size_t>(ch - 1)] : 0; }
  // Returns false (and writes nothing) when ch is outside 1..512.
  bool setChannel(int ch, uint8_t v) {
    if (!inRange(ch)) return false;
    data_[static_cast<size_t>(ch - 1)] = v;
    return true;
  }
  // Writes values from channel `first` on, stopping after channel 512; returns how many were written.
  size_t setRange(int first, std::span<const uint8_t> values);
  // Copies channels first..first+count-1 (clipped to 1..512) from other.
  void copyRange(const Universe& other, int first, int count);
  void zeroRange(int first, int count);
  void clear() { data_.fill(0); }
  bool allZero() const;

  // 0-based raw access for loops over the whole frame.
  uint8_t operator[](size_t i) const { return data_[i]; }
  uint8_t& operator[](size_t i) { return data_[i]; }
  const Bytes& bytes() const { return data_; }
  Bytes& bytes() { return data_; }
  static constexpr size_t size() { return kUniverseSize; }

  bool operator==(const Universe&) const = default;

  static constexpr bool inRange(int ch) { return ch >= 1 && ch <= kUniverseSize; }

 private:
  Bytes data_{};
};

// The first channel (1-based) where a and b differ, or 0 when they are equal.
int firstDifference(const Universe& a, const Universe& b);
// "channel 34: 12 != 200" style description of the first difference; empty when equal.
std::string describeDifference(const Universe& a, const Universe& b);

}  // namespace vc::dmx
