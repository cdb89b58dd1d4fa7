#pragma once

namespace platform {

// Makes SIGTERM, SIGINT and SIGHUP (the terminal or session going away) end
// the main event loop the normal way (as
// closing the window does), so that the program shuts down in order (the
// application's will-terminate event, worker threads joined) instead of
// being cut off. Call once on the main thread, after the application
// object exists.
void quitOnTerminationSignals();

}  // namespace platform
