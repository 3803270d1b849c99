// What a DriverDevmode reaches through the metadata interface: the printer's stored default
// DEVMODE (device database) and the rules that keep the public fields and the features in
// step (field mapping and public-field rules).
#pragma once

#include <string>

struct DrvDevmode_S;

class DriverDevmodeHost {
  public:
    virtual ~DriverDevmodeHost() = default;

    // Whether the metadata interface has a device database.
    virtual bool hasDeviceDatabase() = 0;
    // The printer's stored default DEVMODE into record; false when there is none.
    virtual bool getPrinterDevmode(DrvDevmode_S& record) = 0;
    // The driver's factory default DEVMODE into record; false when there is none.
    virtual bool getFactoryDevmode(DrvDevmode_S& record) = 0;
    // Rebuilds the public fields against the default by the dmFields mask, then sets the
    // capability database's features from them.
    virtual void applyPublicFields(DrvDevmode_S& record) = 0;
    // The same for a caller's public part laid over the factory default: only the fields the
    // caller declares set features, so the factory default's own fields do not override the
    // model's defaults.
    virtual void applyDeclaredPublicFields(DrvDevmode_S& record) = 0;
    // Sets the public fields from the feature streams of the record.
    virtual void setPublicFieldsFromStreams(DrvDevmode_S& record) = 0;
    // Normalises the public fields (an empty dmDeviceName gets the printer name); false when
    // a database it needs is missing.
    virtual bool normalisePublicFields(DrvDevmode_S& record, const std::wstring& printerName) = 0;
};
