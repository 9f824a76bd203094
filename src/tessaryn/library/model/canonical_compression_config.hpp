#pragma once

#include <boost/describe.hpp>

namespace tessaryn {

/// Settings of the canonical compression pass ("canonicalCompression").
struct CanonicalCompressionConfig {
  bool automatic = false;  ///< The application runs the pass on its own. Required when read.

  bool operator==(const CanonicalCompressionConfig&) const = default;
};
BOOST_DESCRIBE_STRUCT(CanonicalCompressionConfig, (), (automatic))

}  // namespace tessaryn
