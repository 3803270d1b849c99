/*
 * Plays a movie from the storage in an MCIWnd video window inside a plain host window. Creating
 * the window first obtains a local file, because the video window opens a path: a movie in the
 * storage is copied to the common folder unless the copy there carries the archive's time. Showing
 * the component then starts the movie, except in Playbar mode, and in Repert mode a multimedia
 * timer restarts it at its end. The video window, the timer and the loaded library are shared
 * state that the destructor releases in a fixed order.
 */
#include "driver/ui/mono/gui/dll/controls/AnimationComponent.h"

#include <algorithm>
#include <vector>

#include <mmsystem.h>
#include <vfw.h>

#include "common/foundation/DllFile.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/ProcCast.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/script/ResourceResolver.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/DialogUnits.h"
#include "driver/ui/mono/gui/dll/ThisModule.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"

namespace {

constexpr DWORD kHostStyle = WS_CHILD | WS_VISIBLE | WS_GROUP;
// The flags keep MCIWnd from opening its own error box or offering its menu, so a movie that
// cannot be played fails silently.
constexpr DWORD kVideoStyle = WS_CHILD | WS_VISIBLE | MCIWNDF_NOERRORDLG | MCIWNDF_NOMENU;
// In milliseconds: a movie that has ended waits about this long at most before the timer notices
// it.
constexpr UINT kLoopPeriod = 10;

// Runs on the timer's thread and touches only the video window, whose thread answers.
void CALLBACK restartAtEnd(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    HWND video = reinterpret_cast<HWND>(user);
    // The end is polled: with an end of 120, position 119 does nothing and 120 plays again.
    if (SendMessageW(video, MCIWNDM_GETPOSITIONW, 0, 0) >=
        SendMessageW(video, MCIWNDM_GETEND, 0, 0))
        SendMessageW(video, MCI_PLAY, 0, 0);
}

}  // namespace

AnimationComponent::AnimationComponent(const std::wstring& name, const GeometryRecord& geometry,
                                       uint16_t id, HWND parentWindow,
                                       std::shared_ptr<ControlIdPool> idPool, MetaDataIF* metaData)
    : GuiComponent(name, geometry, id, parentWindow, {}, std::move(idPool), metaData) {}

std::shared_ptr<AnimationComponent> AnimationComponent::create(
    const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
    const std::shared_ptr<ControlIdPool>& idPool, MetaDataIF* metaData,
    const std::shared_ptr<LocalStorage>& storage, const std::wstring& movieName, int32_t mode) {
    return guardedCreate([&] {
        // Without a pool the component carries kNoId.
        const uint16_t id = idPool ? idPool->allocate() : kNoId;
        auto animation = makeSharedChecked(
            new AnimationComponent(name, geometry, id, parentWindow, idPool, metaData));
        // These are set after construction, and createWindow reads them, so no window may be
        // created from the constructor.
        animation->storage = storage;
        animation->movieName = movieName;
        animation->mode = mode;
        return animation;
    });
}

// The timer goes before the window it sends to; the library after the windows it made.
AnimationComponent::~AnimationComponent() {
    // No exception may leave a destructor, as that would end the process.
    try {
        if (timerId != 0)
            timeKillEvent(timerId);
        timerId = 0;
        if (mciWindow) {
            // Closes the movie's device first, then the window that was showing it.
            SendMessageW(mciWindow, MCI_CLOSE, 0, 0);
            SendMessageW(mciWindow, WM_CLOSE, 0, 0);
        }
        mciWindow = nullptr;
        movieName.clear();
        videoLibrary.reset();
        storage.reset();
    } catch (...) {
    }
}

void AnimationComponent::show() {
    try {
        activate();
        subclassForActions();
        // The video window is null if its creation failed, and then there is nothing to play. In
        // Playbar mode the user starts the movie from the bar.
        if (mciWindow && mode != Playbar)
            startPlaying();
    } catch (...) {
    }
}

