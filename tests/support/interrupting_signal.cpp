#include "support/interrupting_signal.hpp"

#include <atomic>
#include <stdexcept>

namespace tessaryn::testing {
namespace {

std::atomic<int> deliveryCount{0};

void countDelivery(int) { deliveryCount.fetch_add(1); }

}  // namespace

InterruptingSignal::InterruptingSignal(int signal) : signal_(signal) {
  deliveryCount = 0;
  struct sigaction action{};
  action.sa_handler = countDelivery;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  if (sigaction(signal_, &action, &previous_) != 0) throw std::runtime_error("Could not install a signal handler.");
}

InterruptingSignal::~InterruptingSignal() { sigaction(signal_, &previous_, nullptr); }

void InterruptingSignal::sendTo(pthread_t thread) const { pthread_kill(thread, signal_); }

int InterruptingSignal::deliveries() const { return deliveryCount.load(); }

}  // namespace tessaryn::testing
