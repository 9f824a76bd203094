#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "tessaryn/platform/desktop/geometry.hpp"
#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi/text_pieces.hpp"
#include "tessaryn/platform/desktop/linux/bus/call_batch.hpp"

namespace tessaryn::desktop::atspi {

/// What is learnt of one text on the way to its visible range, by `TextPlacement` and by the
/// searches for edges and ellipses that it hands the text to (text_edges.hpp). `first` and `last`
/// are code points of the container: the first visible one and the one after the last.
struct VisibleRangeProbe {
  TextTarget target;
  Rect frame;
  Rect visible;
  int first = 0;
  int last = 0;
  int end = 0;  // One past the text's last code point, whatever part of it shows.
  bool cornersNeeded = false;
  // The ends of the visible range are checked against the places of their characters: the
  // corners of a text cut by its holder's box may be answered from where the text would lie
  // unclipped, and a text inside its box may still run on past it unseen.
  bool endsChecked = false;
  // The text lies inside its box but may run on past it, where the application says nothing of
  // which characters show (Chromium's ellipsis): a range cut there is inferred, not reported (see
  // `markEllipsisCuts`).
  bool mayRunOnUnseen = false;
  bool cutUnseen = false;         // Its range was cut where nothing says which characters show.
  bool onGeckoPage = false;       // The text lies in a page that Gecko shows.
  std::optional<Rect> holderBox;  // The part of the text's frame inside the box of its holder.
  // The text lies in a box of columns, as far as its frame tells: several lines, much narrower than
  // its holder (see `markColumnTexts`).
  bool mayLieInColumns = false;
  bool scrolls = false;  // The text may scroll inside its frame, as a text area's does.
  bool mayEndInEllipsis = false;
  bool endUnverified = false;             // An ellipsis may hide its end, and the check could not be made.
  std::optional<std::string> placedText;  // The target's text, read with the place.
  bool failed = false;
  bool leftUnread = false;     // Its text would pass the limit of what is fetched.
  bool refused = false;        // Its text holds more noncharacters than are worth reading again in pieces.
  bool answeredEmpty = false;  // It counts characters in its visible range, but its read gave none.
  bool unanswered = false;     // A question about it had no answer in time, so what shows of it is not known.
  int top = 0;                 // The first visible code point, as the corners found it.
  int bottom = 0;              // The last visible code point, as the corners found it.
  bool searchTop = false;
  bool searchBottom = false;
  std::size_t topLeft = bus::CallBatch::noCall;
  std::size_t topRight = bus::CallBatch::noCall;
  std::size_t bottomLeft = bus::CallBatch::noCall;
  std::size_t bottomRight = bus::CallBatch::noCall;
  std::size_t topCharacter = bus::CallBatch::noCall;
  std::size_t bottomCharacter = bus::CallBatch::noCall;
  TextPieces text;

  // The text's line may end in an ellipsis where its holder's box cuts it, over characters that
  // Gecko places inside the box: a range cut there is inferred (see `markEllipsisCuts`).
  bool mayHideUnderEllipsis() const { return onGeckoPage && endsChecked; }
};

/// Notes that a question about the probe's text went unanswered, when `call` was asked and did.
inline void noteAnswer(VisibleRangeProbe& probe, const bus::CallBatch& batch, std::size_t call) {
  if (call != bus::CallBatch::noCall && !batch.answered(call)) probe.unanswered = true;
}

}  // namespace tessaryn::desktop::atspi
