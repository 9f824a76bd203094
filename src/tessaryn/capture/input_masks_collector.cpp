#include "tessaryn/capture/input_masks_collector.hpp"

namespace tessaryn::ActivityInputMaskCollector {

bool isMaskedInput(const ActivityTextNodeInfo& info) {
  // Whatever the scan leaves out as input or secret is masked, whether or not it is shown.
  ActivityTextNodeInfo shown = info;
  shown.hidden = false;
  return shown.isExcluded();
}

}  // namespace tessaryn::ActivityInputMaskCollector
