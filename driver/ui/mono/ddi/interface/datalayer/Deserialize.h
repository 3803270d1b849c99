// Pushes one stored feature stream into the capability database's current values.
#pragma once

#include <vector>

#include <windows.h>

class CriticalSectionLock;
class FeatureValueSource;
class PrinterHandle;

class Deserialize {
  public:
    // Null when the module, the printer or the database is null, or memory runs out.
    static Deserialize* create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                               FeatureValueSource* database);
    virtual ~Deserialize() = default;
    Deserialize(const Deserialize&) = delete;
    Deserialize& operator=(const Deserialize&) = delete;

    // False for a block of 4 bytes or fewer or one that does not inflate; otherwise the text
    // goes to the database whole (when it is not empty) and the answer is true.
    bool apply(const std::vector<BYTE>& block);

  private:
    Deserialize(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                FeatureValueSource* database)
        : module_(module), lock_(lock), printer_(printer), database_(database) {}

    [[maybe_unused]] HMODULE module_;
    [[maybe_unused]] CriticalSectionLock* lock_;
    [[maybe_unused]] PrinterHandle* printer_;
    FeatureValueSource* database_;
};
