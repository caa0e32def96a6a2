// Appending to a vector on a hot path whose storage rarely grows, and
// resizing a large vector without the doubling of std::vector::resize.
//
// std::vector::push_back carries its reallocation inline, and a caller that
// inlines it saves registers for that path on every call. pushWithColdGrowth
// grows the storage in a separate routine first when it is full, and tells
// the compiler that push_back then has room: the caller keeps only a compare,
// a store and a pointer bump.
#pragma once

#include <vector>

template <class T>
[[gnu::noinline, gnu::cold]] void growForPush(std::vector<T>& v) {
    v.reserve(v.capacity() == 0 ? 1024 : 2 * v.capacity());
}

template <class T>
[[gnu::always_inline]] inline void pushWithColdGrowth(std::vector<T>& v, const T& value) {
    if (v.size() == v.capacity()) [[unlikely]]
        growForPush(v);
    if (v.size() == v.capacity()) __builtin_unreachable();
    v.push_back(value);
}

// Resizes to n with room for n alone: resize past the capacity would double
// it, and the callers pick their own growth (an eighth, a half) for arrays
// large enough that the slack of doubling shows in the peak memory.
template <class T>
void resizeExactly(std::vector<T>& v, size_t n) {
    v.reserve(n);
    v.resize(n);
}
