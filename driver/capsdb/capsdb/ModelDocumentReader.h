// The model-document loader as the model sees it: fills a model with the items of one model
// element of a model document.
#pragma once

#include <string>

class CapsModel;
class InnerPsdLoader;

class ModelDocumentReader {
  public:
    virtual ~ModelDocumentReader() = default;
    // Adds the items of the named model to the model; false when the model cannot be read.
    virtual bool readModel(const std::wstring& modelName, InnerPsdLoader& modelDocument,
                           InnerPsdLoader& innerDocument, CapsModel& model) = 0;
};