// A second show plays again but keeps the one loop timer.
void AnimationComponent::startPlaying() {
    // MCIWnd takes one percentage for both directions, so the larger scale is used: 125 across and
    // 150 down give 150.
    const int32_t zoom = std::max(DialogUnits::scaleX(100), DialogUnits::scaleY(100));
    SendMessageW(mciWindow, MCIWNDM_SETZOOM, 0, zoom);
    // The message takes a pointer; a local is enough because SendMessageW returns only after the
    // message has been handled.
    RECT destination = getRect();
    SendMessageW(mciWindow, MCIWNDM_PUT_DEST, 0, reinterpret_cast<LPARAM>(&destination));
    SendMessageW(mciWindow, MCI_PLAY, 0, 0);
    // If the timer cannot be set, the id stays 0 and the next show tries again.
    if (mode == Repert && timerId == 0)
        timerId = timeSetEvent(kLoopPeriod, 0, restartAtEnd, reinterpret_cast<DWORD_PTR>(mciWindow),
                               TIME_PERIODIC);
}

HWND AnimationComponent::createWindow() {
    try {
        const std::wstring path = getMoviePath();
        if (path.empty())
            return nullptr;
        // Kept in a member so that the library stays loaded for as long as the video window runs
        // its code.
        if (!videoLibrary)
            videoLibrary = DllFile::load(L"msvfw32.dll");
        if (!videoLibrary)
            return nullptr;
        const auto createVideo =
            procCast<MCIWNDCREATEWPROC>(GetProcAddress(videoLibrary->getHandle(), "MCIWndCreateW"));
        if (!createVideo)
            return nullptr;
        // The geometry's style word is not the host's: the host only holds the video window.
        HWND host = CreateWindowExW(WS_EX_NOPARENTNOTIFY, L"Static", L"", kHostStyle, x(), y(),
                                    width(), height(), parentWindow(),
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(getId())),
                                    nullptr, nullptr);
        if (!host)
            return nullptr;
        const DWORD style = mode == Playbar ? kVideoStyle : kVideoStyle | MCIWNDF_NOPLAYBAR;
        // A failure here still returns the host, which then stays empty, and show skips playing.
        mciWindow = createVideo(host, thisModule(), style, path.c_str());
        return host;
    } catch (...) {
        return nullptr;
    }
}

void AnimationComponent::locateMovie(std::wstring& folder, std::wstring& file) const {
    // A plain movie name is looked up in this folder; a name that is an address gets both folder
    // and file from the resolver.
    folder = L"gui/movie";
    file = movieName;
    const ResourceResolver resolver(storage);
    if (!resolver.isAddress(movieName))
        return;
    const ResourceResolver::Document document = resolver.resolve(movieName);
    folder = document.folder;
    file = document.name;
}

// Only a plain file name is joined to the common folder, so that no layout writes elsewhere.
std::wstring AnimationComponent::getMoviePath() {
    try {
        if (!storage)
            return L"";
        std::wstring folder, file;
        locateMovie(folder, file);
        if (!StringUtil::isPlainPathPart(file) ||
            !ResourceResolver::isStorageDocument(folder, file))
            return L"";
        const std::wstring localPath = storage->getCommonFolder() + file;
        const std::shared_ptr<LocalStorage::ReadOnly> archive = storage->getReadOnly();
        // Without an archive the reference is a default DateTime, and the copy is compared with
        // that and stamped with it.
        const DateTime reference = archive ? archive->getArchiveTime() : DateTime();
        // The times must be equal, not merely newer: a copy stamped 10:00 is reused with an
        // archive of 10:00 and replaced with one of 9:00 or 11:00, so going back to an older
        // archive also refreshes the movie.
        if (StorageFileAccess::exists(localPath) &&
            StorageFileAccess::getFileTimeOf(localPath) == reference)
            return localPath;
        if (!copyMovie(folder, file, localPath))
            return L"";
        // A copy whose time could not be set is only written again next time.
        StorageFileAccess::setFileTime(localPath, reference);
        return localPath;
    } catch (...) {
        return L"";
    }
}

bool AnimationComponent::copyMovie(const std::wstring& folder, const std::wstring& file,
                                   const std::wstring& localPath) {
    LocalStorage::Bytes bytes;
    // A file that reads as empty counts as missing. The second try adds the extension, so "intro"
    // also finds "intro.avi"; the local copy is still named "intro".
    if (!storage->readFile(bytes, folder, file, 2) || bytes.empty())
        storage->readFile(bytes, folder, file + L".avi", 2);
    // Judges both attempts by their bytes, so an empty movie is never written.
    if (bytes.empty())
        return false;
    return StorageFileAccess::writeFile(localPath, bytes, {}, FILE_ATTRIBUTE_NORMAL);
}
