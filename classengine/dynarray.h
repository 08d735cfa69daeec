// dynarray: the growable array the engine host keeps its dialog widgets in, shared with the
// browser, which reads the count and elements by index.
//
// An index outside 0..NValues-1 is reported through the host's SmartAssert and, as the host
// always did, the access then goes on with the first element's slot. An empty array has no
// first slot, so it yields a slot of its own that holds a value-initialised T.
#pragma once

#include <cstdlib>
#include <new>
#include <utility>

#include "host/smart_assert.h"

template <class T>
class dynarray {
 public:
  dynarray() = default;
  ~dynarray() { Clear(); }
  dynarray(const dynarray&) = delete;
  dynarray& operator=(const dynarray&) = delete;

  int NValues = 0;  // elements in use

  int Add(T value) {
    if (NValues == capacity_) Grow();
    new (&values_[NValues]) T(std::move(value));
    return NValues++;
  }

  void Del(int pos) {
    if (pos < 0 || pos >= NValues) return;
    values_[pos].~T();
    for (int i = pos; i + 1 < NValues; ++i) {
      new (&values_[i]) T(std::move(values_[i + 1]));
      values_[i + 1].~T();
    }
    --NValues;
  }

  void Clear() {
    for (int i = 0; i < NValues; ++i) values_[i].~T();
    std::free(values_);
    values_ = nullptr;
    NValues = 0;
    capacity_ = 0;
  }

  T& operator[](int pos) {
    if (pos >= 0 && pos < NValues) return values_[pos];
    SmartAssert("classengine\\dynarray", 92, "pos>=0&&pos<NValues");
    if (NValues > 0) return values_[0];
    empty_slot_ = T();
    return empty_slot_;
  }

 private:
  void Grow() {
    int capacity = capacity_ ? capacity_ * 2 : 8;
    T* values = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(capacity)));
    if (!values) std::abort();
    for (int i = 0; i < NValues; ++i) {
      new (&values[i]) T(std::move(values_[i]));
      values_[i].~T();
    }
    std::free(values_);
    values_ = values;
    capacity_ = capacity;
  }

  T* values_ = nullptr;
  int capacity_ = 0;
  T empty_slot_{};
};
