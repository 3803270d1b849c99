// The rectangle a component pair covers: the smallest one holding both, an empty one counting
// for nothing.
#pragma once

#include <algorithm>

#include <windows.h>

inline bool isEmptyRect(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

inline RECT unionOfRects(const RECT& a, const RECT& b) {
    if (isEmptyRect(a))
        return b;
    if (isEmptyRect(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}
