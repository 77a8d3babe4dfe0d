#include "forestdata/records/model/conditioncache.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "core/base/exceptions.h"
#include "core/elements/owned.h"
#include "core/walk/operator.h"
#include "script/condcompiler.h"

namespace sulka {

struct ConditionLease::Entry {
  Owned<TCondition> condition;
  std::string failure;  // the compiler's reason when the text does not compile
  bool busy = false;
};

namespace {

// Past this many texts the cache starts again: a unit's tables hold far
// fewer, so only texts typed and retyped for a long time get there.
constexpr size_t kLimit = 4096;

struct Cache {
  std::unordered_map<std::string, std::unique_ptr<ConditionLease::Entry>> entries;
  size_t compilations = 0;
};

// Kept to the end of the process: the trees are elements, and freeing them
// after the element machinery has gone away at exit is not safe.
Cache& TheCache() {
  static Cache* cache = new Cache();
  return *cache;
}

Owned<TCondition> Compile(std::string_view text, std::string& failure) {
  ++TheCache().compilations;
  failure.clear();
  try {
    return CompileCondition(text);
  } catch (const std::exception& e) {
    // Kept with the text: every later use raises the same reason.
    failure = e.what();
    return nullptr;
  }
}

}  // namespace

ConditionLease::ConditionLease(std::string_view text) {
  Cache& cache = TheCache();
  auto it = cache.entries.find(std::string(text));
  if (it == cache.entries.end()) {
    if (cache.entries.size() >= kLimit) ClearConditionCache();
    auto entry = std::make_unique<Entry>();
    entry->condition = Compile(text, entry->failure);
    it = cache.entries.emplace(std::string(text), std::move(entry)).first;
  }
  Entry* entry = it->second.get();
  if (!entry->condition) throw Exception(entry->failure);
  if (entry->busy) {
    std::string failure;
    Owned<TCondition> own = Compile(text, failure);
    if (!own) throw Exception(failure);
    condition_ = own.release();
    own_ = true;
    return;
  }
  entry->busy = true;
  entry_ = entry;
  condition_ = entry->condition.get();
}

ConditionLease::~ConditionLease() {
  if (own_) {
    if (condition_) condition_->Free();
  } else if (entry_) {
    entry_->busy = false;
  }
}

bool ConditionLease::Holds(TElement* e) const { return EvalCondition(e, condition_); }

size_t ConditionCompilations() { return TheCache().compilations; }
size_t CachedConditionCount() { return TheCache().entries.size(); }

void ClearConditionCache() {
  auto& entries = TheCache().entries;
  for (auto it = entries.begin(); it != entries.end();) {
    if (it->second->busy) ++it;
    else it = entries.erase(it);
  }
}

}  // namespace sulka
