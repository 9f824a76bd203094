#include "tessaryn/backends/on_device_outputs.hpp"

namespace tessaryn::ActivityOnDeviceOutputs {
namespace {

using Count = GenerationSchema::CountGuide;

GenerationSchema texts(Count count) { return GenerationSchema::arrayOf(GenerationSchema::string(), count); }

std::vector<std::string> textsOf(const json::Value& value) {
  std::vector<std::string> result;
  for (const json::Value& item : value.asArray()) result.push_back(item.asString());
  return result;
}

}  // namespace

const GenerationSchema& repeatSchema() {
  static const GenerationSchema schema = GenerationSchema::object({
      {"redundant",
       "True only if the second excerpt repeats the same fact without useful additional information, or is a plan "
       "for the same action already reported completed.",
       GenerationSchema::boolean()},
      {"secondMoreUseful",
       "True if the second excerpt is more informative or adds a useful distinct detail compared with the first.",
       GenerationSchema::boolean()},
  });
  return schema;
}

const GenerationSchema& excerptSelectionSchema() {
  static const GenerationSchema schema = GenerationSchema::object({
      {"ids",
       "At most four IDs from the supplied candidate list, strongest relevance first. No rewritten text or "
       "explanations.",
       texts(Count{0, 4})},
  });
  return schema;
}

const GenerationSchema& diarySelectionSchema() {
  static const GenerationSchema schema = GenerationSchema::object({
      {"ids",
       "Zero to six distinct F IDs from the supplied facts. Cover the goal, developments, decisions and reasons, "
       "blockers and latest stopping point. Return only supplied IDs.",
       texts(Count{0, 6})},
  });
  return schema;
}

const GenerationSchema& narrativeSchema() {
  static const GenerationSchema claim = GenerationSchema::object({
      {"text", "One or two narrative sentences with accurate attribution. No URLs. At most 700 characters.",
       GenerationSchema::string()},
      {"factIDs", "Only supplied E IDs supporting every premise.", texts(Count{1, 16})},
  });
  static const GenerationSchema schema = GenerationSchema::object({
      {"claims", "Source-linked narrative claims within the requested maximum.",
       GenerationSchema::arrayOf(claim, Count{0, 8})},
  });
  return schema;
}

const GenerationSchema& narrativeSupportSchema() {
  static const GenerationSchema schema = GenerationSchema::object({
      {"supported", "Only numeric C IDs of fully supported claims. Empty if unsupported.",
       GenerationSchema::arrayOf(GenerationSchema::integer(), Count{0, 8})},
  });
  return schema;
}

Repeat repeatOf(const json::Value& value) {
  return Repeat{.redundant = value.at("redundant").asBool(), .secondMoreUseful = value.at("secondMoreUseful").asBool()};
}

Selection selectionOf(const json::Value& value) { return Selection{textsOf(value.at("ids"))}; }

std::vector<ActivityNarrativeDraftClaim> narrativeOf(const json::Value& value) {
  std::vector<ActivityNarrativeDraftClaim> claims;
  for (const json::Value& claim : value.at("claims").asArray()) {
    claims.push_back(ActivityNarrativeDraftClaim{claim.at("text").asString(), textsOf(claim.at("factIDs"))});
  }
  return claims;
}

std::vector<std::int64_t> narrativeSupportOf(const json::Value& value) {
  std::vector<std::int64_t> supported;
  for (const json::Value& number : value.at("supported").asArray()) supported.push_back(number.asInt64());
  return supported;
}

}  // namespace tessaryn::ActivityOnDeviceOutputs
