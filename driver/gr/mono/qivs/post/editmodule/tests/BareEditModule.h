// An edit-module object assembled by hand, for tests of one step of the configuration or of the
// job parts without the object's whole start-up: tag, private heap, printer, configuration,
// options block and job settings, each zeroed.
#pragma once

#include <cstring>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_conf.h"

struct BareEditModule {
    EDITMODULE em{};
    EDTCONF conf{};
    EDTOPTION options{};
    GLOBALQIJL global{};

    explicit BareEditModule(HANDLE printer, DWORD mode = EDT_BIND_CLIENT) {
        em.tag = EDITMODULE_TAG;
        em.heap = HeapCreate(0, 1024, 0);
        em.printer = printer;
        em.conf = &conf;
        em.options = &options;
        em.global = &global;
        conf.bindMode = mode;
    }
    ~BareEditModule() {
        if (conf.library != nullptr) {
            FreeLibrary(conf.library);
        }
        HeapDestroy(em.heap);
    }
    BareEditModule(const BareEditModule&) = delete;
    BareEditModule& operator=(const BareEditModule&) = delete;

    void setSpoolDir(const char* folder) { std::strcpy(conf.spoolDir, folder); }
};
