#include "server/snapshot_encoding.h"

#include <array>
#include <charconv>

#include "common/json_writer.h"
#include "common/strings.h"
#include "server/records_json.h"

namespace vc::server {

namespace {

// Bytes copied as they are: printable ASCII without the quote, backslash and the HTML-unsafe
// characters. Other ASCII goes through the shared escaper.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x7f; ++c) t[c] = c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
  return t;
}();

// The shared escaper's output for one character, without its quotes.
void appendEscaped(std::string& out, std::string_view ch) {
  const size_t at = out.size();
  appendJsonString(out, ch);
  out.pop_back();
  out.erase(at, 1);
}

}  // namespace

void appendJsonStringFast(std::string& out, std::string_view s) {
  out += '"';
  size_t i = 0, run = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (kPlain[b]) {
      ++i;
      continue;
    }
    size_t len = 1;
    if (b >= 0x80) {
      // Whole UTF-8 sequences are copied as the shared escaper copies them; an invalid byte and
      // the two line separators are escaped.
      const DecodedRune d = decodeRune(s.substr(i));
      len = d.size;
      if (!(d.rune == 0xFFFD && d.size == 1) && d.rune != 0x2028 && d.rune != 0x2029) {
        i += len;
        continue;
      }
    }
    out.append(s.data() + run, i - run);
    appendEscaped(out, s.substr(i, len));
    i += len;
    run = i;
  }
  out.append(s.data() + run, i - run);
  out += '"';
}

void appendTrackList(std::string& out, const std::vector<Track>& tracks) {
  out += '[';
  char digits[24];
  for (size_t i = 0; i < tracks.size(); ++i) {
    const Track& t = tracks[i];
    out += i ? ",{\"path\":" : "{\"path\":";
    appendJsonStringFast(out, t.Path);
    out += ",\"title\":";
    appendJsonStringFast(out, t.Title);
    out += ",\"durationSec\":";
    appendJsonNumber(out, t.DurationSec);
    out += ",\"sampleRate\":";
    auto end = std::to_chars(digits, digits + sizeof digits, t.SampleRate).ptr;
    out.append(digits, end);
    out += '}';
  }
  out += ']';
}

namespace {

// The snapshot's members in their order. With queueAt, the queue is written as null and the
// position of that null is returned there, for the direct queue encoder to fill.
void writeSnapshot(JsonWriter& w, const StateSnapshot& v, size_t* queueAt) {
  auto list = [&w](std::string_view key, const auto& l) {
    w.key(key);
    if (!l) {
      w.null();
      return;
    }
    w.beginArray();
    for (const auto& item : *l) {
      if constexpr (std::is_same_v<std::decay_t<decltype(item)>, bool>)
        w.value(static_cast<bool>(item));
      else
        writeJson(w, item);
    }
    w.endArray();
  };
  w.beginObject();
  w.field("windowTitle", v.windowTitle);
  w.field("activeSection", v.activeSection);
  w.field("playingSection", v.playingSection);
  w.field("playingPath", v.playingPath);
  w.field("playingIndex", v.playingIndex);
  w.field("isLiveMode", v.isLiveMode);
  w.field("autoRemovePlayed", v.autoRemovePlayed);
  w.field("playedCount", v.playedCount);
  if (!v.queueNotice.empty()) w.field("queueNotice", v.queueNotice);
  if (v.queueNoticeSeq != 0) w.field("queueNoticeSeq", v.queueNoticeSeq);
  list("sections", v.sections);
  if (queueAt) {
    w.key("queue");
    *queueAt = w.str().size();
    w.null();
  } else {
    list("queue", v.queue);
  }
  w.field("queueVersion", v.queueVersion);
  w.field("currentIndex", v.currentIndex);
  w.key("audio");
  writeJson(w, v.audio);
  w.key("meter");
  writeJson(w, v.meter);
  w.key("spotify");
  writeJson(w, v.spotify);
  w.key("lighting");
  writeJson(w, v.lighting);
  w.key("boothTV");
  writeJson(w, v.boothTV);
  list("sfxSlots", v.sfxSlots);
  list("sfxActive", v.sfxActive);
  list("houseSFX", v.houseSFX);
  w.key("introductions");
  writeJson(w, v.introductions);
  w.key("project");
  writeJson(w, v.project);
  list("recentProjects", v.recentProjects);
  w.field("statusMessage", v.statusMessage);
  w.endObject();
}

}  // namespace

void writeJson(JsonWriter& w, const StateSnapshot& v) { writeSnapshot(w, v, nullptr); }

namespace {

std::shared_ptr<const std::string> encodeQueue(const std::vector<Track>& queue) {
  // Sized at once: a 9,000-track queue is over a megabyte, and growing into it copies it several
  // times.
  size_t size = 2;
  for (const Track& t : queue) size += t.Path.size() + t.Title.size() + 96;
  auto out = std::make_shared<std::string>();
  out->reserve(size);
  appendTrackList(*out, queue);
  return out;
}

}  // namespace

// The state without its queue is some 30 KB with a full lighting rig and a long introduction
// list; writing into room for it at once saves growing into it on every poll.
constexpr size_t kStateTextReserve = 48 << 10;

std::shared_ptr<const std::string> QueueJsonCache::encode(const StateSnapshot& snapshot) {
  const auto& list = snapshot.queue;
  if (snapshot.queueVersion != 0) {
    std::lock_guard lk(mu_);
    if (list == list_ && snapshot.queueVersion == version_) return json_;
  }
  auto json = encodeQueue(*list);
  if (snapshot.queueVersion != 0) {
    // The last encoded wins: polls after a change all carry the new version.
    std::lock_guard lk(mu_);
    list_ = list;
    version_ = snapshot.queueVersion;
    json_ = json;
  }
  return json;
}

EncodedState encodeStateParts(const StateSnapshot& snapshot, QueueJsonCache* cache) {
  EncodedState e;
  if (!snapshot.queue || snapshot.queue->empty()) {
    e.text = toJson(snapshot);
    return e;
  }
  JsonWriter w;
  w.reserve(kStateTextReserve);
  writeSnapshot(w, snapshot, &e.queueAt);
  e.text = std::move(w).str();
  if (e.text.compare(e.queueAt, 4, "null") != 0) {  // never expected; stay correct
    e.text = toJson(snapshot);
    return e;
  }
  e.text.erase(e.queueAt, 4);
  e.queue = cache ? cache->encode(snapshot) : encodeQueue(*snapshot.queue);
  return e;
}

std::string encodeStateSnapshot(const StateSnapshot& snapshot) {
  EncodedState e = encodeStateParts(snapshot, nullptr);
  if (e.queue) e.text.insert(e.queueAt, *e.queue);
  return std::move(e.text);
}

}  // namespace vc::server
