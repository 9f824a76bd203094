#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/json/coder.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/options.hpp"
#include "tessaryn/foundation/json/parsed_number.hpp"

namespace tessaryn::json::detail {

/// Builds a typed value from a stream of JSON events, as they arrive, with one frame for each value
/// being built. A member that no field takes is skipped where it streams past: nothing of it is
/// stored or allocated. Each event throws `DecodingError` without a path; `located` adds the path
/// of the member in progress.
class TypedDecoder {
 public:
  TypedDecoder(const Coder& coder, void* target, DateForm dates);
  ~TypedDecoder();
  TypedDecoder(const TypedDecoder&) = delete;
  TypedDecoder& operator=(const TypedDecoder&) = delete;

  /// The next event is part of a value that is not built; its text need not be gathered.
  bool skipping() const { return skipDepth_ > 0 || skipNext_; }

  void null();
  void boolean(bool value);
  void number(const Number& value);
  void string(std::string_view text);
  void beginObject();
  void key(std::string_view name);
  void endObject();
  void beginArray();
  void endArray();

  /// The whole value has been built.
  bool finished() const { return finished_; }
  DecodingError located(const DecodingError& error) const;

 private:
  enum class State : std::uint8_t { expectingValue, inObject, inArray, awaitingHookValue };
  enum class Step : std::uint8_t { none, key, index };
  enum class Start : std::uint8_t { null, boolean, number, string, object, array };

  struct Frame {
    const Coder* coder = nullptr;
    void* target = nullptr;
    State state = State::expectingValue;
    Step step = Step::none;
    std::string_view key;
    std::size_t index = 0;
    /// A map key's text, which must outlive the parser's buffer.
    std::string ownedKey;
    std::bitset<maximumRecordFields> seen;
    /// Elements so far, of an array.
    std::size_t count = 0;
    /// The field a record expects next: documents are written in key order, so this is usually hit.
    std::size_t nextField = 0;
    std::size_t chosenCase = 0;
    bool hasCase = false;
    /// A set element before it is inserted, or the value given to a hook.
    void* scratch = nullptr;
  };

  bool skipped(bool opensContainer);
  Frame& receiver(Start start);
  Frame& push(const Coder& coder, void* target);
  Frame& pushElement(Frame& array);
  void recordKey(Frame& object, std::string_view name);
  void mapKey(Frame& object, std::string_view name);
  void variantKey(Frame& object, std::string_view name);
  void valueKey(Frame& object, std::string_view name);
  void complete();
  void finishRecord(Frame& frame);
  void releaseScratch(Frame& frame);
  [[noreturn]] void mismatch(const Frame& frame, Start found) const;
  std::string path() const;

  std::vector<Frame> frames_;
  std::size_t depth_ = 0;
  std::size_t skipDepth_ = 0;
  bool skipNext_ = false;
  bool finished_ = false;
  DateForm dates_;
};

}  // namespace tessaryn::json::detail
