#pragma once
// The control server: a loopback listener on a port the system chooses, one thread per
// connection, no time-outs, and a registry of open sockets so that Close ends every connection at
// once. It serves at most a limited number of connections at once, so that however many clients
// connect, the player, the writers and the sound server keep descriptors to work with; the others
// wait in the listen queue. Requests are answered by the RequestHandler; this class only moves bytes.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "common/error.h"
#include "common/task_group.h"
#include "server/actions.h"
#include "server/pollable_signal.h"
#include "server/request_handler.h"

namespace vc::server {

class Server {
 public:
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  // Closes, then waits for the connection threads (a request blocked in a callback must have
  // returned by then).
  ~Server();

  // "http://127.0.0.1:PORT". Any thread.
  const std::string& URL() const { return url_; }
  // The shutdown signal, for waiting only (the main window ends its loop on it). Any thread.
  const PollableSignal& ShutdownChan() const { return handler_->shutdownSignal(); }
  // Any thread. Closes the shutdown signal once.
  void RequestShutdown() { handler_->triggerShutdown(); }
  // Any thread, any number of times; only the first call acts. Ends presence streams, stops the
  // grace timer, closes the listener and every open connection without waiting for running
  // requests, and deletes the drop folder.
  void Close();

  RequestHandler& handler() { return *handler_; }
  uint16_t port() const { return handler_->port(); }

 private:
  friend Result<std::unique_ptr<Server>> StartServer(const Actions& actions, ServerOptions options);
  Server() = default;

  void acceptLoop();
  void serveConnection(int fd);
  bool registerSocket(int fd);
  void unregisterSocket(int fd);

  std::unique_ptr<RequestHandler> handler_;
  std::string url_;
  int listenFd_ = -1;
  std::thread acceptThread_;
  TaskGroup connections_;
  size_t connectionLimit_ = 0;
  std::mutex socketsMu_;  // leaf: guards sockets_ and closing_
  std::condition_variable socketsChanged_;  // a connection ended, or Close began
  std::set<int> sockets_;
  bool closing_ = false;
  std::once_flag closeOnce_;
};

// Starts the server on 127.0.0.1 with a port chosen by the system. Refuses an Actions record that
// leaves a required entry empty. Errors: "listen localhost: %w", "incomplete actions: ...".
// Start-up thread, once. Typical wiring by the core:
//   auto slot = std::make_shared<std::atomic<Server*>>(nullptr);
//   actions.RequestExit = [slot] { if (Server* s = slot->load()) s->RequestShutdown(); };
//   actions.ColorChartHTML = std::string(colorGuidePage());
//   auto server = StartServer(actions, options);  // options: embedded files, launcher, temp folder,
//   slot->store(server->get());                   //   floral background renderer
// The Server must outlive every request thread (keep it until the process exits).
Result<std::unique_ptr<Server>> StartServer(const Actions& actions, ServerOptions options = {});

}  // namespace vc::server
