// Activation contexts: a context is made from a manifest (a module file's manifest resource or
// a manifest file) and remembers which common-controls version the manifest asks for; each
// thread keeps a stack of the contexts it activated. "comctl32.dll" answers DllGetVersion from
// the innermost one.
#include "platform/system/actctx.h"

#include <strings.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <shlwapi.h>
#include <windows.h>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/module/module.h"
#include "platform/module/resources.h"

namespace platform {

namespace {

// Compared without case in commonControlsOf, so a manifest may spell the name in capitals or small
// letters.
constexpr char kCommonControls[] = "Microsoft.Windows.Common-Controls";
// The resource id Windows takes for a module's manifest when none is named.
constexpr WORD kProcessManifestId = 1;
// 1 MiB. readWholeFile turns down anything longer, so a large file given by mistake is not read to
// its end.
constexpr size_t kLargestManifestFile = 1u << 20;

// The handle a caller holds is the address of this object. Contexts::live owns it, and refs counts
// the creator, each AddRefActCtx and each frame on a thread's stack. After CreateActCtxW puts it
// in the table only refs changes, and that under the table's lock.
struct ActivationContext {
    DWORD commonControlsMajor = 0;  // 0: the manifest names no common controls
    // The one reference is the creator's, which ReleaseActCtx gives back.
    long refs = 1;
};

// One activation. A frame with a context accounts for one reference, taken in ActivateActCtx and
// given back in DeactivateActCtx.
struct Frame {
    ActivationContext* context;  // null: the process default
    ULONG_PTR cookie;
};

// What all threads share. The mutex guards the map, the cookie counter and the refs of each
// context in the map.
struct Contexts {
    std::mutex mutex;
    std::map<HANDLE, std::unique_ptr<ActivationContext>> live;
    // Counted up before use, so the first cookie is 1. One counter serves all threads, so a cookie
    // of one thread does not match a frame of another.
    ULONG_PTR lastCookie = 0;
};

// Made on first use and never deleted, so calls made while static objects are being destroyed
// still find the table.
Contexts& contexts() {
    static auto* c = new Contexts;
    return *c;
}

// Innermost activation last. It belongs to one thread, so reading or changing it needs no lock;
// only the contexts it points to do.
thread_local std::vector<Frame> t_frames;

// The type is tested first because text and comment nodes stand among the children too. The name
// must match in case; the XML namespace is not looked at.
bool isNamed(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

// A missing attribute and an empty one both come back as an empty text.
std::string attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    if (!value)
        return {};
    // xmlGetProp hands over an allocated copy, so the text is taken before xmlFree.
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// The major number of a "major.minor.build.revision" text; 0 when it does not start with one.
DWORD majorOf(const std::string& version) {
    DWORD major = 0;
    size_t i = 0;
    for (; i < version.size() && i < 6 && version[i] >= '0' && version[i] <= '9'; ++i)
        major = major * 10 + DWORD(version[i] - '0');
    return i == 0 ? 0 : major;
}

// The version of the common controls one <dependency> asks for; 0 when it names others.
DWORD commonControlsOf(const xmlNode* dependency) {
    for (const xmlNode* d = dependency->children; d; d = d->next) {
        if (!isNamed(d, "dependentAssembly"))
            continue;
        for (const xmlNode* id = d->children; id; id = id->next) {
            // The first identity with the right name decides, even when its version reads as 0.
            if (isNamed(id, "assemblyIdentity") &&
                ::strcasecmp(attribute(id, "name").c_str(), kCommonControls) == 0)
                return majorOf(attribute(id, "version"));
        }
    }
    return 0;
}

// Reads a manifest; false when it is no well-formed <assembly>.
bool parseManifest(const BYTE* data, DWORD size, ActivationContext& out) {
    // The size is passed along, so the bytes need no closing NUL. No network access is allowed,
    // and malformed text just yields null without messages.
    xmlDocPtr document =
        xmlReadMemory(reinterpret_cast<const char*>(data), static_cast<int>(size), "manifest",
                      nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document)
        return false;
    const xmlNode* root = xmlDocGetRootElement(document);
    const bool isAssembly = root && isNamed(root, "assembly");
    if (isAssembly) {
        // The first dependency that gives a major other than 0 wins; once one has given 6, a later
        // one asking for 5 is not read.
        for (const xmlNode* n = root->children; n; n = n->next) {
            if (isNamed(n, "dependency") && out.commonControlsMajor == 0)
                out.commonControlsMajor = commonControlsOf(n);
        }
    }
    // Nothing in out points into the tree, so it can go whether or not the root was an assembly.
    xmlFreeDoc(document);
    return isAssembly;
}

bool readWholeFile(const std::string& host, std::vector<BYTE>& out) {
    FILE* file = std::fopen(host.c_str(), "rb");
    if (!file)
        return false;
    // One byte more than the limit makes a long file show itself: 1048576 bytes pass, while
    // 1048577 fill the buffer and fail the test below.
    out.assign(kLargestManifestFile + 1, 0);
    const size_t got = std::fread(out.data(), 1, out.size(), file);
    std::fclose(file);
    // An empty file passes here with no bytes; parseManifest then refuses it.
    out.resize(got);
    return got <= kLargestManifestFile;
}

// The manifest bytes a request names; false (with the last error) when there are none.
bool manifestOf(const ACTCTXW& request, std::vector<BYTE>& keep, const BYTE*& data, DWORD& size) {
    // Either a pointer to a name or a small number dressed as one, so it must not be read as text
    // here.
    LPCWSTR name = (request.dwFlags & ACTCTX_FLAG_RESOURCE_NAME_VALID)
                       ? request.lpResourceName
                       : MAKEINTRESOURCEW(kProcessManifestId);
    ResourceSection section;
    // A module handle takes precedence; lpSource is not looked at then.
    if (request.dwFlags & ACTCTX_FLAG_HMODULE_VALID) {
        if (!resourceSectionOf(request.hModule, section)) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return false;
        }
    } else {
        if (!request.lpSource) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        const std::string host = hostPath(request.lpSource);
        // Asked before any reading, so that a missing file and a file without a manifest give
        // different errors.
        if (host.empty() || ::access(host.c_str(), R_OK) != 0) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return false;
        }
        if (!readResourceSection(host, keep, section)) {
            // A file that is no module is a manifest itself, unless a resource was named.
            if ((request.dwFlags & ACTCTX_FLAG_RESOURCE_NAME_VALID) || !readWholeFile(host, keep)) {
                SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
                return false;
            }
            // data points into keep, so the caller must leave the vector alone until it has parsed
            // the bytes.
            data = keep.data();
            size = static_cast<DWORD>(keep.size());
            return true;
        }
    }
    // Reached only with a resource section. A module that has one but lacks this resource fails
    // here and is not tried as a bare manifest.
    if (!findResourceData(section, MAKEINTRESOURCEW(24), name, data, size)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return false;
    }
    return true;
}

// Call with the lock held. The handle is only compared as a key, never followed, so an unknown or
// released one gives null.
ActivationContext* contextOf(Contexts& c, HANDLE handle) {
    auto it = c.live.find(handle);
    return it == c.live.end() ? nullptr : it->second.get();
}

// Under the table's lock.
void dropReference(Contexts& c, ActivationContext* context) {
    // Null is the process default or an unknown handle and is passed over. At the last reference
    // the erase destroys the context, so the caller's pointer is dead afterwards.
    if (context && --context->refs == 0)
        c.live.erase(reinterpret_cast<HANDLE>(context));
}

}  // namespace

