// Voices for the introductions: the stored voice, the voice list and test, generating one row's
// clip or every stale clip through the text-to-speech service, attaching an own file, clearing
// and test-playing a row's clip. Service calls and file work run with the application lock
// released; each clip's outcome is recorded on the live row, looked up again by id.
#include <chrono>
#include <filesystem>
#include <span>
#include <sys/stat.h>

#include "app/app_state.h"
#include "audio/sfx.h"
#include "common/file_writer.h"
#include "common/path_clean.h"
#include "common/strings.h"

namespace vc::app {

namespace {

constexpr const char* kVoiceTestLine = "Ladies and gentlemen, please give a warm welcome to our wedding party!";
constexpr const char* kVoiceTestFile = "vowcaster_voice_test.mp3";
constexpr const char* kErrNoService = "text-to-speech service unavailable";
constexpr const char* kErrEnterKey = "enter your ElevenLabs API key first";

int64_t unixMillis(const Clock& clock) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow().time_since_epoch()).count();
}

// An empty path, a failed stat and a directory all count as no clip, so a row whose file was
// deleted outside the application is generated again by the batch.
bool clipPresent(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The members that make a row's script: a row whose members still match its copy taken when its
// generation started may take the spoken text as its script.
bool sameScriptSource(const IntroItem& a, const IntroItem& b) {
  return a.Kind == b.Kind && a.Role == b.Role && a.Include1 == b.Include1 && a.Include2 == b.Include2 &&
         a.Name1 == b.Name1 && a.Name2 == b.Name2 && a.Script == b.Script && a.ScriptEdited == b.ScriptEdited;
}

// One clip of a batch: its order number among the included rows and the row as it was then.
struct genTarget {
  int64_t order = 0;
  IntroItem row;
};

}  // namespace

VoidResult AppState::UpdateIntroVoiceConfig(const std::string& rawKey, const std::string& rawVoiceId,
                                            const std::string& rawVoiceName) {
  if (refused()) return fail(kErrShuttingDown);
  const std::string key = trimSpace(rawKey);
  auto changed = changeSettingsText([&] {
    data_.Settings.ElevenLabsVoiceID = trimSpace(rawVoiceId);
    data_.Settings.ElevenLabsVoiceName = trimSpace(rawVoiceName);
    data_.StatusMessage = "Saved ElevenLabs AI Voice settings";
  });
  if (!changed) return std::unexpected(changed.error());
  // A blank key keeps the stored one (the console never holds it). A store that cannot take the
  // key says so on the status line.
  SetTextToSpeechKey(key);
  return {};
}

Result<std::vector<ElevenLabsVoice>> AppState::FetchElevenLabsVoices(const std::string& rawKey) {
  if (refused()) return fail(kErrShuttingDown);
  std::string key = trimSpace(rawKey);
  // The typed key wins, so a key can be tried before it is saved. The stored one is read under the
  // lock, which is gone before the service is called.
  if (key.empty()) {
    std::lock_guard lk(mu_);
    key = trimSpace(data_.Settings.ElevenLabsAPIKey);
  }
  if (key.empty()) return fail(kErrEnterKey);
  if (!tts_) return fail(kErrNoService);
  return tts_->ListVoices(key);
}

// Plays a clip that is not part of the introduction run. It passes no end callback, so nothing
// would later release a run whose clip this one replaced; the run is therefore released here, but
// only once the new clip has started. A failed start returns early and leaves the run's state and
// talk-over as they were.
Result<int> AppState::playClipOutsideRun(const std::string& path) {
  auto played = player_.playIntroClip(path, nullptr, true);
  if (!played) return played;
  // The run's clip, if one played, has been replaced: its talk-over goes with it.
  bool owned = false;
  {
    std::lock_guard lk(mu_);
    if (data_.IntroRun.playing()) owned = data_.IntroRun.release();
  }
  if (owned) player_.SetTalkOver(false);
  return played;
}

