/*
 * Runs a list view in report or icon form whose lines stand for values. A line's item parameter
 * holds the id that ids_ gives its value, while rows_ keeps the cells it was given and rowCount_
 * the index for the next line. Columns are inserted by show and have to exist before lines are
 * added. Window messages come through handleMessage, which runs the coordinator on a new
 * selection, then the commands registered for that notification. A selection asked for by
 * selectValue is only noted, and takes effect with a later message.
 */
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"

#include <algorithm>
#include <set>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/SystemUtil.h"
#include "common/script/Command.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/DialogUnits.h"
#include "driver/ui/mono/gui/dll/Theme.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

namespace {

// With LVS_SHAREIMAGELISTS the control does not destroy its image lists when it goes; they belong
// to the two icon caches.
constexpr uint32_t kClassicStyle = LVS_SINGLESEL | LVS_SHAREIMAGELISTS;
constexpr uint32_t kStyle = LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS;
constexpr uint32_t kReportStyle = LVS_REPORT | LVS_NOSORTHEADER;
constexpr DWORD kExtendedStyle =
    LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP | LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT;
constexpr int32_t kFirstColumnLength = 1024;
// The classic selection: black on the face grey of those systems.
constexpr COLORREF kClassicSelectionText = 0;
// A COLORREF is ordered blue, green, red, so this is red 212, green 208, blue 200.
constexpr COLORREF kClassicSelectionBack = 0xC8D0D4;
constexpr int32_t kSpacingScrollBar = 20;
constexpr int32_t kSpacingBorder = 2;

// Joins the text around a CR LF pair without a space: "a\r\nb" becomes "ab". The search resumes at
// the same place because the rest of the text has moved up there.
std::wstring withoutLineBreaks(std::wstring text) {
    for (size_t at = text.find(L"\r\n"); at != std::wstring::npos; at = text.find(L"\r\n", at))
        text.erase(at, 2);
    return text;
}

// The smaller of the two scalings serves both directions, so an image asked for as a square stays
// one where the horizontal and vertical scales differ.
int32_t scaledImageSide(int32_t units) {
    return std::min(DialogUnits::scaleX(units), DialogUnits::scaleY(units));
}

}  // namespace

ListViewComponent::ListViewComponent(const std::wstring& name, const GeometryRecord& geometry,
                                     uint16_t id, HWND parentWindow,
                                     std::weak_ptr<Coordinator> coordinator,
                                     std::shared_ptr<ControlIdPool> idPool, MetaDataIF* metaData)
    : GuiComponent(name, geometry, id, parentWindow, std::move(coordinator), std::move(idPool),
                   metaData),
      wording_(metaData) {}

std::shared_ptr<ListViewComponent> ListViewComponent::create(
    const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
    std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
    MetaDataIF* metaData, std::shared_ptr<LocalStorage> storage, uint32_t viewFlags,
    const std::vector<ListViewColumn>& columns) {
    return guardedCreate([&] {
        const uint16_t id = idPool ? idPool->allocate() : kNoId;
        auto list = makeSharedChecked(new ListViewComponent(
            name, geometry, id, parentWindow, std::move(coordinator), idPool, metaData));
        list->viewFlags_ = viewFlags;
        // Systems before version 6 (Windows Vista) get the classic style, and their selected row
        // is coloured in onCustomDraw.
        list->classicSelection_ = SystemUtil::getOsVersion().majorVersion < 6;
        list->setStyle(list->classicSelection_ ? kClassicStyle : kStyle, false);
        list->largeIcons_.setStorage(storage);
        // The move comes second, since the large icons need the pointer first.
        list->smallIcons_.setStorage(std::move(storage));
        // Widths arrive in dialog units and are kept in pixels, as the control expects them.
        for (const ListViewColumn& column : columns)
            list->columns_.push_back(
                ListViewColumn{column.name, DialogUnits::scaleX(column.width)});
        return list;
    });
}

