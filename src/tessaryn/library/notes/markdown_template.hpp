#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/foundation/core/time_zone.hpp"
#include "tessaryn/library/model/speaker.hpp"
#include "tessaryn/library/model/transcript.hpp"

namespace tessaryn {

/// A note's file name and text as a template fills them.
struct RenderedNote {
  std::string filename;  ///< As filled: not yet checked or made safe for the file system.
  std::string body;      ///< As filled: no line feed is added.

  bool operator==(const RenderedNote&) const = default;
};

/// A Markdown note template: a file-name template and a body template with {{key}} placeholders,
/// and the user's name for the local speaker. Rendering computes one table of values from a
/// transcript and fills both texts from it; it cannot fail. A plain value, safe to render from any
/// thread.
class MarkdownTemplate {
 public:
  /// Placeholder key to value.
  using Values = std::map<std::string, std::string, std::less<>>;

  /// The meeting note of a template without a body of its own: YAML front matter (transcript id,
  /// title, dates, source, device, attendees), the title as a heading, the attendees and the
  /// transcript. Its title line holds the title in the quoted form, so no title can break the
  /// front matter.
  static constexpr std::string_view defaultBody =
      "---\n"
      "transcript_id: {{id}}\n"
      "title: {{title_yaml}}\n"
      "created_at: {{created_at_iso}}\n"
      "updated_at: {{updated_at_iso}}\n"
      "source: {{source}}\n"
      "device: {{device}}\n"
      "{{attendees_yaml}}\n"
      "---\n"
      "\n"
      "# {{title}}\n"
      "\n"
      "{{attendees}}\n"
      "\n"
      "## Transcript\n"
      "\n"
      "{{transcript_body}}";

  /// `filename` is kept as it is; an absent `body` is `defaultBody`; `userName` is trimmed of white
  /// space and line breaks and kept only when something is left.
  MarkdownTemplate(std::string filename, std::optional<std::string> body, std::optional<std::string> userName);

  const std::string& filename() const { return filename_; }
  const std::string& body() const { return body_; }
  const std::optional<std::string>& userName() const { return userName_; }

  /// Both templates filled with `values(transcript, timeZone, userName())`.
  RenderedNote render(const Transcript& transcript, const TimeZone& timeZone) const;

  /// The placeholder values of a transcript, exactly these keys:
  /// - "id": upper-case UUID text; "title": the title as stored; "title_slug": `slug(title)`;
  ///   "title_yaml" and "agent_title_yaml": the title in the quoted form;
  /// - "date" ("yyyy-MM-dd") and "time" ("HH-mm") of `startedAt` in `timeZone`;
  /// - "started_at_iso", "created_at_iso", "updated_at_iso", "ended_at_iso" (empty without
  ///   `endedAt`): UTC ISO 8601 text with milliseconds, whatever the time zone;
  /// - "device" ("mac", "ios" or "imported"), "source" ("tessaryn" when absent), "engine";
  /// - "participants_yaml" (one "  - name" line per participant with a name, the name written as a
  ///   YAML scalar), "attendees_yaml" ("attendees:" and those lines, or empty) and "attendees"
  ///   ("Attendees: " and the names joined by ", ", or empty);
  /// - "transcript_body" (the agent body for a transcript with agent provenance, else the meeting
  ///   body) and "agent_transcript_body";
  /// - "agent_conversation_id" and "agent_revision_id": the provenance's ids in the quoted form, or
  ///   "\"\"" without provenance.
  static Values values(const Transcript& transcript, const TimeZone& timeZone,
                       const std::optional<std::string>& userName);

  /// The same table without the bodies that none of `templates` names: filling any of them gives
  /// the same text, and a body of many megabytes that no template shows is never rendered.
  static Values valuesUsedBy(const Transcript& transcript, const TimeZone& timeZone,
                             const std::optional<std::string>& userName,
                             std::initializer_list<std::string_view> templates);

  /// The template with each {{key}} replaced by its value. A key is taken exactly as written, and a
  /// missing key counts as empty. A placeholder without a value that stands alone on its line (only
  /// spaces and tabs beside it) takes the whole line with it, and no third line feed in a row is
  /// left where it stood; elsewhere it just becomes nothing. Only the line feed ends a line.
  static std::string fill(std::string_view templateText, const Values& values);

  /// A file-name-safe form of a text: spaces become "_", the characters A-Z, a-z, 0-9, ".", "_"
  /// and "-" stay, every other character is dropped; runs of "_" become one, and "_" at either end
  /// goes. An empty result is "untitled".
  static std::string slug(std::string_view text);

  /// The speaker of a meeting line: its display name, but the user's name for `me` when one is
  /// given and not empty.
  static std::string speakerLabel(const Speaker& speaker, const std::optional<std::string>& userName);

  bool operator==(const MarkdownTemplate&) const = default;

 private:
  /// Which of the two bodies a table holds.
  struct Bodies {
    bool transcript = false;
    bool agent = false;
  };
  static Values valuesWithBodies(const Transcript& transcript, const TimeZone& timeZone,
                                 const std::optional<std::string>& userName, Bodies bodies);

  std::string filename_;
  std::string body_;
  std::optional<std::string> userName_;
};

}  // namespace tessaryn
