#pragma once
// The server's routes as one table of data. Command routes run through one executor (decode
// the body, call the entry, answer with the state or a small object); the few routes that stream,
// serve files or keep presence name a hand-written handler instead. The rows live by area in
// routes_*.cpp (pages, state and queue, playback, projects, lighting, Booth TV, introductions and
// pads, Spotify), written with the helpers of route_kit.h; route_table.cpp puts them together.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/introductions.h"
#include "common/error.h"
#include "common/json_read.h"
#include "server/actions.h"

namespace vc::server {

// How a route treats its request body.
enum class BodyRule {
  None,     // not read
  Strict,   // a body that does not decode answers 400 {"error": badBody}
  Ignored,  // a body that does not decode counts as {} (so every member of its record is optional)
  Bare,     // a body that does not decode answers 400 without a body
};

// What the route does when its entry is empty.
enum class WhenEmpty {
  Skip,      // leaves the call out and answers as after success
  Required,  // StartServer refuses an Actions record without it
  Fail,      // answers emptyStatus {"error": emptyMessage} (plain text for non-JSON routes)
  Custom,    // the route's own rule (an empty record, a fallback entry, a default reply)
};

enum class Reply {
  State,      // 200 with the whole console state
  NoContent,  // 204
  Object,     // 200 with a small record of its own
  Handler,    // written by a hand-written handler (files, streams, pages, presence)
};

// Routes answered by hand-written handlers.
enum class Special {
  None,
  Index,
  Events,
  Closing,
  Exit,
  Upload,
  SaveGraphic,
  TVGraphic,
  TVSlide,
  IntroAudio,
  FloralBackground,
  TVPage,
  EmbeddedAsset,
  Fonts,
  DmxStream,
  OpenURL,
  Colors,
  ColorGuidePage,
};

// What a command call came to.
struct CallResult {
  // Refused: the request's values cannot be taken (400, whatever the route's error status).
  enum Kind { Done, BadBody, Empty, Failed, Refused } kind = Done;
  Error error;
  std::optional<std::string> reply;  // JSON of an Object reply
};

struct RouteSpec;
using RouteCall = std::function<CallResult(const RouteSpec&, const Actions&, const json::Json& body)>;

// Command bodies are small JSON objects; anything longer is refused with 413 before it is read.
inline constexpr size_t kCommandBodyLimit = 1 << 20;
// The introduction list carries every row's names and script: as much as the project file keeps.
inline constexpr size_t kIntroListBodyLimit = vc::app::kIntroListLimit;

struct RouteSpec {
  std::string_view method;
  std::string_view path;
  BodyRule body = BodyRule::None;
  std::string_view badBody;  // the fixed 400 message of a Strict body
  size_t bodyLimit = kCommandBodyLimit;
  std::string_view entry;    // name of the Actions entry the route calls ("" for none)
  WhenEmpty whenEmpty = WhenEmpty::Skip;
  int emptyStatus = 0;
  std::string_view emptyMessage;
  Reply reply = Reply::State;
  int errorStatus = 400;  // status of the entry's error; 0: the error is not reported
  Special special = Special::None;
  std::string_view asset;  // embedded file of an EmbeddedAsset route
  RouteCall call;          // command routes only
  std::function<bool(const Actions&)> present;  // whether the entry is filled
};

// The table, built once. Any thread.
const std::vector<RouteSpec>& routeTable();

// Names of the entries that the table marks required and `actions` leaves empty.
std::vector<std::string> missingRequiredEntries(const Actions& actions);

}  // namespace vc::server
