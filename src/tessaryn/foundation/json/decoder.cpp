#include "tessaryn/foundation/json/decoder.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <system_error>

#include <boost/json/basic_parser_impl.hpp>

#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/json/stored_integer.hpp"

namespace tessaryn::json::detail {
namespace {

thread_local const DecodingOptions* activeOptions = nullptr;

// Makes the options of a decoding visible to the hooks it calls, for `fromValue`.
class ActiveOptions {
 public:
  explicit ActiveOptions(const DecodingOptions& options) : previous_(activeOptions) { activeOptions = &options; }
  ~ActiveOptions() { activeOptions = previous_; }
  ActiveOptions(const ActiveOptions&) = delete;
  ActiveOptions& operator=(const ActiveOptions&) = delete;

 private:
  const DecodingOptions* previous_;
};

const Coder& valueCoder() {
  static const Coder& coder = coderOf<Value>();
  return coder;
}

std::string numberText(const Number& number) {
  if (!number.text.empty()) return std::string(number.text);
  switch (number.kind) {
    case Number::Kind::signedInteger:
      return std::to_string(number.signedValue);
    case Number::Kind::unsignedInteger:
      return std::to_string(number.unsignedValue);
    case Number::Kind::real:
      break;
  }
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, number.real);
  return std::string(digits, result.ptr);
}

double realOf(const Number& number) {
  switch (number.kind) {
    case Number::Kind::signedInteger:
      return static_cast<double>(number.signedValue);
    case Number::Kind::unsignedInteger:
      return static_cast<double>(number.unsignedValue);
    case Number::Kind::real:
      break;
  }
  return number.real;
}

float float32Of(const Number& number) {
  if (number.text.empty()) return static_cast<float>(realOf(number));
  float value = 0;
  const char* begin = number.text.data();
  const auto result = std::from_chars(begin, begin + number.text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too small for a float reads as zero; too large has no float.
    if (std::abs(realOf(number)) > 1) throw DecodingError("Number " + numberText(number) + " does not fit in a float.");
    return std::copysign(0.0f, static_cast<float>(realOf(number)));
  }
  return value;
}

std::string integerName(IntegerShape shape) {
  return std::to_string(shape.size * 8) + "-bit " + (shape.isSigned ? "signed" : "unsigned") + " integer";
}

// The bits of an integer that fits `shape`, sign-extended for signed shapes.
std::uint64_t integerBits(const Number& number, IntegerShape shape) {
  const auto outOfRange = [&] {
    return DecodingError("Number " + numberText(number) + " does not fit in a " + integerName(shape) + ".");
  };
  if (number.kind == Number::Kind::real && number.real != std::trunc(number.real)) {
    throw DecodingError("Expected an integer, found " + numberText(number) + ".");
  }
  const unsigned bits = shape.size * 8u;
  if (shape.isSigned) {
    std::int64_t value = 0;
    if (number.kind == Number::Kind::signedInteger) {
      value = number.signedValue;
    } else if (number.kind == Number::Kind::unsignedInteger) {
      throw outOfRange();
    } else {
      const auto exact = exactInteger<std::int64_t>(number.real);
      if (!exact) throw outOfRange();
      value = *exact;
    }
    const std::int64_t highest =
        bits == 64 ? std::numeric_limits<std::int64_t>::max() : (std::int64_t{1} << (bits - 1)) - 1;
    if (value > highest || value < -highest - 1) throw outOfRange();
    return static_cast<std::uint64_t>(value);
  }
  std::uint64_t value = 0;
  if (number.kind == Number::Kind::signedInteger) {
    if (number.signedValue < 0) throw outOfRange();
    value = static_cast<std::uint64_t>(number.signedValue);
  } else if (number.kind == Number::Kind::unsignedInteger) {
    value = number.unsignedValue;
  } else {
    const auto exact = exactInteger<std::uint64_t>(number.real);
    if (!exact) throw outOfRange();
    value = *exact;
  }
  const std::uint64_t highest = bits == 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
  if (value > highest) throw outOfRange();
  return value;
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

Value valueOfNumber(const Number& number) {
  switch (number.kind) {
    case Number::Kind::signedInteger:
      return Value(number.signedValue);
    case Number::Kind::unsignedInteger:
      return Value(number.unsignedValue);
    case Number::Kind::real:
      break;
  }
  return Value(number.real);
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
  const Coder& coder = *object.coder;
  switch (coder.kind) {
    case CoderKind::record: {
      const RecordTable& table = *coder.record;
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
      return;
    }
    case CoderKind::map: {
      void* value = coder.map.emplace(object.target, name);
      Frame& child = push(*coder.element, value);
      child.ownedKey.assign(name);
      child.step = Step::key;
      child.key = child.ownedKey;
      return;
    }
    case CoderKind::variant: {
      const VariantTable& table = *coder.variant;
      const std::size_t index = caseIndex(table, name);
      if (index == table.cases.size()) {
        skipNext_ = true;
        return;
      }
      if (object.hasCase) throw DecodingError(std::string(invalidCaseCount));
      object.hasCase = true;
      object.chosenCase = index;
      const VariantCase& entry = table.cases[index];
      Frame& child = push(*entry.coder, entry.emplace(object.target));
      child.step = Step::key;
      child.key = entry.name;
      return;
    }
    default: {
      auto& members = static_cast<Value*>(object.target)->asObject();
      auto [member, added] = members.try_emplace(std::string(name));
      if (!added) member->second = Value();
      Frame& child = push(valueCoder(), &member->second);
      child.step = Step::key;
      child.key = member->first;
      return;
    }
  }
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
  if (frame.coder->kind == CoderKind::variant && !frame.hasCase) throw DecodingError(std::string(invalidCaseCount));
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
  return DecodingError(joinedPath(path(), error.path()), error.message());
}

namespace {

// Hands the events of Boost.JSON's parser to a typed decoder. Real numbers are read again from
// their text: the parser's own conversion is not always correctly rounded.
class ParseHandler {
 public:
  static constexpr std::size_t max_array_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_object_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_string_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_key_size = std::numeric_limits<std::size_t>::max();

  using ErrorCode = boost::json::error_code;
  using Text = boost::json::string_view;

  explicit ParseHandler(TypedDecoder& decoder) : decoder_(decoder) {}

  bool on_document_begin(ErrorCode&) { return true; }
  bool on_document_end(ErrorCode&) { return true; }
  bool on_array_begin(ErrorCode&) {
    decoder_.beginArray();
    return true;
  }
  bool on_array_end(std::size_t, ErrorCode&) {
    decoder_.endArray();
    return true;
  }
  bool on_object_begin(ErrorCode&) {
    decoder_.beginObject();
    return true;
  }
  bool on_object_end(std::size_t, ErrorCode&) {
    decoder_.endObject();
    return true;
  }
  bool on_string_part(Text part, std::size_t, ErrorCode&) {
    if (!decoder_.skipping()) text_.append(part.data(), part.size());
    return true;
  }
  bool on_string(Text last, std::size_t, ErrorCode&) {
    decoder_.string(whole(text_, last));
    text_.clear();
    return true;
  }
  bool on_key_part(Text part, std::size_t, ErrorCode&) {
    if (!decoder_.skipping()) text_.append(part.data(), part.size());
    return true;
  }
  bool on_key(Text last, std::size_t, ErrorCode&) {
    decoder_.key(whole(text_, last));
    text_.clear();
    return true;
  }
  bool on_number_part(Text part, ErrorCode&) {
    if (!decoder_.skipping()) number_.append(part.data(), part.size());
    return true;
  }
  bool on_int64(std::int64_t value, Text last, ErrorCode&) {
    Number number;
    number.signedValue = value;
    if (!decoder_.skipping()) {
      number.text = whole(number_, last);
      if (value == 0 && !number.text.empty() && number.text.front() == '-') {
        // "-0" is the negative zero of a real number.
        number.kind = Number::Kind::real;
        number.real = -0.0;
      }
    }
    deliver(number);
    return true;
  }
  bool on_uint64(std::uint64_t value, Text last, ErrorCode&) {
    Number number;
    number.kind = Number::Kind::unsignedInteger;
    number.unsignedValue = value;
    if (!decoder_.skipping()) number.text = whole(number_, last);
    deliver(number);
    return true;
  }
  bool on_double(double estimate, Text last, ErrorCode&) {
    Number number;
    number.kind = Number::Kind::real;
    if (!decoder_.skipping()) {
      number.text = whole(number_, last);
      number.real = exactReal(number.text, estimate);
    }
    deliver(number);
    return true;
  }
  bool on_bool(bool value, ErrorCode&) {
    decoder_.boolean(value);
    return true;
  }
  bool on_null(ErrorCode&) {
    decoder_.null();
    return true;
  }
  bool on_comment_part(Text, ErrorCode&) { return true; }
  bool on_comment(Text, ErrorCode&) { return true; }

 private:
  static std::string_view whole(std::string& parts, Text last) {
    if (parts.empty()) return std::string_view(last.data(), last.size());
    parts.append(last.data(), last.size());
    return parts;
  }

  static double exactReal(std::string_view text, double estimate) {
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
      // Below the smallest double reads as zero; above the largest has no double.
      if (std::abs(estimate) > 1) throw DecodingError("Number " + std::string(text) + " is too large.");
      return std::copysign(0.0, estimate);
    }
    return value;
  }

  void deliver(const Number& number) {
    decoder_.number(number);
    number_.clear();
  }

  TypedDecoder& decoder_;
  std::string text_;
  std::string number_;
};

boost::json::parse_options parseOptions(const Limits& limits) {
  boost::json::parse_options options;
  options.max_depth = limits.maximumDepth;
  return options;
}

}  // namespace

struct TextDecoder::State {
  State(const Coder& coder, void* target, const DecodingOptions& options)
      : options(options), decoder(coder, target, options.dates), parser(parseOptions(options.limits), decoder) {}

