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
#include <unordered_map>
#include <vector>

#include "core/elements/element.h"

namespace sulka {

template <class Key, class Hash = std::hash<Key>>
class ChildIndex {
 public:
  // False when the child has no key of this kind (it is then never found).
  using KeyOf = bool (*)(TElement* child, Key& key);

  explicit ChildIndex(KeyOf keyOf) : keyOf_(keyOf) {}

  void Stale() { built_ = false; }
  void Appended(TElement* child) {
    if (!built_) return;
    Key k;
    if (child && keyOf_(child, k)) map_[k].push_back(child);
    ++count_;
  }
  // The first child with the key, nil when none.
  TElement* Find(const TEntity& owner, const Key& key) {
    const auto& all = FindAll(owner, key);
    return all.empty() ? nullptr : all.front();
  }
  // Every child with the key, in child order.
  const std::vector<TElement*>& FindAll(const TEntity& owner, const Key& key) {
    if (!built_ || count_ != owner.Children().size()) Build(owner);
    auto it = map_.find(key);
    return it == map_.end() ? empty_ : it->second;
  }

 private:
  void Build(const TEntity& owner) {
    map_.clear();
    for (TElement* c : owner.Children()) {
      Key k;
      if (c && keyOf_(c, k)) map_[k].push_back(c);
    }
    count_ = owner.Children().size();
    built_ = true;
  }

  KeyOf keyOf_;
  bool built_ = false;
  size_t count_ = 0;
  std::unordered_map<Key, std::vector<TElement*>, Hash> map_;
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
