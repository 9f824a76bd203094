#pragma once

#include <cstddef>
#include <string>

namespace tessaryn::bench {

/// Chat-export JSON lines, one message to a line, the same bytes on every run: user and assistant
/// messages of varied length with prose, code blocks, ids and timestamps, and the repetition that
/// real exports have (system prompts, pasted code quoted back, regenerated answers). Whole lines,
/// as many as fit in `size` bytes.
std::string chatCorpus(std::size_t size);

}  // namespace tessaryn::bench
