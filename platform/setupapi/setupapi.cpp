// The Setup API's INF calls over the parser, with the module's exports.
#include <setupapi.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <unordered_map>

#include <windows.h>

#include "platform/core/export.h"
#include "platform/core/root.h"
#include "platform/module/module.h"
#include "platform/setupapi/infparser.h"
#include "platform/text/codepage.h"

namespace platform::setupapi {

namespace {

// An open INF with the files appended to it; a section of several files is one section.
// Sections and the keys of their lines are indexed, so that a lookup costs the same in an INF
// of a hundred thousand lines as in a small one.
struct InfHandle {
    // Each file is also kept whole, with its path. The version data and the search for layout
    // files need single files, not the merged sections.
    std::vector<InfFileText> files;
    std::vector<std::string> names;  // upper-cased, in the order first seen
    // The merged lines of all files. A line's position here is the Line of an INFCONTEXT, and the
    // section's position in names is its Section.
    std::map<std::string, std::vector<InfLine>> sections;
    std::unordered_map<std::string, int> sectionIndexes;  // upper-cased name to its index
    // Per section index: upper-cased key to its first line.
    std::vector<std::unordered_map<std::string, UINT>> keyIndexes;

    // Merges a file behind those already present. If [Files] has three lines and the new file
    // brings two, these get the indexes 3 and 4, so the positions held by existing contexts stay
    // valid.
    void add(InfFileText file) {
        for (const std::string& shown : file.sectionOrder) {
            const std::string key = upperAscii(shown);
            // names, sectionIndexes and keyIndexes grow together here; one index must mean the
            // same section in all of them.
            if (!sections.count(key)) {
                sectionIndexes.emplace(key, static_cast<int>(names.size()));
                names.push_back(key);
                keyIndexes.emplace_back();
            }
            auto& lines = sections[key];
            auto& keys = keyIndexes[static_cast<size_t>(sectionIndexes[key])];
            for (const InfLine& line : file.sections[key]) {
                // The size before push_back is the index of the line about to be added. emplace
                // leaves an existing entry alone, so the first line with a key wins, also across
                // files. Keyless lines are stored but have no entry.
                if (line.hasKey)
                    keys.emplace(upperAscii(line.key), static_cast<UINT>(lines.size()));
                lines.push_back(line);
            }
        }
        // Moved last, because the loop above still reads the file.
        files.push_back(std::move(file));
    }
    int sectionIndex(const std::string& name) const {
        // Gives -1 for an unknown name, which findKey accepts as "no such section".
        auto found = sectionIndexes.find(upperAscii(name));
        return found == sectionIndexes.end() ? -1 : found->second;
    }
    const std::vector<InfLine>& linesOf(int section) const {
        // The index must come from sectionIndex or a checked context; -1 is not allowed here.
        return sections.at(names[static_cast<size_t>(section)]);
    }
    // The first line of the section with the key (compared without case); null when none.
    const InfLine* findKey(int section, const std::string& key, UINT& index) const {
        if (section < 0)
            return nullptr;
        const auto& keys = keyIndexes[static_cast<size_t>(section)];
        auto found = keys.find(upperAscii(key));
        if (found == keys.end())
            return nullptr;
        index = found->second;
        // Points into the vector of lines, so it holds until the next add to this section or until
        // the INF is closed. index is written on success alone.
        return &linesOf(section)[found->second];
    }
};

// The handles given out and not yet closed. An HINF is the address of an InfHandle, and membership
// in this set is what makes it valid.
struct Registry {
    std::mutex mutex;
    std::set<InfHandle*> open;
};

Registry& registry() {
    // Created on first use and never deleted, so it still exists while static objects are
    // destroyed at exit.
    static Registry* r = new Registry;
    return *r;
}

InfHandle* handleOf(HINF inf) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto* h = static_cast<InfHandle*>(inf);
    // The pointer is compared, not followed, so null, INVALID_HANDLE_VALUE or a closed handle
    // gives null without touching its memory.
    return r.open.count(h) ? h : nullptr;
}

BOOL fail(DWORD error) {
    // Returns FALSE so that a caller can set the error and leave in one statement.
    SetLastError(error);
    return FALSE;
}

// The size protocol of every text answer.
BOOL answer(const std::string& text, PSTR buffer, DWORD size, PDWORD required) {
    // Counts the NUL: "abc" needs 4. The caller gets this number even when the call then fails,
    // and can come back with a larger buffer.
    const DWORD needed = static_cast<DWORD>(text.size() + 1);
    if (required)
        *required = needed;
    // No buffer and size 0 is the question for the size and succeeds. No buffer with another size
    // is a wrong call.
    if (!buffer) {
        if (size != 0)
            return fail(ERROR_INVALID_PARAMETER);
        return TRUE;
    }
    if (size < needed)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, text.c_str(), needed);
    return TRUE;
}

