/*
 * Fills the table of callbacks that the control server calls, turning nearly every entry into a
 * small closure over one AppState pointer. A request's arguments pass through the closure to the
 * core, and the core's value or error comes back by the same path, with adapting only where the
 * two signatures differ. The TV file paths and monitor refresh go straight to the Booth TV screen,
 * and the exit request goes through a shared slot. That slot is read at call time because the
 * record has to exist before the server does.
 */
#include "server/app_actions.h"

#include <algorithm>
#include <limits>

#include "server/color_guide_page.h"
#include "server/server.h"
#include "server/snapshot_builder.h"

namespace vc::server {

namespace {

// Request integers are 64-bit; the core's setters take int and clamp further themselves.
int toInt(int64_t v) {
  // The clamp runs in 64 bits before the cast, so an oversized value stops at the nearest limit
  // instead of wrapping. With a 32-bit int, 3000000000 becomes 2147483647, where a bare cast would
  // give -1294967296.
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Folds the core's load record, which holds an error and a count side by side, into one result.
// The error is tested first and wins: when it is set, the added count is dropped, even if it is
// above zero.
Result<int64_t> loadedCount(const app::LoadTracksResult& r) {
  if (r.error) return std::unexpected(*r.error);
  return r.added;
}

}  // namespace

// Runs no command itself: apart from the page text and the screen pointer, which are fetched here,
// the work happens when an entry is called. Entries not assigned below stay empty.
Actions BindActions(app::AppState& app, ExitSlot exit) {
  // Each closure copies this pointer, so every copy of the record drives the same AppState and
  // none of them owns it.
  app::AppState* a = &app;
  Actions x;
  // Built anew on each call, so a snapshot shows the state at the time of the request and not at
  // binding.
  x.Snapshot = [a] { return BuildStateSnapshot(*a); };
  x.LoadTracks = [a](const std::vector<std::string>& paths) { return loadedCount(a->LoadTracks(paths)); };
  x.BrowseAndLoadTracks = [a] { return loadedCount(a->BrowseAndLoadTracks()); };
  // The index goes on as received, with no range check here; a refusal by the core travels back in
  // the VoidResult.
  x.PlayTrack = [a](int64_t i) { return a->PlayTrack(i); };
  x.StartQueue = [a] { return a->StartQueue(); };
  x.SkipNextTrack = [a] { return a->SkipNextTrack(); };
  x.TogglePlayPause = [a] { return a->TogglePlayPause(); };
  // The record declares this entry void, so the caller gets no outcome to report.
  x.PauseTrack = [a] { a->PauseTrack(); };
  x.StopTrack = [a] { a->StopTrack(); };
  x.FadeOutAndStop = [a](double s) { a->FadeOutAndStop(s); };
  x.FadeAndHold = [a](double s) { a->FadeAndHold(s); };
  x.SeekTrack = [a](double s) { return a->SeekTrack(s); };
  x.MoveTrack = [a](int64_t i, int64_t d) { return a->MoveTrack(i, d); };
  x.ReorderTrack = [a](int64_t from, int64_t to) { return a->ReorderTrack(from, to); };
  x.RemoveTrack = [a](int64_t i) { return a->RemoveTrack(i); };
  x.ClearQueue = [a] { a->ClearQueue(); };
  // Hands back the core's answer instead of echoing the argument, so the caller learns the
  // resulting value from the core.
  x.SetLiveMode = [a](bool on) { return a->SetLiveMode(on); };
  x.SetAutoRemovePlayed = [a](bool on) { return a->SetAutoRemovePlayed(on); };
  x.ResetCurrentQueue = [a] { return a->ResetCurrentQueue(); };
  x.ResetAllQueues = [a] { return a->ResetAllQueues(); };
  x.ResetSectionTracks = [a](const std::string& s) { return a->ResetSectionTracks(s); };
  x.SwitchSection = [a](const std::string& s) { return a->SwitchSection(s); };
  x.CycleTransitionMode = [a](const std::string& s) { return a->CycleTransitionMode(s); };
  x.SetTransitionMode = [a](const std::string& s, const std::string& m) { return a->SetTransitionMode(s, m); };
  // Crossfade seconds and master volume are the two settings narrowed through toInt; the other
  // integer entries hand their 64-bit value on unchanged.
  x.SetCrossfadeSeconds = [a](int64_t s) { a->SetCrossfadeSeconds(toInt(s)); };
  x.SetMasterVolume = [a](int64_t v) { a->SetMasterVolume(toInt(v)); };
  x.SetMasterEQ = [a](double b, double m, double t) { a->SetMasterEQ(b, m, t); };
  x.SetTalkOver = [a](bool on) { return a->SetTalkOver(on); };
  x.SetMonoOutput = [a](bool on) { return a->SetMonoOutput(on); };
  x.SetMeterThreshold = [a](double t) { return a->SetMeterThreshold(t); };
  x.SetMeterSource = [a](const std::string& s) { return a->SetMeterSource(s); };
  x.UpdateMicTelemetry = [a](double l, double p, double b) { a->UpdateMicTelemetry(l, p, b); };
  x.SetAutoPause = [a](bool on) { a->SetAutoPause(on); };

  x.TriggerSFX = [a](int64_t pad) { return a->TriggerSFX(pad); };
  x.StopSFX = [a](int64_t pad) { a->StopSFX(pad); };
  x.UpdateSFXSlots = [a](const std::vector<SFXSlotConfig>& pads) { return a->UpdateSFXSlots(pads); };
  x.BrowseSFXFile = [a](int64_t pad) { return a->BrowseSFXFile(pad); };
  x.ResetSFXDefaults = [a] { return a->ResetSFXDefaults(); };

  x.UpdateIntros = [a](const std::vector<IntroItem>& rows) { return a->UpdateIntros(rows); };
  // The record's entry and the core's method have different names here, so a search for one won't
  // find the other.
  x.SetIntroCooldown = [a](int64_t s) { return a->SetIntroSpacebarCooldown(s); };
  x.SetIntroBoostDB = [a](int64_t db) { return a->SetIntroBoostDB(db); };
  x.UpdateIntroVoiceConfig = [a](const std::string& key, const std::string& id, const std::string& name) {
    return a->UpdateIntroVoiceConfig(key, id, name);
  };
  x.FetchElevenLabsVoices = [a](const std::string& key) { return a->FetchElevenLabsVoices(key); };
  x.GenerateIntroVoice = [a](const std::string& id, const std::string& script) { return a->GenerateIntroVoice(id, script); };
  x.GenerateAllIntroVoices = [a] { return a->GenerateAllIntroVoices(); };
  x.TestElevenLabsVoice = [a](const std::string& key, const std::string& id) { return a->TestElevenLabsVoice(key, id); };
  x.AttachIntroAudio = [a](const std::string& id) { return a->AttachIntroAudio(id); };
  x.ClearIntroAudio = [a](const std::string& id) { return a->ClearIntroAudio(id); };
  x.TestPlayIntro = [a](const std::string& id) { return a->TestPlayIntro(id); };
  x.IntroAudioFilePath = [a](const std::string& id) { return a->IntroAudioFilePath(id); };
  x.MCIntroPlay = [a] { return a->MCIntroPlay(); };
  // Three outcomes stay apart on the way back: an error, true and false. Testing only whether the
  // result holds a value would merge the last two.
  x.MCIntroTriggerNext = [a] { return a->MCIntroTriggerNext(); };
  x.MCIntroStop = [a] { a->MCIntroStop(); };
  x.MCIntroPrev = [a] { a->MCIntroPrev(); };
  x.MCIntroNext = [a] { a->MCIntroNext(); };
  x.MCIntroReset = [a] { a->MCIntroReset(); };

  x.SetLightingScene = [a](const std::string& s) { a->SetLightingScene(s); };
  x.ToggleLightingWhiteout = [a] { return a->ToggleLightingWhiteout(); };
  x.ToggleLightingBlackout = [a] { return a->ToggleLightingBlackout(); };
  x.ToggleLightingFreeze = [a] { return a->ToggleLightingFreeze(); };
  // Passed on in full 64 bits, without toInt, and the entry is void, so any limiting the core does
  // is not visible in the return.
  x.SetLightingBrightness = [a](int64_t v) { a->SetLightingBrightness(v); };
  x.SetLightingSpeed = [a](int64_t v) { a->SetLightingSpeed(v); };
  x.SetLightingWashColor = [a](const std::string& hex) { a->SetLightingWashColor(hex); };
  x.ResetLightingWashColor = [a] { a->ResetLightingWashColor(); };
  x.SetLightingLasersOff = [a](bool off) { a->SetLightingLasersOff(off); };
  x.SetLightingFixtureProfile = [a](const std::string& id) { return a->SetLightingFixtureProfile(id); };
  x.SetLightingFixtureProfiles = [a](const std::vector<std::string>& ids) { return a->SetLightingFixtureProfiles(ids); };
  x.SetLightingFixtureAddress = [a](const std::string& id, int64_t addr) { return a->SetLightingFixtureAddress(id, addr); };
  x.SetLightingUplights = [a](const UplightSettings& s) { a->SetLightingUplights(s); };
  x.SetLightingCustomMode = [a](const CustomModeSettings& s) { a->SetLightingCustomMode(s); };
  x.ResetLightingCustomMode = [a] { a->ResetLightingCustomMode(); };
  x.LightingLivePreview = [a] { return a->LightingLivePreview(); };
  x.SetUplightColor = [a](const std::string& c) { a->SetUplightColor(c); };
  x.SetUplightColorLock = [a](bool locked) { a->SetUplightColorLock(locked); };

  // The core's result carries a value on success that the record has no place for, so only the
  // error is passed on and success becomes an empty result. The return type is spelled out because
  // the two return statements, an unexpected and a bare pair of braces, give the compiler no
  // common type to deduce.
  x.CreateWeddingProject = [a](const std::string& name) -> VoidResult {
    if (auto r = a->CreateWeddingProject(name); !r) return std::unexpected(r.error());
    return {};
  };
  x.UpdateWeddingSetup = [a](const WeddingSetupUpdate& u) { return a->UpdateWeddingSetup(u); };
  // The one entry that is data and not a callback. The text is copied into the record once, here,
  // so later requests need no call into the core for it.
  x.ColorChartHTML = std::string(colorGuidePage());
  x.OpenWeddingProject = [a](const std::string& path) { return a->OpenWeddingProject(path); };
  x.BrowseOpenWedding = [a] { return a->BrowseOpenWeddingProject(); };
  x.SaveProject = [a] { return a->SaveProject(); };
  x.RescanWeddingFolders = [a] { a->RescanWeddingFolders(); };
  x.OpenSectionFolder = [a](const std::string& s) { return a->OpenSectionFolder(s); };
  x.BrowseLinkSectionFolder = [a](const std::string& s) { return a->BrowseLinkSectionFolder(s); };

  x.OpenColorChart = [a] { return a->OpenColorChartInBrowser(); };

  // Takes the AppState and is bound outside the test below, so this entry exists even when there
  // is no screen.
  x.TVSnapshot = [a] { return BuildTVLiveState(*a); };
  // The screen is looked up once, at binding. Without one, these three entries stay empty, and
  // since calling an empty std::function throws std::bad_function_call, callers must test them
  // first. With one, the closures hold a plain pointer that owns nothing, so the screen must
  // outlive every call; main.cpp creates it before the state and the server, and it is therefore
  // destroyed after them.
  if (vc::boothtv::Screen* tv = app.boothTV()) {
    x.TVGraphicPath = [tv] { return tv->GraphicFilePath(); };
    x.TVSlidePath = [tv](int64_t i) { return tv->SlideFilePath(i); };
    x.RefreshBoothTVMonitors = [tv] { tv->RefreshMonitors(); };
  }
  x.SetBoothTVMode = [a](const std::string& m) { return a->SetBoothTVMode(m); };
  // The two optional flags are handed on as they are, so "not given" reaches the core as something
  // different from false.
  x.SetBoothTVVisual = [a](const std::string& m, const std::string& p, std::optional<bool> cycle,
                           std::optional<bool> names) { return a->SetBoothTVVisual(m, p, cycle, names); };
  x.SetBoothTVSpeed = [a](double s) { return a->SetBoothTVSpeed(s); };
  x.SetBoothTVReactivity = [a](int64_t r) { return a->SetBoothTVReactivity(r); };
  x.SetBoothTVBrightness = [a](int64_t b) { return a->SetBoothTVBrightness(b); };
  x.SetBoothTVOverride = [a](const std::string& o) { return a->SetBoothTVOverride(o); };
  x.ChangeBoothGraphic = [a] { return a->ChangeBoothGraphic(); };
  x.SetBoothTVGraphicStyle = [a](const std::string& s) { return a->SetBoothTVGraphicStyle(s); };
  x.UsePetalgrace = [a] { a->UsePetalgraceGraphic(); };
  x.SaveGeneratedFloralPNG = [a](const std::string& png) { return a->SaveGeneratedFloralPNG(png); };
  x.ChangeBoothSlideshow = [a] { return a->ChangeBoothSlideshow(); };
  x.SetBoothTVFitMode = [a](const std::string& f) { a->SetBoothTVFitMode(f); };
  x.ToggleBoothTVHDMI = [a] { return a->ToggleBoothTVHDMI(); };
  x.OpenBoothTVFolder = [a](const std::string& k) { return a->OpenBoothTVFolder(k); };

  x.SetSectionSource = [a](const SectionSourceUpdate& u) { return a->SetSectionSource(u); };
  x.OpenSpotifyPlaylist = [a](const std::string& uri, const std::string& label, bool play) {
    return a->OpenSpotifyPlaylist(uri, label, play);
  };
  // The core takes the two parts of the request as separate arguments, so a field added to
  // DockRequest goes no further until this call is changed too.
  x.DockSpotifyWindow = [a](const DockRequest& r) { return a->DockSpotifyWindow(r.rect, r.client); };
  x.UndockSpotifyWindow = [a] { return a->UndockSpotifyWindow(); };
  x.ParkSpotifyWindow = [a] { a->ParkSpotifyWindow(); };
  x.FloatSpotifyWindow = [a](bool on) { return a->FloatSpotifyWindow(on); };
  x.SpotifyNext = [a] { return a->SpotifyNext(); };
  x.SpotifyPrevious = [a] { return a->SpotifyPrevious(); };
  x.SpotifyToggleDuck = [a] { return a->SpotifyToggleDuck(); };
  x.LaunchSpotifyCompact = [a] { return a->LaunchSpotifyCompact(); };
  x.RefreshSpotifyStatus = [a] { a->RefreshSpotifyStatus(); };
  x.SetSpotifyAutoLaunch = [a](bool on) { a->SetSpotifyAutoLaunch(on); };
  x.LoadSpotifyVault = [a] { return a->LoadSpotifyVault(); };
  x.SaveSpotifyVault = [a](const VaultCredentials& c) { return a->SaveSpotifyVault(c); };

  // Captures the slot by value, so the shared holder lives as long as any copy of the record. The
  // pointer is loaded on each call: main.cpp stores the server only after StartServer returns, and
  // a request before that finds null and does nothing. The load is atomic because requests may run
  // while the start-up thread stores. A null slot is accepted as well and makes the entry a no-op.
  x.RequestExit = [exit] {
    if (Server* s = exit ? exit->load() : nullptr) s->RequestShutdown();
  };
  return x;
}

}  // namespace vc::server
