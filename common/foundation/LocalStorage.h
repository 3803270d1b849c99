// Per-printer, per-user settings documents (JSON) kept under the common application-data
// folder, with the driver's data archive and its extension overlays as the read-only layer
// underneath. Also the settings-set ("shortcut") files and the in-memory temporary document
// with its snapshot stacks.
#pragma once

#include <json/value.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/foundation/JsonPath.h"

class LocalStorage {
  public:
    class ReadOnly;

    using Bytes = std::vector<unsigned char>;
    // Called with the relative path of a document and the parser's messages.
    using ErrorCallback = std::function<void(const std::wstring&, const std::wstring&)>;

    // Throws "Bad Allocation : LocalStorage" / "Bad Allocation : LocalStorage::ReadOnly".
    static LocalStorage* create(const std::wstring& driverName,
                                const std::wstring& printerDirectoryName,
                                const std::wstring& archivePath,
                                const std::vector<std::wstring>& extensionNames,
                                const std::wstring& archiveKind);
    virtual ~LocalStorage();
    LocalStorage(const LocalStorage&) = delete;
    LocalStorage& operator=(const LocalStorage&) = delete;

    // Cached document: memory, then the user's file, then the archive; null for an empty name.
    Json::Value* getDocument(const std::wstring& folder, const std::wstring& name);
    void reloadDocument(const std::wstring& folder, const std::wstring& name);
    bool saveDocument(const std::wstring& folder, const std::wstring& name, bool styled);

    // Mode 1: the user's storage only; any other mode also asks the archive layer.
    bool exists(const std::wstring& folder, const std::wstring& name, int mode);
    bool readFile(Bytes& bytes, const std::wstring& folder, const std::wstring& name, int mode);
    bool writeFile(const Bytes& bytes, const std::wstring& folder, const std::wstring& name);
    bool removeFile(const std::wstring& folder, const std::wstring& name);
    bool parseFile(Json::Value& document, const std::wstring& folder, const std::wstring& name,
                   const ErrorCallback& onError);
    // The "JSON Syntax Error" message box.
    static void showSyntaxError(const std::wstring& relativePath, const std::wstring& messages);

    void setDefaultDocument(const std::wstring& folder, const std::wstring& name);
    std::pair<std::wstring, std::wstring> getDefaultDocument() const;

    std::wstring getUserFolder();
    std::wstring getCommonFolder() const;

    std::wstring getString(const std::wstring& folder, const std::wstring& name,
                           const std::wstring& path, const JsonPath::Args& args = {});
    std::vector<std::wstring> getStringList(const std::wstring& folder, const std::wstring& name,
                                            const std::wstring& path,
                                            const JsonPath::Args& args = {});
    // The member names of the object at the path; none when it is no object.
    std::vector<std::wstring> getMemberNames(const std::wstring& folder, const std::wstring& name,
                                             const std::wstring& path,
                                             const JsonPath::Args& args = {});
    // Deletes a folder of the user's storage ("a/b" or "a\b") with everything in it, as
    // deleteTree does; true when the folder itself is gone.
    bool removeFolder(const std::wstring& folder);

    std::shared_ptr<ReadOnly> getReadOnly() const { return readOnly_; }

    // <common application data>\VELMO\[driver\[printer part\[user\]]]
    static std::wstring makeFolderPath(const std::wstring& driverName,
                                       const std::wstring& printerPart, bool leaveOutUser);
    // "a" -> "a.json"; a name holding any "." is kept.
    static std::wstring documentFileName(const std::wstring& name);
    static void appendDocumentFileName(std::wstring& path, const std::wstring& name);
    // "gui/shortcut" -> "gui\shortcut\"; empty stays empty.
    static std::wstring nativeFolder(const std::wstring& folder);
    // The folder as given, "/", the document file name.
    static std::wstring documentKey(const std::wstring& folder, const std::wstring& name);

    // Settings sets: documents of the folder "gui/shortcut".
    void deleteShortcut(const std::wstring& name);
    void copyShortcut(const std::wstring& sourceName, const std::wstring& targetName);
    std::vector<std::wstring> getShortcutMemberNames(const std::wstring& name,
                                                     const std::wstring& path,
                                                     const JsonPath::Args& args = {});
    bool importShortcut(const std::wstring& externalPath, const std::wstring& name);
    bool exportShortcut(const std::wstring& externalPath, const std::wstring& name);

    // The in-memory temporary document and the snapshots dialogs undo with.
    Json::Value& getTempDocument() { return temporaryDocument_; }
    std::vector<std::wstring> getTempStringArray(const std::wstring& path,
                                                 const JsonPath::Args& args = {}) const {
        return JsonPath::getStringArray(temporaryDocument_, path, args);
    }
    void pushTempSnapshot();
    void popTempSnapshot();
    void restoreTempSnapshot();

  private:
    LocalStorage(const std::wstring& driverName, const std::wstring& printerDirectoryName);

    // Parses UTF-8 JSON text up to its first NUL (comments kept); the parser's messages on
    // failure. Shared with the read-only layer.
    static bool parseText(const Bytes& bytes, Json::Value& document, std::wstring& messages);

    using NameReader = std::vector<std::wstring> (*)(const Json::Value&, const std::wstring&,
                                                     const JsonPath::Args&);
    // The texts a reader takes from the document at the path; none when it cannot be read.
    std::vector<std::wstring> readNames(const std::wstring& folder, const std::wstring& name,
                                        const std::wstring& path, const JsonPath::Args& args,
                                        NameReader read);
    std::wstring relativePath(const std::wstring& folder, const std::wstring& name) const;
    std::wstring filePath(const std::wstring& folder, const std::wstring& name);

    std::map<std::wstring, Json::Value> documentCache_;
    Json::Value temporaryDocument_;
    std::vector<std::map<std::wstring, Json::Value>> savedCaches_;
    std::vector<Json::Value> savedTemporaryDocuments_;
    std::shared_ptr<ReadOnly> readOnly_;
    std::wstring driverName_;
    std::wstring printerDirectoryName_;
    std::wstring userFolder_;
    std::wstring defaultFolder_;
    std::wstring defaultName_;
    std::map<std::wstring, Bytes> fallbackStore_;
};
