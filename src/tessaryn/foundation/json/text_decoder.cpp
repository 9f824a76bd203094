#include "tessaryn/foundation/json/text_decoder.hpp"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

#include <boost/json/basic_parser_impl.hpp>

#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/json/decoder.hpp"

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
