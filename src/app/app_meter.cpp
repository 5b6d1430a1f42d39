/*
 * Chooses where sound levels come from, the player's output or the console's microphone, and hands
 * them to the meter and to the lights. Microphone posts are stored as atomics with a time stamp,
 * and readers use them only while that stamp is fresh. The source is held twice, as text under the
 * application lock and as an atomic flag, so that the lighting feed can read it without that lock;
 * both must change together.
 */
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>

#include "app/app_state.h"
#include "common/strings.h"

namespace vc::app {
namespace {

constexpr double kMinMeterThreshold = 0.1;
constexpr double kMaxMeterThreshold = 0.98;
// The console posts microphone levels at most every 50 ms while its microphone runs; values older
// than this mean the microphone has stopped.
constexpr int64_t kMicFreshNanos = 1'500'000'000;

double clampMeterThreshold(double x) {
  // Written this way so that NaN, zero and negatives all give the default; 0.05 gives 0.1 and 1
  // gives 0.98.
  if (!(x > 0)) return kDefaultMeterThreshold;
  return std::clamp(x, kMinMeterThreshold, kMaxMeterThreshold);
}

double clampUnit(double v) {
  // Infinity counts as unusable and gives 0, while a finite 3 gives 1.
  if (!std::isfinite(v) || v < 0) return 0;
  return v > 1 ? 1 : v;
}

uint64_t bitsOf(double v) { return std::bit_cast<uint64_t>(v); }
double fromBits(uint64_t b) { return std::bit_cast<double>(b); }

}  // namespace

double AppState::SetMeterThreshold(double limit) {
  limit = clampMeterThreshold(limit);
  if (refused()) return limit;
  changeSettings([&] {
    data_.Settings.MeterThreshold = limit;
    data_.StatusMessage =
        "Sound meter limit calibrated to " + std::to_string(static_cast<int64_t>(std::round(limit * 100))) + "%";
  });
  return limit;
}

std::string AppState::SetMeterSource(const std::string& text) {
  const std::string source = equalFoldAscii(trimSpace(text), "mic") ? "mic" : "app";
  if (refused()) return source;
  {
    std::lock_guard lk(mu_);
    data_.MeterSource = source;
    meterSourceMic_.store(source == "mic");
    data_.StatusMessage = source == "mic" ? "Sound meter & Dance visuals: Live USB Mic input"
                                          : "Sound meter & Dance visuals: App audio output";
  }
  // Follows the switch of source and clears the stamp, so old levels are not taken as live if the
  // microphone is chosen again.
  if (source == "app") zeroMicValues();
  return source;
}

void AppState::zeroMicValues() {
  micLevelBits_.store(bitsOf(0));
  micPeakBits_.store(bitsOf(0));
  micBassBits_.store(bitsOf(0));
  micUpdatedNano_.store(0);
}

void AppState::UpdateMicTelemetry(double level, double peak, double bass) {
  micLevelBits_.store(bitsOf(clampUnit(level)));
  micPeakBits_.store(bitsOf(clampUnit(peak)));
  micBassBits_.store(bitsOf(clampUnit(bass)));
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(clock_.wallNow().time_since_epoch());
  // Stored after the levels, so a stamp seen as newly fresh has its levels in place.
  micUpdatedNano_.store(now.count());
}

bool AppState::micFresh() const {
  const int64_t updated = micUpdatedNano_.load();
  if (updated <= 0) return false;
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(clock_.wallNow().time_since_epoch()).count();
  return now - updated < kMicFreshNanos;
}

MeterTelemetry AppState::currentMeterTelemetry(const vc::audio::Status& status) {
  MeterTelemetry t;
  {
    std::lock_guard lk(mu_);
    t.source = data_.MeterSource == "mic" ? "mic" : "app";
    t.threshold = clampMeterThreshold(data_.Settings.MeterThreshold);
  }
  if (t.source == "app") {
    t.active = status.IsPlaying;
    t.level = status.AudioLevel;
    t.peak = status.AudioPeak;
    t.bass = status.AudioBass;
    return t;
  }
  // With stale values the meter still counts as active, only with its levels left at their initial
  // values; the lighting feed returns a default sample instead.
  t.active = true;
  if (micFresh()) {
    t.level = fromBits(micLevelBits_.load());
    t.peak = fromBits(micPeakBits_.load());
    t.bass = fromBits(micBassBits_.load());
  }
  return t;
}

vc::dmx::AudioSample AppState::CurrentDMXAudioSample() {
  if (meterSourceMic_.load()) {
    if (!micFresh()) return {};
    return {fromBits(micLevelBits_.load()), fromBits(micPeakBits_.load()), fromBits(micBassBits_.load()), true};
  }
  const auto st = player_.Status();
  return {st.AudioLevel, st.AudioPeak, st.AudioBass, st.IsPlaying};
}

}  // namespace vc::app
