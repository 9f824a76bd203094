#include "note_fixtures.hpp"

#include <stdexcept>
#include <utility>

namespace tessaryn::testing {

Date dateAt(std::string_view text) {
  const auto date = parseISO8601(text);
  if (!date) throw std::invalid_argument("Not a date: " + std::string(text));
  return *date;
}

TimeZone zoneNamed(std::string_view name) {
  auto zone = TimeZone::named(name);
  if (!zone) throw std::invalid_argument("No such time zone: " + std::string(name));
  return *zone;
}

Transcript meeting(std::string_view id, std::string title) {
  Transcript transcript;
  const auto uuid = Uuid::parse(id);
  if (!uuid) throw std::invalid_argument("Not a UUID: " + std::string(id));
  transcript.id = *uuid;
  transcript.title = std::move(title);
  transcript.startedAt = dateAt("2025-03-04T09:00:00Z");
  transcript.createdAt = dateAt("2025-03-04T09:05:07.250Z");
  transcript.updatedAt = dateAt("2025-03-04T10:00:00Z");
  return transcript;
}

Segment passage(Speaker speaker, double start, std::string text) {
  Segment segment;
  segment.speaker = std::move(speaker);
  segment.start = start;
  segment.end = start + 1;
  segment.text = std::move(text);
  return segment;
}

}  // namespace tessaryn::testing
