#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessaryn/activity/diary/narrative_draft.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/platform/language_model/generation_schema.hpp"

/// The shapes the on-device model answers in. Each is a plain record with its schema, whose
/// property descriptions are what the model reads about each field, and a reading of a generated
/// value. A value of the wrong shape never gets this far: the model refuses it as a decoding
/// failure.
namespace tessaryn::ActivityOnDeviceOutputs {

/// Whether the second of two excerpts repeats the first.
struct Repeat {
  bool redundant = false;
  bool secondMoreUseful = false;
};

/// The IDs a model picked, of excerpts or of diary facts.
struct Selection {
  std::vector<std::string> ids;
};

const GenerationSchema& repeatSchema();
const GenerationSchema& excerptSelectionSchema();
const GenerationSchema& diarySelectionSchema();
/// Claims, each with the E IDs of the evidence it rests on.
const GenerationSchema& narrativeSchema();
/// The numbers of the claims found fully supported.
const GenerationSchema& narrativeSupportSchema();

Repeat repeatOf(const json::Value& value);
Selection selectionOf(const json::Value& value);
std::vector<ActivityNarrativeDraftClaim> narrativeOf(const json::Value& value);
std::vector<std::int64_t> narrativeSupportOf(const json::Value& value);

}  // namespace tessaryn::ActivityOnDeviceOutputs
