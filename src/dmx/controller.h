#pragma once
// The lighting controller: owns one DMX universe and everything that decides its content (scene,
// overrides, brightness, speed, wash, fixtures, uplights, custom mode, the sound engine). Renders a
// whole frame every 33 ms on a loop of its own and once at once after each command, and hands
// every frame to a DMXOutput.
//
// Lock order: application lock, then this controller's lock (LockRank::Lighting), then the
// player's. The audio feed is called from the loop outside the lock and from command renders with
// the lock held, so it must take neither the application lock nor this one.
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/clock.h"
#include "common/error.h"
#include "common/ranked_mutex.h"
#include "dmx/controller_config.h"
#include "dmx/custom_mode.h"
#include "dmx/fixture_profile.h"
#include "dmx/live_preview.h"
#include "dmx/output.h"
#include "dmx/sound_mode.h"
#include "dmx/universe.h"
#include "dmx/uplights.h"

namespace vc::dmx {

class Controller {
 public:
  using time_point = Clock::time_point;
  using AudioFeed = std::function<AudioSample()>;

  static constexpr std::chrono::milliseconds kTickInterval{33};
  static constexpr std::chrono::seconds kWhiteoutLength{5};

  // Start-up thread. Initial settings, then one frame rendered and sent at once. A null output
  // means a new VirtualOutput.
  explicit Controller(Clock& clock, std::unique_ptr<DMXOutput> output = nullptr);
  // Shut-down thread, after Close. Stops the loop if it still runs (without Close's zero frame).
  ~Controller();
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // Any thread. The feed must take neither the application lock nor this controller's lock.
  void SetAudioFeed(AudioFeed feed);
  // Any thread. Starts the 33 ms loop; does nothing while it runs.
  void Start();
  // Any thread but the loop. Stops the loop, sends an all-zero frame and closes the output.
  void Close();
  // Loop thread, or tests in place of the loop. One tick at tickTime; lighting lock not held.
  void step(time_point tickTime);

  // Any thread. False for an unknown name; "Blackout" switches blackout on and keeps the scene.
  bool ApplyWeddingScene(std::string_view name);
  // Any thread. As ApplyWeddingScene, also setting the scene's default brightness and speed.
  bool ApplyWeddingSceneWithDefaults(std::string_view name);
  // Any thread. Returns the new freeze state.
  bool ToggleFreeze();
  // Any thread. Returns the new whiteout state (a 5 s whiteout from now).
  bool ToggleWhiteout();
  // Any thread. ToggleWhiteout at a given time and length.
  bool toggleWhiteoutAt(time_point at, Clock::duration length);
  // Any thread. Returns the new blackout state.
  bool ToggleBlackout();
  // Any thread. Clamped to 0..100; returns the stored value.
  int SetMasterBrightness(int v);
  // Any thread. Clamped to 0..100; returns the stored value.
  int SetSpeed(int v);
  // Any thread. Returns the normalised colour.
  std::string SetWashColor(std::string_view hex);
  // Any thread. Returns the stored switch.
  bool SetLasersOff(bool off);

  // Any thread. Packs the chosen profiles in catalogue order from d001; errors change nothing.
  Result<std::vector<FixtureConfig>> SetActiveFixtureProfiles(const std::vector<std::string>& ids);
  // Any thread. (the active profile's entry, ok); ok is false for an unknown id or a failed packing.
  std::pair<FixtureMetadata, bool> SetActiveFixtureProfile(std::string_view id);
  // Any thread. Catalogue entry of the first fixture's profile, short name filled.
  FixtureMetadata ActiveFixtureProfile();
  // Any thread. A copy of the configured list.
  std::vector<FixtureConfig> Fixtures();
  // Any thread. Installs a saved list (normalised; empty means the default fixture).
  std::vector<FixtureConfig> SetFixtures(const std::vector<FixtureConfig>& list);
  // Any thread. Returns the stored (clamped) address; an empty or unknown id means the first fixture.
  int SetFixtureStartAddress(std::string_view id, int address);
  // Any thread (start-up). Packs the saved active profiles like SetActiveFixtureProfiles and, when
  // the saved list holds the same profiles in the same order, keeps the saved start addresses.
  Result<std::vector<FixtureConfig>> RestoreActiveFixtureProfiles(const std::vector<std::string>& ids,
                                                                  const std::vector<FixtureConfig>& saved);

