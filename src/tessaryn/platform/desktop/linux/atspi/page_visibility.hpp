#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/core/forgetful_memory.hpp"
#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/element_info.hpp"
#include "tessaryn/platform/desktop/geometry.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi/node.hpp"
#include "tessaryn/platform/desktop/linux/atspi/node_memory.hpp"
#include "tessaryn/platform/desktop/linux/atspi/page_frames.hpp"
#include "tessaryn/platform/desktop/linux/bus/call_batch.hpp"

namespace tessaryn::desktop::atspi {

/// What a browser shows of a page's text beyond what its states say, from its other answers:
///
/// - Gecko never marks the shapes and text of a drawing (`svg`) as showing, only as visible, though
///   it draws them wherever their drawing shows; a walk reaches them only through ancestors that show.
/// - A browser lays a text out inside the box of the element that holds it and cuts what an
///   overflow hides at that box: Gecko gives an element's own box cut so while its text runs on
///   below it, Chromium the box of the element around its static runs. A part of a text outside
///   that box does not show, and a text whose part inside it is too small for a character shows
///   nothing, as one behind a screen reader's one-point clip. Other boxes are no guide by their places
///   alone: floats and positioned children lie outside their parents' boxes as a matter of course.
/// - Gecko tells which element is drawn at a point of a page, at once and the same every time: a
///   text at whose ends another element is drawn (neither the text's own element, nor one inside
///   it, nor one around it) is covered, wholly when both of its ends are, in part when one is. Only
///   a text over which lies the box of another node of its page, looked at in this read of the
///   page (`PageFrames`), is asked, since boxes of the normal flow lie beside each other, and a
///   point costs Gecko about a millisecond on a large page.
///   Chromium's answer at a new point is a guess until it has asked its renderer, a few
///   milliseconds later, which would cost every text of a page its own wait; its texts are not
///   asked, and one over which another box lies is kept with its visibility unverified.
/// - Gecko gives an element its whole box whatever an element around it hides (the columns that a
///   box of columns cuts away, the cells of a table past a narrower box around it), and gives the
///   same kind of box to what lies past its parent unclipped (a float, a wide table in a narrow
///   page). Its hit testing follows what it draws: a text whose part in view passes the box of an
///   element around it, looked at in this read, is asked which element is drawn just past that box
///   and at its own far edge. Where an element around it is drawn at both points, the box cuts
///   it, as far as two points of one line can tell, and it is of unverified visibility; where the
///   text's own element (or one inside it) is drawn at both points, nothing does; any other answer
///   leaves it uncut, of unverified visibility. Chromium gives the same boxes and is not asked: a
///   text of its whose box passes its holder's is cut at the holder's box, of unverified
///   visibility, since nothing tells whether that box cuts it.
class PageVisibility {
 public:
  PageVisibility(Connections& connections, NodeMemory& memory) : connections_(connections), memory_(memory) {}

  /// Points below which a part of a text is too narrow or too low to show a character.
  static constexpr double smallestLegible = 3;

  /// Whether a node whose states are these shows by them; `element` is the node, or a text run
  /// that takes its node's states.
  bool showsByStates(const Element& element, const StateSet& states, Deadline limit);
  /// Notes whether a page node that was just looked at is a drawing.
  void noteLook(const Element& element, const NodeFacts& facts);
  /// Where a page node lies, once its frame is known (a document may take its frame's).
  void noteFrame(const Element& element, const std::optional<Rect>& frame);
  /// Where a page node lay when it was looked at in this read of its page (see `PageFrames`);
  /// nothing for a node of no page, or not looked at since its document was.
  std::optional<Rect> pageFrameOf(const Element& element) const;
  /// The part of `area` inside the box of the element that holds a page's text: a text run's node,
  /// or the element around one of Chromium's static runs. The area itself elsewhere; nothing when
  /// they do not meet.
  std::optional<Rect> holderPart(const Element& text, const Rect& area, Deadline limit);
  /// Marks a page's text hidden whose part inside the box of its holder and of the page cannot
  /// show a character (a sliver of a line that the window's edge cuts),
  /// or that is placed with a height but no width, as Chromium places the line break of a `<br>`;
  /// `extents` are where it was said to lie.
  void hideUnshownText(const Element& element, const std::optional<std::array<std::int32_t, 4>>& extents,
                       ElementInfo& info, Deadline limit);

