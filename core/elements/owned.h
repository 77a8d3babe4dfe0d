#pragma once
// Owning pointers for elements. Elements end with Free(), never delete, so
// that their owners are unlinked and their children freed while they are
// whole; these pointers call Free() for the code that holds an element
// nobody else keeps yet (a half-made copy, a compiler used once, a tool run
// for one call). Handing the element to a container is release().

#include <cstdint>
#include <memory>
#include <utility>

namespace sulka {

class TElement;
int32_t HandleOf(TElement* e);
TElement* ElementByHandle(int32_t handle);

struct FreeDeleter {
  template <class T> void operator()(T* e) const {
    if (e) e->Free();
  }
};

template <class T> using Owned = std::unique_ptr<T, FreeDeleter>;

template <class T, class... Args> Owned<T> MakeOwned(Args&&... args) {
  return Owned<T>(new T(std::forward<Args>(args)...));
}

// Takes over an element already made (a factory's result).
template <class T> Owned<T> TakeOwnership(T* e) { return Owned<T>(e); }

// The element as T, or nothing: an element of another class is freed.
template <class T, class From> Owned<T> OwnedAs(Owned<From> e) {
  T* cast = e ? e->template As<T>() : nullptr;
  if (!cast) return nullptr;
  e.release();
  return Owned<T>(cast);
}

// For an element that may free itself while it works (a script line that
// frees its own interpreter, a tool that closes itself): freed at the end
// only when it is still the element it was.
template <class T> class OwnedUnlessFreed {
 public:
  explicit OwnedUnlessFreed(T* e) : e_(e), handle_(HandleOf(e)) {}
  ~OwnedUnlessFreed() {
    if (T* e = get()) e->Free();
  }
  OwnedUnlessFreed(const OwnedUnlessFreed&) = delete;
  OwnedUnlessFreed& operator=(const OwnedUnlessFreed&) = delete;

  // nullptr once the element is gone.
  T* get() const { return e_ && ElementByHandle(handle_) == e_ ? e_ : nullptr; }
  T* operator->() const { return e_; }

 private:
  T* e_;
  int32_t handle_;
};

}  // namespace sulka
