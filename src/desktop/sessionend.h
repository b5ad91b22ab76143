// The end of the program's life as the desktop and the shell ask for it: a session manager's logout
// and the termination signals, delivered to the event loop.
#pragma once

#include <functional>

namespace sarvento {

// Calls handler when the desktop session ends (the session manager's commit-data request) or the
// process receives SIGTERM, SIGINT or SIGHUP, from the event loop (never from the signal handler
// itself). Signals that arrive together run it once; it never runs inside itself (a request that
// arrives while it runs, say while it shows a modal box, is dropped). It may still run more than once
// in a life, for a second signal or for a session end followed by the session manager's SIGTERM, so
// it must be safe to run again. Install once: a later call replaces the handler only.
void OnSessionEnd(std::function<void()> handler);

}  // namespace sarvento
