#pragma once
// The introductions of the wedding party: the row record, the default lineup, the sentence spoken
// for each row, clip file names and folder, the normalisation of rows read from a project or sent
// by the console, and the two settings of the live run (cooldown and announcement boost).
// Pure functions unless a comment says otherwise; the live list itself is guarded by the
// application lock.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "common/json_read.h"
#include "common/paths.h"

namespace vc {
class JsonWriter;
}

namespace vc::app {

struct IntroItem {
  std::string ID;
  std::string Kind;
  std::string Role;
  bool Include = false;
  bool Include1 = false;
  std::string Label1;
  std::string Name1;
  bool Include2 = false;
  std::string Label2;
  std::string Name2;
  std::string Script;
  bool ScriptEdited = false;
  std::string GeneratedScript;
  std::string AudioPath;
  std::string AudioName;
  std::string AudioSource;  // "ai" or "manual"
  int64_t AudioUpdatedAt = 0;  // Unix milliseconds
  std::string AudioURL;
  bool AudioReady = false;
  bool Modified = false;
  bool operator==(const IntroItem&) const = default;
};

// The 19 rows of a new project; only the grand entrance is included, named after the couple.
std::vector<IntroItem> DefaultWeddingIntros(std::string_view coupleName);

// The sentence written from the row's kind, names and include flags.
std::string BuildAutoIntroScript(const IntroItem& row);
// The trimmed script, or the automatic one when that is empty.
std::string EffectiveIntroScript(const IntroItem& row);
// The names a row announces, for file names and status texts.
std::string IntroDisplayNames(const IntroItem& row);
// A generated clip whose script no longer matches the row's effective script.
bool IsIntroModified(const IntroItem& row);

// Letters (L*) and decimal digits (Nd) of every script.
bool isLetterOrDigitRune(char32_t r);

// Letters and digits kept, every other run one "_", "&"/"+" spelled "and", at most 72 bytes cut
// at a character boundary.
std::string sanitizeIntroFilenamePart(std::string_view text);
// "%02d_Introduction_%s_%s.mp3" (position, role part, names part), or without the names part.
std::string BuildIntroMP3Filename(int64_t position, const IntroItem& row);

// Defaults filled in, audio facts checked against the disk (blocking: stats the clip files).
// No list at all gives the default lineup; an empty list stays empty.
std::vector<IntroItem> normalizeIntroItems(const std::optional<std::vector<IntroItem>>& rows,
                                           std::string_view coupleName);

// The clip folder: projectRoot/introductions, else <config>/Vowcaster/introductions, else
// <temp>/Vowcaster/introductions; created (0755) on every call. Blocking.
Result<std::filesystem::path> introductionsDirFor(std::string_view projectRoot, const Paths& paths);
// Any thread. The same folder's path, nothing created.
std::filesystem::path introductionsFolderFor(std::string_view projectRoot, const Paths& paths);

// Rows posted by the console, merged onto the live rows before normalisation. The console cannot
// set a clip: "audioPath" and "audioSource" come from the live row of the same id (the first
// posted row of an id only); new rows carry none. A blank "generatedScript" or zero
// "audioUpdatedAt" keeps the live value.
std::vector<IntroItem> mergeIntroEdits(const std::vector<IntroItem>& current, std::vector<IntroItem> incoming);

// A file name of the clip pattern ("NN_Introduction_....mp3").
bool isIntroClipFileName(std::string_view name);
// Whether a replaced clip may be deleted: it lies directly in introDir, has a clip name, and no
// row of `rows` (the list after the change) refers to it.
bool introClipDeletable(std::string_view path, std::string_view introDir, const std::vector<IntroItem>& rows);
// The clip path for a row in dir; when another row already refers to that file, "_2", "_3", ...
// is added before ".mp3" so that two rows never write the same file.
std::string uniqueIntroClipPath(std::string_view dir, int64_t position, const IntroItem& row,
                                const std::vector<IntroItem>& rows);

// Cooldown between spacebar triggers, 0..60 s; unset counts as 5.
constexpr int64_t kDefaultIntroSpacebarCooldown = 5;
int64_t ClampIntroSpacebarCooldown(int64_t seconds);
int64_t EffectiveIntroSpacebarCooldown(std::optional<int64_t> stored);
std::string IntroCooldownStatus(int64_t seconds);
// Announcement gain boost as stored in the settings, -6..12 dB.
int64_t ClampIntroBoostDB(int64_t db);
std::string IntroBoostStatus(int64_t db);

// JSON of one row (project file and console): keys in their fixed order, optional ones omitted.
void writeIntroItemJson(JsonWriter& w, const IntroItem& row);
// A list of rows; an empty list is written as [] (a missing list means the default lineup).
void writeIntroItemsJson(JsonWriter& w, const std::vector<IntroItem>& rows);
// The list's share of the project file, as written there. The console may post a list this long;
// one that encodes longer is refused, so the project file can still be opened again.
inline constexpr size_t kIntroListLimit = 16 << 20;
// Any thread. "introductions list too large to save (over 16 MiB)" for such a list.
VoidResult checkIntroListSize(const std::vector<IntroItem>& rows);
// One row from an object; a member of the wrong type is an error.
Result<IntroItem> readIntroItem(const json::Json& obj);
// The list under `key` of obj: absent or null gives nothing (the default lineup applies).
Result<std::optional<std::vector<IntroItem>>> readIntroItems(const json::Json& obj, std::string_view key);

}  // namespace vc::app