  /// Forgets what earlier looks at the elements found of the boxes that cut them: a look at them
  /// begins, and what cuts them is found again (see `judgeTextsPastBoxes`).
  void beginLooks(std::span<const Element> elements);
  /// Judges each page text among `elements` that passes a box around it by its browser's rule (see
  /// the class's comment). Gecko's is cut at the box of an element around it that clips it, as far
  /// as its hit testing tells, asked in one batch for them all; a text for which it tells nothing
  /// sure is marked of unverified visibility. Another browser's, as Chromium's, is asked nothing:
  /// one that passes its holder's box is marked of unverified visibility. Called before
  /// `hideCovered`.
  void judgeTextsPastBoxes(std::span<const Element> elements, std::vector<ElementInfo>& infos, Deadline limit);
  /// Looks at the ends of each of Gecko's page texts among `elements` that `infos` say show, in a
  /// few batches for them all: a text covered at both ends is marked hidden, one covered at one end
  /// is noted as partly covered, with the element drawn over it. A node that holds children is read
  /// by them and not looked at itself; a run's text is taken from the text it was cut from. Another
  /// browser's text that another box lies over is marked as of unverified visibility.
  void hideCovered(std::span<const Element> elements, std::vector<ElementInfo>& infos, Deadline limit);
  /// Whether the text was covered at one of its ends when it was last looked at.
  bool isPartlyCovered(const Element& element) const { return partlyCovered_.contains(element); }
  /// The parts of `visible` (the part of each text in view, at the same index) that the elements
  /// drawn over the texts covered in part leave uncovered, in one batch: where the cover lies
  /// across one side of the part, what lies beside it. Nothing where the part left is not one
  /// rectangle, and the part itself for a text not covered.
  std::vector<std::optional<Rect>> uncoveredParts(std::span<const Element> elements,
                                                  std::span<const std::optional<Rect>> visible, Deadline limit);

 private:
  static bool isLegible(const std::optional<Rect>& part) {
    return part && part->width >= smallestLegible && part->height >= smallestLegible;
  }
  std::optional<Rect> holderFrameOf(const Element& text, Deadline limit);
  std::optional<Rect> ownHolderFrameOf(const Element& text, Deadline limit);
  bool isWebPage(const Element& document) const;
  std::optional<Rect> partInView(const Element& text, const Rect& frame, Deadline limit);
  std::optional<Rect> optionBoxOf(const Element& text, const Rect& frame, Deadline limit);
  Rect partInListBox(const Element& option, const Rect& box) const;
  bool isPageText(const Element& element) const;
  bool isReadAsItStands(const Element& element) const;
  bool mayBeCovered(const Element& text, const Rect& part) const;
  /// The element whose own text `text` is: a run's node, else the text itself.
  static Element holderOf(const Element& text) { return text.container(); }
  std::vector<Element> documentsAround(const Element& element) const;
  bool isAncestor(const Element& above, const Element& below) const;
  std::optional<Element> drawnOver(const Element& text, const std::optional<Element>& answer) const;

  /// One of Gecko's texts that passes the box of an element around it (see `judgeTextsPastBoxes`).
  struct ClipCheck;
  std::optional<ClipCheck> clipCheckOf(std::size_t index, const Element& element, const Rect& part) const;
  void askWhatIsDrawnPastItsBox(std::size_t index, const Element& element, const Rect& part, bus::CallBatch& hits,
                                std::vector<ClipCheck>& checks, ElementInfo& info) const;
  bool passesOneBoxOnly(const Element& holder, const Element& drawn, Point point) const;
  bool passesItsHolder(const Element& text, const Rect& frame, Deadline limit);
  void keepClips(std::span<const Element> elements, const std::vector<ClipCheck>& checks, const bus::CallBatch& hits,
                 std::vector<ElementInfo>& infos);

  /// One text whose ends are looked at (see `hideCovered`).
  struct EndCheck;
  std::vector<EndCheck> chooseEndChecks(std::span<const Element> elements, std::vector<ElementInfo>& infos,
                                        bus::CallBatch& texts, Deadline limit);
  static void askRunEnds(std::span<const Element> elements, std::vector<EndCheck>& checks, const bus::CallBatch& texts,
                         bus::CallBatch& places);
  static void askDrawnAtEnds(std::vector<EndCheck>& checks, const bus::CallBatch& places, bus::CallBatch& hits);
  void keepCovers(std::span<const Element> elements, const std::vector<EndCheck>& checks, const bus::CallBatch& hits,
                  std::vector<ElementInfo>& infos);

  Connections& connections_;
  NodeMemory& memory_;
  /// Where each node of the pages being read lies, by document.
  PageFrames pageFrames_;
  /// The texts covered at one of their ends, as last looked at, each with the element drawn there.
  ForgetfulMap<Element, Element> partlyCovered_{maximumRememberedNodes};
  /// The texts cut by the box of an element around them, as last looked at, each with that box.
  ForgetfulMap<Element, Rect> clippedAt_{maximumRememberedNodes};
};

}  // namespace tessaryn::desktop::atspi