  // Any thread. Returns the normalised settings that were stored.
  UplightSettings SetUplights(const UplightSettings& settings);
  // Any thread. Returns the normalised settings; renders only in "Custom" or "Sound", unfrozen.
  CustomModeSettings SetCustomMode(const CustomModeSettings& settings);
  // Any thread. No render.
  void SetWeddingColor(std::string_view hex, bool sync);
  // Any thread. False unless name is one of UplightColorNames exactly. No render.
  bool SetUplightColor(std::string_view name);
  // Any thread. No render.
  void LockUplights(bool locked);
  // Any thread. The settings the application core reads, copied under the lock.
  ControllerSettings SettingsSnapshot();

  // Any thread. The console's view, consistent with one rendered frame.
  LivePreview LivePreviewSnapshot();

 private:
  // All with mu_ held.
  void renderFrameLocked(time_point now, bool immediate);
  void renderFrameLockedWithAudio(time_point now, bool immediate, const AudioSample& sample, double dt);
  void sendFrozenLocked();
  void zeroLaserChannelsLocked(const std::vector<FixtureConfig>& fixtures, Universe& frame, bool alsoSmoothing);
  void installFixturesLocked(std::vector<FixtureConfig> list, time_point now);
  const std::vector<FixtureConfig>& effectiveFixturesLocked() const;
  bool soundSamplingLocked() const;
  // Blackout, or the named scene (with its default brightness and speed when asked); false for an
  // unknown name.
  bool applyWeddingSceneLocked(std::string_view name, bool withDefaults);
  LivePreview livePreviewLocked(time_point now);
  void sendLocked(const Universe& frame);

  void runLoop(std::stop_token stop);

  Clock& clock_;
  mutable RankedMutex mu_{LockRank::Lighting, "lighting"};

  // Guarded by mu_, in the order of the controller's record.
  bool Connected_ = false;
  bool UplightsSeparate_ = true;
  bool UplightColorLock_ = true;
  std::string UplightColor_ = "Warm Amber";
  std::string WeddingColorHex_ = "#FFF2D9";
  bool SyncUplightToWedding_ = true;
  std::string ActiveScene_ = "Dinner / Warm";
  int MasterBrightness_ = 100;
  int Speed_ = 50;
  std::string WashColorHex_ = "#FFF2D9";
  bool LasersOff_ = false;
  bool blackoutActive_ = false;
  bool whiteoutActive_ = false;
  std::optional<time_point> whiteoutUntil_;
  bool freezeActive_ = false;
  Universe frozenUniverse_;
  std::vector<FixtureConfig> frozenFixtures_;  // the layout of the held frame, for lasers off
  std::string activeProfileID_;
  std::vector<FixtureConfig> fixtures_;
  UplightSettings uplights_;
  CustomModeSettings custom_;
  SoundEngine sound_;
  SoundFrameState lastSoundFrame_;
  AudioFeed audioFeed_;
  Universe universe_;
  std::array<double, kUniverseSize> smoothCh_{};
  std::unique_ptr<DMXOutput> output_;
  double animPhase_ = 0;
  double uplightFadePhase_ = 0;
  double derbyAngle1_ = 0, derbyAngle2_ = 0, laserAngle_ = 0;
  time_point lastTick_;
  bool running_ = false;
  std::jthread loop_;

  const std::vector<FixtureConfig> defaultFixtures_;
};

}  // namespace vc::dmx
