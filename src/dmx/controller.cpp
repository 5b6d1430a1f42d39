/*
 * Holds the lighting state and renders it to a DMX output, on a timed loop and also directly after
 * many commands. The methods here take mu_ before they touch that state, and helpers with Locked
 * in their name expect it to be held already. Start puts the loop on its own thread, step renders
 * one tick, and Close ends the thread before it blanks and closes the output. Freeze, blackout and
 * whiteout are flags laid over ActiveScene_, so the chosen scene is still there when they end.
 */
#include "dmx/controller.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "common/strings.h"
#include "dmx/color.h"
#include "dmx/scene_names.h"
#include "dmx/virtual_output.h"

namespace vc::dmx {

namespace {

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

Controller::Controller(Clock& clock, std::unique_ptr<DMXOutput> output)
    : clock_(clock),
      uplights_(DefaultUplightSettings()),
      output_(output ? std::move(output) : std::make_unique<VirtualOutput>()),
      defaultFixtures_{DefaultFixture()} {
  fixtures_ = defaultFixtures_;
  activeProfileID_ = fixtures_.front().Profile;
  // Nobody else can know the object yet, but renderFrameLocked expects mu_ to be held. A first
  // frame is rendered even before Start().
  std::lock_guard lock(mu_);
  lastTick_ = clock_.now();
  renderFrameLocked(lastTick_, true);
}

Controller::~Controller() {
  std::jthread loop;
  {
    std::lock_guard lock(mu_);
    loop = std::move(loop_);
    running_ = false;
  }
  // The jthread's destructor asks the loop to stop and joins it, with the lock released.
}

void Controller::SetAudioFeed(AudioFeed feed) {
  std::lock_guard lock(mu_);
  audioFeed_ = std::move(feed);
}

void Controller::Start() {
  std::lock_guard lock(mu_);
  if (running_) return;
  running_ = true;
  // Time spent before the start must not count as animation time in the first tick.
  lastTick_ = clock_.now();
  loop_ = std::jthread([this](std::stop_token stop) { runLoop(stop); });
}

void Controller::runLoop(std::stop_token stop) {
  // Paced on the monotonic clock like a ticker: a slow tick (or a failing send) never shifts the
  // phase, and ticks that were missed are dropped rather than bunched up.
  std::mutex m;
  // Nobody notifies this variable: the predicate is always false, so the wait ends when next is
  // reached or a stop is requested.
  std::condition_variable_any cv;
  auto next = std::chrono::steady_clock::now() + kTickInterval;
  std::unique_lock lk(m);
  while (!stop.stop_requested()) {
    cv.wait_until(lk, stop, next, [] { return false; });
    if (stop.stop_requested()) break;
    lk.unlock();
    step(clock_.now());
    lk.lock();
    next += kTickInterval;
    auto now = std::chrono::steady_clock::now();
    // Skips to the first tick still ahead without leaving the grid. With an interval of 25 ms and
    // next 60 ms in the past, 60 / 25 + 1 = 3 intervals are added, so next lies 15 ms ahead.
    if (next <= now) next += ((now - next) / kTickInterval + 1) * kTickInterval;
  }
}

// Must not run on the loop's own thread, for example from inside the audio feed, because it would
// join itself.
void Controller::Close() {
  std::jthread loop;
  {
    std::lock_guard lock(mu_);
    loop = std::move(loop_);
    running_ = false;
  }
  // The loop's last tick needs the lock, so wait for it with the lock released.
  if (loop.joinable()) {
    loop.request_stop();
    loop.join();
  }
  std::lock_guard lock(mu_);
  universe_.clear();
  // Sent after the join, so no tick of the stopped loop can overwrite the blank frame.
  sendLocked(universe_);
  if (output_) (void)output_->Close();
}

void Controller::step(time_point tickTime) {
  AudioFeed feed;
  bool sampling = false;
  {
    std::lock_guard lock(mu_);
    sampling = soundSamplingLocked() && audioFeed_;
    if (sampling) feed = audioFeed_;
  }
  AudioSample sample;
  // The feed is called on a copy without the lock, so a slow feed holds up no command and one that
  // calls back into the controller does not deadlock. The state may change meanwhile; the render
  // below uses what it finds after locking again.
  if (sampling) sample = feed();

  std::lock_guard lock(mu_);
  double dt = seconds(tickTime - lastTick_);
  // A stall of 2 s advances the animation by only 0.15 s. A command can set lastTick_ after
  // tickTime was read; the negative difference then counts as 0.
  dt = std::isfinite(dt) ? std::clamp(dt, 0.0, 0.15) : 0.0;
  lastTick_ = tickTime;
  renderFrameLockedWithAudio(tickTime, false, sample, dt);
}

bool Controller::soundSamplingLocked() const {
  return ActiveScene_ == kSceneSound && !freezeActive_ && !blackoutActive_ && !whiteoutActive_;
}

// ---- scenes and overrides ----

bool Controller::ApplyWeddingScene(std::string_view name) {
  std::lock_guard lock(mu_);
  return applyWeddingSceneLocked(name, false);
}

bool Controller::ApplyWeddingSceneWithDefaults(std::string_view name) {
  std::lock_guard lock(mu_);
  return applyWeddingSceneLocked(name, true);
}

bool Controller::applyWeddingSceneLocked(std::string_view name, bool withDefaults) {
  time_point now = clock_.now();
  // Blackout is an override and not a scene: ActiveScene_ keeps its value, so ToggleBlackout can
  // return to it.
  if (equalFoldAscii(trimSpace(name), "Blackout")) {
    freezeActive_ = false;
    blackoutActive_ = true;
    whiteoutActive_ = false;
    lastTick_ = now;
    renderFrameLocked(now, true);
    return true;
  }
  std::string scene = NormalizeScene(name);
  // An unknown name changes nothing; even a freeze stays on.
  if (scene.empty()) return false;
  freezeActive_ = false;
  // Must come before ActiveScene_ is assigned, since it compares with the old scene. Applying the
  // sound scene again while it is active keeps its running state.
  if (scene == kSceneSound && ActiveScene_ != kSceneSound) sound_.reset(now);
  ActiveScene_ = scene;
  if (withDefaults) {
    SceneControls controls = DefaultSceneControls(scene);
    MasterBrightness_ = controls.Brightness;
    Speed_ = controls.Speed;
  }
  blackoutActive_ = false;
  whiteoutActive_ = false;  // the deadline is left as it was
  lastTick_ = now;
  renderFrameLocked(now, true);
  return true;
}

bool Controller::ToggleFreeze() {
  std::lock_guard lock(mu_);
  time_point now = clock_.now();
  if (freezeActive_) {
    freezeActive_ = false;
    lastTick_ = now;
    renderFrameLocked(now, true);
    return false;
  }
  frozenUniverse_ = universe_;
  frozenFixtures_ = effectiveFixturesLocked();
  freezeActive_ = true;
  sendFrozenLocked();
  return true;
}

bool Controller::ToggleWhiteout() { return toggleWhiteoutAt(clock_.now(), kWhiteoutLength); }

// Returns true when a whiteout begins and false when one is cut short. A whiteout whose deadline
// has passed counts as over even if its flag is still set, so the call starts a new one. Starting
// clears a blackout, which therefore does not come back afterwards.
bool Controller::toggleWhiteoutAt(time_point at, Clock::duration length) {
  std::lock_guard lock(mu_);
  freezeActive_ = false;
  lastTick_ = at;
  if (whiteoutActive_ && whiteoutUntil_ && at < *whiteoutUntil_) {
    whiteoutActive_ = false;
    whiteoutUntil_.reset();
    renderFrameLocked(at, true);
    return false;
  }
  blackoutActive_ = false;
  whiteoutActive_ = true;
  whiteoutUntil_ = at + length;
  renderFrameLocked(at, true);
  return true;
}

bool Controller::ToggleBlackout() {
  std::lock_guard lock(mu_);
  time_point now = clock_.now();
  bool wasFrozen = freezeActive_;
  freezeActive_ = false;
  lastTick_ = now;
  // With a freeze on top of a blackout, the first call only lifts the freeze and stays dark,
  // returning true; the next one ends the blackout.
  if (blackoutActive_ && !wasFrozen) {
    blackoutActive_ = false;
    renderFrameLocked(now, true);
    return false;
  }
  blackoutActive_ = true;
  whiteoutActive_ = false;
  whiteoutUntil_.reset();
  renderFrameLocked(now, true);
  return true;
}

int Controller::SetMasterBrightness(int v) {
  std::lock_guard lock(mu_);
  MasterBrightness_ = std::clamp(v, 0, 100);
  renderFrameLocked(clock_.now(), true);
  return MasterBrightness_;
}

int Controller::SetSpeed(int v) {
  std::lock_guard lock(mu_);
  Speed_ = std::clamp(v, 0, 100);
  renderFrameLocked(clock_.now(), true);
  return Speed_;
}

std::string Controller::SetWashColor(std::string_view hex) {
  std::lock_guard lock(mu_);
  // Text that cannot be parsed becomes the default colour, and the return value tells the caller
  // which colour was stored.
  WashColorHex_ = NormalizeHexColor(hex);
  renderFrameLocked(clock_.now(), true);
  return WashColorHex_;
}

bool Controller::SetLasersOff(bool off) {
  std::lock_guard lock(mu_);
  LasersOff_ = off;
  renderFrameLocked(clock_.now(), true);
  return off;
}

// ---- uplights, colours, custom mode ----

UplightSettings Controller::SetUplights(const UplightSettings& settings) {
  UplightSettings next = NormalizeUplightSettings(settings);
  std::lock_guard lock(mu_);
  // A reference into uplights_, so the old channels must be cleared before next is assigned below;
  // afterwards it would show the new address and profile.
  const UplightSettings& old = uplights_;
  if (old.Enabled &&
      (!next.Enabled || next.StartAddress != old.StartAddress || next.Profile != old.Profile)) {
    int count = UplightChannelCount(old.Profile);
    for (int ch = old.StartAddress; ch < old.StartAddress + count; ++ch) {
      // A block that starts near the end of the universe can reach past it; those channels are
      // skipped.
      if (!Universe::inRange(ch)) continue;
      universe_.setChannel(ch, 0);
      // Channels count from 1 and smoothCh_ from 0. Clearing both keeps a moved or disabled block
      // from leaving its last levels behind in either.
      smoothCh_[static_cast<size_t>(ch - 1)] = 0;
    }
  }
  uplights_ = next;
  renderFrameLocked(clock_.now(), true);
  return uplights_;
}

CustomModeSettings Controller::SetCustomMode(const CustomModeSettings& settings) {
  std::lock_guard lock(mu_);
  custom_ = NormalizeCustomModeSettings(settings);
  // In other scenes or during a freeze the settings are only stored, without a frame of their own.
  if ((ActiveScene_ == kSceneCustom || ActiveScene_ == kSceneSound) && !freezeActive_)
    renderFrameLocked(clock_.now(), true);
  return custom_;
}

void Controller::SetWeddingColor(std::string_view hex, bool sync) {
  std::lock_guard lock(mu_);
  // An empty text keeps the stored colour, so a caller can change sync alone.
  if (!hex.empty()) WeddingColorHex_ = std::string(hex);
  SyncUplightToWedding_ = sync;
  if (sync) UplightColor_ = "Wedding Color";
}

bool Controller::SetUplightColor(std::string_view name) {
  if (std::find(UplightColorNames.begin(), UplightColorNames.end(), name) == UplightColorNames.end()) return false;
  std::lock_guard lock(mu_);
  UplightColor_ = std::string(name);
  return true;
}

void Controller::LockUplights(bool locked) {
  std::lock_guard lock(mu_);
  UplightColorLock_ = locked;
}

ControllerSettings Controller::SettingsSnapshot() {
  std::lock_guard lock(mu_);
  // Filled by position, so the order here must match the fields of ControllerSettings. A single
  // lock covers all the copies, so they belong to the same moment.
  return {ActiveScene_,    MasterBrightness_,     Speed_,           WashColorHex_,
          LasersOff_,      UplightColor_,         WeddingColorHex_, SyncUplightToWedding_,
          UplightColorLock_, UplightsSeparate_, Connected_};
}

}  // namespace vc::dmx