// Key and voice fall back to the stored ones separately, so a typed voice can be tested with the
// stored key. The reply goes through a file because the player takes a path.
VoidResult AppState::TestElevenLabsVoice(const std::string& rawKey, const std::string& rawVoiceId) {
  if (refused()) return fail(kErrShuttingDown);
  std::string key = trimSpace(rawKey), voice = trimSpace(rawVoiceId);
  {
    std::lock_guard lk(mu_);
    if (key.empty()) key = trimSpace(data_.Settings.ElevenLabsAPIKey);
    if (voice.empty()) voice = trimSpace(data_.Settings.ElevenLabsVoiceID);
  }
  auto clip = tts_ ? tts_->Speak(key, voice, kVoiceTestLine) : Result<std::string>(fail(kErrNoService));
  if (!clip) {
    setStatus("Voice test failed: " + clip.error().message());
    return std::unexpected(clip.error());
  }
  auto dir = paths_.privateDir();
  if (!dir) return std::unexpected(dir.error());
  const std::string path = (*dir / kVoiceTestFile).string();
  if (auto w = writeFileAtomic(path, *clip, 0644); !w) return w;
  player_.InvalidateSFXCache(path);  // the same name holds a new clip
  if (auto played = playClipOutsideRun(path); !played) {
    setStatus("Voice playback error: " + played.error().message());
    return std::unexpected(played.error());
  }
  setStatus("Playing ElevenLabs voice test...");
  return {};
}

// Turns one row into a saved clip: speak it, check that it decodes, write the file, load it in the
// player, and only then point the live row at it. A failure before that last step leaves the row's
// clip as it was. The row argument is a copy from before the service call, so the live row is
// found again by id and compared with it. Call this without the application lock, which it takes
// itself.
VoidResult AppState::generateAndSaveSingleIntro(const std::string& id, int64_t order, const std::string& key,
                                                const std::string& voiceId, const IntroItem& row) {
  const std::string spoken = EffectiveIntroScript(row);
  auto clip = tts_ ? tts_->Speak(key, voiceId, spoken) : Result<std::string>(fail(kErrNoService));
  if (clip) {
    // A reply the player could not play must not replace a clip or be reported as generated.
    auto decoded = vc::audio::decodeSFXBytes(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(clip->data()), clip->size()), ".mp3");
    if (!decoded) clip = wrapError("ElevenLabs returned audio that cannot be played", decoded.error());
  }
  if (!clip) {
    setStatus("AI Voice error: " + clip.error().message());
    return std::unexpected(clip.error());
  }

  auto dir = introductionsDir();
  if (!dir) return std::unexpected(dir.error());
  std::string path;
  {
    std::lock_guard lk(mu_);
    path = uniqueIntroClipPath(dir->string(), order, row, data_.Intros);
  }
  if (auto w = writeFileAtomic(path, *clip, 0644); !w) return wrapError("save intro mp3", w.error());
  if (auto r = player_.ReloadSFXFile(path); !r) {
    setStatus("AI Voice error: " + r.error().message());
    return r;
  }

  const std::string name = pathBase(path);
  std::string replaced;
  auto edited = editProject([&] {
    if (IntroItem* live = data_.introByIdLocked(id)) {
      // Both old values are read before the fields are overwritten, because they decide below
      // whether the old file may go. The path is cleaned for the comparison with the new one.
      const std::string previous = live->AudioPath.empty() ? std::string() : cleanPath(live->AudioPath);
      const bool previousAI = live->AudioSource == "ai";
      // Edits made while the clip was spoken stay; the clip's own text is still recorded, so the
      // row then shows as modified.
      if (sameScriptSource(*live, row)) live->Script = spoken;
      live->GeneratedScript = spoken;
      live->AudioPath = path;
      live->AudioName = name;
      live->AudioSource = "ai";
      live->AudioUpdatedAt = unixMillis(clock_);
      live->AudioReady = true;
      live->Modified = IsIntroModified(*live);
      // Only a generated clip under another path is a candidate: an attached file belongs to the
      // user. The rows are passed after this one has moved to the new path, so it no longer counts
      // as using the old one.
      if (!previous.empty() && previous != path && previousAI &&
          introClipDeletable(previous, dir->string(), data_.Intros))
        replaced = previous;
    }
    if (data_.Project) data_.Project->Introductions = data_.Intros;
    data_.StatusMessage = "Generated AI voice: " + name;
  });
  if (!edited) {  // the row keeps its clip; the new one is nobody's
    std::error_code ec;
    std::filesystem::remove(path, ec);
    player_.InvalidateSFXCache(path);
    return edited;
  }
  // The old file goes only after the edit has succeeded, as until then the row still names it.
  if (!replaced.empty()) {
    std::error_code ec;
    std::filesystem::remove(replaced, ec);
    player_.InvalidateSFXCache(replaced);
  }
  autoSaveProjectQuiet();
  return {};
}

