#include "tessaryn/library/chats/subtitles/transcript_document_importer.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn::TranscriptDocumentImporter {
namespace {

/// The later of two times; not a number when either is, so that the comparison it feeds fails.
double laterOf(double first, double second) {
  if (std::isnan(first) || std::isnan(second)) return std::numeric_limits<double>::quiet_NaN();
  return std::max(first, second);
}

bool joins(const Segment& last, const Segment& next, double maxGap, double maxDuration) {
  if (last.speaker != next.speaker) return false;
  const double gap = next.start - last.end;
  const double span = laterOf(last.end, next.end) - last.start;
  return gap <= maxGap && span <= maxDuration;
}

Segment segmentOf(const ParsedCue& cue) {
  Segment segment;
  if (cue.speaker) {
    segment.speaker = speaker::Named{*cue.speaker};
  } else {
    segment.speaker = speaker::Anonymous{"1"};
  }
  segment.start = cue.start;
  segment.end = cue.end;
  segment.text = cue.text;
  return segment;
}

std::vector<Segment> segmentsInTimeOrder(const std::vector<ParsedCue>& cues) {
  std::vector<ParsedCue> sorted = cues;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ParsedCue& first, const ParsedCue& second) { return first.start < second.start; });
  std::vector<Segment> segments;
  segments.reserve(sorted.size());
  for (const ParsedCue& cue : sorted) segments.push_back(segmentOf(cue));
  return segments;
}

std::string titleOf(const std::filesystem::path& sourceFile, const Options& options) {
  if (options.title) return *options.title;
  return sourceFile.filename().replace_extension().string();
}

Date startOf(const std::filesystem::path& sourceFile, const Options& options, Date now) {
  if (options.startedAt) return *options.startedAt;
  return fileModificationDate(sourceFile).value_or(now);
}

}  // namespace

Transcript makeTranscript(const std::vector<ParsedCue>& cues, const std::filesystem::path& sourceFile,
                          const Options& options, const Clock& clock) {
  const Date now = clock.now();
  Transcript transcript;
  transcript.id = Uuid::random();
  transcript.title = titleOf(sourceFile, options);
  transcript.startedAt = startOf(sourceFile, options, now);
  transcript.device = CaptureDevice::imported;
  transcript.segments = mergeSegments(segmentsInTimeOrder(cues));
  if (!transcript.segments.empty()) transcript.endedAt = transcript.startedAt + transcript.segments.back().end;
  transcript.createdAt = now;
  transcript.updatedAt = now;
  transcript.source = options.source;
  return transcript;
}

std::vector<Segment> mergeSegments(const std::vector<Segment>& segments, double maxGap, double maxDuration) {
  std::vector<Segment> merged;
  for (const Segment& segment : segments) {
    if (!merged.empty() && joins(merged.back(), segment, maxGap, maxDuration)) {
      Segment& last = merged.back();
      last.end = laterOf(last.end, segment.end);
      last.text += ' ';
      last.text += segment.text;
    } else {
      merged.push_back(segment);
    }
  }
  return merged;
}

std::optional<Date> fileModificationDate(const std::filesystem::path& file) {
  struct stat status{};
  // A file whose time cannot be read is dated by the import instead; nothing else depends on it.
  if (::stat(file.c_str(), &status) != 0) return std::nullopt;
  const double seconds = static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
  return dateFromOutsideSeconds(seconds);
}

}  // namespace tessaryn::TranscriptDocumentImporter
