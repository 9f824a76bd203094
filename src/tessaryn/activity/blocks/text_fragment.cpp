#include "tessaryn/activity/blocks/text_fragment.hpp"

namespace tessaryn {

bool ActivityTextFragment::isValid() const {
  return count >= minimumCount && count <= maximumCount && index >= 0 && index < count;
}

}  // namespace tessaryn