VoidResult AppState::GenerateIntroVoice(const std::string& id, const std::string& rawScript) {
  if (refused()) return fail(kErrShuttingDown);
  std::string key, voice;
  IntroItem row;
  int64_t order = 0;
  {
    std::lock_guard lk(mu_);
    key = trimSpace(data_.Settings.ElevenLabsAPIKey);
    voice = trimSpace(data_.Settings.ElevenLabsVoiceID);
    int64_t included = 0, listPos = 0;
    IntroItem* live = nullptr;
    // Both counts include the row itself, as they rise before the id is compared. With rows
    // checked, unchecked, checked, the third has included 2 and listPos 3 and gets order 2; the
    // second has included 1 and listPos 2 and, being unchecked, gets order 2 from its list
    // position.
    for (IntroItem& r : data_.Intros) {
      ++listPos;
      if (r.Include) ++included;
      if (r.ID == id) {
        live = &r;
        break;
      }
    }
    if (!live) return fail("introduction row not found");
    // A blank script keeps the row's own text. Text equal to the automatic script, blanks at the
    // ends aside, does not count as edited.
    if (const std::string script = trimSpace(rawScript); !script.empty()) {
      live->Script = script;
      live->ScriptEdited = script != trimSpace(BuildAutoIntroScript(*live));
      live->Modified = IsIntroModified(*live);
    }
    order = live->Include ? included : listPos;
    data_.IntroVoice.startRow(id, live->Role);
    // Copied after the script change, so that the later comparison with the live row sees only
    // edits made during generation.
    row = *live;
  }
  // Runs unlocked, since it takes the lock itself. endRow() then follows success and failure
  // alike, or the row would stay marked as in progress.
  auto result = generateAndSaveSingleIntro(id, order, key, voice, row);
  std::lock_guard lk(mu_);
  data_.IntroVoice.endRow();
  return result;
}

VoidResult AppState::GenerateAllIntroVoices() {
  if (refused()) return fail(kErrShuttingDown);
  std::string key, voice;
  std::vector<genTarget> included;
  {
    std::lock_guard lk(mu_);
    // The busy check and startBatch() share one lock hold, so two batches cannot both pass it. The
    // key and voice are checked before the batch is marked, so these early returns have nothing to
    // undo.
    if (data_.IntroVoice.busy()) return fail("AI voice generation is already in progress");
    for (const IntroItem* r : data_.includedIntrosLocked())
      included.push_back({static_cast<int64_t>(included.size()) + 1, *r});
    if (included.empty()) return fail("no checked introductions to generate");
    key = trimSpace(data_.Settings.ElevenLabsAPIKey);
    voice = trimSpace(data_.Settings.ElevenLabsVoiceID);
    if (key.empty()) return fail(kErrEnterKey);
    if (voice.empty()) return fail("select an ElevenLabs voice (or enter a Voice ID) first");
    data_.IntroVoice.startBatch();
  }
  // Each return after startBatch() goes through this, or later batches would be refused as busy.
  // Passing no status keeps the message already on the line.
  auto finish = [this](std::optional<std::string> status) {
    std::lock_guard lk(mu_);
    data_.IntroVoice.reset();
    if (status) data_.StatusMessage = std::move(*status);
  };

  // Which clips are missing or stale (the files are looked at with the lock released).
  std::vector<genTarget> targets;
  for (genTarget& t : included) {
    const bool present = !t.row.AudioPath.empty() && clipPresent(t.row.AudioPath);
    if (!present || IsIntroModified(t.row)) targets.push_back(t);
  }
  const auto total = targets.size();
  if (targets.empty()) {
    finish("All " + std::to_string(included.size()) + " checked introductions are up to date (0 credits used)");
    return {};
  }

  for (size_t i = 0; i < total; ++i) {
    genTarget& t = targets[i];
    {
      std::lock_guard lk(mu_);
      // The row as it reads now: text edited while earlier clips were made is what gets spoken.
      if (const IntroItem* live = data_.introByIdLocked(t.row.ID)) t.row = *live;
      data_.IntroVoice.nextClip(t.row.ID, t.row.Role, i + 1, total);
    }
    // The first failure ends the batch. Clips made so far stay recorded, so the next batch can
    // skip those still present and unmodified.
    if (auto r = generateAndSaveSingleIntro(t.row.ID, t.order, key, voice, t.row); !r) {
      finish(std::nullopt);
      return r;
    }
  }
  // With 5 checked rows of which 2 are stale, total is 2 and skipped is 3, giving "Generated 2 AI
  // voice(s) (3 unchanged skipped)".
  const size_t skipped = included.size() - total;
  finish(skipped == 0 ? "Generated " + std::to_string(total) + " offline AI voice introductions"
                      : "Generated " + std::to_string(total) + " AI voice(s) (" + std::to_string(skipped) +
                            " unchanged skipped)");
  return {};
}

