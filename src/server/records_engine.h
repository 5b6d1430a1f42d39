#pragma once
// Plain-data forms of the engine records that travel inside the server's replies and requests.
// The application core copies the engines' values into these; the server only encodes and decodes
// them. Lists are `List<T>`: an unset list (nullopt) is written as null, a set one as an array.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vc::server {

template <class T>
using List = std::optional<std::vector<T>>;

// One playable queue entry.
struct Track {
  std::string path;
  std::string title;
  double durationSec = 0;
  int64_t sampleRate = 0;
};

// The audio player's status.
struct PlayerStatus {
  bool isPlaying = false;
  bool isPaused = false;
  bool isFading = false;
  bool isFadingOut = false;
  double fadeOutRemainingSec = 0;
  bool isFadingIn = false;
  bool isFadePaused = false;
  bool isFadeHolding = false;
  double fadeHoldRemainingSec = 0;
  bool isCrossfading = false;
  bool inGapHold = false;
  std::string currentTrack;
  std::string currentPath;
  std::string incomingTrack;
  double elapsedSec = 0;
  double durationSec = 0;
  double remainingSec = 0;
  double audioLevel = 0;
  double audioPeak = 0;
  double audioBass = 0;
  int64_t volume = 0;
  double eqBassDb = 0;
  double eqMidDb = 0;
  double eqTrebleDb = 0;
  bool talkOver = false;
  bool monoOutput = false;
  bool introVoicePlaying = false;
  std::string transitionMode;
  int64_t crossfadeSeconds = 0;
  bool autoPause = false;
  std::string audioError;
};

// The Spotify bridge's status.
struct SpotifyStatus {
  bool installed = false;
  bool running = false;
  bool docked = false;
  bool floating = false;
  std::string playbackStatus;
  bool isPlaying = false;
  std::string trackTitle;
  std::string trackArtist;
  std::string activeURI;
  std::string activeLabel;
  int64_t volumePercent = 0;
  bool isDucked = false;
  bool isFading = false;
  std::string audioBackend;
  std::string windowBackend;
  bool autoLaunch = false;
  std::string lastError;
};

struct SubPlaylist {
  std::string label;
  std::string uri;
};

struct DockRect {
  int64_t x = 0;
  int64_t y = 0;
  int64_t width = 0;
  int64_t height = 0;
};

struct VaultCredentials {
  std::string email;
  std::string password;
};

// ---- lighting ----

struct RGBAWUV {
  uint8_t r = 0, g = 0, b = 0, a = 0, w = 0, uv = 0;
};

struct FixtureCapabilities {
  bool hasMovingHeads = false;
  bool hasDerby = false;
  bool hasWashPar = false;
  bool hasStrobe = false;
  bool hasLaser = false;
  bool hasUv = false;
};

struct FixtureHead {
  std::string id;
  std::string type;
  std::string label;
  int64_t slot = 0;
  double posX = 0;
  std::string style;
  std::string mount;
};

struct FixtureMetadata {
  std::string id;
  std::string brand;
  std::string model;
  std::string shortName;
  std::string displayName;
  std::string badge;  // omitted when empty
  std::string dmxModeLabel;
  std::string dmxModeShort;
  int64_t channels = 0;
  std::string barStyle;
  std::string silkscreen;
  List<std::string> channelMap;
  FixtureCapabilities capabilities;
  List<FixtureHead> layout;
};

struct FixtureConfig {
  std::string id;
  std::string profile;
  std::string name;
  int64_t startAddress = 0;
  int64_t channels = 0;
  std::string setupNote;  // omitted when empty
};

struct UplightSettings {
  bool enabled = false;
  std::string colorHex;
  int64_t brightness = 0;
  std::string mode;
  int64_t fadeSpeed = 0;
  bool obeyBlackout = false;
  int64_t startAddress = 0;
  std::string profile;
};

struct UplightLiveOutput {
  bool lit = false;
  std::string hex;
  uint8_t r = 0, g = 0, b = 0;
  double intensity = 0;
  bool isUV = false;
  bool whiteout = false;
  bool blackout = false;
};

struct CustomModeSettings {
  std::string parTheme;
  int64_t laserPattern = 0;
  std::string strobePalette;
  std::string movingHeadGobo;
};

struct ParPreview {
  std::string colorHex;
  double intensity = 0;
  RGBAWUV rgbawuv;
};

struct DerbyPreview {
  uint8_t r = 0, g = 0, b = 0, w = 0;
  uint8_t motor = 0;
  double intensity = 0;
  double angle = 0;
};

