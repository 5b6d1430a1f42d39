// Requests as they arrive on a connection: the request line, headers, bodies (sized and chunked),
// pipelining, byte ranges and conditional requests, through the real connection loop and routes.
// The input is the whole byte stream a client sends before it stops writing.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <unistd.h>

#include <thread>

#include "fuzz_support.h"
#include "server/connection.h"
#include "server_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vc::fuzz::ServerWorld& world = *new vc::fuzz::ServerWorld;
  int fds[2];
  VC_FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
  auto handler = world.handler();
  // The client: sends everything while reading what comes back (pipelined replies must not fill
  // the socket while it still sends), stops writing, and reads until the server closes.
  std::thread client([fd = fds[1], data, size] {
    size_t sent = 0;
    char buf[65536];
    while (sent < size) {
      pollfd p = {fd, POLLIN | POLLOUT, 0};
      if (::poll(&p, 1, -1) < 0) continue;
      if (p.revents & POLLIN) {
        if (::recv(fd, buf, sizeof buf, 0) <= 0) break;
      } else if (p.revents & POLLOUT) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN) break;
        if (n > 0) sent += static_cast<size_t>(n);
      } else {
        break;
      }
    }
    ::shutdown(fd, SHUT_WR);
    while (::recv(fd, buf, sizeof buf, 0) > 0) {
    }
  });
  vc::server::serveHttpConnection(fds[0], *handler);
  ::close(fds[0]);
  client.join();
  ::close(fds[1]);
  return 0;
}