// The picker can stay open for a long time, so no lock is held across it. The role read beforehand
// serves only its title, and the row is looked up afresh for the edit.
VoidResult AppState::AttachIntroAudio(const std::string& id) {
  if (refused()) return fail(kErrShuttingDown);
  if (spotify_) spotify_->ParkWindow();
  std::string role = "Introduction";
  {
    std::lock_guard lk(mu_);
    if (const IntroItem* r = data_.introByIdLocked(id)) role = r->Role;
  }
  auto picked = dialogs_ ? dialogs_->PickSingleAudioFile("Attach Audio for " + role + " — Vowcaster")
                         : Result<std::string>(fail("audio file picker unavailable"));
  if (!picked) return std::unexpected(picked.error());
  if (picked->empty()) return {};
  const std::string path = cleanPath(*picked);
  // The file is loaded before the row changes, so one the player cannot load is not attached.
  if (auto r = player_.ReloadSFXFile(path); !r) return r;
  auto edited = editProject([&] {
    IntroItem* r = data_.introByIdLocked(id);
    if (!r) return false;
    r->AudioPath = path;
    r->AudioName = pathBase(path);
    // Any source but "ai" keeps a later generation from deleting this file. The generated text is
    // cleared because no spoken script belongs to the recording.
    r->AudioSource = "manual";
    r->GeneratedScript.clear();
    r->AudioUpdatedAt = unixMillis(clock_);
    r->AudioReady = true;
    r->Modified = false;
    if (data_.Project) data_.Project->Introductions = data_.Intros;
    data_.StatusMessage = "Attached " + r->AudioName + " to " + r->Role;
    return true;
  });
  if (!edited) return std::unexpected(edited.error());
  if (!*edited) return {};
  autoSaveProjectQuiet();
  return {};
}

// Forgets the clip without deleting its file. The path is saved before the fields are cleared,
// since the player's cached copy is dropped by that path once the edit has succeeded.
VoidResult AppState::ClearIntroAudio(const std::string& id) {
  if (refused()) return fail(kErrShuttingDown);
  std::string previous;
  auto edited = editProject([&] {
    IntroItem* r = data_.introByIdLocked(id);
    if (!r) return false;
    previous = r->AudioPath;
    r->AudioPath.clear();
    r->AudioName.clear();
    r->AudioSource.clear();
    r->GeneratedScript.clear();
    r->AudioUpdatedAt = 0;
    r->AudioReady = false;
    r->Modified = false;
    if (data_.Project) data_.Project->Introductions = data_.Intros;
    return true;
  });
  if (!edited) return std::unexpected(edited.error());
  if (!*edited) return {};
  if (!previous.empty()) player_.InvalidateSFXCache(previous);
  autoSaveProjectQuiet();
  return {};
}

VoidResult AppState::TestPlayIntro(const std::string& id) {
  if (refused()) return fail(kErrShuttingDown);
  std::string path, role;
  {
    std::lock_guard lk(mu_);
    if (const IntroItem* r = data_.introByIdLocked(id)) {
      path = r->AudioPath;
      role = r->Role;
    }
  }
  if (trimSpace(path).empty()) return fail("no audio clip attached for " + role);
  if (auto played = playClipOutsideRun(path); !played) {
    setStatus("Intro playback error: " + played.error().message());
    return std::unexpected(played.error());
  }
  setStatus("Testing intro audio: " + role);
  return {};
}

// Returns a copy, so the caller does not touch the row after the lock is gone; an unknown id gives
// an empty path.
std::string AppState::IntroAudioFilePath(const std::string& id) {
  std::lock_guard lk(mu_);
  const IntroItem* r = data_.introByIdLocked(id);
  return r ? r->AudioPath : std::string();
}

}  // namespace vc::app
