// Gathers, at the start of a job and of every page, the settings the later stages need into
// one JSON object text and hands it to the hook modules serving "render" (grpre_startjob,
// grpre_startpage) with the writer through which they put the job or page text into the
// stream. Made at a job's first page and owned by the PDEV; names and dispatcher stay across
// jobs. Every operation catches everything and answers false.
#pragma once

#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/pre/Pdev.h"

class BroadcastHookIF;
class CapsDBIF;
class CriticalSectionLock;
class Serialize;
class SettingsCollection;
struct PDEV;
struct RenderTextWriter_S;

class JobController {
  public:
    enum Phase { kJobPhase = 0, kPagePhase = 1 };

    JobController(HMODULE module, CriticalSectionLock* lock) : module_(module), lock_(lock) {}
    virtual ~JobController() = default;
    JobController(const JobController&) = delete;
    JobController& operator=(const JobController&) = delete;

    // The writer record is the job-text writer's (phase 0) or the page-text writer's (phase 1).
    virtual BOOL run(PDEV* pdev, int phase, const RenderTextWriter_S* writer);
    virtual bool actInitialize(PDEV* pdev);
    virtual bool actSetSettingData(PDEV* pdev, int phase, std::ostringstream& stream);
    virtual bool actGetDevmodeData(PDEV* pdev, SettingsCollection& collection);
    virtual bool addRegistrySettings(PDEV* pdev, SettingsCollection& collection);
    virtual bool addJobName(PDEV* pdev, SettingsCollection& collection);
    // The page as drawn (in its orientation, device dots and 0.1 mm) and the device resolution,
    // from which the render hook writes the job selection and the source page.
    virtual bool addPageGeometry(PDEV* pdev, SettingsCollection& collection);
    virtual bool addDriverInfo(PDEV* pdev, SettingsCollection& collection);
    virtual bool addLoggingSettings(PDEV* pdev, SettingsCollection& collection);
    // The data files of the model that exist, as full paths; false when none does.
    virtual bool addDataFilePaths(PDEV* pdev, SettingsCollection& collection);
    // One job text (pageText false) or page text item into the PDEV's stream.
    virtual BOOL writeTextItem(bool pageText, PDEV* pdev, const char* text, ULONG length);
    // The job's job-code document (a compressed block): as the personal data stored it when
    // pop-ups or the authentication device are on, otherwise the job's own job-code settings.
    virtual bool addPrivateInformation(PDEV* pdev, CapsDBIF* client, Serialize& serializer,
                                       std::vector<BYTE>& buffer);

    // The writer record handed to the hooks of the phase: it writes the job text (phase 0)
    // or the page text (phase 1) into the stream of the PDEV the hook hands back.
    static const RenderTextWriter_S& textWriter(int phase);

    const std::wstring& driverName() const { return driverName_; }
    const std::wstring& printerName() const { return printerName_; }

  private:
    // The DEVMODE's settings areas as text. Every page of a job starts from the same DEVMODE,
    // so the areas are inflated again only when their bytes differ from the last ones.
    struct DevmodeTexts {
        std::vector<BYTE> areas;  // from the first area to the DEVMODE's end
        bool firstInflated = false;
        std::string first;
        std::string second;  // empty while the second area is unused or does not inflate
    };
    const DevmodeTexts& devmodeTexts(const BYTE* devmode);
    // A page's text depends on the DEVMODE, the page geometry and the resolution alone, and the
    // pages of a job mostly share all three: the last page text is written again while they
    // are unchanged.
    struct PageText {
        std::vector<BYTE> devmode;
        PaperGeometry paper{};
        WORD resolution = 0;
        std::string text;
    };
    bool writeKeptPageText(const PDEV& pdev, std::ostringstream& stream) const;
    void keepPageText(const PDEV& pdev, std::string text);
    void fire(PDEV* pdev, int phase, const std::string& text, const RenderTextWriter_S* writer);

    HMODULE module_;
    CriticalSectionLock* lock_;
    std::wstring driverName_;
    std::wstring printerName_;
    BroadcastHookIF* dispatcher_ = nullptr;  // the settings model's
    DevmodeTexts devmodeTexts_;
    PageText pageText_;
};
