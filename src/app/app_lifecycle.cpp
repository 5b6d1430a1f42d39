/*
 * Brings the application state up and takes it down. Construction keeps the collaborators it is
 * given, fills the starting data, and only then hands the player and the lights callbacks into
 * this object, so the first callback finds that data in place. The callbacks hold a bare pointer
 * to the object, so it must outlive their use. Shutdown runs once: it sets a flag first, then
 * closes the lights, the booth TV window, the current track, Spotify and the player in that order.
 */
#include <algorithm>
#include <thread>
#include <utility>

#include "app/app_state.h"
#include "app/section_table.h"
#include "audio/probe.h"

namespace vc::app {

AppState::AppState(AppDeps deps)
    : player_(deps.player),
      lights_(deps.lights),
      spotify_(deps.spotify),
      consoleWindow_(deps.consoleWindow),
      clock_(deps.clock),
      launcher_(deps.launcher),
      dialogs_(deps.dialogs ? &pickerGate_.emplace(*deps.dialogs) : nullptr),
      tasks_(deps.tasks),
      paths_(std::move(deps.paths)),
      probe_(deps.probe ? std::move(deps.probe) : TrackProber(&vc::audio::ProbeAudio)),
      writeProject_(std::move(deps.writeProject)),
      writeSettings_(std::move(deps.writeSettings)),
      fileLimit_(deps.fileLimit),
      secrets_(deps.secrets),
      boothTV_(deps.boothTV),
      tts_(deps.tts),
      assets_(deps.assets) {
  // The engine's own probe holds nothing shared, so folder scans run it on several threads.
  using ProbeFn = Result<Track> (*)(const std::string&);
  // hardware_concurrency() may be 0 when unknown, which gives 1 thread, while 8 gives 4. Any other
  // probe keeps the count the member began with, as nothing is known of its thread safety.
  if (const ProbeFn* fn = probe_.target<ProbeFn>(); fn && *fn == &vc::audio::ProbeAudio)
    probeThreads_ = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  for (const auto& s : kSections) {
    const std::string name(s.name);
    data_.SectionModes[name] = std::string(s.defaultMode);
    data_.SectionSpotify[name] = SectionConfig{std::string(kSourceLocal), {}, {}, {}};
  }
  data_.Intros = DefaultWeddingIntros("");

  data_.ActiveSection = std::string(kCocktailHour);
  data_.PlayingSection = std::string(kCocktailHour);
  data_.CurrentIndex = -1;
  data_.PlayingIndex = -1;
  data_.IsLiveMode = data_.AutoRemovePlayed = true;
  data_.Settings.CrossfadeSeconds = kDefaultCrossfadeSeconds;
  data_.Settings.MeterThreshold = kDefaultMeterThreshold;
  data_.Settings.TVReactivity = 100;
  data_.Settings.TVBrightness = 100;
  data_.MeterSource = "app";
  data_.StatusMessage = std::string(kReadyStatus);

  player_.SetTransitionMode(defaultTransitionMode(kCocktailHour));
  player_.SetNextTrackProvider([this] { return ProvideNextTrack(); });
  player_.SetOnTrackEvent([this](const vc::audio::TrackEvent& ev) { HandleTrackEvent(ev); });
  lights_.SetAudioFeed([this] { return CurrentDMXAudioSample(); });
  initHouseSFX();
}

// Takes the lock itself, so call it only after mu_ has been released.
void AppState::setStatus(std::string text) {
  std::lock_guard lk(mu_);
  data_.StatusMessage = data_.statusWithSaveFailuresLocked(std::move(text));
}

void AppState::Shutdown() {
  std::call_once(shutdownOnce_, [this] {
    shuttingDown_.store(true);
    lights_.Close();
    if (boothTV_) boothTV_->CloseWindow();
    stopTrackNow();
    if (spotify_) spotify_->Close();
    player_.Close();
    // The control server closes here (it also deletes its upload drop folder); main owns it.
  });
}

}  // namespace vc::app
