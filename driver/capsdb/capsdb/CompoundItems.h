// Items the database derives for a loaded model rather than reading them from its documents,
// in two passes: the document pass while a model document is read (its items are serialised
// with the model) and the printer pass after every load (its items never are).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/capsdb/capsdb/TableRowLimit.h"

class CapsItem;
class CapsModel;
class Constraint;
class DataAccessAdapter;
class InnerPsdLoader;
class PickOneItem;
class PrinterInfoAdapter;

namespace CompoundItems {

// ---- Document pass (CompoundItemsDocument.cpp) -------------------------------------------

// Adds the items derived from the model document, while it is read: after the model's own
// items, before they are sorted. True.
bool generateFromPsd(CapsModel& model, const InnerPsdLoader& document, const std::wstring& modelId);
// "enablecollate": hidden pick-one with the single option "printer".
std::unique_ptr<CapsItem> createEnableCollate();
// "withencryption" ("on" only) when "controllerplatformtype" reads exactly "2"; else null.
std::unique_ptr<CapsItem> createWithEncryption(CapsModel& model);
// Items of a kind the serialised-model reader does not know: none is made, so the reader
// skips the keyword.
std::unique_ptr<CapsItem> createFromSsdUnknownKind(const std::wstring& keyword);

// ---- Support flags (CompoundItemsSupport.cpp) --------------------------------------------

// The hidden flag "on"/"off" of whether the feature can be used with the installed options;
// null when the model already has an item of the flag's name. itemPath selects the model's
// item elements.
std::unique_ptr<CapsItem> createSupportItem(const InnerPsdLoader& document, CapsModel& model,
                                            const std::wstring& itemPath,
                                            const std::wstring& flagName,
                                            const std::wstring& featureName,
                                            bool supportedRegardless);
// Some pickone child of the feature element is named other than "off".
bool offersNonOffChoice(const InnerPsdLoader& document, const std::wstring& featurePath);
// Every condition of the constraint element tests an item of category "option".
bool isOptionConstraint(const InnerPsdLoader& document, const std::wstring& itemPath,
                        const std::wstring& constraintPath);
// Fixes "off" while the element's conditions hold.
std::unique_ptr<Constraint> createSupportConstraint(const InnerPsdLoader& document,
                                                    const std::wstring& constraintPath,
                                                    CapsModel& model);

// ---- Printer pass (CompoundItemsPrinter.cpp) ---------------------------------------------

// Adds the items that depend on the host printer and the machine. They are added after the
// model was cached, so they never reach the serialised model. True.
bool generatePrinterItems(CapsModel& model, const PrinterInfoAdapter& printerInfo,
                          DataAccessAdapter& dataAccess, const std::wstring& modelName);
// A non-empty REG_SZ value under HKEY_LOCAL_MACHINE (the key opened for reading only).
bool isRegisteredString(const wchar_t* key, const wchar_t* name);

// ---- Shared look-ups (CompoundItems.cpp) -------------------------------------------------

// The model's pick-one item of that name (through any filter that wraps it), or null.
PickOneItem* findPickOne(CapsModel* model, const std::wstring& name);
// The current value of the item read as a decimal number (leading blanks, a sign, digits up
// to the first other character, 0 without digits); the fallback without the item.
int32_t decimalValueOf(CapsModel& model, const std::wstring& name, int32_t fallback);
// The single row limit of a generated table: 0 to maxRows rows, no constraints.
TableRowLimitList rowLimit(int32_t maxRows);

}  // namespace CompoundItems
