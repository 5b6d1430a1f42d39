#pragma once
// The wedding project record and its file: a JSON object written indented by two spaces, members in
// a fixed order, empty optional members left out, "<", ">", "&" escaped. The reader accepts member
// names in any letter case, ignores unknown members, migrates older files and fills every default;
// a value of the wrong type fails the whole read.
#include <cstdint>
#include <atomic>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/introductions.h"
#include "app/section_source.h"
#include "common/clock.h"
#include "common/error.h"

namespace vc::app {

inline constexpr std::string_view kDefaultPrimaryColorHex = "#F5C2D1";
inline constexpr std::string_view kDefaultPrimaryColorLabel = "PK-04 Blush Pink";
inline constexpr std::string_view kDefaultSecondaryColorHex = "#9AC2EA";
inline constexpr std::string_view kDefaultSecondaryColorLabel = "BL-06 Hydrangea Blue";
inline constexpr std::string_view kProjectFileSuffix = ".vcq.json";

// A section's order entries as one shared, immutable list. Copying a project shares the lists and
// every change installs a new one, so a copy handed to a writer is never touched by later edits and
// costs no string copies under the application lock.
class OrderEntries {
 public:
  using List = std::vector<std::string>;
  using value_type = std::string;
  using const_iterator = List::const_iterator;
  using iterator = const_iterator;

  OrderEntries() = default;
  OrderEntries(List entries) : list_(entries.empty() ? nullptr : std::make_shared<List>(std::move(entries))) {}
  OrderEntries(std::initializer_list<std::string> entries) : OrderEntries(List(entries)) {}

  const List& get() const { return list_ ? *list_ : emptyList(); }
  operator const List&() const { return get(); }
  size_t size() const { return get().size(); }
  bool empty() const { return get().empty(); }
  const_iterator begin() const { return get().begin(); }
  const_iterator end() const { return get().end(); }
  const std::string& operator[](size_t i) const { return get()[i]; }
  void clear() { list_.reset(); }
  void assign(size_t n, const std::string& entry) { *this = OrderEntries(List(n, entry)); }
  // Rewrites the list with fill(List&). A list no copy shares any more is refilled in place, reusing
  // its strings' storage; a shared one is replaced and stays as it was for its other holders. Copies
  // are only made from a holder, so a count of one cannot rise meanwhile.
  template <class Fill>
  void refill(Fill&& fill) {
    if (list_ && list_.use_count() == 1) {
      std::atomic_thread_fence(std::memory_order_acquire);  // the last other holder's reads are done
      fill(*list_);
      return;
    }
    auto fresh = std::make_shared<List>();
    fill(*fresh);
    list_ = std::move(fresh);
  }

  friend bool operator==(const OrderEntries& a, const OrderEntries& b) {
    return a.list_ == b.list_ || a.get() == b.get();  // a shared list needs no comparing
  }
  friend bool operator==(const OrderEntries& a, const List& b) { return a.get() == b; }

