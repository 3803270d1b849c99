#include "driver/capsdb/capsdb/tests/ModelStoreFixture.h"

#include "driver/capsdb/capsdb/InnerPsdLoader.h"
#include "driver/capsdb/capsdb/ModelDocumentReader.h"
#include "driver/capsdb/capsdb/StorageItem.h"
#include "driver/capsdb/capsdb/XmlDocument.h"

namespace storetest {

namespace {

// Reads every item of the model element as a plain text item, and the inner items that add
// an item to every model.
class StandInReader : public ModelDocumentReader {
  public:
    bool readModel(const std::wstring& modelName, InnerPsdLoader& modelDocument,
                   InnerPsdLoader& innerDocument, CapsModel& model) override {
        const std::wstring items = L"/psd/model[@id=" + xpathLiteral(modelName) + L"]/item";
        add(InnerPsdLoader::selectNodes(modelDocument, items), model);
        add(InnerPsdLoader::selectNodes(innerDocument, L"/innerpsd/item[@inneritem='yes']"), model);
        return true;
    }

  private:
    static void add(const std::vector<XmlNode>& nodes, CapsModel& model) {
        for (const XmlNode& node : nodes) {
            model.addItem(new StorageItem(node.attribute(L"name").text(),
                                          node.attribute(L"category").text(),
                                          node.attribute(L"default").text()));
        }
    }
};

}  // namespace

ModelDocumentReader* ModelStoreTest::reader() {
    static StandInReader reader;
    return &reader;
}

}  // namespace storetest
