#pragma once

#include "tessaryn/foundation/json/value.hpp"

namespace tessaryn {

/// The JSON schema of a memory draft that the local model server and the subscription agents are
/// asked to answer in: title, description, summary, prior context, entities (at most 16), sections
/// (at most 8, of at most 8 items each) and open items (at most 8), every field required. Only the
/// counts are limited here; text lengths and fact IDs are checked when a draft is finished.
///
/// Built once, on first use, and shared by every later call.
const json::Value& memoryDraftSchema();

}  // namespace tessaryn
