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
  // Stops the loop if it still runs (without the all-zero frame that Close sends).
  ~Controller();
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // Any thread.
  void SetAudioFeed(AudioFeed feed);
  // Any thread. Starts the 33 ms loop; does nothing while it runs.
  void Start();
  // Any thread but the loop. Stops the loop, sends an all-zero frame and closes the output.
  void Close();
  // Loop thread, or tests in place of the loop. One tick at tickTime.
  void step(time_point tickTime);

  // Any thread. Commands; each that renders does so under the lock.
  bool ApplyWeddingScene(std::string_view name);
  bool ApplyWeddingSceneWithDefaults(std::string_view name);
  bool ToggleFreeze();
  bool ToggleWhiteout();
  bool toggleWhiteoutAt(time_point at, Clock::duration length);
  bool ToggleBlackout();
  int SetMasterBrightness(int v);
  int SetSpeed(int v);
  std::string SetWashColor(std::string_view hex);
  bool SetLasersOff(bool off);

  // Any thread. Fixtures.
  Result<std::vector<FixtureConfig>> SetActiveFixtureProfiles(const std::vector<std::string>& ids);
  // (the active profile's entry, ok); ok is false for an unknown id or a failed packing.
  std::pair<FixtureMetadata, bool> SetActiveFixtureProfile(std::string_view id);
  FixtureMetadata ActiveFixtureProfile();
  std::vector<FixtureConfig> Fixtures();
  std::vector<FixtureConfig> SetFixtures(const std::vector<FixtureConfig>& list);
  int SetFixtureStartAddress(std::string_view id, int address);
  // Start-up: packs the saved active profiles like SetActiveFixtureProfiles and, when the saved
  // list holds the same profiles in the same order, keeps the saved start addresses.
  Result<std::vector<FixtureConfig>> RestoreActiveFixtureProfiles(const std::vector<std::string>& ids,
                                                                  const std::vector<FixtureConfig>& saved);

  // Any thread. Uplights, colours, custom mode.
  UplightSettings SetUplights(const UplightSettings& settings);
  CustomModeSettings SetCustomMode(const CustomModeSettings& settings);
  void SetWeddingColor(std::string_view hex, bool sync);
  bool SetUplightColor(std::string_view name);
  void LockUplights(bool locked);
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
