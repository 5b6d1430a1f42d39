#pragma once
// The callback record through which every command request reaches the application core. The core
// fills it once before StartServer and never changes it; the server keeps its own copy. Any entry
// may be empty: the route that calls it says what it does then (skip, fixed error, or refuse to
// start for the entries the server cannot do without).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "server/records.h"

namespace vc::server {

struct Actions {
  std::function<StateSnapshot()> Snapshot;
  std::function<Result<int64_t>(const std::vector<std::string>& paths)> LoadTracks;
  std::function<Result<int64_t>()> BrowseAndLoadTracks;
  std::function<VoidResult(int64_t index)> PlayTrack;
  std::function<VoidResult()> StartQueue;
  std::function<VoidResult()> SkipNextTrack;
  std::function<VoidResult()> TogglePlayPause;
  std::function<void()> PauseTrack;
  std::function<void()> StopTrack;
  std::function<void(double seconds)> FadeOutAndStop;
  std::function<void(double seconds)> FadeAndHold;
  std::function<VoidResult(double seconds)> SeekTrack;
  std::function<bool(int64_t index, int64_t offset)> MoveTrack;
  std::function<bool(int64_t from, int64_t to)> ReorderTrack;
  std::function<bool(int64_t index)> RemoveTrack;
  std::function<void()> ClearQueue;
  std::function<bool(bool enabled)> SetLiveMode;
  std::function<bool(bool enabled)> SetAutoRemovePlayed;
  std::function<VoidResult()> ResetCurrentQueue;
  std::function<VoidResult()> ResetAllQueues;
  std::function<VoidResult(const std::string& section)> ResetSectionTracks;
  std::function<void(const std::string& section)> SwitchSection;
  std::function<std::string(const std::string& section)> CycleTransitionMode;
  std::function<void(const std::string& section, const std::string& mode)> SetTransitionMode;
  std::function<void(int64_t seconds)> SetCrossfadeSeconds;
  std::function<void(int64_t volume)> SetMasterVolume;
  std::function<void(double bassDb, double midDb, double trebleDb)> SetMasterEQ;
  std::function<bool(bool enabled)> SetTalkOver;
  std::function<bool(bool mono)> SetMonoOutput;
  std::function<double(double threshold)> SetMeterThreshold;
  std::function<std::string(const std::string& source)> SetMeterSource;
  std::function<void(double level, double peak, double bass)> UpdateMicTelemetry;
  std::function<Result<int64_t>(int64_t slot)> TriggerSFX;
  std::function<void(int64_t slot)> StopSFX;
  std::function<VoidResult(const std::vector<SFXSlotConfig>& slots)> UpdateSFXSlots;
  std::function<Result<SFXSlotConfig>(int64_t slot)> BrowseSFXFile;
  std::function<VoidResult()> ResetSFXDefaults;
  std::function<VoidResult(const std::vector<IntroItem>& items)> UpdateIntros;
  std::function<VoidResult(const std::string& apiKey, const std::string& voiceId, const std::string& voiceName)> UpdateIntroVoiceConfig;
  std::function<int64_t(int64_t seconds)> SetIntroCooldown;
  std::function<int64_t(int64_t db)> SetIntroBoostDB;
  std::function<Result<std::vector<ElevenLabsVoice>>(const std::string& apiKey)> FetchElevenLabsVoices;
  std::function<VoidResult(const std::string& id, const std::string& script)> GenerateIntroVoice;
  std::function<VoidResult()> GenerateAllIntroVoices;
  std::function<VoidResult(const std::string& apiKey, const std::string& voiceId)> TestElevenLabsVoice;
  std::function<VoidResult(const std::string& id)> AttachIntroAudio;
  std::function<VoidResult(const std::string& id)> ClearIntroAudio;
  std::function<VoidResult(const std::string& id)> TestPlayIntro;
  std::function<std::string(const std::string& id)> IntroAudioFilePath;
  std::function<VoidResult()> MCIntroPlay;
  std::function<Result<bool>()> MCIntroTriggerNext;
  std::function<void()> MCIntroStop;
  std::function<void()> MCIntroPrev;
  std::function<void()> MCIntroNext;
  std::function<void()> MCIntroReset;
  std::function<void(bool enabled)> SetAutoPause;
  std::function<void(const std::string& scene)> SetLightingScene;
  std::function<bool()> ToggleLightingWhiteout;
  std::function<bool()> ToggleLightingBlackout;
  std::function<bool()> ToggleLightingFreeze;
  std::function<void(int64_t brightness)> SetLightingBrightness;
  std::function<void(int64_t speed)> SetLightingSpeed;
  std::function<void(const std::string& hex)> SetLightingWashColor;
  std::function<void()> ResetLightingWashColor;
  std::function<void(bool lasersOff)> SetLightingLasersOff;
  std::function<VoidResult(const std::string& profileId)> SetLightingFixtureProfile;
  std::function<VoidResult(const std::vector<std::string>& profileIds)> SetLightingFixtureProfiles;
  std::function<VoidResult(const std::string& fixtureId, int64_t startAddress)> SetLightingFixtureAddress;
  std::function<void(const UplightSettings& settings)> SetLightingUplights;
  std::function<void(const CustomModeSettings& settings)> SetLightingCustomMode;
  std::function<void()> ResetLightingCustomMode;
  std::function<LivePreview()> LightingLivePreview;
  std::function<void(const std::string& color)> SetUplightColor;
  std::function<void(bool locked)> SetUplightColorLock;
  std::function<VoidResult(const std::string& name)> CreateWeddingProject;
  std::function<VoidResult(const WeddingSetupUpdate& update)> UpdateWeddingSetup;
  std::function<VoidResult()> OpenColorChart;
  // The colour-guide page document (bytes, not a callback); empty: "GET /colors" answers 404.
  std::string ColorChartHTML;
  std::function<VoidResult(const std::string& path)> OpenWeddingProject;
  std::function<VoidResult()> BrowseOpenWedding;
  std::function<VoidResult()> SaveProject;
  std::function<void()> RescanWeddingFolders;
  std::function<VoidResult(const std::string& section)> OpenSectionFolder;
  std::function<VoidResult(const std::string& section)> BrowseLinkSectionFolder;
  std::function<TVLiveState()> TVSnapshot;
  std::function<std::string()> TVGraphicPath;
  std::function<std::string(int64_t index)> TVSlidePath;
  std::function<VoidResult(const std::string& mode)> SetBoothTVMode;
  std::function<VoidResult(const std::string& mode, const std::string& preset, std::optional<bool> autoCycle, std::optional<bool> showNames)> SetBoothTVVisual;
  std::function<double(double speed)> SetBoothTVSpeed;
  std::function<int64_t(int64_t reactivity)> SetBoothTVReactivity;
  std::function<int64_t(int64_t brightness)> SetBoothTVBrightness;
  std::function<VoidResult(const std::string& override)> SetBoothTVOverride;
  std::function<VoidResult()> ChangeBoothGraphic;
  std::function<VoidResult(const std::string& style)> SetBoothTVGraphicStyle;
  std::function<void()> UsePetalgrace;
  std::function<VoidResult(const std::string& png)> SaveGeneratedFloralPNG;
  std::function<VoidResult()> ChangeBoothSlideshow;
  std::function<void(const std::string& fit)> SetBoothTVFitMode;
  std::function<VoidResult()> ToggleBoothTVHDMI;
  std::function<void()> RefreshBoothTVMonitors;
  std::function<VoidResult(const std::string& kind)> OpenBoothTVFolder;
  std::function<VoidResult(const SectionSourceUpdate& update)> SetSectionSource;
  std::function<VoidResult(const std::string& uri, const std::string& label, bool autoPlay)> OpenSpotifyPlaylist;
  std::function<VoidResult(const DockRequest& request)> DockSpotifyWindow;
  std::function<VoidResult()> UndockSpotifyWindow;
  std::function<void()> ParkSpotifyWindow;
  std::function<VoidResult(bool enabled)> FloatSpotifyWindow;
  std::function<VoidResult()> SpotifyNext;
  std::function<VoidResult()> SpotifyPrevious;
  std::function<bool()> SpotifyToggleDuck;
  std::function<VoidResult()> LaunchSpotifyCompact;
  std::function<void()> RefreshSpotifyStatus;
  std::function<void(bool enabled)> SetSpotifyAutoLaunch;
  std::function<Result<VaultCredentials>()> LoadSpotifyVault;
  std::function<VoidResult(const VaultCredentials& credentials)> SaveSpotifyVault;
  std::function<void()> RequestExit;
};

// Calls f(name, entry) for each of the 116 callable entries, in record order.
template <class A, class F>
void visitActions(A& a, F&& f) {
  f("Snapshot", a.Snapshot);
  f("LoadTracks", a.LoadTracks);
  f("BrowseAndLoadTracks", a.BrowseAndLoadTracks);
  f("PlayTrack", a.PlayTrack);
  f("StartQueue", a.StartQueue);
  f("SkipNextTrack", a.SkipNextTrack);
  f("TogglePlayPause", a.TogglePlayPause);
  f("PauseTrack", a.PauseTrack);
  f("StopTrack", a.StopTrack);
  f("FadeOutAndStop", a.FadeOutAndStop);
  f("FadeAndHold", a.FadeAndHold);
  f("SeekTrack", a.SeekTrack);
  f("MoveTrack", a.MoveTrack);
  f("ReorderTrack", a.ReorderTrack);
  f("RemoveTrack", a.RemoveTrack);
  f("ClearQueue", a.ClearQueue);
  f("SetLiveMode", a.SetLiveMode);
  f("SetAutoRemovePlayed", a.SetAutoRemovePlayed);
  f("ResetCurrentQueue", a.ResetCurrentQueue);
  f("ResetAllQueues", a.ResetAllQueues);
  f("ResetSectionTracks", a.ResetSectionTracks);
  f("SwitchSection", a.SwitchSection);
  f("CycleTransitionMode", a.CycleTransitionMode);
  f("SetTransitionMode", a.SetTransitionMode);
  f("SetCrossfadeSeconds", a.SetCrossfadeSeconds);
  f("SetMasterVolume", a.SetMasterVolume);
  f("SetMasterEQ", a.SetMasterEQ);
  f("SetTalkOver", a.SetTalkOver);
  f("SetMonoOutput", a.SetMonoOutput);
  f("SetMeterThreshold", a.SetMeterThreshold);
  f("SetMeterSource", a.SetMeterSource);
  f("UpdateMicTelemetry", a.UpdateMicTelemetry);
  f("TriggerSFX", a.TriggerSFX);
  f("StopSFX", a.StopSFX);
  f("UpdateSFXSlots", a.UpdateSFXSlots);
  f("BrowseSFXFile", a.BrowseSFXFile);
  f("ResetSFXDefaults", a.ResetSFXDefaults);
  f("UpdateIntros", a.UpdateIntros);
  f("UpdateIntroVoiceConfig", a.UpdateIntroVoiceConfig);
  f("SetIntroCooldown", a.SetIntroCooldown);
  f("SetIntroBoostDB", a.SetIntroBoostDB);
  f("FetchElevenLabsVoices", a.FetchElevenLabsVoices);
  f("GenerateIntroVoice", a.GenerateIntroVoice);
  f("GenerateAllIntroVoices", a.GenerateAllIntroVoices);
  f("TestElevenLabsVoice", a.TestElevenLabsVoice);
  f("AttachIntroAudio", a.AttachIntroAudio);
  f("ClearIntroAudio", a.ClearIntroAudio);
  f("TestPlayIntro", a.TestPlayIntro);
  f("IntroAudioFilePath", a.IntroAudioFilePath);
  f("MCIntroPlay", a.MCIntroPlay);
  f("MCIntroTriggerNext", a.MCIntroTriggerNext);
  f("MCIntroStop", a.MCIntroStop);
  f("MCIntroPrev", a.MCIntroPrev);
  f("MCIntroNext", a.MCIntroNext);
  f("MCIntroReset", a.MCIntroReset);
  f("SetAutoPause", a.SetAutoPause);
  f("SetLightingScene", a.SetLightingScene);
  f("ToggleLightingWhiteout", a.ToggleLightingWhiteout);
  f("ToggleLightingBlackout", a.ToggleLightingBlackout);
  f("ToggleLightingFreeze", a.ToggleLightingFreeze);
  f("SetLightingBrightness", a.SetLightingBrightness);
  f("SetLightingSpeed", a.SetLightingSpeed);
  f("SetLightingWashColor", a.SetLightingWashColor);
  f("ResetLightingWashColor", a.ResetLightingWashColor);
  f("SetLightingLasersOff", a.SetLightingLasersOff);
  f("SetLightingFixtureProfile", a.SetLightingFixtureProfile);
  f("SetLightingFixtureProfiles", a.SetLightingFixtureProfiles);
  f("SetLightingFixtureAddress", a.SetLightingFixtureAddress);
  f("SetLightingUplights", a.SetLightingUplights);
  f("SetLightingCustomMode", a.SetLightingCustomMode);
  f("ResetLightingCustomMode", a.ResetLightingCustomMode);
  f("LightingLivePreview", a.LightingLivePreview);
  f("SetUplightColor", a.SetUplightColor);
  f("SetUplightColorLock", a.SetUplightColorLock);
  f("CreateWeddingProject", a.CreateWeddingProject);
  f("UpdateWeddingSetup", a.UpdateWeddingSetup);
  f("OpenColorChart", a.OpenColorChart);
  f("OpenWeddingProject", a.OpenWeddingProject);
  f("BrowseOpenWedding", a.BrowseOpenWedding);
  f("SaveProject", a.SaveProject);
  f("RescanWeddingFolders", a.RescanWeddingFolders);
  f("OpenSectionFolder", a.OpenSectionFolder);
  f("BrowseLinkSectionFolder", a.BrowseLinkSectionFolder);
  f("TVSnapshot", a.TVSnapshot);
  f("TVGraphicPath", a.TVGraphicPath);
  f("TVSlidePath", a.TVSlidePath);
  f("SetBoothTVMode", a.SetBoothTVMode);
  f("SetBoothTVVisual", a.SetBoothTVVisual);
  f("SetBoothTVSpeed", a.SetBoothTVSpeed);
  f("SetBoothTVReactivity", a.SetBoothTVReactivity);
  f("SetBoothTVBrightness", a.SetBoothTVBrightness);
  f("SetBoothTVOverride", a.SetBoothTVOverride);
  f("ChangeBoothGraphic", a.ChangeBoothGraphic);
  f("SetBoothTVGraphicStyle", a.SetBoothTVGraphicStyle);
  f("UsePetalgrace", a.UsePetalgrace);
  f("SaveGeneratedFloralPNG", a.SaveGeneratedFloralPNG);
  f("ChangeBoothSlideshow", a.ChangeBoothSlideshow);
  f("SetBoothTVFitMode", a.SetBoothTVFitMode);
  f("ToggleBoothTVHDMI", a.ToggleBoothTVHDMI);
  f("RefreshBoothTVMonitors", a.RefreshBoothTVMonitors);
  f("OpenBoothTVFolder", a.OpenBoothTVFolder);
  f("SetSectionSource", a.SetSectionSource);
  f("OpenSpotifyPlaylist", a.OpenSpotifyPlaylist);
  f("DockSpotifyWindow", a.DockSpotifyWindow);
  f("UndockSpotifyWindow", a.UndockSpotifyWindow);
  f("ParkSpotifyWindow", a.ParkSpotifyWindow);
  f("FloatSpotifyWindow", a.FloatSpotifyWindow);
  f("SpotifyNext", a.SpotifyNext);
  f("SpotifyPrevious", a.SpotifyPrevious);
  f("SpotifyToggleDuck", a.SpotifyToggleDuck);
  f("LaunchSpotifyCompact", a.LaunchSpotifyCompact);
  f("RefreshSpotifyStatus", a.RefreshSpotifyStatus);
  f("SetSpotifyAutoLaunch", a.SetSpotifyAutoLaunch);
  f("LoadSpotifyVault", a.LoadSpotifyVault);
  f("SaveSpotifyVault", a.SaveSpotifyVault);
  f("RequestExit", a.RequestExit);
}

}  // namespace vc::server
