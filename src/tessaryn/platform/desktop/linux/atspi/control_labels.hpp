#pragma once

#include "tessaryn/platform/desktop/linux/atspi/node.hpp"
#include "tessaryn/platform/desktop/linux/bus/message.hpp"

namespace tessaryn::desktop::atspi {

/// Whether the label drawn beside a page's check box or radio button is given as text to read.
///
/// Gecko gives every label a node of its own. Chromium gives a label a node only where it holds
/// more than plain text; a `<label for>` of plain text, or a `<label>` of plain text around its
/// control, is given only as the control's name, which Chromium says comes from a related element
/// (`name-from`), with no relation that points at a node of the label and nothing that tells where
/// it shows. A label that has a node is pointed at by the control's LABELLED_BY relation, and its
/// text is read there, as the text of an `aria-labelledby` is; a name from the control's own
/// attribute (`aria-label`, or `title` as a tooltip) is drawn nowhere.
namespace ControlLabels {

/// Whether a look at a node says it may be a control whose label is not given as text: a check box
/// or radio button named by a related element. Only these have their relations asked.
bool mayLeaveLabelUnread(const NodeFacts& facts);

/// Of a node that may, whether its relation set leaves its label unread: it points at no label. A
/// relation set that could not be read leaves it unread, so that what is not known to be read
/// counts as missing.
bool leavesLabelUnread(const bus::Message& relations);

}  // namespace ControlLabels

}  // namespace tessaryn::desktop::atspi
