// A reader on a fresh stand-in machine, texts handed over as memory storages, and the debug
// log read back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/qijllib/readqijl.h"
#include "driver/gr/mono/qivs/post/qijllib/tests/JobChecksDouble.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

class ReaderFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        JobChecksDouble::get().reset();
        POSTLOG_SetFilePath("C:\\qijl.log");
        POSTLOG_SetFlags(POSTLOG_FLAG_ERROR);
        parser = PJL_ParseStart(nullptr);
        ASSERT_NE(parser, reinterpret_cast<PJLPARSER*>(-1));
    }
    void TearDown() override {
        PJL_ParseEnd(parser);
        for (VSTOR* storage : storages)
            VSTOR_DeleteObj(storage);
        POSTLOG_SetFlags(0xFFFF);
    }

    VSTOR* text(const std::string& bytes) {
        VSTOR* storage = VSTOR_CreateMemory(0, 1);
        if (!bytes.empty())
            VSTOR_Write(storage, bytes.data(), static_cast<DWORD>(bytes.size()));
        storages.push_back(storage);
        return storage;
    }
    static std::string contents(VSTOR* storage) {
        std::string bytes(VSTOR_GetDataSize(storage), '\0');
        VSTOR_SetPosition(storage, 0, VSTOR_FROM_START);
        if (!bytes.empty())
            VSTOR_Read(storage, &bytes[0], static_cast<DWORD>(bytes.size()));
        return bytes;
    }
    std::string log() const {
        return platform::testing::readFile(platform::hostPath(L"C:\\qijl.log"));
    }
    // Reads a job text; the kept lines land in the returned storage.
    int readJob(const std::string& bytes, VSTOR** kept = nullptr) {
        VSTOR* output = text("");
        if (kept)
            *kept = output;
        return PJL_ReadJobIQIJL(kPrinter, parser, text(bytes), output, &global, &data);
    }
    int readPage(const std::string& bytes, VSTOR** kept = nullptr) {
        VSTOR* output = text("");
        if (kept)
            *kept = output;
        return PJL_ReadPageIQIJL(parser, text(bytes), output, &page);
    }

    static inline const HANDLE kPrinter = reinterpret_cast<HANDLE>(0x1234);
    PJLPARSER* parser = nullptr;
    std::vector<VSTOR*> storages;
    GLOBALQIJL global{};
    QIJLDATA data{};
    PAGEQIJL page{};
};