HWND ListViewComponent::createWindow() {
    try {
        setStyle((viewFlags_ & IconView) ? LVS_AUTOARRANGE : kReportStyle, false);
        HWND list = createChildWindow(L"SysListView32", L"",
                                      WS_CHILD | WS_VISIBLE | WS_BORDER | WS_GROUP | WS_TABSTOP,
                                      WS_EX_NOPARENTNOTIFY);
        if (!list)
            return nullptr;
        // The new set of extended styles replaces the old one as a whole, so the bits already
        // there are read first and passed along.
        const LRESULT extended = SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
        SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                     LPARAM(DWORD(extended) | kExtendedStyle));
        return list;
    } catch (...) {
        return nullptr;
    }
}

void ListViewComponent::show() {
    try {
        GuiComponent::show();
        // Actions given before the window existed (the table's Delete key).
        subclassForActions();
        // A theme that cannot be set must not keep the columns from being created.
        try {
            Theme::setExplorerTheme(window());
        } catch (...) {
        }
        setIconLayout(0, 0, 0, 0);
        // At least one column is needed, since addItemTexts writes no more cells than there are
        // columns and would otherwise insert no line. This width is already in pixels and is not
        // scaled.
        if (columns_.empty())
            columns_.push_back(ListViewColumn{L"", width()});
        for (size_t i = 0; i < columns_.size(); ++i) {
            // The title loses its colon, ASCII or full-width; buildInfoTip puts its own after it.
            const std::wstring title = StringUtil::truncateAtAny(
                wording_.textFor(getName(), columns_[i].name), L":\uFF1A");
            columnTitles_.push_back(title);
            LVCOLUMNW column{};
            column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
            column.fmt = LVCFMT_LEFT;
            column.cx = columns_[i].width;
            column.pszText = const_cast<wchar_t*>(title.c_str());
            column.iSubItem = int(i);
            SendMessageW(window(), LVM_INSERTCOLUMNW, WPARAM(i), reinterpret_cast<LPARAM>(&column));
        }
        // A cache that already has a device context keeps it, so a further call takes no second
        // one from the window.
        for (ImageListCache* icons : {&largeIcons_, &smallIcons_})
            if (!icons->hasDeviceContext() && window())
                icons->setDeviceContext(GetDC(window()), window());
    } catch (...) {
    }
}

void ListViewComponent::setDisabled(bool hide) {
    if (hide)
        GuiComponent::setEnabled();
    else
        GuiComponent::setDisabled(false);
}

// The base class goes first, and what it handles is not looked at again here. Notifications count
// only when they come from this control's id and while it is enabled; registered commands run
// after the built-in reaction, whether or not that handled the message.
bool ListViewComponent::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      LRESULT& result) {
    bool handled = false;
    try {
        handled = GuiComponent::handleMessage(window, message, wParam, lParam, result);
        if (!handled && message == WM_NOTIFY && LOWORD(wParam) == getId() && isEnabled() &&
            lParam) {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            // Notification codes are unsigned in the header but negative by convention; the signed
            // form matches the keys of notifyActions_.
            const auto code = static_cast<int32_t>(header->code);
            if (code == int32_t(LVN_GETINFOTIPW)) {
                handled = onGetInfoTip(*reinterpret_cast<NMLVGETINFOTIPW*>(lParam));
            } else if (code == int32_t(LVN_ITEMCHANGED)) {
                handled = onItemChanged(*reinterpret_cast<NMLISTVIEW*>(lParam));
            } else if (code == int32_t(NM_CUSTOMDRAW) && classicSelection_) {
                result = onCustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
                handled = true;
            }
            runNotifyActions(code);
        }
        // Notifications are sent from the midst of the control's own work, such as inserting a
        // row, so a noted selection waits for another kind of message.
        if (message != WM_NOTIFY)
            applyPendingSelection();
    } catch (...) {
    }
    return handled;
}

// Commands run in the order they were added; a code without commands does nothing.
void ListViewComponent::runNotifyActions(int32_t code) {
    auto found = notifyActions_.find(code);
    if (found == notifyActions_.end())
        return;
    // A copy: a command may add actions.
    const std::vector<std::shared_ptr<Command>> commands = found->second;
    for (const auto& command : commands)
        if (command)
            command->execute();
}

