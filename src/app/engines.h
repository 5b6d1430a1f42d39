#pragma once
// The narrow faces through which the application core commands its engines: exactly the calls the
// core makes, so tests can put the real engine or a recording fake behind each. Production wraps
// the real engines (player_adapter.h, lighting_adapter.h).
#include <span>
#include <string>
#include <string_view>

#include "audio/player.h"
#include "common/error.h"
#include "dmx/sound_mode.h"
#include "spotify/controller.h"

namespace vc::dmx {
class Controller;
}

namespace vc::app {

// The audio player (lock rank Player). Every call may be made from any thread; none may be made
// with the player's own lock held, and only CrossfadeSeconds is called under the application lock.
class PlaybackEngine {
 public:
  virtual ~PlaybackEngine() = default;
  virtual void SetNextTrackProvider(vc::audio::NextTrackFn fn) = 0;
  virtual void SetOnTrackEvent(vc::audio::TrackEventFn fn) = 0;
  virtual VoidResult loadDeckA(const std::string& path, bool openOutput) = 0;
  virtual VoidResult loadDeckAPaused(const std::string& path, bool onlyIfIdle) = 0;
  virtual void Pause() = 0;
  virtual VoidResult Resume() = 0;
  virtual void Stop() = 0;
  virtual VoidResult Seek(double seconds) = 0;
  virtual vc::audio::Status Status() const = 0;
  virtual uint64_t Generation() const = 0;
  virtual void Close() = 0;
  virtual void SetTransitionMode(std::string_view mode) = 0;
  virtual void SetCrossfadeSeconds(int seconds) = 0;
  virtual int CrossfadeSeconds() const = 0;
  virtual void RefreshIntroStandby() = 0;
  virtual void FadeOutAndStop(double seconds) = 0;
  virtual void FadeAndHold(double seconds) = 0;
  virtual void AnnouncementFadeOut(double seconds) = 0;
  virtual VoidResult FadeInResume(double seconds) = 0;
  virtual vc::audio::EQGains SetEQ(double bassDB, double midDB, double trebleDB) = 0;
  virtual bool SetTalkOver(bool on) = 0;
  virtual bool SetMonoOutput(bool on) = 0;
  virtual void SetVolume(int volume) = 0;
  // Announcement boost restored from the settings; returns the stored value. Fakes may keep the default.
  virtual int SetIntroBoostDB(int dB) { return dB; }
  // Snapshot reads: the announcement boost (under the application lock) and which pads sound now.
  // Fakes may keep the defaults.
  virtual int IntroBoostDB() const { return 0; }
  virtual std::array<bool, vc::audio::kSFXSlots> ActiveSFXSlots() const { return {}; }

  // Pads and the announcement clip (slots 0..5). Calls that decode are made with no lock held;
  // lengths are in ms. Fakes without sound effects may keep the defaults, which refuse.
  virtual VoidResult RegisterHouseSFX(const std::string& /*id*/, std::span<const uint8_t> /*wav*/) {
    return fail("sound effects unavailable");
  }
  virtual Result<vc::audio::ClipSamples> loadCustomSFXPCM(const std::string& /*path*/) {
    return fail("sound effects unavailable");
  }
  virtual void InvalidateSFXCache(const std::string& /*path*/) {}
  virtual VoidResult ReloadSFXFile(const std::string& /*path*/) { return fail("sound effects unavailable"); }
  virtual Result<int> triggerHouseSFX(int /*slot*/, const std::string& /*id*/, bool /*openOutput*/) {
    return fail("sound effects unavailable");
  }
  virtual Result<int> triggerCustomSFX(int /*slot*/, const std::string& /*path*/, bool /*openOutput*/) {
    return fail("sound effects unavailable");
  }
  virtual void StopSFXSlot(int /*slot*/) {}
  // The announcement clip (introductions and voice tests): onDone runs on a task of its own when
  // the clip plays to its end, never after a stop or a replacing clip.
  virtual Result<int> playIntroClip(const std::string& /*path*/, vc::audio::ClipDoneFn /*onDone*/,
                                    bool /*openOutput*/) {
    return fail("sound effects unavailable");
  }
  virtual void StopIntroClip() {}
};

// The lighting controller (lock rank Lighting). It calls the audio feed from its loop and, with
// its own lock held, from command renders.
class LightingEngine {
 public:
  using AudioFeed = std::function<vc::dmx::AudioSample()>;
  virtual ~LightingEngine() = default;
  virtual void SetAudioFeed(AudioFeed feed) = 0;
  // Starts the render loop.
  virtual void Start() = 0;
  // Stops the loop and sends an all-zero frame.
  virtual void Close() = 0;
  // The controller the lighting commands, project installation and settings restore drive; none
  // (fakes): those calls are skipped.
  virtual vc::dmx::Controller* controller() { return nullptr; }
};

// The Spotify application's controller. Optional: an AppState may hold none, and every command
// then behaves as the Spotify commands say. Calls are made with the application lock released.
class SpotifyEngine {
 public:
  virtual ~SpotifyEngine() = default;
  // The controller's status: the application plays / runs.
  virtual bool IsPlaying() = 0;
  virtual bool IsRunning() = 0;
  virtual VoidResult Pause() = 0;
  virtual VoidResult PlayPause() = 0;
  virtual VoidResult Next() = 0;
  // Fades the application's volume out over seconds, then pauses it.
  virtual void FadeOutAndPause(double seconds) = 0;
  virtual void SetActivePlaylist(const std::string& uri, const std::string& label) = 0;
  virtual void SetPolling(bool on) = 0;
  virtual void ParkWindow() = 0;
  // Opens the playlist in the application; with play it starts playing.
  virtual VoidResult OpenPlaylist(const std::string& uri, const std::string& label, bool play) = 0;
  // Restores its volume and window.
  virtual void Close() = 0;
  // Start-up: stores the auto-launch flag; when on and the application is installed but not
  // running, starts it compact and minimised. Fakes may ignore it.
  virtual void ApplyAutoLaunch(bool /*on*/) {}

  // The console's Spotify commands. Fakes may keep the defaults, which report the control as
  // missing rather than pretend success.
  virtual vc::spotify::Status status() { return {}; }
  virtual VoidResult Previous() { return fail(kNoSpotifyControl); }
  virtual VoidResult DockWindow(const vc::spotify::DockRect&) { return fail(kNoSpotifyControl); }
  virtual VoidResult UndockWindow() { return {}; }
  virtual VoidResult FloatSpotify(bool) { return fail(kNoSpotifyControl); }
  // Returns the new ducked state.
  virtual bool ToggleDuck() { return false; }
  virtual VoidResult LaunchCompact(bool) { return fail(kNoSpotifyControl); }
  virtual void RefreshEnvironment() {}
  virtual void SetAutoLaunch(bool) {}
  virtual VoidResult SaveVault(const vc::spotify::VaultCredentials&) { return fail(kNoSpotifyControl); }
  virtual Result<vc::spotify::VaultCredentials> LoadVault() { return vc::spotify::VaultCredentials{}; }

  static constexpr const char* kNoSpotifyControl = "Spotify control not available";
};

}  // namespace vc::app
