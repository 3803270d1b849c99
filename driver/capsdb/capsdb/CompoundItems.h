// Items the database derives for a loaded model rather than reading them from its documents.
#pragma once

#include <string>

class CapsModel;
class DataAccessAdapter;
class InnerPsdLoader;
class PickOneItem;
class PrinterInfoAdapter;

namespace CompoundItems {

// Adds the items derived from the model document, while it is read: after the model's own
// items, before they are sorted. They are serialised with the model. True.
bool generateFromPsd(CapsModel& model, const InnerPsdLoader& document, const std::wstring& modelId);

// Adds the items that depend on the host printer. They are added after the model was
// cached, so they never reach the serialised model.
void generatePrinterItems(CapsModel& model, const PrinterInfoAdapter& printerInfo,
                          DataAccessAdapter& dataAccess, const std::wstring& modelId);

// The model's pick-one item of that name (through any filter that wraps it), or null.
PickOneItem* findPickOne(CapsModel* model, const std::wstring& name);

}  // namespace CompoundItems
