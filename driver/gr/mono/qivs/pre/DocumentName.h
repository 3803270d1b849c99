// The document name as the post-processor gets it: bytes of the engine's ANSI code page, with
// the characters of the single-byte table that are no double-byte lead byte written directly.
#pragma once

#include <cstddef>
#include <string>

#include <windows.h>

// The bytes of a zero-terminated name, at most maxBytes of them (a character is never cut).
std::string documentNameBytes(const WCHAR* name, size_t maxBytes);