DWORD activeCommonControlsMajor() {
    // A null context on top hides the ones below: with a version 6 context under it the answer is
    // still 0.
    if (t_frames.empty() || !t_frames.back().context)
        return 0;
    return t_frames.back().context->commonControlsMajor;
}

}  // namespace platform

using namespace platform;

extern "C" HANDLE CreateActCtxW(PCACTCTXW request) {
    if (!request || request->cbSize < sizeof(ACTCTXW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Must live until parseManifest is done, since data may point into it.
    std::vector<BYTE> keep;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (!manifestOf(*request, keep, data, size))
        return INVALID_HANDLE_VALUE;
    auto context = std::make_unique<ActivationContext>();
    if (!parseManifest(data, size, *context)) {
        SetLastError(ERROR_SXS_CANT_GEN_ACTCTX);
        return INVALID_HANDLE_VALUE;
    }
    // Locked only now, so that reading and parsing hold up no other thread.
    Contexts& c = contexts();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Taken before the move, after which context is null.
    HANDLE handle = reinterpret_cast<HANDLE>(context.get());
    c.live.emplace(handle, std::move(context));
    return handle;
}

extern "C" void AddRefActCtx(HANDLE handle) {
    Contexts& c = contexts();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (ActivationContext* context = contextOf(c, handle))
        ++context->refs;
}

extern "C" void ReleaseActCtx(HANDLE handle) {
    Contexts& c = contexts();
    std::lock_guard<std::mutex> lock(c.mutex);
    dropReference(c, contextOf(c, handle));
}

extern "C" BOOL ActivateActCtx(HANDLE handle, ULONG_PTR* cookie) {
    if (!cookie) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Contexts& c = contexts();
    std::lock_guard<std::mutex> lock(c.mutex);
    ActivationContext* context = nullptr;
    // A null handle is valid and activates the process default; its frame holds no reference.
    if (handle) {
        context = contextOf(c, handle);
        if (!context) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        ++context->refs;  // an active context outlives its release
    }
    *cookie = ++c.lastCookie;
    t_frames.push_back(Frame{context, *cookie});
    return TRUE;
}

extern "C" BOOL DeactivateActCtx(DWORD flags, ULONG_PTR cookie) {
    size_t depth = t_frames.size();
    // Searches from the innermost frame outwards. depth ends as the frame's place counted from 1:
    // with cookies 4, 7, 9 on the stack, 7 gives 2.
    while (depth > 0 && t_frames[depth - 1].cookie != cookie)
        --depth;
    // Also the case for a cookie from another thread. The loop below relies on depth being at
    // least 1, or it would never end.
    if (depth == 0) {
        SetLastError(ERROR_SXS_INVALID_DEACTIVATION);
        return FALSE;
    }
    if (depth != t_frames.size() && !(flags & DEACTIVATE_ACTCTX_FLAG_FORCE_EARLY_DEACTIVATION)) {
        SetLastError(ERROR_SXS_EARLY_DEACTIVATION);
        return FALSE;
    }
    Contexts& c = contexts();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Drops the frame and those above it: for depth 2 of 3 frames it pops cookies 9 and 7 and
    // leaves 4.
    while (t_frames.size() >= depth) {
        dropReference(c, t_frames.back().context);
        t_frames.pop_back();
    }
    return TRUE;
}

namespace {

constexpr DWORD kCommonControlsBuild = 19041;

// comctl32's version: 6.10 when the thread's context asks for common controls 6, else 5.82.
HRESULT commonControlsVersion(DLLVERSIONINFO* info) {
    if (!info || info->cbSize != sizeof(DLLVERSIONINFO))
        return E_INVALIDARG;
    // A major above 6 also counts as six; 5, or no answer at all, gives 5.82.
    const bool six = activeCommonControlsMajor() >= 6;
    info->dwMajorVersion = six ? 6 : 5;
    info->dwMinorVersion = six ? 10 : 82;
    info->dwBuildNumber = kCommonControlsBuild;
    info->dwPlatformID = DLLVER_PLATFORM_NT;
    return S_OK;
}

// Built during static initialization, pairing each export name with its function above.
platform::SystemModuleRegistrar g_kernel32(
    L"kernel32.dll", {{"CreateActCtxW", reinterpret_cast<void*>(&CreateActCtxW)},
                      {"AddRefActCtx", reinterpret_cast<void*>(&AddRefActCtx)},
                      {"ReleaseActCtx", reinterpret_cast<void*>(&ReleaseActCtx)},
                      {"ActivateActCtx", reinterpret_cast<void*>(&ActivateActCtx)},
                      {"DeactivateActCtx", reinterpret_cast<void*>(&DeactivateActCtx)}});
platform::SystemModuleRegistrar g_comctl32(L"comctl32.dll",
                                           {{"DllGetVersion",
                                             reinterpret_cast<void*>(&commonControlsVersion)}});

}  // namespace