// Reacts only when a row goes from unselected to selected. Moving from one row to another also
// reports the row that lost the selection, and without this test the coordinator would run for
// that too.
bool ListViewComponent::onItemChanged(const NMLISTVIEW& change) {
    try {
        std::shared_ptr<Coordinator> target = coordinator();
        const bool selected =
            (change.uNewState & LVIS_SELECTED) && !(change.uOldState & LVIS_SELECTED);
        if (!target || !(change.uChanged & LVIF_STATE) || !selected)
            return false;
        // FALSE asks for the whole row to be in view, not just a part of it.
        SendMessageW(this->window(), LVM_ENSUREVISIBLE, WPARAM(change.iItem), FALSE);
        target->execute();
        return true;
    } catch (...) {
        return false;
    }
}

std::wstring ListViewComponent::cellText(int32_t row, int32_t column, int32_t size) {
    // One character at least, so that the buffer has an address and a last element even for a size
    // of 0.
    std::vector<wchar_t> buffer(size_t(std::max(size, 1)), L'\0');
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = int(buffer.size());
    SendMessageW(window(), LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
    // Ends the text even if the control filled the buffer to its end or wrote nothing.
    buffer.back() = L'\0';
    return std::wstring(buffer.data());
}

// Puts title and cell of each column on lines of their own, with a blank line between columns,
// then wraps the text to the width of a row.
std::wstring ListViewComponent::buildInfoTip(int32_t row, int32_t size) {
    std::wstring tip;
    for (size_t i = 0; i < columnTitles_.size(); ++i) {
        if (i > 0)
            tip += L"\n";
        tip += columnTitles_[i] + L": \n" + cellText(row, int32_t(i), size) + L"\n";
    }
    RECT bounds{};
    // On the way in, left tells the control which rectangle is wanted; on the way out it is the
    // real left edge.
    bounds.left = LVIR_BOUNDS;
    SendMessageW(window(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&bounds));
    const LONG width = std::max<LONG>(bounds.right - bounds.left, 0);
    return StringUtil::wrapText(tip, uint32_t(width), window());
}

bool ListViewComponent::onGetInfoTip(NMLVGETINFOTIPW& tip) {
    try {
        // A buffer of no characters has no room even for the terminating NUL.
        if (!(viewFlags_ & InfoTips) || tip.cchTextMax <= 0 || !tip.pszText)
            return true;
        const std::wstring text = buildInfoTip(tip.iItem, tip.cchTextMax);
        // One place is kept for the NUL: a buffer of 80 takes at most 79 characters of text.
        const size_t count = std::min(text.size(), size_t(tip.cchTextMax) - 1);
        std::copy_n(text.begin(), count, tip.pszText);
        tip.pszText[count] = L'\0';
    } catch (...) {
    }
    return true;
}

LRESULT ListViewComponent::onCustomDraw(NMLVCUSTOMDRAW& draw) {
    try {
        if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
            // A dialog procedure hands back a notification's answer through DWLP_MSGRESULT, not
            // through its return value. Without this answer no item stages would be reported and
            // the branch below would not run.
            SetWindowLongPtrW(parentWindow(), DWLP_MSGRESULT, CDRF_NOTIFYITEMDRAW);
            return CDRF_NOTIFYITEMDRAW;
        }
        if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            // The selected row is asked for from the list itself instead of being read from the
            // draw state.
            const LRESULT selected =
                SendMessageW(window(), LVM_GETNEXTITEM, WPARAM(-1), LPARAM(LVNI_SELECTED));
            if (selected >= 0 && DWORD_PTR(selected) == draw.nmcd.dwItemSpec) {
                draw.clrText = kClassicSelectionText;
                draw.clrTextBk = kClassicSelectionBack;
            }
        }
    } catch (...) {
    }
    return CDRF_DODEFAULT;
}

// Rows, ids and the count are reset together, because the next line is written at index rowCount_
// and ids mean nothing without their table. Columns and image lists stay.
void ListViewComponent::clearItems() {
    try {
        SendMessageW(window(), LVM_DELETEALLITEMS, 0, 0);
        rows_.clear();
        ids_.clear();
        rowCount_ = 0;
    } catch (...) {
    }
}