std::wstring wide(PCSTR text) {
    return multiByteToWide(text ? text : "");
}

bool readWhole(const std::wstring& path, std::string& bytes, DWORD& error) {
    const std::string host = hostPath(path);
    std::ifstream in(host, std::ios::binary);
    // An empty host path counts as a missing file, like one that cannot be opened.
    if (host.empty() || !in) {
        error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // Checked before the buffer is allocated, so an oversized file costs no memory. It is reported
    // as a syntax error, as the other limits are.
    if (length < 0 || static_cast<size_t>(length) > kMaxFileBytes) {
        error = ERROR_GENERAL_SYNTAX;
        return false;
    }
    in.seekg(0);
    bytes.assign(static_cast<size_t>(length), '\0');
    in.read(&bytes[0], length);
    // An empty file counts as read and gives an INF without sections.
    return static_cast<bool>(in) || length == 0;
}

bool loadInf(PCSTR fileName, InfFileText& file, DWORD& error, UINT& errorLine) {
    std::string bytes;
    // Stays 0 when the file cannot be read at all; only the parser sets a line number.
    errorLine = 0;
    if (!fileName || !*fileName || !readWhole(wide(fileName), bytes, error)) {
        if (!fileName || !*fileName)
            error = ERROR_INVALID_PARAMETER;
        return false;
    }
    // Kept as the caller gave it. SetupOpenAppendInfFileA later takes the folder of the layout
    // files from it.
    file.path = fileName;
    return parseInf(bytes, file, error, errorLine);
}

const InfLine* findKeyed(const std::vector<InfLine>& lines, const std::string& key, UINT& index) {
    const std::string want = upperAscii(key);
    // A plain search for a single parsed file, which has no key index; InfHandle::findKey serves
    // the merged sections. Here too the first matching line wins.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].hasKey && upperAscii(lines[i].key) == want) {
            index = static_cast<UINT>(i);
            return &lines[i];
        }
    }
    return nullptr;
}

// The signature words of a Windows 4 style INF.
DWORD styleOf(const InfFileText& file) {
    // Without a [Version] section or a Signature value in it, the file counts as the old style.
    // The comparison ignores case.
    auto it = file.sections.find("VERSION");
    if (it == file.sections.end())
        return INF_STYLE_OLDNT;
    UINT index = 0;
    const InfLine* sig = findKeyed(it->second, "Signature", index);
    if (!sig || sig->fields.empty())
        return INF_STYLE_OLDNT;
    const std::string s = upperAscii(sig->fields[0]);
    if (s == "$WINDOWS NT$" || s == "$CHICAGO$" || s == "$WINDOWS 95$")
        return INF_STYLE_WIN4;
    return INF_STYLE_OLDNT;
}

std::string joined(const InfLine& line) {
    std::string text;
    // Joins the fields after substitution and without their quotes. An empty field keeps its
    // comma: "a,,b" has three fields.
    for (size_t i = 0; i < line.fields.size(); ++i) {
        if (i)
            text += ',';
        text += line.fields[i];
    }
    return text;
}

const InfLine* lineOf(const INFCONTEXT* context, InfHandle*& h) {
    // h is set as soon as the handle is found valid, even if the section or line is then out of
    // range. SetupFindNextLine uses this to tell a bad handle from a bad position.
    if (!context || !(h = handleOf(context->Inf)) || context->Section >= h->names.size())
        return nullptr;
    const auto& lines = h->sections[h->names[context->Section]];
    return context->Line < lines.size() ? &lines[context->Line] : nullptr;
}

std::string narrow(const std::wstring& text) {
    return wideToMultiByte(text);
}

std::string systemFolder() {
    return narrow(systemDirectory());
}

