#include "tessaryn/platform/desktop/linux/bus/arrival_watch.hpp"

#include <sys/epoll.h>

namespace tessaryn::desktop::bus {

ArrivalWatch::ArrivalWatch() : lists_(::epoll_create1(EPOLL_CLOEXEC)) {}

// Readiness is level-triggered: the descriptor stays readable until the input has been drained.
void ArrivalWatch::watch(const Connection& connection) {
  const int input = connection.inputDescriptor();
  if (!lists_ || input < 0) return;
  epoll_event event{.events = EPOLLIN, .data = {.fd = input}};
  ::epoll_ctl(lists_.get(), EPOLL_CTL_ADD, input, &event);
}

// A descriptor that was never watched, or has been closed since, is simply not found.
void ArrivalWatch::forget(const Connection& connection) {
  const int input = connection.inputDescriptor();
  if (!lists_ || input < 0) return;
  ::epoll_ctl(lists_.get(), EPOLL_CTL_DEL, input, nullptr);
}

}  // namespace tessaryn::desktop::bus
