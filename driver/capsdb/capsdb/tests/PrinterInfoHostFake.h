// A host's printer-information block for tests: texts it hands out as new copies, counting
// every call and every release.
#pragma once

#include <cwchar>
#include <map>
#include <string>

#include "common/include/HostBlocks.h"

struct PrinterInfoHostFake {
    // Answers by function name ("driver", "printer", "community", "port"); a name that is
    // absent answers null.
    std::map<std::string, std::wstring> texts;
    int emfAllowed = 1;
    int spooling = 1;
    std::map<std::string, int> calls;
    int handedOut = 0;
    int released = 0;

    static PrinterInfoHostFake* self(void* context) {
        return static_cast<PrinterInfoHostFake*>(context);
    }
    LPWSTR answer(const char* what) {
        ++calls[what];
        auto it = texts.find(what);
        if (it == texts.end())
            return nullptr;
        auto* copy = new wchar_t[it->second.size() + 1];
        std::wmemcpy(copy, it->second.c_str(), it->second.size() + 1);
        ++handedOut;
        return copy;
    }
    static LPWSTR driver(void* c) { return self(c)->answer("driver"); }
    static LPWSTR printer(void* c) { return self(c)->answer("printer"); }
    static LPWSTR community(void* c) { return self(c)->answer("community"); }
    static LPWSTR port(void* c) { return self(c)->answer("port"); }
    static INT emf(void* c) {
        ++self(c)->calls["emf"];
        return self(c)->emfAllowed;
    }
    static INT spools(void* c) {
        ++self(c)->calls["spooling"];
        return self(c)->spooling;
    }
    static LangDB* langDB(void* c, LPCWSTR model) {
        ++self(c)->calls["langdb"];
        self(c)->langModel = model;
        return reinterpret_cast<LangDB*>(&self(c)->langModel);
    }
    static void release(LPWSTR text) {
        if (releaseTarget)
            ++releaseTarget->released;
        delete[] text;
    }

    // The release function has no context: it counts into the fake last made into a block.
    static inline PrinterInfoHostFake* releaseTarget = nullptr;
    std::wstring langModel;

    CDB_PrinterInfoAccess_S block() {
        releaseTarget = this;
        CDB_PrinterInfoAccess_S b{};
        b.context = this;
        b.getDriverName = &driver;
        b.getPrinterName = &printer;
        b.getSnmpCommunity = &community;
        b.getLangDB = &langDB;
        b.isEmfSpoolingAllowed = &emf;
        b.isSpooling = &spools;
        b.getPortName = &port;
        b.releaseString = &release;
        return b;
    }
};
