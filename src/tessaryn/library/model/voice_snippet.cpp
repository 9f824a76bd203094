#include "tessaryn/library/model/voice_snippet.hpp"

namespace tessaryn {

std::string VoiceSnippet::fileName() const { return id.text() + ".wav"; }

}  // namespace tessaryn
