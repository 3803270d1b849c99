// How the create functions of components and coordinators end: an allocation failure passes
// on, any other failure gives an empty reference.
#pragma once

#include <new>

template <class Make>
auto guardedCreate(Make make) -> decltype(make()) {
    try {
        return make();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return nullptr;
    }
}
