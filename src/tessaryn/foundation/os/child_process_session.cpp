#include "tessaryn/foundation/os/child_process_session.hpp"

#include <utility>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/os/child_process_engine.hpp"

namespace tessaryn {
namespace {

const char* sentenceOf(ChildProcessError::Kind kind) {
  switch (kind) {
    case ChildProcessError::Kind::lineTooLong:
      return "A line from the program exceeds its limit.";
    case ChildProcessError::Kind::inputClosed:
      return "The program no longer reads its input.";
    case ChildProcessError::Kind::deadline:
      return "The program did not answer before its deadline.";
  }
  return "The exchange with the program failed.";
}

ChildProcessEngine::Plan planOf(const ChildSessionOptions& options) {
  using Excess = ChildProcessEngine::Excess;
  return {
      .inputPipe = true,
      .output = {true, options.lineLimit, Excess::holdBack},
      .error = {options.error.keep, options.error.limit, Excess::drop},
      .terminationGraceSeconds = options.terminationGraceSeconds,
  };
}

// Turns a pump that did not get what it waited for into the exception of the exchange.
void throwUnlessSatisfied(ChildProcessEngine::Pause pause) {
  switch (pause) {
    case ChildProcessEngine::Pause::satisfied:
    case ChildProcessEngine::Pause::quiet:
    case ChildProcessEngine::Pause::outputLimit:
      return;
    case ChildProcessEngine::Pause::cancelled:
      throw Cancelled();
    case ChildProcessEngine::Pause::deadline:
      throw ChildProcessError(ChildProcessError::Kind::deadline);
  }
}

}  // namespace

ChildProcessError::ChildProcessError(Kind kind) : std::runtime_error(sentenceOf(kind)), kind_(kind) {}

ChildProcessSession::ChildProcessSession(const ChildCommand& command, const ChildSessionOptions& options)
    : engine_(std::make_unique<ChildProcessEngine>(command, planOf(options))), lineLimit_(options.lineLimit) {}

ChildProcessSession::~ChildProcessSession() = default;
ChildProcessSession::ChildProcessSession(ChildProcessSession&&) noexcept = default;
ChildProcessSession& ChildProcessSession::operator=(ChildProcessSession&&) noexcept = default;

void ChildProcessSession::write(std::string_view bytes, const Deadline& deadline, const std::stop_token& stop) {
  ChildProcessEngine& child = *engine_;
  if (!child.inputOpen()) throw ChildProcessError(ChildProcessError::Kind::inputClosed);
  child.queueInput(bytes);
  const auto pause = child.pump(deadline, stop, [&child] { return !child.inputPending() || !child.inputOpen(); });
  if (child.inputRefused() || !child.inputOpen()) throw ChildProcessError(ChildProcessError::Kind::inputClosed);
  child.dropQueuedInput();
  throwUnlessSatisfied(pause);
}

void ChildProcessSession::writeLine(std::string_view line, const Deadline& deadline, const std::stop_token& stop) {
  std::string bytes(line);
  bytes.push_back('\n');
  write(bytes, deadline, stop);
}

std::optional<std::string> ChildProcessSession::readLine(const Deadline& deadline, const std::stop_token& stop) {
  ChildProcessEngine& child = *engine_;
  std::string& buffer = child.output();
  for (;;) {
    const auto newline = buffer.find('\n', std::min(scannedBytes_, buffer.size()));
    if (newline != std::string::npos) {
      // A long line that arrived whole, newline and all, is as long as one read in parts.
      const bool tooLong = std::exchange(skippingLongLine_, false) || newline > lineLimit_;
      std::string line = tooLong ? std::string() : buffer.substr(0, newline);
      buffer.erase(0, newline + 1);
      scannedBytes_ = 0;
      if (tooLong) throw ChildProcessError(ChildProcessError::Kind::lineTooLong);
      return line;
    }
    // Nothing of a line being skipped is kept, and a line past the limit starts being skipped.
    if (skippingLongLine_ || buffer.size() > lineLimit_) {
      skippingLongLine_ = true;
      buffer.clear();
    }
    scannedBytes_ = buffer.size();
    if (child.outputEnded()) {
      if (std::exchange(skippingLongLine_, false)) throw ChildProcessError(ChildProcessError::Kind::lineTooLong);
      return std::nullopt;
    }

    const auto readBefore = child.outputBytesRead();
    const auto pause = child.pump(
        deadline, stop, [&child, readBefore] { return child.outputBytesRead() != readBefore || child.outputEnded(); });
    throwUnlessSatisfied(pause);
  }
}

void ChildProcessSession::closeInput() { engine_->closeInput(); }

bool ChildProcessSession::isRunning() { return !engine_->hasExited(); }

bool ChildProcessSession::outputEnded() const { return engine_->outputEnded(); }

const std::string& ChildProcessSession::error() const { return engine_->error(); }

pid_t ChildProcessSession::pid() const { return engine_->pid(); }

ChildTermination ChildProcessSession::stop() { return engine_->terminate(); }

}  // namespace tessaryn
