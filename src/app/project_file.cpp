/*
 * Turns a wedding project record into its JSON file and back. Reading runs in two stages: decoding
 * takes what the text holds and refuses wrong types, then the defaults step migrates old entries
 * and fills gaps, using the file's own path. Writing stamps the time, encodes the whole record,
 * checks the size and only then touches the disk. The size can also be measured without a full
 * encode, by adding section and introduction sizes to an otherwise complete frame; this relies on
 * both ways sharing the same writer functions.
 */
#include "app/project_file.h"

#include <algorithm>
#include <ctime>

#include "app/project_folders.h"
#include "app/section_table.h"
#include "audio/transitions.h"
#include "boothtv/normalize.h"
#include "boothtv/presets.h"
#include "common/file_reader.h"
#include "common/file_writer.h"
#include "common/json_read.h"
#include "common/json_writer.h"
#include "common/path_clean.h"
#include "common/strings.h"
#include "spotify/playlist.h"

namespace vc::app {
namespace {

using json::Json;

// Every top-level member name; a document holding none of them is not a project file.
constexpr std::string_view kProjectMembers[] = {
    "name",          "weddingDate",       "slug",           "rootDir",           "projectFile",
    "updatedAt",     "primaryColorHex",   "primaryColorLabel", "secondaryColorHex", "secondaryColorLabel",
    "syncUplightColor", "sections",       "lighting",       "boothTV",           "introductions"};

void writeSubPlaylists(JsonWriter& w, const std::vector<SubPlaylist>& list) {
  w.beginArray();
  for (const auto& s : list) vc::spotify::writeSubPlaylistJson(w, s);
  w.endArray();
}

// The calls set the member order in the file. Folder, transition mode and track order are written
// even when empty; the rest appear when they hold something. The sizer uses this function too, so
// a member added here is measured without further work.
void writeSection(JsonWriter& w, const SectionProjectData& s) {
  w.beginObject();
  w.field("folderPath", s.FolderPath);
  w.field("transitionMode", s.TransitionMode);
  w.field("trackOrder", s.TrackOrder.get());
  if (!s.RemovedTracks.empty()) w.field("removedTracks", s.RemovedTracks.get());
  if (!s.SourceMode.empty()) w.field("sourceMode", s.SourceMode);
  if (!s.SpotifyURI.empty()) w.field("spotifyURI", s.SpotifyURI);
  if (!s.SpotifyLabel.empty()) w.field("spotifyLabel", s.SpotifyLabel);
  if (!s.SpotifySubPlaylists.empty()) {
    w.key("spotifySubPlaylists");
    writeSubPlaylists(w, s.SpotifySubPlaylists);
  }
  w.endObject();
}

void writeLighting(JsonWriter& w, const ProjectLighting& l) {
  w.beginObject();
  w.field("activeScene", l.ActiveScene);
  w.field("masterBrightness", l.MasterBrightness);
  w.field("uplightColor", l.UplightColor);
  w.field("weddingColorHex", l.WeddingColorHex);
  w.field("syncUplightToWedding", l.SyncUplightToWedding);
  w.field("uplightColorLock", l.UplightColorLock);
  w.endObject();
}

// Plain flags such as danceAutoCycle can be left out when false because the record's own default
// is false.
void writeBoothTV(JsonWriter& w, const ProjectBoothTV& b) {
  w.beginObject();
  w.field("mode", b.Mode);
  w.field("fitMode", b.FitMode);
  if (!b.DancePreset.empty()) w.field("dancePreset", b.DancePreset);
  if (b.DanceAutoCycle) w.field("danceAutoCycle", true);
  if (!b.RomancePreset.empty()) w.field("romancePreset", b.RomancePreset);
  if (b.RomanceAutoCycle) w.field("romanceAutoCycle", true);
  // Tests whether a value is present, not whether it is true: a stored false must reach the file,
  // since the defaults step turns an absent value into true. showWeddingDate below works the same
  // way.
  if (b.RomanceShowNames) w.field("romanceShowNames", *b.RomanceShowNames);
  if (b.VisualSpeed != 0) w.field("visualSpeed", b.VisualSpeed);
  if (!b.GraphicStyle.empty()) w.field("graphicStyle", b.GraphicStyle);
  w.field("useCustomGraphic", b.UseCustomGraphic);
  w.field("originalFlowers", b.OriginalFlowers);
  if (b.ShowWeddingDate) w.field("showWeddingDate", *b.ShowWeddingDate);
  w.field("nameSizePercent", b.NameSizePercent);
  if (!b.FontStyle.empty()) w.field("fontStyle", b.FontStyle);
  if (!b.NameLayout.empty()) w.field("nameLayout", b.NameLayout);
  if (!b.Connector.empty()) w.field("connector", b.Connector);
  w.field("graphicPath", b.GraphicPath);
  w.field("slideshowDir", b.SlideshowDir);
  w.field("slideSeconds", b.SlideSeconds);
  w.endObject();
}

using json::member;
using json::readFields;

// Builds one section from its JSON object. The name serves the error text of the type check; a
// null section gives an empty record and not an error.
Result<SectionProjectData> readSection(const Json& obj, std::string_view name) {
  SectionProjectData s;
  if (auto r = json::expectObject(obj, name); !r) return std::unexpected(r.error());
  if (obj.is_null()) return s;
  // OrderEntries has no way to be filled member by member, so both lists are read into plain
  // vectors first and installed whole afterwards.
  std::vector<std::string> order, removed;
  if (auto r = readFields(obj, member("folderPath", s.FolderPath), member("transitionMode", s.TransitionMode),
                          member("trackOrder", order), member("removedTracks", removed),
                          member("sourceMode", s.SourceMode), member("spotifyURI", s.SpotifyURI),
                          member("spotifyLabel", s.SpotifyLabel));
      !r)
    return std::unexpected(r.error());
  s.TrackOrder = std::move(order);
  s.RemovedTracks = std::move(removed);
  auto subs = vc::spotify::readSubPlaylists(obj, "spotifySubPlaylists");
  if (!subs) return std::unexpected(subs.error());
  for (auto& sp : *subs) s.SpotifySubPlaylists.push_back(std::move(sp));
  return s;
}

VoidResult readLighting(const Json& obj, ProjectLighting& l) {
  // One return serves two cases: a wrong type passes its error on, while null returns success and
  // leaves the lighting as it was.
  if (auto r = json::expectObject(obj, "lighting"); !r || obj.is_null()) return r;
  return readFields(obj, member("activeScene", l.ActiveScene), member("masterBrightness", l.MasterBrightness),
                    member("uplightColor", l.UplightColor), member("weddingColorHex", l.WeddingColorHex),
                    member("syncUplightToWedding", l.SyncUplightToWedding),
                    member("uplightColorLock", l.UplightColorLock));
}

VoidResult readBoothTV(const Json& obj, ProjectBoothTV& b) {
  if (auto r = json::expectObject(obj, "boothTV"); !r || obj.is_null()) return r;
  return readFields(obj, member("mode", b.Mode), member("fitMode", b.FitMode), member("dancePreset", b.DancePreset),
                    member("danceAutoCycle", b.DanceAutoCycle), member("romancePreset", b.RomancePreset),
                    member("romanceAutoCycle", b.RomanceAutoCycle), member("visualSpeed", b.VisualSpeed),
                    member("graphicStyle", b.GraphicStyle), member("useCustomGraphic", b.UseCustomGraphic),
                    member("originalFlowers", b.OriginalFlowers), member("nameSizePercent", b.NameSizePercent),
                    member("fontStyle", b.FontStyle), member("nameLayout", b.NameLayout),
                    member("connector", b.Connector), member("graphicPath", b.GraphicPath),
                    member("slideshowDir", b.SlideshowDir), member("slideSeconds", b.SlideSeconds),
                    member("romanceShowNames", b.RomanceShowNames), member("showWeddingDate", b.ShowWeddingDate));
}

// Looks at the first character alone: "/music/a" passes, while "", "music/a" and "C:\music" do
// not.
bool isAbsolute(const std::string& p) { return !p.empty() && p.front() == '/'; }

std::string joinPath(std::string_view a, std::string_view b) { return cleanPath(std::string(a) + "/" + std::string(b)); }

// Mode, source, address and sub-playlist treatment every one of the nine sections gets.
void normalizeSectionEntry(SectionProjectData& s, std::string_view section) {
  // An empty result means the stored mode was not usable, and the section's own default mode takes
  // its place.
  std::string mode = vc::audio::NormalizeTransitionMode(s.TransitionMode);
  s.TransitionMode = mode.empty() ? std::string(defaultTransitionMode(section)) : mode;
  s.SourceMode = normalizeSourceMode(s.SourceMode);
  // An address that does not parse, or parses to nothing, stays as the file had it, so the stored
  // text is not lost.
  if (auto uri = vc::spotify::ParsePlaylistURI(s.SpotifyURI); uri && !uri->empty()) s.SpotifyURI = *uri;
  // Keeps the first kMaxSubPlaylists entries and drops the rest.
  if (s.SpotifySubPlaylists.size() > static_cast<size_t>(vc::spotify::kMaxSubPlaylists))
    s.SpotifySubPlaylists.resize(vc::spotify::kMaxSubPlaylists);
}

}  // namespace

// Formats the date and time first, then appends the zone from the offset in seconds. For an offset
// of -12600 the sign is written as "-", the value becomes 12600, and 12600 / 3600 = 3 with 1800 /
// 60 = 30 gives "-03:30". Any zone whose offset is 0 at that moment ends in "Z".
std::string formatLocalRFC3339(std::chrono::system_clock::time_point t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  // The _r form fills the caller's own struct, which keeps concurrent calls from sharing a static
  // buffer.
  localtime_r(&secs, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string out = buf;
  long off = tm.tm_gmtoff;
  if (off == 0) return out + "Z";
  out += off < 0 ? '-' : '+';
  // The sign is already in the text; dividing a negative offset would put a second minus into the
  // hours and minutes.
  if (off < 0) off = -off;
  char zone[32];
  std::snprintf(zone, sizeof zone, "%02ld:%02ld", off / 3600, (off % 3600) / 60);
  return out + zone;
}

namespace {

// The file's text; frameOnly writes every section as an empty one and the introductions as an empty
// list, the frame the sizer adds the sections' and the list's own sizes to.
std::string encodeProjectText(const WeddingProject& p, bool frameOnly) {
  static const SectionProjectData kEmptySection;
  static const std::vector<IntroItem> kNoRows;
  JsonWriter w(true);
  w.beginObject();
  w.field("name", p.Name);
  w.field("weddingDate", p.WeddingDate);
  w.field("slug", p.Slug);
  w.field("rootDir", p.RootDir);
  w.field("projectFile", p.ProjectFile);
  w.field("updatedAt", p.UpdatedAt);
  w.field("primaryColorHex", p.PrimaryColorHex);
  w.field("primaryColorLabel", p.PrimaryColorLabel);
  w.field("secondaryColorHex", p.SecondaryColorHex);
  w.field("secondaryColorLabel", p.SecondaryColorLabel);
  w.field("syncUplightColor", p.SyncUplightColor);
  w.key("sections").beginObject();
  for (const auto& [name, s] : p.Sections) {  // std::map: ascending byte order of the names
    // The name is written in frame mode too, so the frame already counts names, commas and the
    // indentation of the first line of each section.
    w.key(name);
    writeSection(w, frameOnly ? kEmptySection : s);
  }
  w.endObject();
  w.key("lighting");
  writeLighting(w, p.Lighting);
  w.key("boothTV");
  writeBoothTV(w, p.BoothTV);
  w.key("introductions");
  // No list is written as null and an empty list as an array, which keeps the two states apart in
  // the text.
  if (p.Introductions)
    writeIntroItemsJson(w, frameOnly ? kNoRows : *p.Introductions);
  else
    w.null();
  w.endObject();
  return std::move(w).str();
}

// The size an indented value written on its own takes when nested `depth` levels deep: every line
// after its first is indented by two more spaces per level.
uint64_t nestedSize(const std::string& text, uint64_t depth) {
  // JSON strings carry line breaks escaped, so each '\n' counted is a layout break. A 12-byte text
  // with 2 breaks at depth 2 takes 12 + 2 * 2 * 2 = 20 bytes.
  return text.size() + 2 * depth * static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

// A section's object sits two levels down ("sections", then its name); the introductions one.
constexpr uint64_t kSectionDepth = 2;
// Both depths must follow the nesting in encodeProjectText; moving a member to another level
// without changing them would make the measured size wrong.
constexpr uint64_t kIntroductionsDepth = 1;

uint64_t sectionSize(const SectionProjectData& s) {
  JsonWriter w(true);
  writeSection(w, s);
  return nestedSize(w.str(), kSectionDepth);
}

uint64_t introductionsSize(const std::vector<IntroItem>& rows) {
  JsonWriter w(true);
  writeIntroItemsJson(w, rows);
  return nestedSize(w.str(), kIntroductionsDepth);
}

}  // namespace

std::string encodeWeddingProject(const WeddingProject& p) { return encodeProjectText(p, false); }

// Starts from the frame's size and swaps each empty placeholder for the real thing. With a frame
// of 1000 bytes, an empty section of 90 and a real one of 250, the total grows by 160. The record
// must not be null, and nobody may change it afterwards, since it is the baseline for the next
// call.
uint64_t ProjectFileSizer::measure(std::shared_ptr<const WeddingProject> p) {
  static const uint64_t kEmptySectionSize = sectionSize(SectionProjectData{});
  static const uint64_t kNoRowsSize = introductionsSize({});
  // Filled afresh on each call, so sizes of sections that have gone from the record do not linger.
  std::map<std::string, uint64_t> sizes;
  // The frame is encoded on every call, which picks up changes to names, colours, lighting and
  // Booth TV without comparing them.
  uint64_t total = encodeProjectText(*p, true).size();
  for (const auto& [name, s] : p->Sections) {
    uint64_t size = 0;
    const SectionProjectData* before = nullptr;
    if (last_) {
      auto it = last_->Sections.find(name);
      if (it != last_->Sections.end()) before = &it->second;
    }
    auto known = sectionSizes_.find(name);
    // The old size is reused only when the section existed before, has a recorded size and
    // compares equal. The comparison is cheap for untouched order lists, because copies share the
    // same list pointer.
    if (before && known != sectionSizes_.end() && *before == s)
      size = known->second;
    else
      size = sectionSize(s);
    sizes[name] = size;
    total += size - kEmptySectionSize;
  }
  uint64_t intros = 0;
  if (p->Introductions) {
    // Both records must have a list: after a record without one, introsSize_ is 0 and says nothing
    // about an empty or filled list.
    const bool same = last_ && last_->Introductions && *last_->Introductions == *p->Introductions;
    intros = same ? introsSize_ : introductionsSize(*p->Introductions);
    total += intros - kNoRowsSize;
  }
  // The record and its sizes are replaced together, because the sizes describe exactly this
  // record. The move comes last, as p is still read above.
  last_ = std::move(p);
  sectionSizes_ = std::move(sizes);
  introsSize_ = intros;
  return total;
}

Result<WeddingProject> decodeWeddingProject(std::string_view text, std::string_view path) {
  auto doc = json::parseDocument(text);
  if (!doc) return std::unexpected(doc.error());
  const Json& obj = *doc;
  // Null and objects are let through, which leaves array, string, bool and number for the error
  // text.
  if (!obj.is_null() && !obj.is_object()) {
    return fail(std::string("json: cannot unmarshal ") + (obj.is_array() ? "array" : obj.is_string() ? "string"
                                                          : obj.is_boolean() ? "bool" : "number") +
                " into a wedding project");
  }
  // One known member is enough to pass: {"slug": "x"} goes on to be read, {} is refused.
  bool any = false;
  for (auto key : kProjectMembers) any = any || json::findMember(obj, key) != nullptr;
  if (!any) return fail("not a wedding project file: " + std::string(path));

  WeddingProject p;
  if (auto r = readFields(obj, member("name", p.Name), member("weddingDate", p.WeddingDate), member("slug", p.Slug),
                          member("rootDir", p.RootDir), member("projectFile", p.ProjectFile),
                          member("updatedAt", p.UpdatedAt), member("primaryColorHex", p.PrimaryColorHex),
                          member("primaryColorLabel", p.PrimaryColorLabel),
                          member("secondaryColorHex", p.SecondaryColorHex),
                          member("secondaryColorLabel", p.SecondaryColorLabel),
                          member("syncUplightColor", p.SyncUplightColor));
      !r)
    return std::unexpected(r.error());
  if (const Json* sections = json::memberValue(obj, "sections")) {
    if (auto r = json::expectObject(*sections, "sections"); !r) return std::unexpected(r.error());
    // Names are taken as the file has them, including ones the section table does not list. One
    // bad section fails the whole read.
    for (auto it = sections->begin(); it != sections->end(); ++it) {
      auto s = readSection(it.value(), it.key());
      if (!s) return std::unexpected(s.error());
      p.Sections[it.key()] = std::move(*s);
    }
  }
  // Without this member the lighting keeps its empty ActiveScene, which the defaults step takes as
  // its sign to fill the block.
  if (const Json* l = json::findMember(obj, "lighting"); l) {
    if (auto r = readLighting(*l, p.Lighting); !r) return std::unexpected(r.error());
  }
  if (const Json* b = json::findMember(obj, "boothTV"); b) {
    if (auto r = readBoothTV(*b, p.BoothTV); !r) return std::unexpected(r.error());
  }
  auto intros = readIntroItems(obj, "introductions");
  if (!intros) return std::unexpected(intros.error());
  p.Introductions = std::move(*intros);
  return p;
}

// The order of steps matters. The file path comes first because the root may be derived from it,
// the root comes before the section and slideshow folders built on it, and the primary colour
// comes before the lighting that copies it.
void applyProjectFileDefaults(WeddingProject& p, const std::string& path) {
  p.ProjectFile = cleanPath(path);
  // A project written on another platform may carry a root that is no path here.
  if (!isAbsolute(p.RootDir)) p.RootDir.clear();
  // For example, a root of "C:\Weddings" was cleared just above and is now replaced by the folder
  // the project file lies in.
  if (p.RootDir.empty()) p.RootDir = pathDir(p.ProjectFile);

  // Moves the old section name to the new one; if both exist, the "Dance Party" entry wins and the
  // old one is dropped. This must run before the table loop below, which would otherwise create a
  // default "Dance Party" and so hide the old data.
  if (auto old = p.Sections.find("Open Dancing"); old != p.Sections.end()) {
    if (!p.Sections.contains("Dance Party")) p.Sections["Dance Party"] = old->second;
    p.Sections.erase("Open Dancing");
  }
  // A folder cleared here stays empty: the loop below assigns default folders to missing sections,
  // not to sections that are present without a folder.
  for (auto& [name, s] : p.Sections) {
    if (!isAbsolute(s.FolderPath)) s.FolderPath.clear();
  }
  for (const auto& info : kSections) {
    const std::string name(info.name);
    auto it = p.Sections.find(name);
    if (it == p.Sections.end()) {
      SectionProjectData s;
      s.FolderPath = joinPath(p.RootDir, info.folder);
      // The older folder is chosen when the new one is not on disk and the older one is. If
      // neither exists, the new path stands, though nothing has created it yet.
      if (name == "Dance Party" && !isExistingDirectory(s.FolderPath)) {
        const std::string older = joinPath(p.RootDir, kOpenDancingFolder);
        if (isExistingDirectory(older)) s.FolderPath = older;
      }
      s.TransitionMode = std::string(info.defaultMode);
      it = p.Sections.emplace(name, std::move(s)).first;
    }
    // Runs for sections from the file and for new ones alike, so both end up with a normalized
    // mode and source.
    normalizeSectionEntry(it->second, name);
  }

  // Colour and label are set as a pair so that they match. A label stored without a colour is
  // overwritten, while a colour stored without a label is left alone.
  if (p.PrimaryColorHex.empty()) {
    p.PrimaryColorHex = std::string(kDefaultPrimaryColorHex);
    p.PrimaryColorLabel = std::string(kDefaultPrimaryColorLabel);
  }
  if (p.SecondaryColorHex.empty()) {
    p.SecondaryColorHex = std::string(kDefaultSecondaryColorHex);
    p.SecondaryColorLabel = std::string(kDefaultSecondaryColorLabel);
  }

  // An empty scene stands for a block that was never filled, so the other values set here are
  // overwritten even if the file had them. With a scene present nothing is touched, and a stored
  // brightness of 0 stays 0.
  if (p.Lighting.ActiveScene.empty()) {
    p.Lighting.ActiveScene = "Dinner / Warm";
    p.Lighting.MasterBrightness = 100;
    p.Lighting.UplightColor = "Warm Amber";
    p.Lighting.WeddingColorHex = p.PrimaryColorHex;
    p.Lighting.UplightColorLock = true;
  }

  auto& b = p.BoothTV;
  b.Mode = vc::boothtv::NormalizeMode(b.Mode);
  if (b.Mode.empty()) b.Mode = "graphic";
  // Anything other than exactly "cover" becomes "contain", an empty value included.
  b.FitMode = b.FitMode == "cover" ? "cover" : "contain";
  b.DancePreset = vc::boothtv::NormalizeDancePreset(b.DancePreset);
  b.RomancePreset = vc::boothtv::NormalizeRomancePreset(b.RomancePreset);
  // Fills in an absent value only; a stored false is kept.
  if (!b.RomanceShowNames) b.RomanceShowNames = true;
  b.VisualSpeed = vc::boothtv::ClampVisualSpeed(b.VisualSpeed);
  b.GraphicStyle = vc::boothtv::NormalizeGraphicStyle(b.GraphicStyle);
  if (!b.ShowWeddingDate) b.ShowWeddingDate = true;
  b.NameSizePercent = vc::boothtv::ClampNameSizePercent(b.NameSizePercent);
  b.FontStyle = vc::boothtv::NormalizeFontStyle(b.FontStyle);
  b.NameLayout = vc::boothtv::NormalizeNameLayout(b.NameLayout);
  b.Connector = vc::boothtv::NormalizeConnector(b.Connector);
  if (b.SlideshowDir.empty()) b.SlideshowDir = tvSlideshowFolder(p.RootDir);
  // Zero, which is also the value of an absent member, and negatives become 6; there is no upper
  // limit here.
  if (b.SlideSeconds < 1) b.SlideSeconds = 6;
}

Result<WeddingProject> readWeddingProjectFile(const std::string& path) {
  auto text = readRegularFile(path);
  if (!text) return std::unexpected(text.error());
  auto p = decodeWeddingProject(*text, path);
  if (!p) return p;
  applyProjectFileDefaults(*p, path);
  return p;
}

// Takes the record by value, so the new time stamp goes into the file and not into the caller's
// record.
VoidResult writeWeddingProjectFile(WeddingProject p, uint64_t sequence, const Clock& clock) {
  if (p.ProjectFile.empty()) return fail("no project file path");
  // Must come before encoding, or the text would carry the previous time.
  p.UpdatedAt = formatLocalRFC3339(clock.wallNow());
  const std::string dir = pathDir(p.ProjectFile);
  const std::string text = encodeWeddingProject(p);
  // Checked before any folder is made, so a refused project leaves the disk untouched.
  if (auto fits = checkReadBackSize(p.ProjectFile, text.size()); !fits) return fits;
  if (auto r = makeFolders(dir); !r) return r;
  return writeFileAtomic(p.ProjectFile, text, sequence, 0644);
}

}  // namespace vc::app
