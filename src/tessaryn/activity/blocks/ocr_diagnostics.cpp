#include "tessaryn/activity/blocks/ocr_diagnostics.hpp"

#include <cmath>

#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

constexpr double edgeTolerance = 1.001;

bool isFraction(double value) { return std::isfinite(value) && value >= 0 && value <= 1; }

bool isPixelSize(std::int64_t value) { return value >= 1 && value <= ActivityOCRDiagnostics::maximumPixels; }

}  // namespace

bool ActivityOCRDiagnostics::isValid() const {
  const bool cropIsInside = isFraction(cropX) && isFraction(cropY) && isFraction(cropWidth) && isFraction(cropHeight) &&
                            cropWidth > 0 && cropHeight > 0 && cropX + cropWidth <= edgeTolerance &&
                            cropY + cropHeight <= edgeTolerance;
  const bool linesAdd = recognizedLines <= maximumRecognizedLines && recognizedLines >= rejectedLines;
  return cropIsInside && isFraction(meanConfidence) && isPixelSize(pixelWidth) && isPixelSize(pixelHeight) &&
         linesAdd && !hasMoreCharactersThan(region, maximumRegionCharacters);
}

}  // namespace tessaryn
