/*
 * Turns a set of named values into a small BMP picture. The values are first completed from the
 * renderer's item list and the application model, then painted into an off-screen bitmap of twice
 * the width and height, copied out as rows, scaled down and encoded. Any stage that yields nothing
 * ends the run with false. Out-of-memory exceptions are passed on to the caller, while other
 * exceptions become an empty or false result. The renderer and the scaling holder are both set up
 * by initialize, which has to run before a render can succeed.
 */
#include "driver/ui/mono/gui/dll/picture/SettingsPreviewImage.h"

#include <new>
#include <utility>

#include "common/include/CdbRecords.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/Bitmap.h"
#include "driver/ui/mono/gui/dll/OffscreenBitmap.h"

namespace {

// The off-screen buffer, the resize and the BMP encoder all take this depth, and it must stay at
// three bytes per pixel because the resize function works on three channels.
constexpr uint16_t kBitsPerPixel = 24;

// The window's device context, released with the object.
class WindowDC {
  public:
    // The window is kept because ReleaseDC needs the same handle that GetDC was given.
    explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDC() {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const { return dc_; }

  private:
    HWND window_;
    HDC dc_;
};

}  // namespace

SettingsPreviewImage::SettingsPreviewImage(HWND window, std::shared_ptr<Application> model,
                                           int32_t width, int32_t height)
    : window_(window), model_(std::move(model)), width_(width), height_(height) {}

SettingsPreviewImage::~SettingsPreviewImage() = default;

std::shared_ptr<SettingsPreviewImage> SettingsPreviewImage::create(
    HWND window, CriticalSectionLock* lock, HMODULE module, PrinterHandle* printer,
    const std::shared_ptr<Application>& model, const std::shared_ptr<LocalStorage>& storage,
    int32_t width, int32_t height, const std::wstring& configFileUri, const std::wstring& dllName) {
    try {
        std::shared_ptr<SettingsPreviewImage> preview(
            new SettingsPreviewImage(window, model, width, height));
        if (!preview->initialize(lock, module, printer, storage, configFileUri, dllName))
            return nullptr;
        return preview;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return nullptr;
    }
}

bool SettingsPreviewImage::initialize(CriticalSectionLock* lock, HMODULE module,
                                      PrinterHandle* printer,
                                      const std::shared_ptr<LocalStorage>& storage,
                                      const std::wstring& configFileUri,
                                      const std::wstring& dllName) {
    renderer_ = RenderPlugin::create(lock, module, printer, storage, configFileUri, dllName);
    // The holder starts with just the module, so the scaling library is loaded at the first
    // render. A library that cannot be loaded therefore does not make initialize fail; it shows up
    // as a render that answers false.
    imagePrimitives_.reset(new IPP_Interface::Holder{module, nullptr});
    return renderer_ != nullptr;
}

bool SettingsPreviewImage::findValue(const std::wstring& name, const Values& values,
                                     std::wstring& value) {
    const auto found = values.find(name);
    if (found == values.end())
        return false;
    value = found->second;
    return true;
}

bool SettingsPreviewImage::getCurrentValue(const std::wstring& name, std::wstring& value) {
    if (!model_)
        return false;
    const CDB_Item_S* item = model_->getItemInfo(name);
    // An item can be known to the model and still have no current value; that counts as not found,
    // and the caller's text stays as it was.
    if (!item || !item->currentValue)
        return false;
    value = item->currentValue;
    return true;
}

bool SettingsPreviewImage::getPaperSize(const std::wstring&, const std::wstring& paper,
                                        std::wstring& width, std::wstring& height) {
    if (!model_)
        return false;
    try {
        // The paper database's sizes in millimetres, as the configuration pictures take them.
        const std::pair<int32_t, int32_t> size = model_->getPaperSize(paper, 0);
        width = std::to_wstring(size.first);
        height = std::to_wstring(size.second);
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;
    }
}

void SettingsPreviewImage::addPaperSize(const std::wstring& feature, const std::wstring& paper,
                                        Values& items) {
    std::wstring width;
    std::wstring height;
    if (!getPaperSize(feature, paper, width, height))
        return;
    // For "documentsize" and a paper of 210 by 297 this adds "documentsize_x" as "210" and
    // "documentsize_y" as "297". A name already among the items keeps its value, because emplace
    // does not overwrite.
    items.emplace(feature + L"_x", width);
    items.emplace(feature + L"_y", height);
}

SettingsPreviewImage::Values SettingsPreviewImage::buildItems(const Values& values) {
    Values items = values;
    if (!renderer_)
        return items;
    // A failure other than lack of memory stops the filling, but the items gathered up to then are
    // still returned and painted.
    try {
        for (const std::wstring& name : renderer_->getItemList()) {
            std::wstring value;
            // The lookup goes to the caller's values, not to the growing copy, so entries added
            // during this loop do not affect which branch is taken.
            if (findValue(name, values, value)) {
                if (name == L"documentsize" || name == L"printsize")
                    addPaperSize(name, value, items);
            } else if (getCurrentValue(name, value)) {
                items.emplace(name, value);
            }
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
    }
    return items;
}

bool SettingsPreviewImage::paintDoubleSize(const Values& items, std::vector<uint8_t>& rows) {
    WindowDC windowDc(window_);
    if (!windowDc.get())
        return false;
    const int32_t width = 2 * width_;
    const int32_t height = 2 * height_;
    HDC memory = CreateCompatibleDC(windowDc.get());
    // The bitmap is made compatible with the window's context, not the memory one: a new memory
    // context holds a monochrome bitmap, and a bitmap made from it would be monochrome too.
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(windowDc.get(), width, height) : nullptr;
    // The buffer deletes both, the context first.
    OffscreenBitmap buffer(memory, bitmap, width, height, kBitsPerPixel);
    // The check follows the buffer's construction so that a context whose bitmap could not be made
    // is still deleted.
    if (!memory || !bitmap)
        return false;
    // The bitmap must be selected before the clearing and painting, or the drawing would miss it.
    // The previous bitmap need not be restored, since deleting the context first also frees this
    // one from its selection.
    SelectObject(memory, bitmap);
    buffer.clear();
    if (!renderer_->paint(items, memory))
        return false;
    buffer.copyPixels(rows);
    return !rows.empty();
}

bool SettingsPreviewImage::render(const Values& values, std::vector<uint8_t>& picture) {
    try {
        // This check also protects paintDoubleSize, which uses the renderer without testing it.
        if (!renderer_ || width_ <= 0 || height_ <= 0)
            return false;
        const Values items = buildItems(values);
        std::vector<uint8_t> rows;
        if (!paintDoubleSize(items, rows))
            return false;
        std::vector<uint8_t> shrunk;
        // For a 100 by 80 picture the rows are 200 by 160 pixels, 600 bytes each and 96000 in all,
        // and the result has 80 rows of 300 bytes, 24000 in all. Without the library, or with too
        // few source bytes, shrunk stays empty and no picture is made.
        IPP_Interface::resizeBitmap(*imagePrimitives_, rows, 2 * width_, 2 * height_, width_,
                                    height_, kBitsPerPixel, shrunk);
        if (shrunk.empty())
            return false;
        return Bitmap::encodeBmp(shrunk, width_, height_, kBitsPerPixel, picture);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;
    }
}
