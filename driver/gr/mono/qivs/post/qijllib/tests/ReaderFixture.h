// A reader on a fresh stand-in machine, texts handed over as memory storages, and the debug
// log read back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/qijllib/readqijl.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

class ReaderFixture : public ::testing::Test {
  protected:
    void SetUp() override {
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
    // The kept lines of a read, less those of the selection and the source page.
    static std::string keptLines(VSTOR* storage) {
        const std::string all = contents(storage);
        std::string kept;
        for (size_t at = 0; at < all.size();) {
            const size_t end = all.find("\r\n", at);
            const std::string line = all.substr(at, end == std::string::npos ? end : end + 2 - at);
            const std::string head = line.substr(0, line.find(" = "));
            if ((kSelection + kSourcePage).find(head + " = ") == std::string::npos)
                kept += line;
            at = end == std::string::npos ? all.size() : end + 2;
        }
        return kept;
    }
    std::string log() const {
        return platform::testing::readFile(platform::hostPath(L"C:\\qijl.log"));
    }
    // The job selection every job text of the sample driver carries: A4 from tray 1 on plain
    // paper, 600 dpi, fed short edge first.
    static inline const std::string kSelection =
        "@PJL SET TRAY = TRAY1\n@PJL SET PAPER = A4\n@PJL SET MEDIATYPE = PLAIN\n"
        "@PJL SET DSTRESOLUTIONW = 600\n@PJL SET DSTRESOLUTIONH = 600\n"
        "@PJL SET DSTPAPERRESOLUTIONW = 600\n@PJL SET DSTPAPERRESOLUTIONH = 600\n"
        "@PJL SET DSTPAPERWIDTHDOT = 4960\n@PJL SET DSTPAPERLENGTHDOT = 7016\n"
        "@PJL SET DSTPAPERPRNWIDTHDOT = 4720\n@PJL SET DSTPAPERPRNLENGTHDOT = 6776\n"
        "@PJL SET DSTPRNXOFFSET = 120\n@PJL SET DSTPRNYOFFSET = 120\n"
        "@PJL SET ICDCVER = \"02.00\"\n@PJL SET IQIJLVER = \"02.00\"\n"
        "@PJL SET DEFAULTPAPERFEED = SEF\n";
    // The source page every page text carries: A4 portrait at 600 dpi.
    static inline const std::string kSourcePage =
        "@PJL SET SRCPAPERWIDTHDOT = 4960\n@PJL SET SRCPAPERLENGTHDOT = 7016\n"
        "@PJL SET SRCPAPERPRNWIDTHDOT = 4720\n@PJL SET SRCPAPERPRNLENGTHDOT = 6776\n"
        "@PJL SET SRCPRNXOFFSET = 120\n@PJL SET SRCPRNYOFFSET = 120\n";

    // Reads a job text after the job selection; the kept lines land in the returned storage.
    int readJob(const std::string& bytes, VSTOR** kept = nullptr) {
        return readBareJob(kSelection + bytes, kept);
    }
    int readBareJob(const std::string& bytes, VSTOR** kept = nullptr) {
        VSTOR* output = text("");
        if (kept)
            *kept = output;
        return PJL_ReadJobIQIJL(kPrinter, parser, text(bytes), output, &global, &data);
    }
    int readPage(const std::string& bytes, VSTOR** kept = nullptr) {
        VSTOR* output = text("");
        if (kept)
            *kept = output;
        return PJL_ReadPageIQIJL(parser, text(kSourcePage + bytes), output, &page);
    }

    static inline const HANDLE kPrinter = reinterpret_cast<HANDLE>(0x1234);
    PJLPARSER* parser = nullptr;
    std::vector<VSTOR*> storages;
    GLOBALQIJL global{};
    QIJLDATA data{};
    PAGEQIJL page{};
};
