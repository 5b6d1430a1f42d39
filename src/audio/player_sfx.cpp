// The six pad voices, the announcement clip and the clip caches.
#include <algorithm>
#include <array>

#include "audio/probe.h"
#include "audio/player.h"
#include "common/path_clean.h"
#include "common/strings.h"

namespace vc::audio {

namespace {
// Decodes short clips into memory, starts them on the pad voices or the announcement voice, and
// mixes those voices into fxL_ and fxR_ for each output buffer. House clips must be registered
// under an id before a pad can trigger them; custom files are decoded on first use and cached by
// path and file signature. Starting and stopping only change voice state under mu. The mixer does
// the rest in mixVoicesLocked, which sums the pads first and then adds the announcement with its
// boost, limiter and completion callback.
VoidResult checkSlot(int slot) {
  if (slot < 0 || slot >= kSFXSlots)
    return fail("sfx slot " + std::to_string(slot) + " out of range (0.." + std::to_string(kSFXSlots - 1) + ")");
  return {};
}
}  // namespace

VoidResult Player::RegisterHouseSFX(const std::string& id, std::span<const uint8_t> wavBytes) {
  if (id.empty()) return fail("empty house sfx id");
  auto decoded = decodeSFXBytes(wavBytes, ".wav");
  if (!decoded) return wrapError("decode house sfx " + doubleQuoted(id), decoded.error());
  auto clip = std::make_shared<const std::vector<int16_t>>(std::move(*decoded));
  // The decoding is done by now, so the mixer waits on this lock only for the map store.
  Lock lk(mu);
  sfxHousePCM[id] = std::move(clip);
  return {};
}

Result<ClipSamples> Player::loadCustomSFXPCM(const std::string& rawPath) {
  const std::string path = trimSpace(rawPath);
  if (path.empty()) return fail("no custom audio file selected");
  const std::string ext = audioExtension(path);
  if (ext != ".wav" && ext != ".mp3") return fail("unsupported sfx format " + doubleQuoted(ext) + " (expected .wav or .mp3)");
  // Taken before decoding: if the file changes during the decode, the clip is stored under the old
  // signature and the next call decodes it again.
  auto sig = sfxFileSignature(path);
  if (!sig) return std::unexpected(sig.error());
  {
    Lock lk(mu);
    auto it = sfxCustomCache.find(path);
    // Two samples make one stereo frame; a shorter cached clip counts as a miss.
    if (it != sfxCustomCache.end() && it->second.sig == *sig && it->second.samples && it->second.samples->size() >= 2)
      return it->second.samples;
  }
  auto decoded = decodeSFXFile(path, ext);
  if (!decoded) return std::unexpected(decoded.error());
  auto clip = std::make_shared<const std::vector<int16_t>>(std::move(*decoded));
  Lock lk(mu);
  sfxCustomCache[path] = cachedSFX{*sig, clip};
  return clip;
}

void Player::InvalidateSFXCache(const std::string& rawPath) {
  const std::string path = trimSpace(rawPath);
  if (path.empty()) return;
  Lock lk(mu);
  sfxCustomCache.erase(path);
  // The cache is keyed by the trimmed text as given, not by a cleaned path, so both spellings are
  // erased.
  sfxCustomCache.erase(cleanPath(path));
}

VoidResult Player::ReloadSFXFile(const std::string& path) {
  // Dropping the entry first forces a new decode even when the signature is unchanged; if that
  // fails, no old clip remains cached.
  InvalidateSFXCache(path);
  auto loaded = loadCustomSFXPCM(path);
  if (!loaded) return std::unexpected(loaded.error());
  return {};
}

// The caller holds mu and has checked the slot, which is used as an index without another test.
Result<int> Player::triggerLocked(Lock&, int slot, ClipSamples clip, bool openOutput) {
  if (closed) return fail(kErrPlayerClosed);
  if (openOutput) {
    if (auto r = ensureContextLocked(); !r) return std::unexpected(r.error());
  }
  // Read before the next line moves the clip away.
  const int ms = clipLengthMs(*clip);
  sfxVoices[static_cast<size_t>(slot)].start(std::move(clip));
  return ms;
}

Result<int> Player::triggerHouseSFX(int slot, const std::string& id, bool openOutput) {
  if (auto r = checkSlot(slot); !r) return std::unexpected(r.error());
  Lock lk(mu);
  auto it = sfxHousePCM.find(id);
  if (it == sfxHousePCM.end() || !it->second || it->second->size() < 2)
    return fail("house sound " + doubleQuoted(id) + " not loaded");
  return triggerLocked(lk, slot, it->second, openOutput);
}

Result<int> Player::triggerCustomSFX(int slot, const std::string& path, bool openOutput) {
  if (auto r = checkSlot(slot); !r) return std::unexpected(r.error());
  // This takes mu itself and may read and decode a file, so it has to run before the lock below.
  auto clip = loadCustomSFXPCM(path);
  if (!clip) return std::unexpected(clip.error());
  Lock lk(mu);
  return triggerLocked(lk, slot, std::move(*clip), openOutput);
}

void Player::StopSFXSlot(int slot) {
  if (slot < 0 || slot >= kSFXSlots) return;
  Lock lk(mu);
  sfxVoices[static_cast<size_t>(slot)].stop();
}

std::array<bool, kSFXSlots> Player::ActiveSFXSlots() const {
  std::array<bool, kSFXSlots> active{};
  Lock lk(mu);
  for (size_t i = 0; i < active.size(); ++i) active[i] = sfxVoices[i].sounding();
  return active;
}

Result<int> Player::playIntroClip(const std::string& path, ClipDoneFn onDone, bool openOutput) {
  auto clip = loadCustomSFXPCM(path);
  if (!clip) return std::unexpected(clip.error());
  Lock lk(mu);
  if (closed) return fail(kErrPlayerClosed);
  if (openOutput) {
    if (auto r = ensureContextLocked(); !r) return std::unexpected(r.error());
  }
  const int ms = clipLengthMs(**clip);
  introVoice.start(std::move(*clip));
  // Replaces the callback of a clip that was still playing, which is then not posted.
  introOnDone = std::move(onDone);
  return ms;
}

void Player::StopIntroClip() {
  Lock lk(mu);
  introOnDone = nullptr;
  introVoice.stop();
}

int Player::SetIntroBoostDB(int dB) {
  const int clamped = clampIntroBoostDB(dB);
  Lock lk(mu);
  introBoostDB = clamped;
  introBoostTargetGain = IntroBoostLinearGain(clamped);
  // With the voice idle the gain can jump; while a clip sounds, the mixer glides it to the target
  // to avoid a step in level.
  if (!introVoice.active) introBoostCurrentGain = introBoostTargetGain;
  return clamped;
}

int Player::IntroBoostDB() const {
  Lock lk(mu);
  return introBoostDB;
}

void Player::mixVoicesLocked(size_t frames) {
  double* l = fxL_.data();
  double* r = fxR_.data();
  // Pads that play on at full level through the whole buffer add whole numbers: one pass sums
  // them all, exact in any order. A pad that ends or fades out in the buffer adds ramp products,
  // whose sum depends on the order, so then each pad adds its own in slot order.
  std::array<const int16_t*, kSFXSlots> playing{};
  size_t count = 0;
  bool steady = true;
  for (const sfxVoice& v : sfxVoices) {
    if (!v.active) continue;
    // A pad with exactly enough left is still steady: 960 samples are 480 frames, which fill a
    // 480-frame buffer, and the pad is switched off after the sum.
    if (v.stopping || v.remainingSamples() / 2 < frames) {
      steady = false;
      break;
    }
    playing[count++] = v.data + v.pos;
  }
  if (steady) {
    for (size_t f = 0; f < frames; ++f) {
      // Six pads at full scale reach 6 * 32768 = 196608, well within an int.
      int sumL = 0, sumR = 0;
      for (size_t i = 0; i < count; ++i) {
        sumL += playing[i][2 * f];
        sumR += playing[i][2 * f + 1];
      }
      // Assigned, not added, so this also clears what the last buffer left; the other path zeroes
      // the buffers first.
      l[f] = sumL;
      r[f] = sumR;
    }
    for (sfxVoice& v : sfxVoices) {
      if (!v.active) continue;
      v.pos += 2 * frames;
      if (v.remainingSamples() / 2 == 0) v.active = false;
    }
  } else {
    std::fill_n(l, frames, 0.0);
    std::fill_n(r, frames, 0.0);
    for (sfxVoice& v : sfxVoices) v.mixPadBlock(l, r, frames);
  }
  mixIntroLocked(l, r, frames);
}

void Player::mixIntroLocked(double* left, double* right, size_t frames) {
  sfxVoice& iv = introVoice;
  if (!iv.active) {
    double env = introLimiter.env;
    // One decay per frame, as in mixIntroFrameLocked, so the envelope does not depend on the
    // buffer size.
    for (size_t f = 0; f < frames; ++f) env *= kIntroEnvIdleDecay;
    introLimiter.env = env;
    if (frames > 0) introBoostCurrentGain = introBoostTargetGain;
    return;
  }
  size_t f = 0;
  if (!iv.stopping) {
    // The frames short of the clip's last run on copies of the gain and the limiter; the last
    // frame, which hands the completion on, and a stop ramp take the frame-by-frame path.
    const size_t have = iv.remainingSamples() / 2;
    // With 200 frames left and a 480-frame buffer, 199 run here, the 200th ends the clip in
    // mixIntroFrameLocked, and the other 280 only decay the limiter. The test on have keeps the
    // unsigned subtraction from wrapping at 0.
    const size_t run = std::min(frames, have > 1 ? have - 1 : 0);
    introSoftLimiter limiter = introLimiter;
    double current = introBoostCurrentGain;
    const double target = introBoostTargetGain;
    const int16_t* s = iv.data + iv.pos;
    for (; f < run; ++f) {
      current += kIntroGainSmoothing * (target - current);
      const double gain = current <= 0 ? 1 : current;
      const auto [l, r] = limiter.process(s[2 * f] * gain, s[2 * f + 1] * gain);
      left[f] += l;
      right[f] += r;
    }
    introLimiter = limiter;
    introBoostCurrentGain = current;
    iv.pos += 2 * run;
  }
  for (; f < frames; ++f) mixIntroFrameLocked(left[f], right[f]);
}

void Player::mixIntroFrameLocked(double& left, double& right) {
  sfxVoice& iv = introVoice;
  if (!iv.active) {
    introLimiter.env *= kIntroEnvIdleDecay;
    introBoostCurrentGain = introBoostTargetGain;
    return;
  }
  if (iv.remainingSamples() < 2) {
    const bool wasStopping = iv.stopping;
    iv.active = false;
    ClipDoneFn done = std::move(introOnDone);
    introOnDone = nullptr;
    // Posted as a task because mu is held here: a callback run in place would stall the mixer and
    // could not call back into the player.
    if (!wasStopping && done) tasks_.post(std::move(done));
    return;
  }
  introBoostCurrentGain += kIntroGainSmoothing * (introBoostTargetGain - introBoostCurrentGain);
  const double gain = introBoostCurrentGain <= 0 ? 1 : introBoostCurrentGain;
  double ramp = 1;
  if (iv.stopping) {
    // A total below 1 ends the voice here, before it can be the divisor below.
    if (iv.stopFadeTotal < 1 || iv.stopFadePos >= iv.stopFadeTotal) {
      iv.active = false;
      introOnDone = nullptr;
      return;
    }
    // A total of 4 gives 1, 0.75, 0.5 and 0.25; the fourth frame brings the position to 4, which
    // ends the voice below.
    ramp = 1 - static_cast<double>(iv.stopFadePos) / static_cast<double>(iv.stopFadeTotal);
    ++iv.stopFadePos;
  }
  const int16_t* s = iv.data + iv.pos;
  iv.pos += 2;
  // Checked after the position moves on, so the final frame switches the voice off and is still
  // mixed at the end of this method.
  const bool last = iv.remainingSamples() < 2;
  if (iv.stopping) {
    if (last || iv.stopFadePos >= iv.stopFadeTotal) {
      iv.active = false;
      introOnDone = nullptr;
    }
  } else if (last) {
    iv.active = false;
    ClipDoneFn done = std::move(introOnDone);
    introOnDone = nullptr;
    if (done) tasks_.post(std::move(done));
  }
  // The stop ramp comes before the limiter, which therefore follows the faded level.
  const auto [l, r] = introLimiter.process(s[0] * ramp * gain, s[1] * ramp * gain);
  left += l;
  right += r;
}

}  // namespace vc::audio