 private:
  static const List& emptyList() {
    static const List kEmpty;
    return kEmpty;
  }
  std::shared_ptr<List> list_;  // never changed while shared
};

struct SectionProjectData {
  std::string FolderPath;                  // "folderPath"
  std::string TransitionMode;              // "transitionMode"
  OrderEntries TrackOrder;     // "trackOrder": the queue as order entries, always written
  OrderEntries RemovedTracks;  // "removedTracks", omitted when empty
  std::string SourceMode;                  // "sourceMode", omitted when empty
  std::string SpotifyURI;                  // "spotifyURI", omitted when empty
  std::string SpotifyLabel;                // "spotifyLabel", omitted when empty
  std::vector<SubPlaylist> SpotifySubPlaylists;  // "spotifySubPlaylists", omitted when empty
  bool operator==(const SectionProjectData&) const = default;
};

struct ProjectLighting {
  std::string ActiveScene;        // "activeScene"
  int MasterBrightness = 0;       // "masterBrightness", 0..100
  std::string UplightColor;       // "uplightColor"
  std::string WeddingColorHex;    // "weddingColorHex"
  bool SyncUplightToWedding = false;  // "syncUplightToWedding"
  bool UplightColorLock = false;  // "uplightColorLock"
  bool operator==(const ProjectLighting&) const = default;
};

struct ProjectBoothTV {
  std::string Mode;                     // "mode"
  std::string FitMode;                  // "fitMode"
  std::string DancePreset;              // "dancePreset", omitted when empty
  bool DanceAutoCycle = false;          // "danceAutoCycle", omitted when false
  std::string RomancePreset;            // "romancePreset", omitted when empty
  bool RomanceAutoCycle = false;        // "romanceAutoCycle", omitted when false
  std::optional<bool> RomanceShowNames;  // "romanceShowNames", omitted when absent
  double VisualSpeed = 0;               // "visualSpeed", omitted when 0
  std::string GraphicStyle;             // "graphicStyle", omitted when empty
  bool UseCustomGraphic = false;        // "useCustomGraphic"
  bool OriginalFlowers = false;         // "originalFlowers"
  std::optional<bool> ShowWeddingDate;  // "showWeddingDate", omitted when absent
  int64_t NameSizePercent = 0;          // "nameSizePercent"
  std::string FontStyle;                // "fontStyle", omitted when empty
  std::string NameLayout;               // "nameLayout", omitted when empty
  std::string Connector;                // "connector", omitted when empty
  std::string GraphicPath;              // "graphicPath"
  std::string SlideshowDir;             // "slideshowDir"
  int64_t SlideSeconds = 0;             // "slideSeconds"
  bool operator==(const ProjectBoothTV&) const = default;
};

struct WeddingProject {
  std::string Name;                 // "name"
  std::string WeddingDate;          // "weddingDate"
  std::string Slug;                 // "slug"
  std::string RootDir;              // "rootDir"
  std::string ProjectFile;          // "projectFile"
  std::string UpdatedAt;            // "updatedAt"
  std::string PrimaryColorHex;      // "primaryColorHex"
  std::string PrimaryColorLabel;    // "primaryColorLabel"
  std::string SecondaryColorHex;    // "secondaryColorHex"
  std::string SecondaryColorLabel;  // "secondaryColorLabel"
  bool SyncUplightColor = false;    // "syncUplightColor"
  std::map<std::string, SectionProjectData> Sections;  // "sections", keyed by section name
  ProjectLighting Lighting;         // "lighting"
  ProjectBoothTV BoothTV;           // "boothTV"
  // "introductions": none means the file had no list (the default lineup applies on install).
  std::optional<std::vector<IntroItem>> Introductions;
  bool operator==(const WeddingProject&) const = default;
};

// Any thread. The project file's text (no line break after the closing brace).
std::string encodeWeddingProject(const WeddingProject& p);

// The size of encodeWeddingProject's text without encoding it all for every edit: the sections and
// the introductions are encoded again only when they differ from the record measured before.
// Not thread-safe; its owner guards it.
class ProjectFileSizer {
 public:
  // The text's size for p, which is kept (shared, unchanged) as the next call's comparison.
  uint64_t measure(std::shared_ptr<const WeddingProject> p);

 private:
  std::shared_ptr<const WeddingProject> last_;
  std::map<std::string, uint64_t> sectionSizes_;  // of last_'s sections, nested
  uint64_t introsSize_ = 0;                       // of last_'s introductions, nested
};

// Any thread. The record a file's text holds, before defaults and migrations; a value of the wrong
// type is an error; a document with none of a project's members is refused, naming `path`, so that it
// is not taken for an empty project and overwritten.
Result<WeddingProject> decodeWeddingProject(std::string_view text, std::string_view path);

// Any thread, blocking (reads the file, checks folders). Reads, then fills defaults and migrates:
// "projectFile" becomes the cleaned path; a "rootDir" or "folderPath" that is not absolute counts
// as empty; sections, colours, lighting and Booth TV defaults as the project file rules say.
Result<WeddingProject> readWeddingProjectFile(const std::string& path);

// Any thread. The defaults and migrations of readWeddingProjectFile on a decoded record read from
// `path` (checks the project folder for "07_Dance_Party" / "07_Open_Dancing").
void applyProjectFileDefaults(WeddingProject& p, const std::string& path);

// Any thread, blocking. Stamps "updatedAt" with the clock's local time, creates the file's folder
// (0755) and writes the file atomically (0644), dropping the write when a newer sequence already
// reached the same path. "no project file path" when the record has none; a file too large for
// the reader is refused unwritten ("write PATH: file too large (over 64 MiB)").
VoidResult writeWeddingProjectFile(WeddingProject p, uint64_t sequence, const Clock& clock);

// Any thread. RFC 3339 local time with seconds and the zone offset ("Z" for UTC).
std::string formatLocalRFC3339(std::chrono::system_clock::time_point t);

}  // namespace vc::app
