#include "tessaryn/platform/desktop/linux/bus/call_batch.hpp"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stop_token>

namespace tessaryn::desktop::bus {

namespace {

std::uint64_t microsecondsLeft(Deadline deadline) {
  const double seconds = deadline.remainingSeconds();
  // A bus time-out of 0 means the default, so a call always gets at least one microsecond.
  if (seconds > 3600) return std::uint64_t{3600} * 1000000;
  const auto microseconds = static_cast<std::uint64_t>(seconds * 1e6);
  return microseconds > 0 ? microseconds : 1;
}

// A stop is looked for at least this often while a batch waits for its answers.
constexpr std::uint64_t stopCheckMicroseconds = 50000;

}  // namespace

const Message& CallBatch::reply(std::size_t index) const {
  static const Message none;
  return index < calls_.size() ? calls_[index].reply : none;
}

CallBatch::~CallBatch() {
  for (Call& call : calls_) {
    if (call.slot != nullptr) sd_bus_slot_unref(call.slot);
    if (call.request != nullptr) sd_bus_message_unref(call.request);
  }
}

Connection& CallBatch::connectionFor(const std::string& destination) {
  auto routed = connection_.routeOf(destination);
  if (!routed) return connection_;
  if (std::ranges::find(routed_, routed) == routed_.end()) routed_.push_back(routed);
  return *routed;
}

sd_bus_message* CallBatch::newCall(Connection& connection, const std::string& destination, const std::string& path,
                                   const char* interface, const char* member) {
  sd_bus_message* request = nullptr;
  if (connection.get() == nullptr) return nullptr;
  if (sd_bus_message_new_method_call(connection.get(), &request, destination.c_str(), path.c_str(), interface, member) <
      0) {
    return nullptr;
  }
  return request;
}

std::size_t CallBatch::queue(Connection& connection, sd_bus_message* request, bool argumentsAppended) {
  Call& call = calls_.emplace_back();
  call.batch = this;
  call.connection = &connection;
  call.request = request;
  if (std::ranges::find(connectionsUsed_, &connection) == connectionsUsed_.end()) {
    connectionsUsed_.push_back(&connection);
  }
  ++unfinished_;
  if (!argumentsAppended) {
    finish(call);
  } else if (!stopRequested()) {
    sendQueued(sendingDeadline());
  }
  return calls_.size() - 1;
}

void CallBatch::finish(Call& call) {
  if (call.finished) return;
  call.finished = true;
  --unfinished_;
  if (call.request != nullptr) {
    sd_bus_message_unref(call.request);
    call.request = nullptr;
  }
}

int CallBatch::onReply(sd_bus_message* message, void* userdata, sd_bus_error*) {
  auto& call = *static_cast<Call*>(userdata);
  CallBatch& batch = *call.batch;
  if (!sd_bus_message_is_method_error(message, nullptr)) call.reply = Message(message);
  // The bus library answers a call that timed out, or whose connection ended, with this error of
  // its own, as the bus does one that its destination left unanswered.
  call.answered = !sd_bus_message_is_method_error(message, SD_BUS_ERROR_NO_REPLY);
  --batch.inFlight_;
  batch.finish(call);
  return 1;
}

// A read that was told to stop sends the application nothing more.
bool CallBatch::stopRequested() const {
  const auto& limit = connection_.callLimit();
  return limit && limit->stop.stop_requested();
}

Deadline CallBatch::sendingDeadline() const {
  const auto& limit = connection_.callLimit();
  return limit ? limit->deadline : Deadline::never();
}

void CallBatch::sendQueued(Deadline deadline) {
  while (nextToSend_ < calls_.size() && inFlight_ < maximumInFlight) {
    Call& call = calls_[nextToSend_++];
    if (call.finished) continue;
    if (sd_bus_call_async(call.connection->get(), &call.slot, call.request, &CallBatch::onReply, &call,
                          microsecondsLeft(deadline)) < 0) {
      finish(call);
      continue;
    }
    sd_bus_message_get_cookie(call.request, &call.cookie);
    ++inFlight_;
  }
}

std::size_t CallBatch::callText(const TextRangeCall& text) {
  const auto index =
      call(text.destination, text.path, text.interface.c_str(), text.member.c_str(), "ii", text.start, text.end);
  calls_[index].text = text;
  return index;
}

// A text that holds a noncharacter is no reason to lose the rest of it. One that cannot be read
// again keeps its refused answer, so that it is told from one never answered.
void CallBatch::readRefusedTexts(Deadline deadline) {
  for (Call& call : calls_) {
    if (!call.text || !call.reply.refusesString()) continue;
    if (auto text = readInPieces(connection_, *call.text, deadline)) call.reply = Message::ofString(std::move(*text));
  }
}

// The calls on a connection that failed get no answer; the others still wait for theirs.
void CallBatch::abandon(Connection* connection) {
  for (Call& call : calls_) {
    if (call.connection != connection || call.finished) continue;
    if (call.slot != nullptr) --inFlight_;
    finish(call);
  }
  std::erase(connectionsUsed_, connection);
}

// A call whose answer the connection's gate dropped, for being longer than any read could use, will
// get no other: it ends at once, unanswered, rather than hold the batch until its deadline. Its
// slot goes, so that the bus library no longer waits on it either. Answers how many calls ended.
int CallBatch::endDroppedAnswers(Connection& connection) {
  int ended = 0;
  for (const std::uint32_t serial : connection.takeDroppedReplies()) {
    const auto call = std::ranges::find_if(calls_, [&](const Call& candidate) {
      return candidate.connection == &connection && candidate.slot != nullptr && !candidate.finished &&
             candidate.cookie != 0 && candidate.cookie == serial;
    });
    if (call == calls_.end()) continue;
    call->slot = sd_bus_slot_unref(call->slot);
    --inFlight_;
    finish(*call);
    ++ended;
  }
  return ended;
}

// Processes what came in on every connection the batch uses: how many messages were handled, and
// calls ended for their dropped answers.
int CallBatch::processReplies() {
  int processed = 0;
  for (std::size_t at = 0; at < connectionsUsed_.size();) {
    Connection* connection = connectionsUsed_[at];
    connection->pump();
    processed += endDroppedAnswers(*connection);
    const int one = connection->get() == nullptr ? -1 : sd_bus_process(connection->get(), nullptr);
    if (one < 0) {
      abandon(connection);  // which takes it out of the list
      continue;
    }
    processed += one;
    ++at;
  }
  return processed;
}

// Waits until one of the connections has something to process, or the time passes; false when a
// wait fails. The connections are polled together, each for what it waits for and no longer than
// its own time-out.
bool CallBatch::waitForReplies(std::uint64_t microseconds) {
  std::vector<pollfd> sockets;
  struct timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t nowMicroseconds =
      static_cast<std::uint64_t>(now.tv_sec) * 1000000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
  for (Connection* connection : connectionsUsed_) {
    sd_bus* bus = connection->get();
    const int events = sd_bus_get_events(bus);
    if (events < 0) return false;
    const auto descriptors = connection->pollDescriptors(static_cast<short>(events));
    if (!descriptors) return false;
    sockets.insert(sockets.end(), descriptors->begin(), descriptors->end());
    std::uint64_t until = 0;
    if (sd_bus_get_timeout(bus, &until) > 0 && until != UINT64_MAX) {
      microseconds = std::min(microseconds, until > nowMicroseconds ? until - nowMicroseconds : 0);
    }
  }
  const struct timespec wait{.tv_sec = static_cast<time_t>(microseconds / 1000000),
                             .tv_nsec = static_cast<long>(microseconds % 1000000) * 1000};
  return ::ppoll(sockets.data(), sockets.size(), &wait, nullptr) >= 0 || errno == EINTR;
}

// The bytes that came in on every connection the batch has used: its own and those it was routed
// to, which it holds, so the sum only grows.
std::uint64_t CallBatch::bytesReceived() const {
  std::uint64_t received = connection_.bytesReceived();
  for (const auto& routed : routed_) received += routed->bytesReceived();
  return received;
}

// Whether the answers that came in since the memory was last asked took it past the call limit's
// bound.
bool CallBatch::hasOutgrownMemory(std::uint64_t& receivedWhenAsked) const {
  const auto& limit = connection_.callLimit();
  if (!limit || !limit->isWithinMemory) return false;
  const std::uint64_t received = bytesReceived();
  if (received - receivedWhenAsked < memoryCheckBytes) return false;
  receivedWhenAsked = received;
  return !limit->isWithinMemory();
}

void CallBatch::release(std::size_t index) {
  if (index < calls_.size()) calls_[index].reply = Message();
}

// Whether memory is still within the call limit's bound now that `copiedBytes` more were copied
// out of replies after the wait: asked of the process once `memoryCheckBytes` have been copied
// since it was last asked, and false from the first answer that it was not.
bool CallBatch::keepsWithinMemory(std::uint64_t copiedBytes) {
  if (outgrownWhileCopying_) return false;
  copiedSinceAsked_ += copiedBytes;
  if (copiedSinceAsked_ < memoryCheckBytes) return true;
  copiedSinceAsked_ = 0;
  const auto& limit = connection_.callLimit();
  outgrownWhileCopying_ = limit && limit->isWithinMemory && !limit->isWithinMemory();
  return !outgrownWhileCopying_;
}

void CallBatch::wait(Deadline deadline) {
  const auto& limit = connection_.callLimit();
  if (limit) deadline = earlierOf(deadline, limit->deadline);
  const std::stop_token stop = limit ? limit->stop : std::stop_token();
  std::uint64_t receivedWhenAsked = bytesReceived();
  while (unfinished_ > 0 && !connectionsUsed_.empty() && !stop.stop_requested()) {
    sendQueued(deadline);
    if (processReplies() > 0) {
      if (hasOutgrownMemory(receivedWhenAsked)) break;
      continue;
    }
    if (connectionsUsed_.empty()) break;
    if (deadline.hasPassed()) break;
    const std::uint64_t wait =
        stop.stop_possible() ? std::min(microsecondsLeft(deadline), stopCheckMicroseconds) : microsecondsLeft(deadline);
    if (!waitForReplies(wait)) break;
  }
  for (Call& call : calls_) finish(call);
  readRefusedTexts(deadline);
}

}  // namespace tessaryn::desktop::bus
