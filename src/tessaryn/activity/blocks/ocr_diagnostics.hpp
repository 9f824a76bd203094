#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <string>

namespace tessaryn {

/// The figures of one OCR capture: the region and crop it read (fractions of the window), the
/// image size and what recognition kept and refused.
struct ActivityOCRDiagnostics {
  std::string region;
  double cropX = 0;
  double cropY = 0;
  double cropWidth = 0;
  double cropHeight = 0;
  std::int64_t pixelWidth = 0;
  std::int64_t pixelHeight = 0;
  std::int64_t recognizedLines = 0;
  std::int64_t rejectedLines = 0;
  double meanConfidence = 0;

  static constexpr std::int64_t maximumRegionCharacters = 40;
  static constexpr std::int64_t maximumPixels = 2048;
  static constexpr std::int64_t maximumRecognizedLines = 1024;

  /// Crop and confidence finite within 0...1 with a positive crop size whose far edges are at most
  /// 1.001; pixel sizes within 1...2048; at most 1024 recognised lines, not fewer than the rejected
  /// ones; a region name of at most 40 characters.
  bool isValid() const;

  bool operator==(const ActivityOCRDiagnostics&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityOCRDiagnostics, (),
                      (region, cropX, cropY, cropWidth, cropHeight, pixelWidth, pixelHeight, recognizedLines,
                       rejectedLines, meanConfidence))

}  // namespace tessaryn