  void parse(bool more, std::string_view part) {
    received += part.size();
    if (received > options.limits.maximumBytes) {
      throw DecodingError("The JSON text is larger than " + std::to_string(options.limits.maximumBytes) + " bytes.");
    }
    const std::size_t offset = received - part.size();
    if (parser.done()) {
      requireOnlyWhiteSpace(part, offset);
      return;
    }
    const ActiveOptions active(options);
    boost::json::error_code error;
    std::size_t used = 0;
    try {
      used = parser.write_some(more, part.data(), part.size(), error);
    } catch (const DecodingError& failure) {
      throw decoder.located(failure);
    }
    if (error) throw syntaxError(error, offset + used);
    // The parser stops where the value ends; what follows must be white space.
    requireOnlyWhiteSpace(part.substr(used), offset + used);
  }

  static void requireOnlyWhiteSpace(std::string_view rest, std::size_t offset) {
    const std::size_t extra = rest.find_first_not_of(" \t\n\r");
    if (extra == std::string_view::npos) return;
    throw DecodingError("The data is not valid JSON: text follows the value at byte " + std::to_string(offset + extra) +
                        ".");
  }

  DecodingError syntaxError(const boost::json::error_code& error, std::size_t offset) const {
    if (error == boost::json::error::too_deep) {
      return DecodingError("The JSON text is nested deeper than " + std::to_string(options.limits.maximumDepth) +
                           " levels.");
    }
    return DecodingError("The data is not valid JSON: " + error.message() + " at byte " + std::to_string(offset) + ".");
  }

