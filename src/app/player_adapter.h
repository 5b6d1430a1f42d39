/*
 * Puts one vc::audio::Player behind the PlaybackEngine interface, so code written against that
 * interface can drive the real player. Every override passes its arguments to the player method of
 * the same name and hands back whatever that returns, errors included. The adapter adds no state,
 * locking, range checks or defaults, so threading rules and limits are those of the player itself.
 */
#pragma once
// The real audio player behind the core's PlaybackEngine face.
#include "app/engines.h"

namespace vc::app {

class PlayerAdapter final : public PlaybackEngine {
 public:
  // The adapter keeps a reference and does not own the player, so the player must outlive it.
  // Destroying the adapter neither stops nor closes playback.
  explicit PlayerAdapter(vc::audio::Player& player) : p_(player) {}
  // The callback is taken by value and moved on, so a callable with captured state is not copied a
  // second time here.
  void SetNextTrackProvider(vc::audio::NextTrackFn fn) override { p_.SetNextTrackProvider(std::move(fn)); }
  void SetOnTrackEvent(vc::audio::TrackEventFn fn) override { p_.SetOnTrackEvent(std::move(fn)); }
  VoidResult loadDeckA(const std::string& path, bool openOutput) override { return p_.loadDeckA(path, openOutput); }
  VoidResult loadDeckAPaused(const std::string& path, bool onlyIfIdle) override {
    return p_.loadDeckAPaused(path, onlyIfIdle);
  }
  void Pause() override { p_.Pause(); }
  VoidResult Resume() override { return p_.Resume(); }
  void Stop() override { p_.Stop(); }
  VoidResult Seek(double seconds) override { return p_.Seek(seconds); }
  // The return type has to be spelled with its namespace: inside this class the plain name Status
  // means this method.
  vc::audio::Status Status() const override { return p_.Status(); }
  uint64_t Generation() const override { return p_.Generation(); }
  void Close() override { p_.Close(); }
  void SetTransitionMode(std::string_view mode) override { p_.SetTransitionMode(mode); }
  void SetCrossfadeSeconds(int seconds) override { p_.SetCrossfadeSeconds(seconds); }
  int CrossfadeSeconds() const override { return p_.CrossfadeSeconds(); }
  void RefreshIntroStandby() override { p_.RefreshIntroStandby(); }
  void FadeOutAndStop(double seconds) override { p_.FadeOutAndStop(seconds); }
  void FadeAndHold(double seconds) override { p_.FadeAndHold(seconds); }
  void AnnouncementFadeOut(double seconds) override { p_.AnnouncementFadeOut(seconds); }
  VoidResult FadeInResume(double seconds) override { return p_.FadeInResume(seconds); }
  vc::audio::EQGains SetEQ(double b, double m, double t) override { return p_.SetEQ(b, m, t); }
  bool SetTalkOver(bool on) override { return p_.SetTalkOver(on); }
  bool SetMonoOutput(bool on) override { return p_.SetMonoOutput(on); }
  void SetVolume(int volume) override { p_.SetVolume(volume); }
  // The result is the player's own answer, not an echo of dB, so callers should go by the returned
  // value.
  int SetIntroBoostDB(int dB) override { return p_.SetIntroBoostDB(dB); }
  int IntroBoostDB() const override { return p_.IntroBoostDB(); }
  std::array<bool, vc::audio::kSFXSlots> ActiveSFXSlots() const override { return p_.ActiveSFXSlots(); }
  // The span is a view that owns no bytes; the caller must keep them alive at least until this
  // call returns.
  VoidResult RegisterHouseSFX(const std::string& id, std::span<const uint8_t> wav) override {
    return p_.RegisterHouseSFX(id, wav);
  }
  Result<vc::audio::ClipSamples> loadCustomSFXPCM(const std::string& path) override {
    return p_.loadCustomSFXPCM(path);
  }
  void InvalidateSFXCache(const std::string& path) override { p_.InvalidateSFXCache(path); }
  VoidResult ReloadSFXFile(const std::string& path) override { return p_.ReloadSFXFile(path); }
  Result<int> triggerHouseSFX(int slot, const std::string& id, bool openOutput) override {
    return p_.triggerHouseSFX(slot, id, openOutput);
  }
  Result<int> triggerCustomSFX(int slot, const std::string& path, bool openOutput) override {
    return p_.triggerCustomSFX(slot, path, openOutput);
  }
  void StopSFXSlot(int slot) override { p_.StopSFXSlot(slot); }
  Result<int> playIntroClip(const std::string& path, vc::audio::ClipDoneFn onDone, bool openOutput) override {
    return p_.playIntroClip(path, std::move(onDone), openOutput);
  }
  void StopIntroClip() override { p_.StopIntroClip(); }

 private:
  vc::audio::Player& p_;
};

}  // namespace vc::app
