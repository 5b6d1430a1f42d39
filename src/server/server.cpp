#include "server/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "server/connection.h"

namespace vc::server {

namespace {

// Descriptors the connections leave to the rest of the program: the player's decks (playing,
// incoming, standby and the next one opening) and the pad clips being decoded, the writers'
// temporary files and folder syncs, the sound server's socket and memory pools, the X and D-Bus
// connections, GTK's and WebKit's pipes and event descriptors, the native pickers, the Booth TV
// windows, and what the program holds from its start (about 50 with its window open).
constexpr size_t kReservedDescriptors = 256;
// Far more than a console ever opens; bounds the threads when the open-file limit is unlimited.
constexpr size_t kMostConnections = 1 << 16;

// Connections to serve at once under the open-file limit now in force (raised at start-up): the
// soft limit less the reserve, and never less than half of a small limit.
size_t connectionCapacity() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return kMostConnections;
  const auto soft = static_cast<size_t>(std::min<rlim_t>(lim.rlim_cur, kMostConnections));
  return std::max(soft > kReservedDescriptors ? soft - kReservedDescriptors : 0, soft / 2);
}

constexpr int kAcceptRetryMs = 100;

}  // namespace

Result<std::unique_ptr<Server>> StartServer(const Actions& actions, ServerOptions options) {
  if (auto missing = missingRequiredEntries(actions); !missing.empty()) {
    std::string names;
    for (const auto& m : missing) names += (names.empty() ? "" : ", ") + m;
    return fail("incomplete actions: missing " + names);
  }
  auto listenError = [](std::string_view step, int err) {
    return wrapError("listen localhost", Error("listen tcp 127.0.0.1:0: " + std::string(step) + ": " + errnoText(err)));
  };
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return listenError("socket", errno);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  // The longest listen queue the system allows: connections past the limit wait there.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    int err = errno;
    ::close(fd);
    return listenError("bind", err);
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  const uint16_t port = ntohs(addr.sin_port);

  std::unique_ptr<Server> server(new Server());
  server->connectionLimit_ = options.connectionLimit > 0 ? options.connectionLimit : connectionCapacity();
  server->listenFd_ = fd;
  server->url_ = "http://127.0.0.1:" + std::to_string(port);
  server->handler_ = std::make_unique<RequestHandler>(actions, std::move(options), port);
  server->handler_->dropFolder().removeAbandoned();  // what killed runs left behind
  server->acceptThread_ = std::thread([s = server.get()] { s->acceptLoop(); });
  return server;
}

Server::~Server() {
  Close();
  connections_.join();
  if (handler_) handler_->joinTasks();
}

void Server::Close() {
  std::call_once(closeOnce_, [this] {
    handler_->close();  // closed signal: presence streams and the accept loop end; grace timer stopped
    {
      std::lock_guard lock(socketsMu_);
      closing_ = true;
      for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
    }
    socketsChanged_.notify_all();
    if (acceptThread_.joinable() && acceptThread_.get_id() != std::this_thread::get_id()) acceptThread_.join();
    if (listenFd_ >= 0) {
      ::close(listenFd_);
      listenFd_ = -1;
    }
    handler_->dropFolder().removeAll();
  });
}

void Server::acceptLoop() {
  const PollableSignal& closed = handler_->closedSignal();
  for (;;) {
    {
      // At the limit nothing is accepted: new connections wait in the listen queue until one ends.
      std::unique_lock lock(socketsMu_);
      socketsChanged_.wait(lock, [this] { return closing_ || sockets_.size() < connectionLimit_; });
      if (closing_) return;
    }
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {closed.fd(), POLLIN, 0}};
    int r = ::poll(fds, 2, -1);
    if (closed.fired()) return;
    if (r <= 0) continue;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // "accept": a failed accept leaves the listener serving. Out of descriptors the listener
      // stays readable, so wait a moment (or for the close) instead of spinning a core.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        pollfd wait = {closed.fd(), POLLIN, 0};
        ::poll(&wait, 1, kAcceptRetryMs);
      }
      continue;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (!registerSocket(fd)) {
      ::close(fd);
      continue;
    }
    if (!connections_.post([this, fd] { serveConnection(fd); })) {
      unregisterSocket(fd);
      ::close(fd);
    }
  }
}

void Server::serveConnection(int fd) {
  try {
    serveHttpConnection(fd, *handler_);
  } catch (...) {
    // "serve": the connection ends; the server goes on.
  }
  unregisterSocket(fd);
  ::close(fd);
}

bool Server::registerSocket(int fd) {
  std::lock_guard lock(socketsMu_);
  if (closing_) return false;
  sockets_.insert(fd);
  return true;
}

void Server::unregisterSocket(int fd) {
  // Taken out before the descriptor is closed, so Close never shuts a reused number.
  {
    std::lock_guard lock(socketsMu_);
    sockets_.erase(fd);
  }
  socketsChanged_.notify_all();
}

}  // namespace vc::server
