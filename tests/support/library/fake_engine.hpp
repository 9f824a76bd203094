#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/model/resumable_transcription_engine.hpp"
#include "tessaryn/library/model/transcription_engine.hpp"

namespace tessaryn::testing {

/// What the fake engines answer: passages by track file name, progress lines for reporting calls,
/// checkpoints for resumable calls, and an error that every call throws instead.
struct FakeEngineScript {
  std::string name = "fake-engine";
  std::map<std::string, std::vector<EngineSegment>> segmentsByFileName;
  std::vector<std::string> progressLines;
  std::vector<TranscriptionProgress> checkpoints;
  std::optional<TessarynError> failure;
};

/// One call that a fake engine received.
struct FakeEngineCall {
  enum class Form { plain, reporting, resumable };
  Form form = Form::plain;
  std::filesystem::path file;
  TranscriptionOptions options;
  std::optional<TranscriptionProgress> resumingFrom;
};

/// The shared behaviour of the three fakes: records the call, honours `stop`, throws the scripted
/// failure or returns the file's scripted passages.
class FakeEngineCore {
 public:
  explicit FakeEngineCore(FakeEngineScript script) : script_(std::move(script)) {}

  const FakeEngineScript& script() const { return script_; }
  const std::vector<FakeEngineCall>& calls() const { return calls_; }

 protected:
  std::vector<EngineSegment> answer(FakeEngineCall call, std::stop_token stop) {
    const std::string fileName = call.file.filename().string();
    calls_.push_back(std::move(call));
    throwIfCancelled(stop);
    if (script_.failure) throw *script_.failure;
    const auto found = script_.segmentsByFileName.find(fileName);
    return found == script_.segmentsByFileName.end() ? std::vector<EngineSegment>{} : found->second;
  }

  void report(const ProgressHandler& progress) const {
    if (!progress) return;
    for (const std::string& line : script_.progressLines) progress(line);
  }

 private:
  FakeEngineScript script_;
  std::vector<FakeEngineCall> calls_;
};

/// An engine with only the plain call.
class FakePlainEngine : public TranscriptionEngine, public FakeEngineCore {
 public:
  explicit FakePlainEngine(FakeEngineScript script = {}) : FakeEngineCore(std::move(script)) {}
  std::string name() const override { return script().name; }
  std::vector<EngineSegment> transcribe(const std::filesystem::path& file, const TranscriptionOptions& options,
                                        std::stop_token stop) override {
    return answer({FakeEngineCall::Form::plain, file, options, std::nullopt}, stop);
  }
};

/// An engine that reports the scripted progress lines.
class FakeReportingEngine : public ReportingTranscriptionEngine, public FakeEngineCore {
 public:
  explicit FakeReportingEngine(FakeEngineScript script = {}) : FakeEngineCore(std::move(script)) {}
  std::string name() const override { return script().name; }
  std::vector<EngineSegment> transcribe(const std::filesystem::path& file, const TranscriptionOptions& options,
                                        std::stop_token stop) override {
    return answer({FakeEngineCall::Form::plain, file, options, std::nullopt}, stop);
  }
  std::vector<EngineSegment> transcribe(const std::filesystem::path& file, const TranscriptionOptions& options,
                                        const ProgressHandler& progress, std::stop_token stop) override {
    report(progress);
    return answer({FakeEngineCall::Form::reporting, file, options, std::nullopt}, stop);
  }
};

/// An engine that reports progress and hands the scripted checkpoints over before it answers.
class FakeResumableEngine : public ResumableTranscriptionEngine, public FakeEngineCore {
 public:
  explicit FakeResumableEngine(FakeEngineScript script = {}) : FakeEngineCore(std::move(script)) {}
  std::string name() const override { return script().name; }
  std::vector<EngineSegment> transcribe(const std::filesystem::path& file, const TranscriptionOptions& options,
                                        std::stop_token stop) override {
    return answer({FakeEngineCall::Form::plain, file, options, std::nullopt}, stop);
  }
  std::vector<EngineSegment> transcribe(const std::filesystem::path& file, const TranscriptionOptions& options,
                                        const ProgressHandler& progress, std::stop_token stop) override {
    report(progress);
    return answer({FakeEngineCall::Form::reporting, file, options, std::nullopt}, stop);
  }
  std::vector<EngineSegment> transcribe(const std::filesystem::path& file, const TranscriptionOptions& options,
                                        const ProgressHandler& progress,
                                        const std::optional<TranscriptionProgress>& resumingFrom,
                                        const CheckpointHandler& checkpoint, std::stop_token stop) override {
    report(progress);
    for (const TranscriptionProgress& saved : script().checkpoints) checkpoint(saved);
    return answer({FakeEngineCall::Form::resumable, file, options, resumingFrom}, stop);
  }
};

}  // namespace tessaryn::testing
