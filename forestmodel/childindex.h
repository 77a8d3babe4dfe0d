#pragma once
// A look-up of a container's children by key, kept beside the container so
// that finds on large levels do not walk the whole child list. The container
// tells the index what changed: an appended child is added in place, any
// other change (removal, insertion, reordering, a child's key changed) only
// marks the index stale, and the next look-up rebuilds it from the children.
// Equal keys keep the children's order, so a look-up answers the first match
// in order, as a scan would.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/elements/element.h"

namespace sulka {

// The hash of a name key: a name of up to seven bytes is its own hash, so
// equal hashes mean equal names and a find need not read the name itself.
struct ShortNameHash {
  size_t operator()(const std::string& k) const {
    if (k.size() > 7) return std::hash<std::string>{}(k) | (size_t{1} << 63);
    uint64_t packed = k.size();
    for (size_t i = 0; i < k.size(); ++i) packed |= uint64_t{static_cast<unsigned char>(k[i])} << (8 * (i + 1));
    return static_cast<size_t>(packed);
  }
  static bool Exact(const std::string& k) { return k.size() <= 7; }
};

struct NumberHash {
  size_t operator()(int64_t k) const { return static_cast<size_t>(k); }
  static bool Exact(int64_t) { return true; }
};

template <class Key, class Hash>
class ChildIndex {
 public:
  // False when the child has no key of this kind (it is then never found).
  using KeyOf = bool (*)(TElement* child, Key& key);

  explicit ChildIndex(KeyOf keyOf) : keyOf_(keyOf) {}

  void Stale() { built_ = false; }
  void Appended(TElement* child) {
    if (!built_) return;
    Add(child);
    ++count_;
  }
  // The first child with the key, nil when none.
  TElement* Find(const TEntity& owner, const Key& key) {
    if (!built_ || count_ != owner.Children().size()) Build(owner);
    if (!map_.empty()) {
      auto it = map_.find(key);
      return it == map_.end() ? nullptr : it->second.front();
    }
    const size_t h = Hash{}(key);
    const bool exact = Hash::Exact(key);
    for (size_t i = 0; i < hashes_.size(); ++i)
      if (hashes_[i] == h && (exact || keys_[i] == key)) return children_[i];
    return nullptr;
  }
  // Every child with the key, in child order.
  const std::vector<TElement*>& FindAll(const TEntity& owner, const Key& key) {
    if (!built_ || count_ != owner.Children().size()) Build(owner);
    if (!map_.empty()) {
      auto it = map_.find(key);
      return it == map_.end() ? empty_ : it->second;
    }
    found_.clear();
    const size_t h = Hash{}(key);
    for (size_t i = 0; i < hashes_.size(); ++i)
      if (hashes_[i] == h && keys_[i] == key) found_.push_back(children_[i]);
    return found_;
  }

 private:
  // Up to this many keyed children a scan of the hashes, which lie side by
  // side in memory, is faster than a hash table's scattered nodes.
  static constexpr size_t kScanned = 64;

  void Add(TElement* child) {
    Key k;
    if (!child || !keyOf_(child, k)) return;
    if (!map_.empty()) {
      map_[k].push_back(child);
      return;
    }
    hashes_.push_back(Hash{}(k));
    keys_.push_back(std::move(k));
    children_.push_back(child);
    if (hashes_.size() > kScanned) {
      for (size_t i = 0; i < keys_.size(); ++i) map_[keys_[i]].push_back(children_[i]);
      hashes_.clear();
      keys_.clear();
      children_.clear();
    }
  }
  void Build(const TEntity& owner) {
    map_.clear();
    hashes_.clear();
    keys_.clear();
    children_.clear();
    for (TElement* c : owner.Children()) Add(c);
    count_ = owner.Children().size();
    built_ = true;
  }

  KeyOf keyOf_;
  bool built_ = false;
  size_t count_ = 0;
  // Small containers: parallel lists in child order.
  std::vector<size_t> hashes_;
  std::vector<Key> keys_;
  std::vector<TElement*> children_;
  // Large ones: a hash table.
  std::unordered_map<Key, std::vector<TElement*>, Hash> map_;
  std::vector<TElement*> found_;
  std::vector<TElement*> empty_;
};

// Counts the destructions of model elements (units, collections, parcels
// ...). A reference that remembered the pointer at some count can trust it
// while no model element has been destroyed since, and otherwise asks the
// handle registry again; so the cursor of a model being filled costs no
// look-up per find.
uint64_t& ModelDestructionCount();

template <class T>
class CachedRef {
 public:
  T* get() const {
    if (epoch_ != ModelDestructionCount()) {
      cached_ = ref_.get();
      epoch_ = ModelDestructionCount();
    }
    return cached_;
  }
  void set(T* e) {
    ref_ = e;
    cached_ = e;
    epoch_ = ModelDestructionCount();
  }

 private:
  ElementRef<T> ref_;
  mutable T* cached_ = nullptr;
  mutable uint64_t epoch_ = 0;
};

}  // namespace sulka
