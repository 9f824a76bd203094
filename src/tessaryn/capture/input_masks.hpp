#pragma once

#include <cstdint>
#include <functional>

#include "tessaryn/activity/scan/text_children.hpp"
#include "tessaryn/capture/element_access.hpp"
#include "tessaryn/capture/input_masks_collector.hpp"
#include "tessaryn/capture/window_context.hpp"

namespace tessaryn::ActivityTextReader {

/// The rectangles (whole frames, in screen points) of every input field of the window of
/// `context` inside its content area, for painting over before the window's image is read.
/// Fails with `windowChanged` when the window no longer matches the context, before the walk or
/// after it, with `missingBounds` when no content area can be formed or a field has no place, and
/// otherwise with the walk's own failure. Its walk keeps its own inspections; nothing is shared
/// with a read.
ActivityInputMaskResult<desktop::Rect> inputMasks(desktop::Desktop& desktop, const ActivityWindowContext& context,
                                                  const std::function<double()>& uptime = monotonicSeconds);

/// All children of a node, up to `limit`, with what they share (no document context, region
/// unknown). Incomplete when there are more than `limit`, when fewer come back than the node
/// counts, or when they cannot be read.
ActivityTextChildren<Node> allChildren(ActivityElementAccess& access, const Node& parent, int limit,
                                       const NodeInspection& inspection);

}  // namespace tessaryn::ActivityTextReader
