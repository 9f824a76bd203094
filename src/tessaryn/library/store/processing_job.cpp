#include "tessaryn/library/store/processing_job.hpp"

namespace tessaryn {

bool isActive(const ProcessingStatus& status) {
  return std::holds_alternative<processing_status::Transcribing>(status) ||
         std::holds_alternative<processing_status::Queued>(status) ||
         std::holds_alternative<processing_status::Exporting>(status);
}

}  // namespace tessaryn
