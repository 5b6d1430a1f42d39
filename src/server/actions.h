#pragma once
// The callback record through which every command request reaches the application core. The core
// fills it once before StartServer and never changes it; the server keeps its own copy. Any entry
// may be empty: the route that calls it says what it does then (skip, fixed error, or refuse to
// start for the entries the server cannot do without).
//
// The entries are listed once, in record order, in VC_ACTIONS_ENTRIES below; the record's fields,
// each entry's name (`actionName<&Actions::X>`, which the route table reports) and visitActions
// are all made from that list, so a new entry is one line there.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "server/records.h"

namespace vc::server {

// X(Name, signature) for a callable entry, BYTES(Name) for a byte sequence.
#define VC_ACTIONS_ENTRIES(X, BYTES) \
  X(Snapshot, StateSnapshot()) \
  X(LoadTracks, Result<int64_t>(const std::vector<std::string>& paths)) \
  X(BrowseAndLoadTracks, Result<int64_t>()) \
  X(PlayTrack, VoidResult(int64_t index)) \
  X(StartQueue, VoidResult()) \
  X(SkipNextTrack, VoidResult()) \
  X(TogglePlayPause, VoidResult()) \
  X(PauseTrack, void()) \
  X(StopTrack, void()) \
  X(FadeOutAndStop, void(double seconds)) \
  X(FadeAndHold, void(double seconds)) \
  X(SeekTrack, VoidResult(double seconds)) \
  X(MoveTrack, bool(int64_t index, int64_t offset)) \
  X(ReorderTrack, bool(int64_t from, int64_t to)) \
  X(RemoveTrack, bool(int64_t index)) \
  X(ClearQueue, void()) \
  X(SetLiveMode, bool(bool enabled)) \
  X(SetAutoRemovePlayed, bool(bool enabled)) \
  X(ResetCurrentQueue, VoidResult()) \
  X(ResetAllQueues, VoidResult()) \
  X(ResetSectionTracks, VoidResult(const std::string& section)) \
  X(SwitchSection, VoidResult(const std::string& section)) \
  X(CycleTransitionMode, Result<std::string>(const std::string& section)) \
  X(SetTransitionMode, VoidResult(const std::string& section, const std::string& mode)) \
  X(SetCrossfadeSeconds, void(int64_t seconds)) \
  X(SetMasterVolume, void(int64_t volume)) \
  X(SetMasterEQ, void(double bassDb, double midDb, double trebleDb)) \
  X(SetTalkOver, bool(bool enabled)) \
  X(SetMonoOutput, bool(bool mono)) \
  X(SetMeterThreshold, double(double threshold)) \
  X(SetMeterSource, std::string(const std::string& source)) \
  X(UpdateMicTelemetry, void(double level, double peak, double bass)) \
  X(TriggerSFX, Result<int64_t>(int64_t slot)) \
  X(StopSFX, void(int64_t slot)) \
  X(UpdateSFXSlots, VoidResult(const std::vector<SFXSlotConfig>& slots)) \
  X(BrowseSFXFile, Result<SFXSlotConfig>(int64_t slot)) \
  X(ResetSFXDefaults, VoidResult()) \
  X(UpdateIntros, VoidResult(const std::vector<IntroItem>& items)) \
  X(UpdateIntroVoiceConfig, VoidResult(const std::string& apiKey, const std::string& voiceId, const std::string& voiceName)) \
  X(SetIntroCooldown, int64_t(int64_t seconds)) \
  X(SetIntroBoostDB, int64_t(int64_t db)) \
  X(FetchElevenLabsVoices, Result<std::vector<ElevenLabsVoice>>(const std::string& apiKey)) \
  X(GenerateIntroVoice, VoidResult(const std::string& id, const std::string& script)) \
  X(GenerateAllIntroVoices, VoidResult()) \
  X(TestElevenLabsVoice, VoidResult(const std::string& apiKey, const std::string& voiceId)) \
  X(AttachIntroAudio, VoidResult(const std::string& id)) \
  X(ClearIntroAudio, VoidResult(const std::string& id)) \
  X(TestPlayIntro, VoidResult(const std::string& id)) \
  X(IntroAudioFilePath, std::string(const std::string& id)) \
  X(MCIntroPlay, VoidResult()) \
  X(MCIntroTriggerNext, Result<bool>()) \
  X(MCIntroStop, void()) \
  X(MCIntroPrev, void()) \
  X(MCIntroNext, void()) \
  X(MCIntroReset, void()) \
  X(SetAutoPause, void(bool enabled)) \
  X(SetLightingScene, void(const std::string& scene)) \
  X(ToggleLightingWhiteout, bool()) \
  X(ToggleLightingBlackout, bool()) \
  X(ToggleLightingFreeze, bool()) \
  X(SetLightingBrightness, void(int64_t brightness)) \
  X(SetLightingSpeed, void(int64_t speed)) \
  X(SetLightingWashColor, void(const std::string& hex)) \
  X(ResetLightingWashColor, void()) \
  X(SetLightingLasersOff, void(bool lasersOff)) \
  X(SetLightingFixtureProfile, VoidResult(const std::string& profileId)) \
  X(SetLightingFixtureProfiles, VoidResult(const std::vector<std::string>& profileIds)) \
  X(SetLightingFixtureAddress, VoidResult(const std::string& fixtureId, int64_t startAddress)) \
  X(SetLightingUplights, void(const UplightSettings& settings)) \
  X(SetLightingCustomMode, void(const CustomModeSettings& settings)) \
  X(ResetLightingCustomMode, void()) \
  X(LightingLivePreview, LivePreview()) \
  X(SetUplightColor, void(const std::string& color)) \
  X(SetUplightColorLock, void(bool locked)) \
  X(CreateWeddingProject, VoidResult(const std::string& name)) \
  X(UpdateWeddingSetup, VoidResult(const WeddingSetupUpdate& update)) \
  X(OpenColorChart, VoidResult()) \
  /* The colour-guide page document (bytes, not a callback); empty: "GET /colors" answers 404. */ \
  BYTES(ColorChartHTML) \
  X(OpenWeddingProject, VoidResult(const std::string& path)) \
  X(BrowseOpenWedding, VoidResult()) \
  X(SaveProject, VoidResult()) \
  X(RescanWeddingFolders, void()) \
  X(OpenSectionFolder, VoidResult(const std::string& section)) \
  X(BrowseLinkSectionFolder, VoidResult(const std::string& section)) \
  X(TVSnapshot, TVLiveState()) \
  X(TVGraphicPath, std::string()) \
  X(TVSlidePath, std::string(int64_t index)) \
  X(SetBoothTVMode, VoidResult(const std::string& mode)) \
  X(SetBoothTVVisual, VoidResult(const std::string& mode, const std::string& preset, std::optional<bool> autoCycle, std::optional<bool> showNames)) \
  X(SetBoothTVSpeed, double(double speed)) \
  X(SetBoothTVReactivity, int64_t(int64_t reactivity)) \
  X(SetBoothTVBrightness, int64_t(int64_t brightness)) \
  X(SetBoothTVOverride, VoidResult(const std::string& override)) \
  X(ChangeBoothGraphic, VoidResult()) \
  X(SetBoothTVGraphicStyle, VoidResult(const std::string& style)) \
  X(UsePetalgrace, void()) \
  X(SaveGeneratedFloralPNG, VoidResult(const std::string& png)) \
  X(ChangeBoothSlideshow, VoidResult()) \
  X(SetBoothTVFitMode, void(const std::string& fit)) \
  X(ToggleBoothTVHDMI, VoidResult()) \
  X(RefreshBoothTVMonitors, void()) \
  X(OpenBoothTVFolder, VoidResult(const std::string& kind)) \
  X(SetSectionSource, VoidResult(const SectionSourceUpdate& update)) \
  X(OpenSpotifyPlaylist, VoidResult(const std::string& uri, const std::string& label, bool autoPlay)) \
  X(DockSpotifyWindow, VoidResult(const DockRequest& request)) \
  X(UndockSpotifyWindow, VoidResult()) \
  X(ParkSpotifyWindow, void()) \
  X(FloatSpotifyWindow, VoidResult(bool enabled)) \
  X(SpotifyNext, VoidResult()) \
  X(SpotifyPrevious, VoidResult()) \
  X(SpotifyToggleDuck, bool()) \
  X(LaunchSpotifyCompact, VoidResult()) \
  X(RefreshSpotifyStatus, void()) \
  X(SetSpotifyAutoLaunch, void(bool enabled)) \
  X(LoadSpotifyVault, Result<VaultCredentials>()) \
  X(SaveSpotifyVault, VoidResult(const VaultCredentials& credentials)) \
  X(RequestExit, void())

#define VC_ACTIONS_FIELD(Name, ...) std::function<__VA_ARGS__> Name;
#define VC_ACTIONS_BYTES_FIELD(Name) std::string Name;
struct Actions {
  VC_ACTIONS_ENTRIES(VC_ACTIONS_FIELD, VC_ACTIONS_BYTES_FIELD)
};
#undef VC_ACTIONS_FIELD
#undef VC_ACTIONS_BYTES_FIELD

// The name of the entry at a member pointer; a pointer to anything else has none and does not compile.
template <auto Member>
struct ActionName;
#define VC_ACTIONS_NAME(Name, ...)                   \
  template <>                                        \
  struct ActionName<&Actions::Name> {                \
    static constexpr std::string_view value = #Name; \
  };
VC_ACTIONS_ENTRIES(VC_ACTIONS_NAME, VC_ACTIONS_NAME)
#undef VC_ACTIONS_NAME

template <auto Member>
inline constexpr std::string_view actionName = ActionName<Member>::value;

// Calls f(name, entry) for each of the 116 callable entries, in record order.
#define VC_ACTIONS_VISIT(Name, ...) f(#Name, a.Name);
#define VC_ACTIONS_SKIP(Name)
template <class A, class F>
void visitActions(A& a, F&& f) {
  VC_ACTIONS_ENTRIES(VC_ACTIONS_VISIT, VC_ACTIONS_SKIP)
}
#undef VC_ACTIONS_VISIT
#undef VC_ACTIONS_SKIP
#undef VC_ACTIONS_ENTRIES

}  // namespace vc::server
