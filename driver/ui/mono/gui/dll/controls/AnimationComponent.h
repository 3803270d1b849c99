// Plays an AVI movie of the driver archive in the video window of "msvfw32.dll": once when
// shown, in a loop, or under the user's play bar. The movie is copied into the driver's common
// folder first, since the video window opens files only; the copy is renewed when its time is
// not the archive's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"

class DllFile;
class LocalStorage;

class AnimationComponent : public GuiComponent {
  public:
    enum Mode : int32_t { Normal = 0, Repert = 1, Playbar = 2 };

    // An allocation failure passes on; any other failure gives an empty reference.
    static std::shared_ptr<AnimationComponent> create(
        const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
        const std::shared_ptr<ControlIdPool>& idPool, MetaDataIF* metaData,
        const std::shared_ptr<LocalStorage>& storage, const std::wstring& movieName, int32_t mode);
    ~AnimationComponent() override;

    void show() override;
    // The host window with the video window inside; none without movie or video library.
    HWND createWindow() override;
    std::wstring getTypeName() const override { return L"AnimationComponent"; }
    // The local copy of the movie; empty when there is no movie to play.
    virtual std::wstring getMoviePath();

    HWND videoWindow() const { return mciWindow; }
    uint32_t loopTimer() const { return timerId; }

  private:
    AnimationComponent(const std::wstring& name, const GeometryRecord& geometry, uint16_t id,
                       HWND parentWindow, std::shared_ptr<ControlIdPool> idPool,
                       MetaDataIF* metaData);
    // Folder and file of the movie in the storage; an empty file for an address of no file.
    void locateMovie(std::wstring& folder, std::wstring& file) const;
    bool copyMovie(const std::wstring& folder, const std::wstring& file,
                   const std::wstring& localPath);
    void startPlaying();

    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<DllFile> videoLibrary;
    std::wstring movieName;
    int32_t mode = Normal;
    uint32_t timerId = 0;
    HWND mciWindow = nullptr;
};