// The key at a position is looked up under the name of the column at that position; keys beyond
// the last column are dropped.
std::vector<std::wstring> ListViewComponent::textsOfKeys(const std::vector<std::wstring>& keys) {
    std::vector<std::wstring> texts;
    const size_t count = std::min(columns_.size(), keys.size());
    for (size_t i = 0; i < count; ++i)
        texts.push_back(wording_.textFor(columns_[i].name, keys[i]));
    return texts;
}

void ListViewComponent::addItemKeys(const std::wstring& value,
                                    const std::vector<std::wstring>& keys) {
    try {
        // Stored before the line is added: addItemTexts then finds the value and does not store
        // the display texts in place of the keys.
        rows_.append(value, keys);
        addItemTexts(value, textsOfKeys(keys));
    } catch (...) {
    }
}

void ListViewComponent::addItemKey(const std::wstring& value) {
    try {
        std::vector<std::wstring> keys;
        std::vector<std::wstring> texts;
        for (size_t i = 0; i < columns_.size(); ++i) {
            // For value "a" and columns "x" and "y" the keys are "a" and "a_y": the first column's
            // name plays no part. Unlike in addItemKeys, the texts are looked up under the
            // control's name.
            keys.push_back(i == 0 ? value : value + L"_" + columns_[i].name);
            texts.push_back(wording_.textFor(getName(), keys.back()));
        }
        rows_.append(value, keys);
        addItemTexts(value, texts);
    } catch (...) {
    }
}

// A list is attached once the first image of its size has turned up and the control has none yet.
// After setIconLayout has detached the large list, the next line with a large image attaches the
// new one.
void ListViewComponent::attachImageLists(int32_t large, int32_t small) {
    if (large != -1 && !SendMessageW(window(), LVM_GETIMAGELIST, LVSIL_NORMAL, 0))
        SendMessageW(window(), LVM_SETIMAGELIST, LVSIL_NORMAL,
                     reinterpret_cast<LPARAM>(largeIcons_.imageList()));
    if (small != -1 && !SendMessageW(window(), LVM_GETIMAGELIST, LVSIL_SMALL, 0))
        SendMessageW(window(), LVM_SETIMAGELIST, LVSIL_SMALL,
                     reinterpret_cast<LPARAM>(smallIcons_.imageList()));
}

