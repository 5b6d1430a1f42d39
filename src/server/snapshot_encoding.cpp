#include "server/snapshot_encoding.h"

#include <charconv>

#include "common/json_writer.h"
#include "server/records_json.h"

namespace vc::server {

namespace {

// Bytes copied as they are: printable ASCII without the quote, backslash and the HTML-unsafe
// characters. Everything else goes through the shared escaper.
constexpr bool plain(unsigned char c) {
  return c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
}

}  // namespace

void appendJsonStringFast(std::string& out, std::string_view s) {
  out += '"';
  std::string escaped;
  size_t i = 0;
  while (i < s.size()) {
    size_t start = i;
    while (i < s.size() && plain(static_cast<unsigned char>(s[i]))) ++i;
    out.append(s.data() + start, i - start);
    if (i == s.size()) break;
    // A run of other bytes ends at the next plain ASCII byte, which never sits inside a UTF-8
    // sequence, so the shared escaper sees every sequence whole.
    start = i;
    while (i < s.size() && !plain(static_cast<unsigned char>(s[i]))) ++i;
    escaped.clear();
    appendJsonString(escaped, s.substr(start, i - start));
    out.append(escaped, 1, escaped.size() - 2);
  }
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

std::string encodeStateSnapshot(const StateSnapshot& snapshot) {
  if (!snapshot.queue || snapshot.queue->empty()) return toJson(snapshot);
  JsonWriter w;
  size_t queueAt = 0;
  writeSnapshot(w, snapshot, &queueAt);
  const std::string& rest = w.str();
  if (rest.compare(queueAt, 4, "null") != 0) return toJson(snapshot);  // never expected; stay correct
  std::string out;
  out.reserve(rest.size() + snapshot.queue->size() * 192);
  out.append(rest, 0, queueAt);
  appendTrackList(out, *snapshot.queue);
  out.append(rest, queueAt + 4);
  return out;
}

}  // namespace vc::server
