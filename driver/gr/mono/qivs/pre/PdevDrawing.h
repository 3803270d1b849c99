// What a PDEV records its pages with: the display-list writer over the PDEV's heap and flags.
#pragma once

#include "driver/gr/mono/qivs/pre/PassThroughAssembly.h"
#include "driver/gr/mono/qivs/pre/Pdev.h"
#include "driver/gr/mono/qivs/pre/records/DisplayListWriter.h"

class PdevRecordHost : public RecordHost {
  public:
    explicit PdevRecordHost(PDEV& pdev) : pdev_(pdev) {}
    void* allocate(size_t bytes) override;
    void release(void* block) override;
    void setWriteFailure() override;
    bool dropsPageDrawing() const override;

  private:
    PDEV& pdev_;
};

typedef BOOL(WINAPI* PFN_DrvSplPage)(HANDLE spool);

// The post-processor of the PDEV's document: the module, its spool handle and the page calls
// bound once; the record buffer writes with the same module, handle and write call.
struct PostProcessorBinding {
    HMODULE module = nullptr;
    HANDLE spool = nullptr;
    PFN_DrvSplWritePrinter write = nullptr;
    PFN_DrvSplPage startPage = nullptr;
    PFN_DrvSplPage endPage = nullptr;
};

class PdevDrawing {
  public:
    explicit PdevDrawing(PDEV& pdev) : host_(pdev), writer_(host_) {}
    DisplayListWriter& writer() { return writer_; }
    PostProcessorBinding& postProcessor() { return postProcessor_; }
    // The item an application is sending in pass-through mode, kept between escape calls.
    PassThroughAssembly& passThrough() { return passThrough_; }

  private:
    PdevRecordHost host_;
    DisplayListWriter writer_;
    PostProcessorBinding postProcessor_;
    PassThroughAssembly passThrough_;
};

// A reset inside the document: the new PDEV takes the post-processor over from the old one,
// which no longer holds it.
void handOverPostProcessor(PDEV& from, PDEV& to);

// The job's first page in pass-through mode: its own drawing data is not sent.
bool firstPassThroughPage(const PDEV& pdev);

// The PDEV's writer with the job's resolution and colour matching brought up to date.
DisplayListWriter& displayListOf(PDEV& pdev);
