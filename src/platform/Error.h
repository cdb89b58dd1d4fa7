#pragma once

#include <QString>

namespace platform {

// How every platform adapter reports a failure: as a value beside its
// result or in its completion (an std::optional<Error>, set only on
// failure), never as an exception. `kind` is what a caller acts on (retry,
// resume, give up); `message` says what happened in the adapter's words,
// which a service passes on as the text it reports; `code` is the other
// side's own code: the HTTP status of a server that answered, a share
// client's error code; 0 when there is none.
struct Error {
  enum class Kind {
    InvalidRequest,     // a malformed URL or option
    UnsupportedScheme,  // not http or https, also after a redirect
    CannotConnect,      // no route, refused, name unknown
    TimedOut,           // connect, idle or total time-out
    TooLarge,           // a body past its limit or past the length it declared
    FileError,          // a file to send, to read or to write cannot be used
    Cancelled,          // stopped by the caller
    Transport,          // any other failure while sending or receiving
    Refused,            // the other side answered with an error
    BadAnswer,          // a success without the answer it should carry
    Unavailable,        // nothing here can do it (a share client not installed)
  };
  Kind kind = Kind::Transport;
  QString message;
  long code = 0;

  friend bool operator==(const Error&, const Error&) = default;
};

}  // namespace platform
