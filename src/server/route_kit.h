#pragma once
// What the route table's area files (routes_*.cpp) share: the call helpers, the request records
// more than one area reads, and `with`/`bodiless`/`calls`, which tie a route to the Actions entry
// it calls. A route names its entry once, as a member pointer: the entry's name, the test whether
// it is filled and the function the route's call receives all come from that member, so a route
// cannot report one entry and call another. Only the route table includes this file.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "server/actions.h"
#include "server/records_json.h"
#include "server/route_table.h"

// Rows name only the columns that differ from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vc::server::routes {

// ---- request records read by more than one area ----

struct SectionReq { std::string section; };
// A section name that may be left out: empty means the active section.
struct SectionOrActiveReq { std::string section; };
struct IntSecondsReq { int64_t seconds = 0; };
struct EnabledReq { bool enabled = false; };
struct BrightnessReq { int64_t brightness = 0; };
struct IndexReq { int64_t index = 0; };

inline VoidResult readJson(const json::Json& j, SectionReq& r) { return readFields(j, member("section", r.section)); }
inline VoidResult readJson(const json::Json& j, SectionOrActiveReq& r) {
  return readFields(j, optionalMember("section", r.section));
}
inline VoidResult readJson(const json::Json& j, IntSecondsReq& r) { return readFields(j, member("seconds", r.seconds)); }
inline VoidResult readJson(const json::Json& j, EnabledReq& r) { return readFields(j, member("enabled", r.enabled)); }
inline VoidResult readJson(const json::Json& j, BrightnessReq& r) {
  return readFields(j, member("brightness", r.brightness));
}
inline VoidResult readJson(const json::Json& j, IndexReq& r) { return readFields(j, member("index", r.index)); }

// ---- call results ----

inline CallResult ok() { return {}; }
inline CallResult failed(const Error& e) { return {CallResult::Failed, e, std::nullopt}; }
inline CallResult refusedInput(const Error& e) { return {CallResult::Refused, e, std::nullopt}; }
inline CallResult badBodyResult() { return {CallResult::BadBody, Error(), std::nullopt}; }
inline CallResult emptyResult() { return {CallResult::Empty, Error(), std::nullopt}; }
inline CallResult check(const VoidResult& r) { return r ? ok() : failed(r.error()); }
template <class T>
CallResult check(const Result<T>& r) {
  return r ? ok() : failed(r.error());
}
inline CallResult objectReply(std::string json) { return {CallResult::Done, Error(), std::move(json)}; }

// ---- the entry a route calls ----

template <class Sig>
bool isFilled(const std::function<Sig>& f) {
  return static_cast<bool>(f);
}
inline bool isFilled(const std::string& bytes) { return !bytes.empty(); }

// A route's use of one entry: its name, whether it is filled, and the command call (none for the
// routes that hand-written handlers answer).
struct EntryUse {
  std::string_view name;
  std::function<bool(const Actions&)> present;
  RouteCall call;
};

template <auto Member>
using EntryOf = std::remove_cvref_t<decltype(std::declval<const Actions&>().*Member)>;

// A hand-written handler's entry.
template <auto Member>
EntryUse calls() {
  return {actionName<Member>, [](const Actions& a) { return isFilled(a.*Member); }, nullptr};
}

// A command with a request record: decode, then (unless the route handles emptiness itself) stop
// at an empty entry, then fn(entry, request). A route whose own empty rule reaches another entry
// takes the record as well: fn(entry, request, actions).
template <auto Member, class Req, class Fn>
EntryUse with(Fn fn) {
  EntryUse use = calls<Member>();
  use.call = [fn](const RouteSpec& spec, const Actions& a, const json::Json& body) -> CallResult {
    Req req{};
    if (auto d = readRequest(body, req); !d && spec.body != BodyRule::Ignored) return badBodyResult();
    const auto& entry = a.*Member;
    if (spec.whenEmpty != WhenEmpty::Custom && !isFilled(entry)) return emptyResult();
    if constexpr (std::is_invocable_v<const Fn&, const EntryOf<Member>&, const Req&>)
      return fn(entry, req);
    else
      return fn(entry, req, a);
  };
  return use;
}

// A command without a request record: fn(entry), or fn(entry, actions).
template <auto Member, class Fn>
EntryUse bodiless(Fn fn) {
  EntryUse use = calls<Member>();
  use.call = [fn](const RouteSpec& spec, const Actions& a, const json::Json&) -> CallResult {
    const auto& entry = a.*Member;
    if (spec.whenEmpty != WhenEmpty::Custom && !isFilled(entry)) return emptyResult();
    if constexpr (std::is_invocable_v<const Fn&, const EntryOf<Member>&>)
      return fn(entry);
    else
      return fn(entry, a);
  };
  return use;
}

// The two common bodiless calls: answer the entry's error, or call it and answer as after success.
inline constexpr auto reportError = [](const auto& entry) { return check(entry()); };
inline constexpr auto ignoreResult = [](const auto& entry) {
  entry();
  return ok();
};

// ---- building the table ----

using RouteList = std::vector<RouteSpec>;

inline void add(RouteList& t, RouteSpec r) { t.push_back(std::move(r)); }
inline void add(RouteList& t, RouteSpec r, EntryUse use) {
  r.entry = use.name;
  r.present = std::move(use.present);
  r.call = std::move(use.call);
  t.push_back(std::move(r));
}

inline constexpr auto S = BodyRule::Strict;
inline constexpr auto I = BodyRule::Ignored;
using W = WhenEmpty;

// The areas, in table order.
void addPageRoutes(RouteList& t);
void addStateAndQueueRoutes(RouteList& t);
void addPlaybackRoutes(RouteList& t);
void addProjectRoutes(RouteList& t);
void addLightingRoutes(RouteList& t);
void addBoothTVRoutes(RouteList& t);
void addIntroAndPadRoutes(RouteList& t);
void addSpotifyRoutes(RouteList& t);

}  // namespace vc::server::routes
