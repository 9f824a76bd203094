// Every header of the area compiles on its own and together, and every record codes.
#include <gtest/gtest.h>

#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/library/model/agent_chat_block.hpp"
#include "tessaryn/library/model/agent_chat_block_parser.hpp"
#include "tessaryn/library/model/agent_chat_hierarchy.hpp"
#include "tessaryn/library/model/agent_conversation.hpp"
#include "tessaryn/library/model/agent_message_metadata.hpp"
#include "tessaryn/library/model/agent_transcript_collection_config.hpp"
#include "tessaryn/library/model/agent_transcript_provenance.hpp"
#include "tessaryn/library/model/agent_transcript_provider.hpp"
#include "tessaryn/library/model/agent_transcript_source.hpp"
#include "tessaryn/library/model/audio_track_source.hpp"
#include "tessaryn/library/model/canonical_compression_config.hpp"
#include "tessaryn/library/model/capture_config.hpp"
#include "tessaryn/library/model/capture_device.hpp"
#include "tessaryn/library/model/destination.hpp"
#include "tessaryn/library/model/detection_config.hpp"
#include "tessaryn/library/model/engine_config.hpp"
#include "tessaryn/library/model/engine_segment.hpp"
#include "tessaryn/library/model/export_record.hpp"
#include "tessaryn/library/model/folder_destination_config.hpp"
#include "tessaryn/library/model/participant.hpp"
#include "tessaryn/library/model/passage_fingerprint.hpp"
#include "tessaryn/library/model/progress_handler.hpp"
#include "tessaryn/library/model/resumable_transcription_engine.hpp"
#include "tessaryn/library/model/retention_config.hpp"
#include "tessaryn/library/model/search_compaction.hpp"
#include "tessaryn/library/model/segment.hpp"
#include "tessaryn/library/model/speaker.hpp"
#include "tessaryn/library/model/speaker_attribution_options.hpp"
#include "tessaryn/library/model/speaker_key_set.hpp"
#include "tessaryn/library/model/sync_config.hpp"
#include "tessaryn/library/model/track_info.hpp"
#include "tessaryn/library/model/track_kind.hpp"
#include "tessaryn/library/model/track_result.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/model/transcript_search_anchor.hpp"
#include "tessaryn/library/model/transcript_search_config.hpp"
#include "tessaryn/library/model/transcript_search_query.hpp"
#include "tessaryn/library/model/transcript_search_response.hpp"
#include "tessaryn/library/model/transcript_search_status.hpp"
#include "tessaryn/library/model/transcript_storage_mode.hpp"
#include "tessaryn/library/model/transcript_store.hpp"
#include "tessaryn/library/model/transcript_summary.hpp"
#include "tessaryn/library/model/transcription_engine.hpp"
#include "tessaryn/library/model/transcription_options.hpp"
#include "tessaryn/library/model/transcription_progress.hpp"
#include "tessaryn/library/model/unicode_escape_repair.hpp"
#include "tessaryn/library/model/voice_snippet.hpp"

namespace tessaryn {
namespace {

template <class T>
class EveryRecord : public ::testing::Test {};

using Records =
    ::testing::Types<Transcript, TranscriptSummary, Segment, Participant, EngineSegment, TrackInfo, ExportRecord,
                     AgentChatBlock, AgentMessageMetadata, AgentChatHierarchy, AgentTranscriptProvenance,
                     SpeakerAttributionOptions, PassageFingerprintCollection, VoiceSnippet, TranscriptionOptions,
                     TranscriptionProgress, TranscriptSearchConfig, TranscriptSearchQuery, TranscriptSearchAnchor,
                     TranscriptSearchResponse, TranscriptSearchStatus, SearchCompactionInfo, SearchCompactionResult,
                     FolderDestinationConfig, EngineConfig, CaptureConfig, RetentionConfig, SyncConfig,
                     CanonicalCompressionConfig, DetectionConfig, AgentTranscriptCollectionConfig>;
TYPED_TEST_SUITE(EveryRecord, Records);

TYPED_TEST(EveryRecord, TheDefaultValueRoundTrips) {
  const std::string stored = TessarynJSON::encode(TypeParam{});
  EXPECT_EQ(TessarynJSON::encode(TessarynJSON::decode<TypeParam>(stored)), stored);
}

}  // namespace
}  // namespace tessaryn
