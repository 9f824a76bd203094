#include "tessaryn/platform/desktop/linux/atspi/page_frames.hpp"

#include <algorithm>

namespace tessaryn::desktop::atspi {

void PageFrames::beginLook(const Element& document) {
  if (const auto known = looks_.find(document); known != looks_.end()) {
    noted_ -= known->second.frames.size();
    looks_.erase(known);
  }
  if (looks_.size() >= maximumDocuments) forgetLeastLateLook();
  looks_[document].begun = ++lastBegun_;
}

void PageFrames::forgetLeastLateLook() {
  const auto oldest = std::ranges::min_element(looks_, {}, [](const auto& look) { return look.second.begun; });
  noted_ -= oldest->second.frames.size();
  looks_.erase(oldest);
}

void PageFrames::note(const Element& document, const Element& element, const Rect& frame, bool mayCover) {
  if (noted_ >= FrameGrid::maximumFrames) {
    looks_.clear();
    noted_ = 0;
  }
  if (!looks_.contains(document) && looks_.size() >= maximumDocuments) forgetLeastLateLook();
  auto& look = looks_[document];
  if (look.begun == 0) look.begun = ++lastBegun_;
  const auto before = look.frames.size();
  look.frames.note(element, frame, mayCover);
  noted_ = noted_ - before + look.frames.size();
}

std::optional<Rect> PageFrames::frameOf(const Element& document, const Element& element) const {
  const auto look = looks_.find(document);
  if (look == looks_.end()) return std::nullopt;
  return look->second.frames.frameOf(element);
}

bool PageFrames::anyOver(const Element& document, const Rect& area, double least,
                         const std::function<bool(const Element&)>& counts) const {
  const auto look = looks_.find(document);
  return look != looks_.end() && look->second.frames.anyOver(area, least, counts);
}

}  // namespace tessaryn::desktop::atspi
