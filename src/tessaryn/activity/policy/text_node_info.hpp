#pragma once

#include <optional>
#include <string>

#include "tessaryn/activity/blocks/text_bounds.hpp"
#include "tessaryn/activity/sources/document_context.hpp"
#include "tessaryn/activity/text/content_region.hpp"
#include "tessaryn/activity/text/interface_role.hpp"

namespace tessaryn {

/// What a walk over a window's interface tree knows of one node: enough to decide whether the node
/// and everything below it may be looked at, and whether it is a piece of readable text. A plain
/// value; not stored.
struct ActivityTextNodeInfo {
  std::optional<ActivityDocumentContext> documentContext;
  ActivityRole role = ActivityRole::none;  ///< `none` when the role could not be read.
  ActivitySubrole subrole = ActivitySubrole::none;
  bool protected_ = false;
  bool editable = false;  ///< False when the node does not say.
  /// Declared hidden, outside its visible clip, or browser chrome.
  bool hidden = false;
  bool verifiedReadOnly = false;
  /// Shown as far as the desktop could tell, though another element may be drawn over it.
  bool visibilityUnverified = false;
  /// The node's own region, before its parent's is taken into account.
  ActivityContentRegion region = ActivityContentRegion::unknown;
  /// The vertical middle of the node's visible part in screen points; larger values lie lower.
  std::optional<double> viewportPosition;
  /// The visible part of the node as fractions of the window, copied into its text blocks.
  std::optional<ActivityTextBounds> bounds;

  /// Whether the node and its whole subtree must be left out: anything hidden, protected or
  /// editable, a node without a role, a secure field, a text-entry control, and a text area not
  /// known to be read-only. This keeps secrets and the user's own typing out of captured text.
  bool isExcluded() const;

  /// Whether the node is itself a piece of readable text: static text, or a text area verified
  /// read-only. Every walk asks this one question before it reads a node's text.
  bool isReadableText() const;

  bool operator==(const ActivityTextNodeInfo&) const = default;
};

}  // namespace tessaryn
