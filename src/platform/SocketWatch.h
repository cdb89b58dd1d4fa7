#pragma once

// Part of the HTTP client's inside: libcurl's types appear only in these
// files, never in the headers the rest of the app includes.

#include <curl/curl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

namespace platform::http {

// A file descriptor, closed with its owner.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The sockets curl asks to have watched, and a bell other threads ring to
// wake the waiting thread, in one epoll set: a wait ends on the first of
// them and tells only the sockets that are ready.
//
// curl lets go of a connection's socket at the end of every transfer and
// asks for it again for the next transfer on that connection, mostly for
// the same events. A connection's socket let go of therefore stays in the
// set, and the set changes only when the events asked for change, when the
// socket shows an event while let go of (then it leaves the set), or when it
// is closed. Other sockets curl watches (its resolver's) leave the set when
// let go of: curl closes them without a word.
class SocketWatch {
 public:
  SocketWatch() : epoll_(::epoll_create1(EPOLL_CLOEXEC)), bell_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = bell_.get();
    if (epoll_.get() < 0 || bell_.get() < 0 ||
        ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, bell_.get(), &event) != 0)
      throw std::system_error(errno, std::generic_category(), "cannot watch sockets");
  }

  // A connection's socket, just made. Its number may have been watched
  // before, but that socket is closed and gone from the set.
  void connectionOpened(curl_socket_t socket) { at(socket) = Watched{false, 0, true}; }

  // Follows what curl wants of `socket` (a CURL_POLL_* value).
  void follow(curl_socket_t socket, int what) {
    Watched& watched = at(socket);
    watched.wanted = what != CURL_POLL_REMOVE;
    if (!watched.wanted) {
      if (!watched.connection) leave(socket, watched);
      return;
    }
    std::uint32_t events =
        ((what & CURL_POLL_IN) != 0 ? EPOLLIN : 0u) | ((what & CURL_POLL_OUT) != 0 ? EPOLLOUT : 0u);
    if (events == watched.inSet) return;
    epoll_event event{};
    event.events = events;
    event.data.fd = socket;
    const int first = watched.inSet != 0 ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
    if (::epoll_ctl(epoll_.get(), first, socket, &event) != 0) {
      // Closed behind our back and its number handed out again (ENOENT), or
      // still in the set under a number thought free (EEXIST).
      const int second = errno == ENOENT ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
      if (::epoll_ctl(epoll_.get(), second, socket, &event) != 0) events = 0;
    }
    watched.inSet = events;
  }

  // Before curl closes `socket`: out of the set, also where another process
  // still holds the socket open.
  void forget(curl_socket_t socket) {
    Watched& watched = at(socket);
    leave(socket, watched);
    watched = {};
  }

  // The sockets curl wants watched now, into `sockets`.
  void listWatched(std::vector<curl_socket_t>& sockets) const {
    sockets.clear();
    for (std::size_t index = 0; index < watched_.size(); ++index) {
      if (watched_[index].wanted) sockets.push_back(static_cast<curl_socket_t>(index));
    }
  }

  void ring() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(bell_.get(), &one, sizeof one);
  }

  // Waits up to `timeoutMs` (-1: until something happens) and hands each
  // ready socket to `ready` with curl's CURL_CSELECT_* bits.
  template <typename Ready>
  void wait(int timeoutMs, const Ready& ready) {
    const int count = ::epoll_wait(epoll_.get(), events_.data(), static_cast<int>(events_.size()), timeoutMs);
    for (int i = 0; i < count; ++i) {
      const epoll_event& event = events_[static_cast<std::size_t>(i)];
      if (event.data.fd == bell_.get()) {
        std::uint64_t rings = 0;
        [[maybe_unused]] const ssize_t taken = ::read(bell_.get(), &rings, sizeof rings);
        continue;
      }
      const curl_socket_t socket = event.data.fd;
      Watched& watched = at(socket);
      if (!watched.wanted) {
        // An idle kept connection the far end closed or wrote to: curl finds
        // out when it next uses it.
        leave(socket, watched);
        continue;
      }
      const int bits = ((event.events & EPOLLIN) != 0 ? CURL_CSELECT_IN : 0) |
                       ((event.events & EPOLLOUT) != 0 ? CURL_CSELECT_OUT : 0) |
                       ((event.events & (EPOLLERR | EPOLLHUP)) != 0 ? CURL_CSELECT_ERR : 0);
      ready(socket, bits);
    }
  }

 private:
  struct Watched {
    bool wanted = false;      // curl waits for an event on it
    std::uint32_t inSet = 0;  // the events it is in the set for, 0 when not in it
    bool connection = false;  // closed through forget()
  };

  void leave(curl_socket_t socket, Watched& watched) {
    if (watched.inSet != 0) ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, socket, nullptr);
    watched.inSet = 0;
  }

  Watched& at(curl_socket_t socket) {
    const auto index = static_cast<std::size_t>(socket);
    if (index >= watched_.size()) watched_.resize(index + 1);
    return watched_[index];
  }

  OwnedFd epoll_;
  OwnedFd bell_;
  std::array<epoll_event, 64> events_{};
  // By socket number.
  std::vector<Watched> watched_;
};

}  // namespace platform::http
