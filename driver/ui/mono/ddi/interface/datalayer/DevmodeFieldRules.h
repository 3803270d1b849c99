// The rules that keep a DEVMODE's public fields and the driver's features in step, over the
// metadata interface of the call: the merge of a loaded record's public part by its dmFields
// mask over the printer's stored default (else the factory default), the two mappings
// between features and public fields, and the normalisation against the default before a
// record goes out. Each run catches its own exceptions; a step that fails ends its run, the
// steps done stay done.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/CallMemo.h"
#include "common/foundation/DrvDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmodeHost.h"

class CapsDBIF;
class DevmodeAccess;
class DriverContext;
class MetaDataIF;
class PaperDB;

class DevmodeFieldRules : public DriverDevmodeHost {
  public:
    // Both borrowed; the context's property-sheet flag decides the custom paper handling.
    DevmodeFieldRules(MetaDataIF* metadata, DriverContext* context)
        : metadata_(metadata), context_(context) {}

    // One call of the validation (a load, a store, a conversion, a reset): while one is open
    // the factory default and the printer's stored default are each read once, at their first
    // use, and handed to every later step of the call (the reset, the merge, the normalisation
    // and the outgoing dmFields each read the same records again). Scopes nest; the outermost
    // one forgets the copies and the kept stream view, so the next call reads them afresh.
    class CallScope {
      public:
        explicit CallScope(DevmodeFieldRules& rules);
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

      private:
        DevmodeFieldRules& rules_;
        CallMemo::Scope reads_;  // the module settings and printer values of the call
    };

    // The factory default's 4840 bytes into buffer, as the device database builds them; false
    // without a device database or when it cannot be built.
    bool getFactoryDefaultBytes(BYTE* buffer);

    bool hasDeviceDatabase() override;
    bool getPrinterDevmode(DrvDevmode_S& record) override;
    bool getFactoryDevmode(DrvDevmode_S& record) override;
    void applyPublicFields(DrvDevmode_S& record) override;
    void applyDeclaredPublicFields(DrvDevmode_S& record) override;
    void setPublicFieldsFromStreams(DrvDevmode_S& record) override;
    bool normalisePublicFields(DrvDevmode_S& record, const std::wstring& printerName) override;

    // Rebuilds the public part from the printer's stored default (else the factory default),
    // taking from the record only what its dmFields declares; nothing changes without either.
    void mergePublicFromDefault(DrvDevmode_S& record);
    // Sets the capability database's features from the public fields; only from those of the
    // declared fields (DM_ORIENTATION, DM_PAPERSIZE, ...) when a mask is given.
    void publicToFeatures(DrvDevmode_S& record, DWORD declared = ~DWORD(0));
    // Sets the public fields from the record's feature streams.
    void featuresToPublic(DrvDevmode_S& record);
    // Replaces every public field the capability database does not allow by the default's;
    // false, with the record unchanged, when the paper, device or capability database is
    // missing.
    bool normalizePublic(DrvDevmode_S& record, const std::wstring& printerName);
    // Whether the value is one the feature allows: a pickone option's data value at the
    // index, or within a range item's limits.
    bool isValidFieldValue(const wchar_t* feature, int32_t value, int index);

    // The dmFields of an outgoing DEVMODE.
    DWORD outgoingFields(CapsDBIF* client);

    // A view of the record's stream areas (DevmodeAccess::create); null when they do not open.
    // The last view is kept with the bytes it read and handed out again for a record of the
    // same sizes and areas: a call reads the same streams at the merge and at the feature
    // mapping after it, and again at the field mapping and the normalisation of finish.
    std::shared_ptr<const DevmodeAccess> streamView(const DrvDevmode_S& record);

  private:
    bool isPropertySheetCall() const;
    // "transparency_inputtray" when the database's "slipsheet" is "on".
    const wchar_t* trayFeature(CapsDBIF* client);
    // The default a normalisation measures against: stored, else factory, else all zero.
    void normalisationDefault(DrvDevmode_S& record);
    void normalizePaper(DrvDevmode_S& record, const DEVMODEW& fallback, CapsDBIF* client,
                        PaperDB* paper);
    void normalizeFields(DEVMODEW& fields, const DEVMODEW& fallback, CapsDBIF* client);

    void paperToPublic(DEVMODEW& fields, const DevmodeAccess& access, CapsDBIF* client);
    void customPaperToPublic(DEVMODEW& fields, const DevmodeAccess& access, SHORT code);
    void trayToPublic(DEVMODEW& fields, const DevmodeAccess& access, CapsDBIF* client);
    void resolutionToPublic(DEVMODEW& fields, const DevmodeAccess& access, CapsDBIF* client);
    void paperToFeatures(const DEVMODEW& fields, CapsDBIF* client);
    void trayToFeatures(const DEVMODEW& fields, CapsDBIF* client);
    void duplexToFeatures(const DEVMODEW& fields, const DevmodeAccess& access, CapsDBIF* client);
    void resolutionToFeatures(const DEVMODEW& fields, const DevmodeAccess& access,
                              CapsDBIF* client);

    // A default record of the open call, once read: its bytes and the read's answer.
    struct KeptRecord {
        std::vector<BYTE> bytes;
        bool read = false;
    };
    // Inside a call the record kept, else (kept at the first read) the one read() gives.
    template <typename Read>
    bool recallRecord(std::unique_ptr<KeptRecord>& kept, const Read& read, BYTE* buffer);

    // A view and what it was made of: the sizes and the bytes from the first stream area to
    // the end of the record.
    struct StreamView {
        WORD size = 0, driverExtra = 0;
        std::vector<BYTE> areas;
        std::shared_ptr<const DevmodeAccess> access;
    };

    MetaDataIF* metadata_;
    DriverContext* context_;
    int openCalls_ = 0;
    std::unique_ptr<KeptRecord> factory_, stored_;
    std::unique_ptr<StreamView> view_;
};

// Sets "custompapersize_feeddirection" in a serialised "devmode" block to "lef" when its
// custom paper is wider than long, else to "sef"; the block is left as it was when it does
// not open or a custom size is no number.
void fixCustomPaperFeedDirection(std::vector<BYTE>& block, PaperDB* paper);