// The folder of a directory id; false for an id the stand-in does not know.
bool folderOfDirId(long id, std::string& folder) {
    const std::string unknown = narrow(machineSetting(L"SetupUnknownDirIds", L""));
    // The ids listed in this setting are tested before the known ones, so they take precedence:
    // with "11,99" the id 11 gives the UNKNOWN folder instead of the system folder.
    std::stringstream ids(unknown);
    for (std::string one; std::getline(ids, one, ',');) {
        if (!one.empty() && std::strtol(one.c_str(), nullptr, 10) == id) {
            folder = "C:\\Windows\\UNKNOWN";
            return true;
        }
    }
    const std::string sys = systemFolder();
    switch (id) {
        case 10:
        case 25:
            folder = "C:\\Windows";
            return true;
        case 11:
        case 66002:
            folder = sys;
            return true;
        case 12:
            folder = sys + "\\drivers";
            return true;
        case 17:
            folder = "C:\\Windows\\INF";
            return true;
        case 18:
            folder = "C:\\Windows\\Help";
            return true;
        case 20:
            folder = "C:\\Windows\\Fonts";
            return true;
        case 23:
        case 66003:
            folder = sys + "\\spool\\drivers\\color";
            return true;
        case 24:
        case 30:
            folder = "C:\\";
            return true;
        case 51:
            folder = sys + "\\spool";
            return true;
        case 52:
            folder = sys + "\\spool\\drivers";
            return true;
        case 55:
        case 66001:
            folder = sys + "\\spool\\prtprocs\\x64";
            return true;
        // This folder comes from the print system. The size is passed in bytes, which is what the
        // call counts, not in characters.
        case 66000: {
            WCHAR dir[MAX_PATH] = {};
            DWORD needed = 0;
            if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir),
                                            sizeof dir, &needed))
                return false;
            folder = narrow(dir);
            return true;
        }
        default:
            return false;
    }
}

BOOL targetOf(const InfLine& entry, PSTR buffer, DWORD size, PDWORD required) {
    // An empty field must be turned away first, since strtol would read it as 0 and leave end at
    // the closing NUL, just like a real number.
    if (entry.fields.empty() || entry.fields[0].empty())
        return fail(ERROR_INVALID_PARAMETER);
    char* end = nullptr;
    const long id = std::strtol(entry.fields[0].c_str(), &end, 10);
    // The whole field has to be a number: "11" passes, "11x" does not.
    if (!end || *end)
        return fail(ERROR_INVALID_PARAMETER);
    const std::string sub = entry.fields.size() > 1 ? entry.fields[1] : std::string();
    std::string folder;
    // With -1 the second field is the complete folder, used as it stands.
    if (id == -1) {
        folder = sub;
    } else {
        if (!folderOfDirId(id, folder))
            return fail(ERROR_INVALID_PARAMETER);
        // The second field is a folder below the first: "12,etc" gives the system folder followed
        // by "\drivers\etc".
        if (!sub.empty())
            folder += "\\" + sub;
    }
    return answer(folder, buffer, size, required);
}

}  // namespace

}  // namespace platform::setupapi

using namespace platform::setupapi;

