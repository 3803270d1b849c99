// The model's filters, corrections and conversion chains from the action data beside the
// module, or from the printer's action cache.
#pragma once

#include <string>

class CapsModel;
class DataAccessAdapter;
class PrinterInfoAdapter;

class ActionData {
  public:
    // True when filters came from the cache or the document was read. Not built yet: the
    // model is left as it is and the answer is false.
    static bool load(const PrinterInfoAdapter& printerInfo, CapsModel* model,
                     DataAccessAdapter& dataAccess, const std::wstring& modelName);
};
