#pragma once
// The server's request handler: from a request (plus the server's own state) to a reply. It checks
// who is calling, routes by method and path through the route table, runs command routes through
// one executor and hands the streaming, file and presence routes to their handlers. No sockets.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "common/embedded.h"
#include "common/launcher.h"
#include "common/task_group.h"
#include "server/actions.h"
#include "server/drop_folder.h"
#include "server/http_message.h"
#include "server/pollable_signal.h"
#include "server/presence.h"
#include "server/route_table.h"
#include "server/snapshot_encoding.h"

namespace vc::server {

// Renders the recoloured floral background: (primary, secondary, keep original colours) → PNG.
using FloralRenderer =
    std::function<Result<std::string>(const std::string& primary, const std::string& secondary, bool original)>;

struct ServerOptions {
  EmbeddedFiles files;              // "web/index.html", "web/tv.html", scripts, image, fonts
  Launcher* launcher = nullptr;     // opens allowed external links; a SpawnLauncher when null
  std::filesystem::path tempDir;    // parent of the drop folder; the system's when empty
  // Where a dropped audio file is kept for good (the active section's folder while a project is
  // open); the temporary drop folder when it answers "" or is empty.
  std::function<std::string()> uploadFolder;
  FloralRenderer floralBackground;  // the server's floral background cache
  // Connections served at once; 0: as many as the open-file limit leaves beside the program's own
  // descriptors. Connections past it wait in the listen queue until one ends.
  size_t connectionLimit = 0;
  std::chrono::milliseconds grace{2500};
  std::chrono::milliseconds exitDelay{40};
  std::chrono::milliseconds presencePing{2000};
  std::chrono::milliseconds lightingFrame{40};
};

// The two fixed roots that "POST /api/open-url" may open.
inline constexpr std::string_view kTextToSpeechSiteRoot = "https://elevenlabs.io";
inline constexpr std::string_view kProductSiteRoot = "https://vowcaster.app";

class RequestHandler {
 public:
  // port: the listener's port, for the Host and Origin checks.
  RequestHandler(Actions actions, ServerOptions options, uint16_t port);
  ~RequestHandler();

  // Request threads, concurrently. Never throws: a failure inside answers 500 {"error": ...}.
  HttpResponse handle(const HttpRequest& req);

  // Any thread. Closes the shutdown signal once.
  void triggerShutdown() { shutdown_.fire(); }
  // Any thread. Closes the closed signal (ends presence streams) and stops the grace timer. The
  // listener, the sockets and the drop folder are closed by the server.
  void close();

  const PollableSignal& shutdownSignal() const { return shutdown_; }
  const PollableSignal& closedSignal() const { return closed_; }
  Presence& presence() { return presence_; }
  DropFolder& dropFolder() { return drop_; }
  uint16_t port() const { return port_; }
  // Joins the server's own tasks (the delayed exit request). Not from one of them.
  void joinTasks() { tasks_.join(); }

 private:
  HttpResponse dispatch(const HttpRequest& req);
  HttpResponse runCommand(const RouteSpec& route, const HttpRequest& req);
  HttpResponse stateResponse();
  // 0 when the caller may call; else the refusal's status (400 repeated Host, 403 foreign caller).
  int callerRefusal(const HttpRequest& req) const;

  HttpResponse handleIndex(const std::string& path);
  HttpResponse handleEvents(const HttpRequest& req);
  HttpResponse handleClosing();
  HttpResponse handleExit();
  HttpResponse handleUpload(const HttpRequest& req);
  HttpResponse handleSaveGraphic(const HttpRequest& req);
  HttpResponse handleTVGraphic(const HttpRequest& req);
  HttpResponse handleTVSlide(const HttpRequest& req);
  HttpResponse handleIntroAudio(const HttpRequest& req);
  HttpResponse handleFloralBackground(const HttpRequest& req);
  HttpResponse handleEmbedded(const RouteSpec& route);
  HttpResponse handleFonts(const std::string& path);
  HttpResponse handleDmxStream(const HttpRequest& req);
  HttpResponse handleOpenURL(const HttpRequest& req);
  HttpResponse handleColors();
  HttpResponse handleColorGuidePage();

  const Actions actions_;
  const ServerOptions options_;
  const uint16_t port_;
  QueueJsonCache queueJson_;  // the state replies' encoded queue, by queue version
  SpawnLauncher defaultLauncher_;
  PollableSignal shutdown_;
  PollableSignal closed_;
  Presence presence_;
  DropFolder drop_;
  TaskGroup tasks_;
};

// Helpers shared with tests.
// Percent-decodes one path segment ("+" stays); nullopt on a malformed escape.
std::optional<std::string> pathUnescape(std::string_view s);
// First value of key in a query string, decoded as a query component; nullopt when absent.
std::optional<std::string> queryValue(std::string_view query, std::string_view key);
// The last path element of an uploaded file's name (trailing separators, drive prefix and folders
// removed), or "" when nothing usable is left.
std::string uploadFileName(std::string_view header);
// Whether a PNG body is whole: signature first, IEND chunk last.
bool isCompletePNG(std::string_view bytes);

}  // namespace vc::server
