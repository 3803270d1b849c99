/*
 * Loads a library and calls its exports with an argument count known only at run time. A table
 * built at compile time has one caller per count, and the length of the queue picks the entry. api
 * and the with_ operations gather a selection and arguments in the object, and invoke consumes
 * both.
 */
#include "common/script/NativeDll.h"

#include <utility>

#include "common/foundation/ProcCast.h"

namespace Native {

namespace {

using Arguments = std::vector<uint64_t>;
using Caller = uint64_t (*)(FARPROC, const Arguments&);

template <size_t>
using Integer = uint64_t;

// A call with exactly N integer arguments.
template <size_t... I>
uint64_t callWith(FARPROC function, const Arguments& arguments, std::index_sequence<I...>) {
    using Function = uint64_t (*)(Integer<I>...);
    return procCast<Function>(function)(arguments[I]...);
}

template <size_t N>
uint64_t callN(FARPROC function, const Arguments& arguments) {
    return callWith(function, arguments, std::make_index_sequence<N>());
}

template <size_t... N>
constexpr std::array<Caller, sizeof...(N)> makeCallers(std::index_sequence<N...>) {
    return {&callN<N>...};
}

// callers[n] calls with n arguments.
constexpr auto callers = makeCallers(std::make_index_sequence<Dll::maxArguments + 1>());

}  // namespace

Dll::Dll(const std::string& name) {
    module_ = LoadLibraryA(name.c_str());
    if (!module_)
        module_ = LoadLibraryA((name + ".dll").c_str());
}

Dll::~Dll() {
    if (module_)
        FreeLibrary(module_);
}

Dll& Dll::api(const std::string& name) {
    if (!module_)
        return *this;
    // MessageBoxW is looked up as MessageBoxA, which fits the char text that with_string queues.
    std::string narrow = name;
    if (!narrow.empty() && narrow.back() == 'W')
        narrow.back() = 'A';
    function_ = GetProcAddress(module_, narrow.c_str());
    if (!function_)
        function_ = GetProcAddress(module_, (narrow + "A").c_str());
    return *this;
}

Dll& Dll::with_int(int32_t value) {
    // The step through int64_t copies the sign upward: -1 is queued as 64 one bits.
    arguments_.push_back(static_cast<uint64_t>(static_cast<int64_t>(value)));
    return *this;
}

// Past the 20 slots there is no room for the text: the argument is queued as null, and the
// call is refused anyway.
Dll& Dll::with_string(const std::string& text) {
    size_t slot = arguments_.size();
    if (slot >= maxArguments) {
        arguments_.push_back(0);
        return *this;
    }
    // The array of texts does not move when the queue grows, so the queued address holds until
    // this slot is written again.
    texts_[slot] = text;
    arguments_.push_back(reinterpret_cast<uintptr_t>(texts_[slot].c_str()));
    return *this;
}

Dll& Dll::with_ptr(const Pointer& pointer) {
    arguments_.push_back(pointer.address());
    return *this;
}

uint64_t Dll::invoke() {
    FARPROC function = function_;
    Arguments arguments;
    // Selection and queue are taken before the checks, so a refused call clears them too.
    arguments.swap(arguments_);
    function_ = nullptr;
    if (!function || arguments.size() > maxArguments)
        return 0;
    try {
        return callers[arguments.size()](function, arguments);
    } catch (...) {
        return 0;
    }
}

}  // namespace Native