struct MovingHeadPreview {
  double pan = 0;
  double tilt = 0;
  std::string colorHex;
  double intensity = 0;
};

struct StrobePreview {
  uint8_t value = 0;
  std::array<uint8_t, 4> cells{};
};

struct LaserPreview {
  uint8_t color = 0;
  uint8_t motor = 0;
  bool active = false;
  std::string colorMode;
  std::string colorHex;
  double angle = 0;
  double phase = 0;
};

struct BarPreview {
  std::string profileId;
  int64_t startAddress = 0;
  int64_t channels = 0;
  List<ParPreview> pars;
  List<DerbyPreview> derbies;
  List<MovingHeadPreview> movingHeads;
  StrobePreview strobe;
  LaserPreview laser;
};

struct GigBARPreview {
  int64_t startAddress = 0;
  ParPreview par1, par2;
  DerbyPreview derby1, derby2;
  MovingHeadPreview move1, move2;
  StrobePreview strobe;
  LaserPreview laser;
};

struct LivePreview {
  std::string driverName;
  std::string driverStatus;
  bool connected = false;
  std::string activeScene;
  bool whiteoutActive = false;
  int64_t whiteoutRemainingSec = 0;
  bool blackoutActive = false;
  bool freezeActive = false;
  std::string washColorHex;
  RGBAWUV washRgbawuv;
  int64_t masterBrightness = 0;
  int64_t speed = 0;
  bool lasersOff = false;
  std::string activeFixtureId;
  List<std::string> activeFixtureIds;
  FixtureMetadata activeFixture;
  FixtureCapabilities activeCapabilities;
  UplightSettings uplights;
  UplightLiveOutput uplightLive;
  std::string uplightOverlapWarning;  // omitted when empty
  CustomModeSettings customMode;
  bool soundQuietMode = false;  // omitted when false
  BarPreview bar;
  GigBARPreview gigbar;
};

// ---- Booth TV ----

struct VisualPreset {
  std::string id;
  std::string name;
  std::string description;
  std::string accent;
};

// The Booth TV screen's state as handed out (values already normalised by the screen).
struct BoothTVState {
  bool enabled = false;
  std::string mode;
  std::string fitMode;
  std::string dancePreset;
  bool danceAutoCycle = false;
  std::string romancePreset;
  bool romanceAutoCycle = false;
  bool romanceShowNames = false;
  std::string lastDancePreset;
  std::string lastRomancePreset;
  double visualSpeed = 0;
  int64_t reactivity = 0;
  int64_t brightness = 0;
  List<VisualPreset> dancePresets;
  List<VisualPreset> romancePresets;
  std::string screenOverride;
  std::string graphicStyle;
  bool useCustomGraphic = false;
  bool originalFlowers = false;
  bool showWeddingDate = false;
  int64_t nameSizePercent = 0;
  std::string fontStyle;
  std::string nameLayout;
  std::string connector;
  std::string graphicPath;
  std::string graphicName;
  std::string generatedPath;
  std::string slideshowDir;
  int64_t slideshowCount = 0;
  int64_t slideSeconds = 0;
  std::string coupleText;
  std::string weddingDate;
  std::string primaryColor;
  std::string secondaryColor;
  bool hdmiConnected = false;
  int64_t monitorCount = 0;
  std::string monitorSummary;
  int64_t mediaRevision = 0;
};

// ---- announcements and pads ----

struct SFXSlotConfig {
  int64_t slot = 0;
  std::string label;
  std::string source;
  std::string houseId;
  std::string customPath;
  std::string customName;
};

struct HouseSFXItem {
  std::string id;
  std::string name;
};

struct IntroItem {
  std::string id;
  std::string kind;
  std::string role;
  bool include = false;
  bool include1 = false;     // omitted when false
  std::string label1;        // omitted when empty
  std::string name1;         // omitted when empty
  bool include2 = false;     // omitted when false
  std::string label2;        // omitted when empty
  std::string name2;         // omitted when empty
  std::string script;
  bool scriptEdited = false; // omitted when false
  std::string generatedScript;
  std::string audioPath;
  std::string audioName;
  std::string audioSource;
  int64_t audioUpdatedAt = 0;  // Unix ms, omitted when 0
  std::string audioUrl;
  bool audioReady = false;
  bool modified = false;
};

struct ElevenLabsVoice {
  std::string voiceId;
  std::string name;
  std::string category;  // omitted when empty
};

}  // namespace vc::server
