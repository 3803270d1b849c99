// What every fuzz target shares: a stand-in machine of its own and its input as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Points the platform at a fresh root folder for this process, removed when it exits. Call
// once, before the first platform call (LLVMFuzzerInitialize).
void useFreshMachine();

// The Linux path of a file below the machine's root ("fuzz/input.zip" is C:\fuzz\input.zip).
std::string machinePath(const std::string& relative);

// Writes the bytes to a file below the root, creating its folder.
void writeMachineFile(const std::string& relative, const uint8_t* data, size_t size);

// The input as a wide text, one wchar_t per UTF-8 sequence where it decodes, else per byte.
std::wstring wideText(const uint8_t* data, size_t size);

}  // namespace fuzz
