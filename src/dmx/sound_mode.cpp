/*
 * Turns per-frame audio measurements into light cues and picks the strobe cells that flash on a
 * beat. A step first settles whether the room is quiet, then updates the running energy average,
 * tests for a beat, moves the smoothed head position and copies the state into a SoundFrameState.
 * ComputeSoundBeatStrobePods derives the cells from such a frame without touching the engine.
 */
#include "dmx/sound_mode.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/strings.h"
#include "dmx/color.h"

namespace vc::dmx {

namespace {

using namespace std::chrono_literals;

// Beat detection and the quiet/loud blend.
constexpr double kQuietSignal = 0.045;       // below this the room counts as quiet
constexpr double kQuietBlendDown = 2.8;      // per second, when loud
constexpr double kQuietBlendUp = 0.85;       // per second, after the quiet wait
constexpr auto kQuietWait = 2500ms;          // silence before the ambient look starts to fade in
constexpr double kAvgEnergyFloor = 0.06;
constexpr auto kBeatHoldOff = 235ms;         // no two beats closer than this
constexpr auto kStrobeGateLength = 115ms;    // strobe cells flash this long after a beat
constexpr std::array<double, 8> kPan = {52, 198, 86, 174, 42, 212, 108, 154};
constexpr std::array<double, 6> kTilt = {82, 172, 108, 186, 72, 148};

// A long gap between frames counts as 0.15 s at most, so a stall cannot make the blends and phases
// jump; a negative or non-finite dt counts as no time.
double clampDt(double dt) { return std::isfinite(dt) ? std::clamp(dt, 0.0, 0.15) : 0.0; }

}  // namespace

double clamp01(double v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, 0.0, 1.0);
}

// Clearing lastBeatAt lets the next beat through without a hold-off. Setting lastLoudAt restarts
// the quiet wait, so the ambient look cannot begin to fade in until 2.5 s later.
void SoundEngine::reset(time_point now) {
  initialized = true;
  avgEnergy = 0.1;
  prevBass = 0;
  lastBeatAt.reset();
  lastLoudAt = now;
  beatPulse = 0;
  quietBlend = 0;
  if (derbyDir == 0) derbyDir = 1;
}

