#include "tessaryn/activity/synthesis/packet_packing.hpp"

#include "tessaryn/activity/records/processing_failure.hpp"

namespace tessaryn {
namespace {

[[noreturn]] void refuseOversizedNode() {
  throw ActivityProcessingFailure(ActivityProcessingFailure::Code::contextLimit);
}

// The probe text in one buffer: the opening, the current packet's entries, and the closing only
// while `fits` looks at it.
class ProbeBuffer {
 public:
  explicit ProbeBuffer(const PacketProbe& probe) : probe_(probe), text_(probe.opening) {}

  /// Whether the current packet with `node` at `position` fits; the entry stays when it does.
  bool tryAdding(std::size_t position, std::size_t node, const ActivityPromptFits& fits, const std::stop_token& stop) {
    const std::size_t before = text_.size();
    probe_.appendEntry(text_, position, node);
    const std::size_t entriesEnd = text_.size();
    text_.append(probe_.closing);
    const bool fitted = fits(text_, stop);
    text_.resize(fitted ? entriesEnd : before);
    return fitted;
  }

  void startOver() { text_.resize(probe_.opening.size()); }

 private:
  const PacketProbe& probe_;
  std::string text_;
};

}  // namespace

std::vector<PacketSpan> packGreedily(std::size_t nodeCount, const PacketProbe& probe, const ActivityPromptFits& fits,
                                     const std::stop_token& stop) {
  std::vector<PacketSpan> packets;
  ProbeBuffer buffer(probe);
  PacketSpan current;
  for (std::size_t node = 0; node < nodeCount; ++node) {
    if (buffer.tryAdding(current.count, node, fits, stop)) {
      current.count += 1;
      continue;
    }
    if (current.count == 0) refuseOversizedNode();
    packets.push_back(current);
    buffer.startOver();
    if (!buffer.tryAdding(0, node, fits, stop)) refuseOversizedNode();
    current = {node, 1};
  }
  if (current.count > 0) packets.push_back(current);
  return packets;
}

}  // namespace tessaryn
