#pragma once
// Small generated fixtures for the application core's tests: WAV files of a steady tone and a
// scratch folder that goes away with the test.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace vc::app::testing {

// Writes a 44.1 kHz 16-bit stereo WAV of a 440 Hz tone lasting `seconds`.
inline void writeToneWav(const std::filesystem::path& path, double seconds) {
  const uint32_t frames = static_cast<uint32_t>(seconds * 44100);
  const uint32_t dataBytes = frames * 4;
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + dataBytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(44100);
  u32(44100 * 4);
  u16(4);
  u16(16);
  f.write("data", 4);
  u32(dataBytes);
  for (uint32_t i = 0; i < frames; ++i) {
    auto s = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440 * i / 44100.0));
    u16(static_cast<uint16_t>(s));
    u16(static_cast<uint16_t>(s));
  }
}

class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vc-app-test-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace vc::app::testing