SoundFrameState SoundEngine::step(time_point now, int speed, bool active, double dt, double level, double peak,
                                  double bass) {
  if (!initialized) reset(now);
  dt = clampDt(dt);
  level = clamp01(level);
  peak = clamp01(peak);
  bass = clamp01(bass);
  double f = clamp01(speed / 100.0);

  ambientPhase += (0.45 + 0.65 * f) * dt;

  double signal = std::max({level, 0.95 * bass, 0.75 * peak});
  bool quiet = !active || signal < kQuietSignal;

  if (!quiet) {
    lastLoudAt = now;
    quietBlend = std::max(0.0, quietBlend - kQuietBlendDown * dt);
  } else if (lastLoudAt && now - *lastLoudAt >= kQuietWait) {
    // From 0 the blend reaches 1 about 1.2 s after the wait ends (1 / 0.85), so full quiet takes
    // roughly 3.7 s of silence.
    quietBlend = std::min(1.0, quietBlend + kQuietBlendUp * dt);
  }

  double energy = 0.65 * bass + 0.25 * peak + 0.1 * level;
  if (!quiet) {
    avgEnergy += (energy - avgEnergy) * std::min(1.0, 1 - std::exp(-dt / 0.55));
  } else {
    avgEnergy = std::max(kAvgEnergyFloor, avgEnergy * std::exp(-dt / 1.5));
  }

  bool beatAllowed = !quiet && (!lastBeatAt || now - *lastBeatAt >= kBeatHoldOff);
  // Either energy well above its running average or a sudden bass rise since the previous frame
  // makes a beat. With avgEnergy at 0.1 the threshold is 0.045 + 0.126 = 0.171; the fixed 0.11
  // minimum keeps faint sound from counting when the average is low.
  bool energyBeat = energy > 0.045 + 1.26 * avgEnergy && energy >= 0.11;
  bool bassBeat = bass >= 0.2 && bass - prevBass >= 0.085;
  if (beatAllowed && (energyBeat || bassBeat)) {
    beatCount += 1;
    lastBeatAt = now;
    beatPulse = 1;
    parHueOffset = std::fmod(parHueOffset + 48, 360.0);
    // Eight pans against six tilts repeat the same pair after 24 beats. beatCount is already
    // raised here, so beat 1 aims at 198 and 172.
    targetPan1 = kPan[beatCount % kPan.size()];
    targetTilt1 = kTilt[beatCount % kTilt.size()];
    if (beatCount % 2 == 0) {
      spot1ColorIdx = (spot1ColorIdx + 1) % 7;
      spot2ColorIdx = (spot1ColorIdx + 3) % 7;
    }
    if (beatCount % 4 == 0) derbyDir = derbyDir < 0 ? 1 : -1;
  }
  prevBass = bass;

  beatPulse *= std::exp(-(2.6 + 3.2 * f) * dt);
  if (beatPulse < 0.005) beatPulse = 0;

  // In quiet the head drifts around the centre, pan 96..160 and tilt 112..144; otherwise it eases
  // towards the last beat's target, faster at higher speed. With dt = 0 the fraction is 0 and the
  // head stays put.
  if (quietBlend > 0.5) {
    double frac = 1 - std::exp(-1.5 * dt);
    curPan1 += (128 + 32 * std::sin(0.45 * ambientPhase) - curPan1) * frac;
    curTilt1 += (128 + 16 * std::cos(0.35 * ambientPhase) - curTilt1) * frac;
  } else {
    double frac = std::min(1.0, 1 - std::exp(-(2.2 + 8.5 * f) * dt));
    curPan1 += (targetPan1 - curPan1) * frac;
    curTilt1 += (targetTilt1 - curTilt1) * frac;
  }

  SoundFrameState out;
  out.Active = true;
  out.QuietMode = quietBlend >= 0.5;
  out.QuietBlend = quietBlend;
  out.BeatCount = beatCount;
  out.BeatPulse = beatPulse;
  out.StrobeGate = !quiet && quietBlend < 0.25 && lastBeatAt && now - *lastBeatAt < kStrobeGateLength;
  out.ParHueOffset = parHueOffset;
  out.DerbyDir = derbyDir;
  out.Spot1Pan = clampByte(curPan1);
  out.Spot1Tilt = clampByte(curTilt1);
  out.Spot1ColorIdx = spot1ColorIdx;
  out.Spot2ColorIdx = spot2ColorIdx;
  out.AmbientPhase = ambientPhase;
  return out;
}

StrobePods ComputeSoundBeatStrobePods(std::string_view palette, int speed, double k, const SoundFrameState& f) {
  StrobePods out;
  if (!(k > 0) || !f.StrobeGate || !(f.QuietBlend < 0.25)) return out;
  uint8_t on = clampByte(255 * k);
  uint8_t soft = clampByte(180 * k);
  uint64_t b = f.BeatCount;
  size_t j = b % 4;
  auto& cells = out.Cells;
  std::string p = toLowerAscii(trimSpace(palette));

  if (p == "all_flash" || p == "double_tap") {
    cells.fill(on);
  } else if (p == "center_out") {
    if (b % 2 == 1) cells[0] = cells[3] = on;
    else cells[1] = cells[2] = on;
  } else if (p == "left_to_right") {
    cells[j] = on;
  } else if (p == "right_to_left") {
    cells[3 - j] = on;
  } else if (p == "subtle_accent") {
    cells[j] = soft;
  } else if (p == "random_sparkle") {
    // Multiplying the beat count scatters the picks yet keeps them repeatable: beat 1 lights cell
    // 1 fully and cell 0 softly.
    uint64_t r = b * UINT64_C(2654435761);
    cells[r % 4] = on;
    cells[(((r % 65536) >> 4) + 1) % 4] = soft;
  } else if (p == "alternating_pairs") {
    if (b % 2 == 1) cells[2] = cells[3] = on;
    else cells[0] = cells[1] = on;
  } else if (p == "high_energy_burst") {
    cells.fill(on);
    out.Rate = std::min<uint8_t>(clampByte(150 + 85 * clamp01(speed / 100.0)), 250);
    out.UseCells = false;
  }
  return out;
}

}  // namespace vc::dmx
