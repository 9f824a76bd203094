#include "tessaryn/library/store/processing_failure.hpp"

#include <array>
#include <utility>

namespace tessaryn {
namespace {

using Code = ProcessingFailure::Code;

constexpr auto restoredMessages = std::to_array<std::pair<Code, std::string_view>>({
    {Code::queueWriteFailed, "Tessaryn could not save this job to the processing queue."},
    {Code::pipelineUnavailable, "Tessaryn could not prepare transcription. Check transcription settings."},
    {Code::transcriptionFailed, "Transcription failed. Check the engine and recording before retrying."},
    {Code::exportFailed, "Markdown export failed. Check the export folder before retrying."},
    {Code::finalizationFailed, "Tessaryn could not finish processing this recording."},
});

}  // namespace

std::string_view restoredFailureMessage(Code code) {
  for (const auto& [candidate, message] : restoredMessages) {
    if (candidate == code) return message;
  }
  return restoredMessages.back().second;
}

}  // namespace tessaryn
