#pragma once

#include <cstdlib>
#include <memory>

namespace tessaryn::desktop::workspace {

/// A reply of the X server as XCB hands it out: allocated with malloc, and freed with it.
struct FreeXcbReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, FreeXcbReply>;

}  // namespace tessaryn::desktop::workspace