  DecodingOptions options;
  TypedDecoder decoder;
  boost::json::basic_parser<ParseHandler> parser;
  std::size_t received = 0;
};

TextDecoder::TextDecoder(const Coder& coder, void* target, const DecodingOptions& options)
    : state_(std::make_unique<State>(coder, target, options)) {}

TextDecoder::~TextDecoder() = default;

void TextDecoder::write(std::string_view part) { state_->parse(true, part); }

void TextDecoder::finish(std::string_view last) {
  state_->parse(false, last);
  if (!state_->decoder.finished()) throw DecodingError("The JSON text ends before its value is complete.");
}

namespace {

void replay(TypedDecoder& decoder, const Value& value) {
  switch (value.kind()) {
    case Value::Kind::null:
      decoder.null();
      return;
    case Value::Kind::boolean:
      decoder.boolean(value.asBool());
      return;
    case Value::Kind::integer: {
      Number number;
      number.signedValue = value.asInt64();
      decoder.number(number);
      return;
    }
    case Value::Kind::unsignedInteger: {
      Number number;
      number.kind = Number::Kind::unsignedInteger;
      number.unsignedValue = value.asUInt64();
      decoder.number(number);
      return;
    }
    case Value::Kind::real: {
      Number number;
      number.kind = Number::Kind::real;
      number.real = value.asDouble();
      decoder.number(number);
      return;
    }
    case Value::Kind::string:
      decoder.string(value.asString());
      return;
    case Value::Kind::array:
      decoder.beginArray();
      for (const Value& element : value.asArray()) replay(decoder, element);
      decoder.endArray();
      return;
    case Value::Kind::object:
      decoder.beginObject();
      for (const auto& [key, member] : value.asObject()) {
        decoder.key(key);
        replay(decoder, member);
      }
      decoder.endObject();
      return;
  }
}

}  // namespace

void decodeText(const Coder& coder, void* target, std::string_view text, const DecodingOptions& options) {
  TextDecoder decoder(coder, target, options);
  decoder.finish(text);
}

void decodeFromValue(const Coder& coder, void* target, const Value& value) {
  const DecodingOptions options = activeOptions ? *activeOptions : DecodingOptions{};
  TypedDecoder decoder(coder, target, options.dates);
  try {
    replay(decoder, value);
  } catch (const DecodingError& failure) {
    throw decoder.located(failure);
  }
}

}  // namespace tessaryn::json::detail

namespace tessaryn::json {

Value parse(std::string_view text, const Limits& limits) {
  DecodingOptions options;
  options.limits = limits;
  return decode<Value>(text, options);
}

}  // namespace tessaryn::json
