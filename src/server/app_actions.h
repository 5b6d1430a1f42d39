#pragma once
// Binds the control server's Actions record to the application core.
//
// How main.cpp wires it (start-up thread, after LoadSavedSession and the lighting loop's Start):
//
//   static vc::server::ExitSlot exitSlot;  // lives until the process exits, like the AppState
//   vc::server::Actions actions = vc::server::BindActions(app, exitSlot);
//   auto server = vc::server::StartServer(actions, options);
//   if (!server) { /* "Failed to start UI server: %v\n" on stderr, exit code 1 */ }
//   exitSlot.set(server->get());  // from now on "POST /api/exit" reaches Server::RequestShutdown
//
// Every entry whose operation the core has is filled (all the entries StartServer requires among
// them); the entries of subsystems the core does not hold yet (pads, introductions and voices, the
// MC run, the Booth TV commands, the section sources and the Spotify controller) stay empty and
// their routes answer as an absent entry does.
#include <atomic>

#include "app/app_state.h"
#include "server/actions.h"

namespace vc::server {

class Server;

// Where RequestExit finds the started server. Before set() (and after set(nullptr)) an exit
// request does nothing.
class ExitSlot {
 public:
  // Start-up thread, once the server has started.
  void set(Server* server) { server_.store(server); }
  // Any thread.
  void requestExit();

 private:
  std::atomic<Server*> server_{nullptr};
};

// Start-up thread, before StartServer. The record refers to app and exit, which must outlive
// every request (both live until the process exits).
Actions BindActions(app::AppState& app, ExitSlot& exit);

}  // namespace vc::server
