#include "tessaryn/foundation/json/decoder.hpp"

#include <algorithm>

#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/json/parsed_number.hpp"
#include "tessaryn/foundation/json/stored_integer.hpp"

namespace tessaryn::json::detail {
namespace {

const Coder& valueCoder() {
  static const Coder& coder = coderOf<Value>();
  return coder;
}

void storeNumberedCase(const Coder& coder, void* target, const Number& number) {
  const std::uint64_t bits = integerBits(number, coder.integer);
  const EnumTable& table = *coder.enumeration;
  if (table.checksMembership) {
    // Cases keep their values as signed 64-bit numbers, as the bits of the underlying integer.
    const auto value = static_cast<std::int64_t>(bits);
    const bool known = std::any_of(table.cases.begin(), table.cases.end(),
                                   [&](const EnumCase& entry) { return entry.value == value; });
    if (!known) throw DecodingError("Unknown case " + numberText(number) + ".");
  }
  storeBits(target, coder.integer.size, bits);
}

void storeNamedCase(const Coder& coder, void* target, std::string_view text) {
  for (const EnumCase& entry : coder.enumeration->cases) {
    if (entry.name == text) {
      storeBits(target, coder.integer.size, static_cast<std::uint64_t>(entry.value));
      return;
    }
  }
  throw DecodingError("Unknown case \"" + std::string(text) + "\".");
}

constexpr std::string_view foundNames[] = {"null", "a Boolean", "a number", "a string", "an object", "an array"};

std::size_t fieldIndex(const RecordTable& table, std::string_view key, std::size_t guess) {
  const auto& fields = table.fields;
  if (guess < fields.size() && fields[guess].name == key) return guess;
  const auto found = std::lower_bound(fields.begin(), fields.end(), key,
                                      [](const Field& field, std::string_view name) { return field.name < name; });
  if (found == fields.end() || found->name != key) return fields.size();
  return static_cast<std::size_t>(found - fields.begin());
}

std::size_t caseIndex(const VariantTable& table, std::string_view key) {
  for (std::size_t index = 0; index < table.cases.size(); ++index) {
    if (table.cases[index].name == key) return index;
  }
  return table.cases.size();
}

constexpr std::string_view invalidCaseCount = "Invalid number of keys found, expected one.";

DecodingError invalidCaseCountIn(const VariantTable& table) {
  return DecodingError({}, std::string(invalidCaseCount), std::string(table.typeName));
}

}  // namespace

TypedDecoder::TypedDecoder(const Coder& coder, void* target, DateForm dates) : dates_(dates) {
  frames_.reserve(16);
  push(coder, target);
}

TypedDecoder::~TypedDecoder() {
  for (std::size_t index = 0; index < depth_; ++index) releaseScratch(frames_[index]);
}

void TypedDecoder::releaseScratch(Frame& frame) {
  if (!frame.scratch) return;
  if (frame.state == State::awaitingHookValue)
    delete static_cast<Value*>(frame.scratch);
  else
    frame.coder->set.deleteElement(frame.scratch);
  frame.scratch = nullptr;
}

TypedDecoder::Frame& TypedDecoder::push(const Coder& coder, void* target) {
  if (depth_ == frames_.size()) frames_.emplace_back();
  Frame& frame = frames_[depth_++];
  frame.coder = &coder;
  frame.target = target;
  frame.state = State::expectingValue;
  frame.step = Step::none;
  return frame;
}

bool TypedDecoder::skipped(bool opensContainer) {
  if (skipDepth_ > 0) {
    if (opensContainer) ++skipDepth_;
    return true;
  }
  if (skipNext_) {
    skipNext_ = false;
  } else {
    Frame& frame = frames_[depth_ - 1];
    if (frame.state != State::inArray || frame.coder->kind != CoderKind::elementCount) return false;
    ++frame.count;
  }
  if (opensContainer) skipDepth_ = 1;
  return true;
}

TypedDecoder::Frame& TypedDecoder::pushElement(Frame& array) {
  const std::size_t index = array.count++;
  Frame* element = nullptr;
  switch (array.coder->kind) {
    case CoderKind::vector:
      element = &push(*array.coder->element, array.coder->vector.emplaceBack(array.target));
      break;
    case CoderKind::set:
      if (index > 0) array.coder->set.resetElement(array.scratch);
      element = &push(*array.coder->element, array.scratch);
      break;
    default: {
      auto& elements = static_cast<Value*>(array.target)->asArray();
      element = &push(valueCoder(), &elements.emplace_back());
      break;
    }
  }
  element->step = Step::index;
  element->index = index;
  return *element;
}

// The frame that receives a value starting now: a new element when an array is open, and past
// the optionals and hooks that wrap the type that reads the value.
TypedDecoder::Frame& TypedDecoder::receiver(Start start) {
  Frame* frame = &frames_[depth_ - 1];
  if (frame->state == State::inArray) frame = &pushElement(*frame);
  for (;;) {
    const Coder& coder = *frame->coder;
    if (coder.kind == CoderKind::optional && start != Start::null) {
      frame->target = coder.optional.emplace(frame->target);
      frame->coder = coder.element;
    } else if (coder.kind == CoderKind::hook) {
      frame->state = State::awaitingHookValue;
      frame->scratch = new Value();
      frame = &push(valueCoder(), frame->scratch);
    } else {
      return *frame;
    }
  }
}

void TypedDecoder::mismatch(const Frame& frame, Start found) const {
  throw DecodingError("Expected " + std::string(frame.coder->expected) + ", found " +
                      std::string(foundNames[static_cast<int>(found)]) + ".");
}

void TypedDecoder::null() {
  if (skipped(false)) return;
  Frame& frame = receiver(Start::null);
  switch (frame.coder->kind) {
    case CoderKind::optional:
      frame.coder->optional.reset(frame.target);
      break;
    case CoderKind::value:
      *static_cast<Value*>(frame.target) = Value();
      break;
    default:
      mismatch(frame, Start::null);
  }
  complete();
}

void TypedDecoder::boolean(bool value) {
  if (skipped(false)) return;
  Frame& frame = receiver(Start::boolean);
  switch (frame.coder->kind) {
    case CoderKind::boolean:
      *static_cast<bool*>(frame.target) = value;
      break;
    case CoderKind::value:
      *static_cast<Value*>(frame.target) = Value(value);
      break;
    default:
      mismatch(frame, Start::boolean);
  }
  complete();
}

void TypedDecoder::number(const Number& value) {
  if (skipped(false)) return;
  Frame& frame = receiver(Start::number);
  const Coder& coder = *frame.coder;
  switch (coder.kind) {
    case CoderKind::integer:
      storeBits(frame.target, coder.integer.size, integerBits(value, coder.integer));
      break;
    case CoderKind::float64:
      *static_cast<double*>(frame.target) = realOf(value);
      break;
    case CoderKind::float32:
      *static_cast<float*>(frame.target) = float32Of(value);
      break;
    case CoderKind::date:
      if (dates_ != DateForm::secondsSinceReference) mismatch(frame, Start::number);
      *static_cast<Date*>(frame.target) = Date::fromSecondsSinceReference(realOf(value));
      break;
    case CoderKind::enumeration:
      if (!coder.enumeration->codedAsNumber) mismatch(frame, Start::number);
      storeNumberedCase(coder, frame.target, value);
      break;
    case CoderKind::value:
      *static_cast<Value*>(frame.target) = valueOfNumber(value);
      break;
    default:
      mismatch(frame, Start::number);
  }
  complete();
}

void TypedDecoder::string(std::string_view text) {
  if (skipped(false)) return;
  Frame& frame = receiver(Start::string);
  const Coder& coder = *frame.coder;
  switch (coder.kind) {
    case CoderKind::string:
      static_cast<std::string*>(frame.target)->assign(text);
      break;
    case CoderKind::date: {
      if (dates_ != DateForm::iso8601) mismatch(frame, Start::string);
      const auto date = parseISO8601(text);
      if (!date) throw DecodingError("Invalid ISO 8601 date: " + std::string(text));
      *static_cast<Date*>(frame.target) = *date;
      break;
    }
    case CoderKind::uuid: {
      const auto uuid = Uuid::parse(text);
      if (!uuid) throw DecodingError("Invalid UUID: " + std::string(text));
      *static_cast<Uuid*>(frame.target) = *uuid;
      break;
    }
    case CoderKind::bytes: {
      auto bytes = Bytes::fromBase64(text);
      if (!bytes) throw DecodingError("The text is not Base64 data.");
      *static_cast<Bytes*>(frame.target) = std::move(*bytes);
      break;
    }
    case CoderKind::enumeration:
      if (coder.enumeration->codedAsNumber) mismatch(frame, Start::string);
      storeNamedCase(coder, frame.target, text);
      break;
    case CoderKind::value:
      *static_cast<Value*>(frame.target) = Value(text);
      break;
    default:
      mismatch(frame, Start::string);
  }
  complete();
}

void TypedDecoder::beginObject() {
  if (skipped(true)) return;
  Frame& frame = receiver(Start::object);
  switch (frame.coder->kind) {
    case CoderKind::record:
      frame.seen.reset();
      frame.nextField = 0;
      break;
    case CoderKind::map:
      frame.coder->map.clear(frame.target);
      break;
    case CoderKind::variant:
      frame.hasCase = false;
      break;
    case CoderKind::value:
      *static_cast<Value*>(frame.target) = Value(Value::Object());
      break;
    default:
      mismatch(frame, Start::object);
  }
  frame.state = State::inObject;
}

void TypedDecoder::key(std::string_view name) {
  if (skipDepth_ > 0) return;
  Frame& object = frames_[depth_ - 1];
  switch (object.coder->kind) {
    case CoderKind::record:
      return recordKey(object, name);
    case CoderKind::map:
      return mapKey(object, name);
    case CoderKind::variant:
      return variantKey(object, name);
    default:
      return valueKey(object, name);
  }
}

// Each of these pushes the frame of the member the key names; a push may move the frames, so
// `object` is not touched after it.

void TypedDecoder::recordKey(Frame& object, std::string_view name) {
  const RecordTable& table = *object.coder->record;
  const std::size_t index = fieldIndex(table, name, object.nextField);
  if (index == table.fields.size()) {
    skipNext_ = true;
    return;
  }
  const Field& field = table.fields[index];
  void* member = static_cast<char*>(object.target) + field.offset;
  // A repeated key replaces what the first one gave, as if it came alone.
  if (object.seen.test(index) && field.coder->assignDefault) field.coder->assignDefault(member);
  object.seen.set(index);
  object.nextField = index + 1;
  Frame& child = push(*field.coder, member);
  child.step = Step::key;
  child.key = field.name;
}

void TypedDecoder::mapKey(Frame& object, std::string_view name) {
  const Coder& coder = *object.coder;
  void* value = coder.map.emplace(object.target, name);
  Frame& child = push(*coder.element, value);
  child.ownedKey.assign(name);
  child.step = Step::key;
  child.key = child.ownedKey;
}

void TypedDecoder::variantKey(Frame& object, std::string_view name) {
  const VariantTable& table = *object.coder->variant;
  const std::size_t index = caseIndex(table, name);
  if (index == table.cases.size()) {
    skipNext_ = true;
    return;
  }
  if (object.hasCase) throw invalidCaseCountIn(table);
  object.hasCase = true;
  object.chosenCase = index;
  const VariantCase& entry = table.cases[index];
  Frame& child = push(*entry.coder, entry.emplace(object.target));
  child.step = Step::key;
  child.key = entry.name;
}

void TypedDecoder::valueKey(Frame& object, std::string_view name) {
  auto& members = static_cast<Value*>(object.target)->asObject();
  auto [member, added] = members.try_emplace(std::string(name));
  if (!added) member->second = Value();
  Frame& child = push(valueCoder(), &member->second);
  child.step = Step::key;
  child.key = member->first;
}

void TypedDecoder::finishRecord(Frame& frame) {
  const RecordTable& table = *frame.coder->record;
  const auto missing = table.required & ~frame.seen;
  if (missing.any()) {
    for (std::size_t index = 0; index < table.fields.size(); ++index) {
      if (missing.test(index)) throw DecodingError(std::string(table.fields[index].name), "Missing key.");
    }
  }
  if (table.keepsDefaults) return;
  const auto cleared = table.presentByDefault & ~frame.seen;
  if (cleared.none()) return;
  for (std::size_t index = 0; index < table.fields.size(); ++index) {
    const Field& field = table.fields[index];
    if (cleared.test(index)) field.coder->optional.reset(static_cast<char*>(frame.target) + field.offset);
  }
}

void TypedDecoder::endObject() {
  if (skipDepth_ > 0) {
    --skipDepth_;
    return;
  }
  Frame& frame = frames_[depth_ - 1];
  if (frame.coder->kind == CoderKind::record) finishRecord(frame);
  if (frame.coder->kind == CoderKind::variant && !frame.hasCase) throw invalidCaseCountIn(*frame.coder->variant);
  complete();
}

void TypedDecoder::beginArray() {
  if (skipped(true)) return;
  Frame& frame = receiver(Start::array);
  const Coder& coder = *frame.coder;
  switch (coder.kind) {
    case CoderKind::vector:
      coder.vector.clear(frame.target);
      break;
    case CoderKind::set:
      coder.set.clear(frame.target);
      frame.scratch = coder.set.newElement();
      break;
    case CoderKind::elementCount:
      break;
    case CoderKind::value:
      *static_cast<Value*>(frame.target) = Value(Value::Array());
      break;
    default:
      mismatch(frame, Start::array);
  }
  frame.state = State::inArray;
  frame.count = 0;
}

void TypedDecoder::endArray() {
  if (skipDepth_ > 0) {
    --skipDepth_;
    return;
  }
  Frame& frame = frames_[depth_ - 1];
  if (frame.coder->kind == CoderKind::elementCount) static_cast<ElementCount*>(frame.target)->count = frame.count;
  releaseScratch(frame);
  complete();
}

// The value of the top frame is whole: the frame closes, and its parent learns of it where the
// parent still has work to do with it.
void TypedDecoder::complete() {
  for (;;) {
    --depth_;
    if (depth_ == 0) {
      finished_ = true;
      return;
    }
    Frame& parent = frames_[depth_ - 1];
    if (parent.state == State::inArray && parent.coder->kind == CoderKind::set) {
      parent.coder->set.insert(parent.target, parent.scratch);
      return;
    }
    if (parent.state != State::awaitingHookValue) return;
    const std::unique_ptr<Value> value(static_cast<Value*>(parent.scratch));
    parent.scratch = nullptr;
    parent.state = State::expectingValue;
    try {
      parent.coder->hook.read(*value, parent.target);
    } catch (const DecodingError&) {
      throw;
    } catch (const std::exception& error) {
      throw DecodingError(error.what());
    }
  }
}

std::string TypedDecoder::path() const {
  std::string path;
  for (std::size_t index = 0; index < depth_; ++index) {
    const Frame& frame = frames_[index];
    if (frame.step == Step::key) {
      if (!path.empty()) path.push_back('.');
      path.append(frame.key);
    } else if (frame.step == Step::index) {
      path.append("[").append(std::to_string(frame.index)).append("]");
    }
  }
  return path;
}

DecodingError TypedDecoder::located(const DecodingError& error) const {
  return DecodingError(joinedPath(path(), error.path()), error.message(), error.typeName());
}

}  // namespace tessaryn::json::detail
