#include "tessaryn/library/store/processing_job.hpp"

namespace tessaryn {

ProcessingJob ProcessingJob::make(Uuid id, std::string title, ProcessingStatus status) {
  ProcessingJob job;
  job.id = id;
  job.title = std::move(title);
  job.status = std::move(status);
  return job;
}

bool isActive(const ProcessingStatus& status) {
  return std::holds_alternative<processing_status::Transcribing>(status) ||
         std::holds_alternative<processing_status::Queued>(status) ||
         std::holds_alternative<processing_status::Exporting>(status);
}

}  // namespace tessaryn
