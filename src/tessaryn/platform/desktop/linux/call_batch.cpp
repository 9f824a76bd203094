#include "tessaryn/platform/desktop/linux/call_batch.hpp"

#include <systemd/sd-bus.h>

#include <algorithm>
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

Deadline earlier(Deadline first, Deadline second) { return first.timePoint() <= second.timePoint() ? first : second; }

}  // namespace

const BusMessage& CallBatch::reply(std::size_t index) const {
  static const BusMessage none;
  return index < calls_.size() ? calls_[index].reply : none;
}

CallBatch::~CallBatch() {
  for (Call& call : calls_) {
    if (call.slot != nullptr) sd_bus_slot_unref(call.slot);
    if (call.request != nullptr) sd_bus_message_unref(call.request);
  }
}

sd_bus_message* CallBatch::newCall(const std::string& destination, const std::string& path, const char* interface,
                                   const char* member) {
  sd_bus_message* request = nullptr;
  if (connection_.get() == nullptr) return nullptr;
  if (sd_bus_message_new_method_call(connection_.get(), &request, destination.c_str(), path.c_str(), interface,
                                     member) < 0) {
    return nullptr;
  }
  return request;
}

std::size_t CallBatch::queue(sd_bus_message* request, bool argumentsAppended) {
  Call& call = calls_.emplace_back();
  call.batch = this;
  call.request = request;
  ++unfinished_;
  if (!argumentsAppended) finish(call);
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
  if (!sd_bus_message_is_method_error(message, nullptr)) call.reply = BusMessage(message);
  --batch.inFlight_;
  batch.finish(call);
  return 1;
}

void CallBatch::sendQueued(Deadline deadline) {
  while (nextToSend_ < calls_.size() && inFlight_ < maximumInFlight) {
    Call& call = calls_[nextToSend_++];
    if (call.finished) continue;
    if (sd_bus_call_async(connection_.get(), &call.slot, call.request, &CallBatch::onReply, &call,
                          microsecondsLeft(deadline)) < 0) {
      finish(call);
      continue;
    }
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
    if (auto text = readInPieces(connection_, *call.text, deadline))
      call.reply = BusMessage::ofString(std::move(*text));
  }
}

void CallBatch::wait(Deadline deadline) {
  sd_bus* bus = connection_.get();
  const auto& limit = connection_.callLimit();
  if (limit) deadline = earlier(deadline, limit->deadline);
  const std::stop_token stop = limit ? limit->stop : std::stop_token();
  while (unfinished_ > 0 && bus != nullptr && !stop.stop_requested()) {
    sendQueued(deadline);
    const int processed = sd_bus_process(bus, nullptr);
    if (processed < 0) break;
    if (processed > 0) continue;
    if (deadline.hasPassed()) break;
    const std::uint64_t wait =
        stop.stop_possible() ? std::min(microsecondsLeft(deadline), stopCheckMicroseconds) : microsecondsLeft(deadline);
    if (sd_bus_wait(bus, wait) < 0) break;
  }
  for (Call& call : calls_) finish(call);
  readRefusedTexts(deadline);
}

}  // namespace tessaryn::desktop::bus