// Adds one line at the end. The value's id goes into the item parameter, by which later calls find
// the line again, and the icon is chosen for the enabled or disabled state at this moment.
void ListViewComponent::addItemTexts(const std::wstring& value,
                                     const std::vector<std::wstring>& texts) {
    try {
        if (rows_.find(value) == rows_.end())
            rows_.append(value, texts);
        const int32_t id = ids_.idFor(value);
        const bool disabled = !isEnabled();
        const int32_t large = largeIcons_.getIndex(getName(), value, disabled);
        const int32_t small = smallIcons_.getIndex(getName(), value + L"_s", disabled);
        attachImageLists(large, small);
        // Each view prefers its own size and falls back to the other's index; with neither found
        // the image is -1.
        const int32_t image =
            (viewFlags_ & IconView) ? (large != -1 ? large : small) : (small != -1 ? small : large);
        const size_t count = std::min(columns_.size(), texts.size());
        // A failed step still counts the row: later rows keep their indexes.
        const int32_t row = rowCount_++;
        for (size_t i = 0; i < count; ++i) {
            const std::wstring text = withoutLineBreaks(texts[i]);
            LVITEMW item{};
            item.iItem = row;
            item.iSubItem = int(i);
            item.pszText = const_cast<wchar_t*>(text.c_str());
            // The first cell creates the item, so it has to come first and carries the image and
            // the id; the other cells can only be set on an item that exists.
            if (i == 0) {
                item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
                item.iImage = image;
                item.lParam = id;
                SendMessageW(window(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            } else {
                item.mask = LVIF_TEXT;
                SendMessageW(window(), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            }
        }
    } catch (...) {
    }
}

// Gives the id stored on a row, or -1 when the row cannot be read.
LPARAM ListViewComponent::rowParam(int32_t row) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = -1;
    if (!SendMessageW(window(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return -1;
    return item.lParam;
}

void ListViewComponent::removeItem(const std::wstring& value) {
    try {
        const int32_t id = ids_.idFor(value);
        // The rows after a deleted one move up: the count follows, so the next row is written
        // right after the last one left.
        for (int32_t row = 0; row < rowCount_;) {
            // After a deletion the index stays, as the next row now has it: with rows 0 to 2 and a
            // match at 1, the old row 2 is examined at 1. A row that could not be deleted is
            // passed over, so the loop still ends.
            if (rowParam(row) == id && SendMessageW(window(), LVM_DELETEITEM, WPARAM(row), 0)) {
                --rowCount_;
                continue;
            }
            ++row;
        }
        auto found = rows_.find(value);
        if (found != rows_.end())
            rows_.erase(found);
    } catch (...) {
    }
}

void ListViewComponent::removeLastItem() {
    try {
        if (rowCount_ <= 0)
            return;
        if (!rows_.empty())
            rows_.erase(rows_.end() - 1);
        // Lowered first, the count is the index of the last row: with 3 rows, row 2 is deleted.
        --rowCount_;
        SendMessageW(window(), LVM_DELETEITEM, WPARAM(rowCount_), 0);
    } catch (...) {
    }
}

// Only notes the value, so it may be called before the rows are added; a second call before it is
// applied replaces the first, and an empty value withdraws it.
void ListViewComponent::selectValue(const std::wstring& value) {
    pendingSelection_ = value;
}

void ListViewComponent::selectRow(int32_t row) {
    LVITEMW item{};
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(window(), LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&item));
    // Unlike in onItemChanged, TRUE accepts a row that is partly in view and does not scroll for
    // it.
    SendMessageW(window(), LVM_ENSUREVISIBLE, WPARAM(row), TRUE);
}

void ListViewComponent::applyPendingSelection() {
    if (pendingSelection_.empty())
        return;
    const int32_t id = ids_.idFor(pendingSelection_);
    // Cleared before a row is touched: selecting sends messages that can lead back to
    // handleMessage, which must then find nothing pending.
    pendingSelection_.clear();
    bool matched = false;
    // The search does not stop at a match; in this single-selection list the last matching row
    // ends up selected. An unknown value falls back to the first row.
    for (int32_t row = 0; row < rowCount_; ++row) {
        if (rowParam(row) != id)
            continue;
        selectRow(row);
        matched = true;
    }
    if (!matched)
        selectRow(0);
}

std::wstring ListViewComponent::getSelectedValue() {
    try {
        const LRESULT row =
            SendMessageW(window(), LVM_GETNEXTITEM, WPARAM(-1), LPARAM(LVNI_SELECTED));
        if (row < 0)
            return std::wstring();
        return ids_.valueFor(static_cast<int32_t>(rowParam(int32_t(row))));
    } catch (...) {
        return std::wstring();
    }
}

void ListViewComponent::setViewFlags(uint32_t set, uint32_t clear) {
    try {
        // A bit in both set and clear ends up set: flags 1 with set 2 and clear 3 give 2.
        const uint32_t flags = set | (viewFlags_ & ~clear);
        if (flags == viewFlags_)
            return;
        viewFlags_ = flags;
        // Before the window exists the flags are only kept; createWindow chooses the style from
        // them.
        if (!window())
            return;
        if (flags & ReportView) {
            clearStyle(LVS_AUTOARRANGE);
            setStyle(kReportStyle, false);
        } else if (flags & IconView) {
            clearStyle(kReportStyle);
            setStyle(LVS_AUTOARRANGE, false);
        }
    } catch (...) {
    }
}

// Rewrites the cells of the rows carrying the id, matching them by id because indexes shift when
// rows are removed. Columns beyond the given texts keep what they show.
void ListViewComponent::writeRowTexts(int32_t id, const std::vector<std::wstring>& texts) {
    const size_t count = std::min(columns_.size(), texts.size());
    for (int32_t row = 0; row < rowCount_; ++row) {
        if (rowParam(row) != id)
            continue;
        for (size_t i = 0; i < count; ++i) {
            const std::wstring text = withoutLineBreaks(texts[i]);
            LVITEMW item{};
            item.iSubItem = int(i);
            item.pszText = const_cast<wchar_t*>(text.c_str());
            SendMessageW(window(), LVM_SETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
        }
    }
}

void ListViewComponent::updateItemKeys(const std::wstring& value,
                                       const std::vector<std::wstring>& keys) {
    try {
        auto found = rows_.find(value);
        if (found == rows_.end())
            return;
        // The keys are stored and their wordings shown, as in addItemKeys. A value that rows_ does
        // not know changes nothing.
        found->cells = keys;
        writeRowTexts(ids_.idFor(value), textsOfKeys(keys));
    } catch (...) {
    }
}

void ListViewComponent::updateItemTexts(const std::wstring& value,
                                        const std::vector<std::wstring>& texts) {
    try {
        auto found = rows_.find(value);
        // The rows are written even when no stored entry exists for the value.
        if (found != rows_.end())
            found->cells = texts;
        writeRowTexts(ids_.idFor(value), texts);
    } catch (...) {
    }
}

// Gives back what was stored last, which is keys or display texts depending on the method that
// added or updated the line; empty for an unknown value.
std::vector<std::wstring> ListViewComponent::getItemCells(const std::wstring& value) {
    auto found = rows_.find(value);
    return found == rows_.end() ? std::vector<std::wstring>() : found->cells;
}

int32_t ListViewComponent::getItemCount() {
    return rowCount_;
}

// A pair with a zero in it leaves that setting as it was, so show can pass four zeros just to have
// the spacing applied.
void ListViewComponent::setIconLayout(int32_t imageWidth, int32_t imageHeight, int32_t columns,
                                      int32_t rows) {
    try {
        if (imageWidth != 0 && imageHeight != 0) {
            largeIcons_.setImageSize(scaledImageSide(imageWidth), scaledImageSide(imageHeight));
            largeIcons_.forgetImages();
            // The control must not keep the destroyed list; the next row sets the new one.
            if (window())
                SendMessageW(window(), LVM_SETIMAGELIST, LVSIL_NORMAL, 0);
        }
        if (columns != 0 && rows != 0) {
            iconColumns_ = columns;
            iconRows_ = rows;
        }
        applyIconSpacing();
    } catch (...) {
    }
}

// The spacing divides the client area among the wanted columns and rows. At width 262 with 4
// columns, 20 for the scroll bar and 2 for the border leave 240, or 60 each. Counts of zero mean
// no layout was set and would divide by zero.
void ListViewComponent::applyIconSpacing() {
    if (!window() || iconColumns_ == 0 || iconRows_ == 0)
        return;
    const int32_t scrollBar = (style() & LVS_ALIGNLEFT) ? 0 : kSpacingScrollBar;
    const int32_t across = (width() - scrollBar - kSpacingBorder) / iconColumns_;
    // A single row takes the full height, without the border deducted.
    const int32_t down = iconRows_ == 1 ? height() : (height() - kSpacingBorder) / iconRows_;
    SendMessageW(window(), LVM_SETICONSPACING, 0,
                 MAKELPARAM(WORD(across & 0xFFFF), WORD(down & 0xFFFF)));
}

// True when the first column's texts are non-empty, distinct and not reserved, which an empty list
// fulfils. The texts are read from the control and not from rows_, so what is checked is what the
// list shows.
bool ListViewComponent::validateItemTexts() {
    try {
        const auto count = int32_t(SendMessageW(window(), LVM_GETITEMCOUNT, 0, 0));
        std::set<std::wstring> seen;
        for (int32_t row = 0; row < count; ++row) {
            // The extra character is for the NUL, leaving room for 1024 characters of text.
            const std::wstring text = cellText(row, 0, kFirstColumnLength + 1);
            const bool reserved = std::find(reservedTexts_.begin(), reservedTexts_.end(), text) !=
                                  reservedTexts_.end();
            // insert reports false in second when the text is already in the set, which catches a
            // duplicate at its second row.
            if (text.empty() || reserved || !seen.insert(text).second)
                return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Replaces the earlier reserved texts; they take effect at the next validateItemTexts.
void ListViewComponent::setReservedTexts(const std::vector<std::wstring>& texts) {
    reservedTexts_ = texts;
}

// Several commands may share a code, and adding the same one twice makes it run twice.
void ListViewComponent::addNotifyAction(int32_t code, const std::shared_ptr<Command>& command) {
    try {
        notifyActions_[code].push_back(command);
    } catch (...) {
    }
}
