#pragma once
// One HTTP/1.1 connection on a connected socket: reads requests with Boost.Beast's parser, hands
// each to the request handler, writes the replies. Blocking, on the connection's own thread; the
// server ends it by shutting the socket down.
#include "server/request_handler.h"

namespace vc::server {

// Connection thread. Returns when the peer leaves, the socket is shut down, or a reply asks for
// the connection to close. Does not close fd.
void serveHttpConnection(int fd, RequestHandler& handler);

}  // namespace vc::server
