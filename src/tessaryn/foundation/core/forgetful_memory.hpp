#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tessaryn {

/// What a forgetful memory shares, whether it holds keys alone or keys with values: it holds at
/// most `bound` entries, and one that would hold more forgets everything first. Forgetting all at
/// once keeps the rule cheap and the memory's size plain; what is forgotten is only asked again.
template <class Container>
class ForgetfulMemory {
 public:
  using Key = typename Container::key_type;

  explicit ForgetfulMemory(std::size_t bound) : bound_(bound) {}

  std::size_t bound() const { return bound_; }
  std::size_t size() const { return held_.size(); }
  bool empty() const { return held_.empty(); }
  bool contains(const Key& key) const { return held_.contains(key); }

  /// Forgets everything when the memory is full and does not hold `key` yet, so that `key` fits;
  /// whether it forgot. A key already held takes no room.
  bool makeRoomFor(const Key& key) {
    if (held_.size() < bound_ || held_.contains(key)) return false;
    held_.clear();
    return true;
  }
  /// Forgets everything when `count` more entries would pass the bound, so that a batch of them
  /// fits whole; whether it forgot. A batch larger than the bound does not fit: its entries forget
  /// again as they are remembered, and the memory keeps its last ones.
  bool makeRoomForMany(std::size_t count) {
    if (held_.size() + count <= bound_) return false;
    held_.clear();
    return true;
  }

  void forget(const Key& key) { held_.erase(key); }
  /// Forgets each entry for which `shouldForget` holds; it is asked once of each entry.
  template <class Predicate>
  void forgetIf(Predicate shouldForget) {
    std::erase_if(held_, shouldForget);
  }
  void forgetAll() { held_.clear(); }

 protected:
  Container held_;

 private:
  std::size_t bound_;
};

/// A set that forgets all it holds once it holds `bound` keys and is given another.
template <class Key, class Hash = std::hash<Key>>
class ForgetfulSet : public ForgetfulMemory<std::unordered_set<Key, Hash>> {
 public:
  using ForgetfulMemory<std::unordered_set<Key, Hash>>::ForgetfulMemory;

  void remember(const Key& key) {
    this->makeRoomFor(key);
    this->held_.insert(key);
  }
};

/// A map that forgets all it holds once it holds `bound` keys and is given another.
template <class Key, class Value, class Hash = std::hash<Key>>
class ForgetfulMap : public ForgetfulMemory<std::unordered_map<Key, Value, Hash>> {
 public:
  using ForgetfulMemory<std::unordered_map<Key, Value, Hash>>::ForgetfulMemory;

  /// The value of `key`, made when it is not held yet.
  Value& entry(const Key& key) {
    this->makeRoomFor(key);
    return this->held_[key];
  }
  /// Holds `value` for `key`, in place of any it held.
  void remember(const Key& key, Value value) {
    this->makeRoomFor(key);
    this->held_.insert_or_assign(key, std::move(value));
  }

  /// The value held for `key`, or null.
  Value* find(const Key& key) {
    const auto found = this->held_.find(key);
    return found == this->held_.end() ? nullptr : &found->second;
  }
  const Value* find(const Key& key) const {
    const auto found = this->held_.find(key);
    return found == this->held_.end() ? nullptr : &found->second;
  }
};

}  // namespace tessaryn
