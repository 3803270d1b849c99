// The kernel's counted string copy.
#include <windows.h>

extern "C" LPWSTR lstrcpynW(LPWSTR destination, LPCWSTR source, int size) {
    if (!destination || !source)
        return nullptr;
    if (size <= 0)
        return destination;
    int i = 0;
    // With size 4 and L"abcdef" the loop stops at i = 3, which leaves the last slot for the NUL.
    for (; i < size - 1 && source[i]; ++i)
        destination[i] = source[i];
    destination[i] = 0;
    return destination;
}