extern "C" {

QIVS_PLATFORM_API HINF SetupOpenInfFileA(PCSTR fileName, PCSTR infClass, DWORD infStyle,
                                         PUINT errorLine) {
    InfFileText file;
    DWORD error = ERROR_SUCCESS;
    UINT line = 0;
    // Cleared first, so the caller reads 0 unless the parser finds a bad line.
    if (errorLine)
        *errorLine = 0;
    if (!loadInf(fileName, file, error, line)) {
        if (errorLine)
            *errorLine = line;
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    // infStyle is a set of bits, so a caller can accept both styles at once.
    if (!(styleOf(file) & infStyle)) {
        SetLastError(ERROR_WRONG_INF_STYLE);
        return INVALID_HANDLE_VALUE;
    }
    if (infClass) {
        UINT index = 0;
        auto it = file.sections.find("VERSION");
        const InfLine* cls =
            it == file.sections.end() ? nullptr : findKeyed(it->second, "Class", index);
        // Once a class is asked for, a file without a Class value is a mismatch too.
        if (!cls || cls->fields.empty() || upperAscii(cls->fields[0]) != upperAscii(infClass)) {
            SetLastError(ERROR_CLASS_MISMATCH);
            return INVALID_HANDLE_VALUE;
        }
    }
    // Owned by the unique_ptr until it is in the registry, so an exception on the way frees it.
    // After release the registry entry stands for it, and SetupCloseInfFile deletes it.
    auto h = std::make_unique<InfHandle>();
    h->add(std::move(file));
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.open.insert(h.get());
    return h.release();
}

QIVS_PLATFORM_API void SetupCloseInfFile(HINF inf) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto* h = static_cast<InfHandle*>(inf);
    // erase tells whether the handle was open, so closing it twice or passing an unknown value
    // does nothing. Lines and contexts taken from the handle must not be used afterwards.
    if (r.open.erase(h))
        delete h;
}

QIVS_PLATFORM_API BOOL SetupGetInfInformationA(LPCVOID infSpec, DWORD searchControl,
                                               PSP_INF_INFORMATION returnBuffer,
                                               DWORD returnBufferSize, PDWORD requiredSize) {
    std::vector<const InfFileText*> files;
    // Declared out here because files holds a pointer to it until the answer is written.
    InfFileText loaded;
    // With this value infSpec is an open handle; with others it is read as a file name and the
    // file is parsed just for this call.
    if (searchControl == INFINFO_INF_SPEC_IS_HINF) {
        InfHandle* h = handleOf(const_cast<void*>(infSpec));
        if (!h)
            return fail(ERROR_INVALID_HANDLE);
        for (const auto& f : h->files)
            files.push_back(&f);
    } else {
        DWORD error = ERROR_SUCCESS;
        UINT line = 0;
        if (!loadInf(static_cast<PCSTR>(infSpec), loaded, error, line))
            return fail(error);
        files.push_back(&loaded);
    }
    // Version data: per file its path and its [Version] lines as "key=value", each with a
    // NUL, the file's list closed by an empty text.
    std::string data;
    // A file "C:\a.inf" with one line "Class = Net" gives "C:\a.inf", "Class=Net" and an empty
    // text, each closed by a NUL.
    for (const InfFileText* f : files) {
        data += f->path + '\0';
        auto it = f->sections.find("VERSION");
        if (it != f->sections.end())
            for (const InfLine& l : it->second)
                data += l.key + "=" + joined(l) + '\0';
        data += '\0';
    }
    // VersionData is the open-ended tail of the structure, so the size counts from its offset;
    // sizeof would add its placeholder element and the padding.
    const DWORD needed =
        static_cast<DWORD>(offsetof(SP_INF_INFORMATION, VersionData) + data.size());
    // Stored before the buffer is tested, so a call without a buffer or with a small one still
    // learns the size.
    if (requiredSize)
        *requiredSize = needed;
    if (!returnBuffer)
        return returnBufferSize == 0 ? TRUE : fail(ERROR_INVALID_PARAMETER);
    if (returnBufferSize < needed)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    // With several files the style is that of the one opened first.
    returnBuffer->InfStyle = styleOf(*files.front());
    returnBuffer->InfCount = static_cast<DWORD>(files.size());
    std::memcpy(returnBuffer->VersionData, data.data(), data.size());
    return TRUE;
}

QIVS_PLATFORM_API BOOL SetupOpenAppendInfFileA(PCSTR fileName, HINF inf, PUINT errorLine) {
    InfHandle* h = handleOf(inf);
    if (errorLine)
        *errorLine = 0;
    if (!h)
        return fail(ERROR_INVALID_HANDLE);
    // The names are collected as copies before anything is added, because first and layout refer
    // into h->files, which add may move.
    std::vector<std::string> names;
    if (fileName) {
        names.push_back(fileName);
    } else {
        const InfFileText& first = h->files.front();
        auto it = first.sections.find("VERSION");
        UINT index = 0;
        const InfLine* layout =
            it == first.sections.end() ? nullptr : findKeyed(it->second, "LayoutFile", index);
        if (!layout || layout->fields.empty())
            return fail(ERROR_LINE_NOT_FOUND);
        // The folder keeps its separator: "C:\drv\a.inf" with the layout file "layout.inf" gives
        // "C:\drv\layout.inf". A path without a folder leaves the bare name.
        const size_t slash = first.path.find_last_of("\\/");
        const std::string folder =
            slash == std::string::npos ? "" : first.path.substr(0, slash + 1);
        for (const std::string& name : layout->fields) {
            // A layout file is a name in the INF's folder.
            if (name.find_first_of("\\/:") != std::string::npos || name == "..")
                return fail(ERROR_INVALID_PARAMETER);
            names.push_back(folder + name);
        }
    }
    // The files are added one by one. If a later one fails, those before it stay in the handle.
    for (const std::string& name : names) {
        InfFileText file;
        DWORD error = ERROR_SUCCESS;
        UINT line = 0;
        if (!loadInf(name.c_str(), file, error, line)) {
            if (errorLine)
                *errorLine = line;
            return fail(error);
        }
        h->add(std::move(file));
    }
    return TRUE;
}

QIVS_PLATFORM_API BOOL SetupFindFirstLineA(HINF inf, PCSTR section, PCSTR key,
                                           PINFCONTEXT context) {
    InfHandle* h = handleOf(inf);
    if (!h || !context)
        return fail(h ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    // A missing section name is handled like an unknown one.
    const int s = section ? h->sectionIndex(section) : -1;
    if (s < 0)
        return fail(ERROR_LINE_NOT_FOUND);
    const auto& lines = h->linesOf(s);
    UINT index = 0;
    // With a key the index comes from the key table; without one the first line is taken, which
    // needs a section that has lines.
    if (key) {
        if (!h->findKey(s, key, index))
            return fail(ERROR_LINE_NOT_FOUND);
    } else if (lines.empty()) {
        return fail(ERROR_LINE_NOT_FOUND);
    }
    // The context holds positions, not pointers, so it stays usable when SetupOpenAppendInfFileA
    // makes the vectors grow.
    context->Inf = h;
    context->CurrentInf = h;
    context->Section = static_cast<UINT>(s);
    context->Line = index;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

QIVS_PLATFORM_API BOOL SetupFindNextLine(PINFCONTEXT contextIn, PINFCONTEXT contextOut) {
    InfHandle* h = nullptr;
    // h is still null if the context or its handle is bad. If it is set, the position or
    // contextOut was the fault.
    if (!lineOf(contextIn, h) || !contextOut)
        return fail(h ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    const auto& lines = h->sections[h->names[contextIn->Section]];
    // The section is the merged one, so the walk goes on from the last line of one file to the
    // lines an appended file added.
    if (contextIn->Line + 1 >= lines.size())
        return fail(ERROR_LINE_NOT_FOUND);
    *contextOut = *contextIn;
    // Works on the copy just made, so both arguments may be the same context.
    ++contextOut->Line;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

QIVS_PLATFORM_API BOOL SetupGetLineTextA(PINFCONTEXT context, HINF inf, PCSTR section, PCSTR key,
                                         PSTR returnBuffer, DWORD returnBufferSize,
                                         PDWORD requiredSize) {
    INFCONTEXT found{};
    // Without a context the line is found by section and key, and both are required. When the
    // search fails, its error is already set.
    if (!context) {
        if (!section || !key)
            return fail(ERROR_INVALID_PARAMETER);
        if (!SetupFindFirstLineA(inf, section, key, &found))
            return FALSE;
        // found belongs to this function, so the context is valid until it returns.
        context = &found;
    }
    InfHandle* h = nullptr;
    const InfLine* line = lineOf(context, h);
    if (!line)
        return fail(ERROR_INVALID_HANDLE);
    return answer(joined(*line), returnBuffer, returnBufferSize, requiredSize);
}

QIVS_PLATFORM_API BOOL SetupGetStringFieldA(PINFCONTEXT context, DWORD fieldIndex,
                                            PSTR returnBuffer, DWORD returnBufferSize,
                                            PDWORD requiredSize) {
    InfHandle* h = nullptr;
    const InfLine* line = lineOf(context, h);
    if (!line)
        return fail(ERROR_INVALID_HANDLE);
    // Field 0 is the key, empty on a keyless line. The others count from 1: for "x = a,b" field 1
    // is "a", field 2 is "b" and field 3 is an error.
    if (fieldIndex == 0)
        return answer(line->hasKey ? line->key : std::string(), returnBuffer, returnBufferSize,
                      requiredSize);
    if (fieldIndex > line->fields.size())
        return fail(ERROR_INVALID_PARAMETER);
    return answer(line->fields[fieldIndex - 1], returnBuffer, returnBufferSize, requiredSize);
}

QIVS_PLATFORM_API BOOL SetupGetTargetPathA(HINF inf, PINFCONTEXT context, PCSTR section,
                                           PSTR returnBuffer, DWORD returnBufferSize,
                                           PDWORD requiredSize) {
    InfHandle* h = nullptr;
    // A context's own line is read as directory id and subfolder; inf and section are then
    // ignored.
    if (context) {
        const InfLine* line = lineOf(context, h);
        return line ? targetOf(*line, returnBuffer, returnBufferSize, requiredSize)
                    : fail(ERROR_INVALID_HANDLE);
    }
    h = handleOf(inf);
    if (!h)
        return fail(ERROR_INVALID_HANDLE);
    // May be -1 when the INF has no such section. findKey then finds nothing, and the call ends at
    // the system folder.
    const int s = h->sectionIndex("DestinationDirs");
    UINT index = 0;
    // The order is the entry named after the section, then DefaultDestDir, then the system folder.
    const InfLine* entry = section ? h->findKey(s, section, index) : nullptr;
    if (!entry)
        entry = h->findKey(s, "DefaultDestDir", index);
    if (!entry) {
        // Without an entry files go to the system folder.
        return answer(systemFolder(), returnBuffer, returnBufferSize, requiredSize);
    }
    return targetOf(*entry, returnBuffer, returnBufferSize, requiredSize);
}

QIVS_PLATFORM_API BOOL SetupGetSourceFileLocationA(HINF inf, PINFCONTEXT context, PCSTR fileName,
                                                   PUINT sourceId, PSTR returnBuffer,
                                                   DWORD returnBufferSize, PDWORD requiredSize) {
    // A context brings its own handle, and inf is then not looked at.
    InfHandle* h = handleOf(context ? context->Inf : inf);
    if (!h)
        return fail(ERROR_INVALID_HANDLE);
    std::string name;
    if (context) {
        const InfLine* line = lineOf(context, h);
        if (!line)
            return fail(ERROR_INVALID_HANDLE);
        // On a line with a key the key is the file name looked up; otherwise it is the first
        // field.
        name = line->hasKey ? line->key : (line->fields.empty() ? "" : line->fields[0]);
    } else {
        if (!fileName)
            return fail(ERROR_INVALID_PARAMETER);
        name = fileName;
    }
    const int s = h->sectionIndex("SourceDisksFiles");
    if (s < 0)
        return fail(ERROR_LINE_NOT_FOUND);
    UINT index = 0;
    const InfLine* entry = h->findKey(s, name, index);
    if (!entry || entry->fields.empty())
        return fail(ERROR_LINE_NOT_FOUND);
    // Written before the text is answered, so the caller has the id even if the buffer turns out
    // too small. For "a.sys = 1,sub" the id is 1 and the text "sub".
    if (sourceId)
        *sourceId = static_cast<UINT>(std::strtoul(entry->fields[0].c_str(), nullptr, 10));
    // An entry without a second field succeeds with an empty text.
    return answer(entry->fields.size() > 1 ? entry->fields[1] : std::string(), returnBuffer,
                  returnBufferSize, requiredSize);
}

QIVS_PLATFORM_API BOOL SetupGetSourceInfoA(HINF inf, UINT sourceId, UINT infoDesired,
                                           PSTR returnBuffer, DWORD returnBufferSize,
                                           PDWORD requiredSize) {
    InfHandle* h = handleOf(inf);
    if (!h)
        return fail(ERROR_INVALID_HANDLE);
    size_t field = 0;
    // Chooses the position in a line of [SourceDisksNames]: for "1 = Disk,tag.1,,\x86" the
    // description is "Disk", the tag file "tag.1" and the path "\x86".
    switch (infoDesired) {
        case SRCINFO_DESCRIPTION:
            field = 0;
            break;
        case SRCINFO_TAGFILE:
            field = 1;
            break;
        case SRCINFO_PATH:
            field = 3;
            break;
        default:
            return fail(ERROR_INVALID_PARAMETER);
    }
    const int s = h->sectionIndex("SourceDisksNames");
    if (s < 0)
        return fail(ERROR_LINE_NOT_FOUND);
    UINT index = 0;
    // Keys are compared as text, so the id is turned into plain decimal digits: 1 finds the key
    // "1" but not "01".
    const InfLine* entry = h->findKey(s, std::to_string(sourceId), index);
    if (!entry)
        return fail(ERROR_LINE_NOT_FOUND);
    // A line too short for the wanted field gives an empty text, not an error.
    return answer(field < entry->fields.size() ? entry->fields[field] : std::string(), returnBuffer,
                  returnBufferSize, requiredSize);
}

}  // extern "C"
