#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/geometry.hpp"
#include "tessaryn/platform/desktop/linux/atspi/frame_grid.hpp"

namespace tessaryn::desktop::atspi {

/// The boxes of the nodes of each page as it is being read, kept by the document the nodes lie in
/// (see `FrameGrid`). A box counts only for the document it was noted in, and only from the look
/// at that document in which it was noted: a look at a document begins a new read of its page, and
/// forgets what was noted in it before. A box from before may be of a node since moved or gone, or
/// of another page that the same document showed at its address before a navigation; a page that
/// is gone, or read in another tab, is another document, whose boxes never count for this one.
/// A document is looked at before any node inside it, so every box that counts is of this read.
///
/// At most `maximumDocuments` documents and `FrameGrid::maximumFrames` boxes are held in all: the
/// documents least lately begun are forgotten first, and all of them when the boxes would pass.
class PageFrames {
 public:
  static constexpr std::size_t maximumDocuments = 64;

  /// Begins a new read of the document's page: what was noted in it before is forgotten.
  void beginLook(const Element& document);
  /// Notes where a node of the document lies (see `FrameGrid::note`).
  void note(const Element& document, const Element& element, const Rect& frame, bool mayCover);
  /// Where the node of the document lay when noted in this look at the document.
  std::optional<Rect> frameOf(const Element& document, const Element& element) const;
  /// Whether a node of the document that may cover, and for which `counts` holds, lies over `area`
  /// by at least `least` points each way, as noted in this look at the document.
  bool anyOver(const Element& document, const Rect& area, double least,
               const std::function<bool(const Element&)>& counts) const;

 private:
  struct Look {
    FrameGrid frames;
    std::uint64_t begun = 0;  ///< When the look began, in the order of looks.
  };
  void forgetLeastLateLook();

  std::unordered_map<Element, Look> looks_;
  std::uint64_t lastBegun_ = 0;
  std::size_t noted_ = 0;  ///< Boxes held in all looks.
};

}  // namespace tessaryn::desktop::atspi
