#pragma once

#include <exception>

#include "tessaryn/activity/records/processing_failure.hpp"

namespace tessaryn::ActivityLocalSummarizer {

/// The code that crosses the process boundary for an error of a summary run: a processing
/// failure's own, the code of each kind of language-model error (an answer of the wrong shape and a
/// guide the model cannot follow are both invalidResponse), and helperFailed for anything else,
/// a cancellation included. Never fails.
ActivityProcessingFailure::Code failure(const std::exception_ptr& error);

}  // namespace tessaryn::ActivityLocalSummarizer
