/*
 * Answers how many pages go on a side, in which order, with which border and how many copies, by
 * filling an attribute block at the requested level. run() reads the printer's language from the
 * registry and picks one of two answers: a fixed one without layout, or one worked out from the
 * job's settings in the DEVMODE. Both write the members of the higher levels first and finish with
 * the members common to all four levels through writeCommon().
 */
#include "driver/ui/mono/ddi/interface/QueryJobAttributes.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include <winddiui.h>
#include <windows.h>

#include "common/foundation/DrvDevmode.h"
#include "common/foundation/RegistryAccess.h"
#include "driver/ui/mono/ddi/interface/BadAllocation.h"
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeAccess.h"

namespace {

constexpr DWORD kScaleUnchanged = 100;

// The copies the DEVMODE declares, read only when its dmSize reaches past dmCopies; at least
// one: a negative or zero count would reach the print processor as some four thousand million
// copies or none.
DWORD copiesOf(const DEVMODEW& devmode) {
    // dmCopies ends at byte 88 of the structure, so a dmSize of 88 is enough and 86 gives one
    // copy.
    if (devmode.dmSize < offsetof(DEVMODEW, dmCopies) + sizeof devmode.dmCopies)
        return 1;
    if (!(devmode.dmFields & DM_COPIES) || devmode.dmCopies < 1)
        return 1;
    return static_cast<DWORD>(devmode.dmCopies);
}

// The first run of decimal digits in the text; 1 without one, false when it does not fit.
bool pagesPerSide(const std::wstring& layout, int32_t& pages) {
    // A text such as "16up" gives 16, and "2x2" gives 2 because reading stops at the first
    // character that is no digit.
    const size_t first = layout.find_first_of(L"0123456789");
    pages = 1;
    if (first == std::wstring::npos)
        return true;
    int64_t value = 0;
    for (size_t i = first; i < layout.size() && layout[i] >= L'0' && layout[i] <= L'9'; ++i) {
        value = value * 10 + (layout[i] - L'0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the run is:
        // it never passes 21474836479 before the return. "2147483648" is the first number refused.
        if (value > std::numeric_limits<int32_t>::max())
            return false;
    }
    pages = static_cast<int32_t>(value);
    return true;
}

// The match is exact, case included. The last two names are further spellings of the first and
// third directions; an empty or unknown text gives 0.
DWORD nupDirection(const std::wstring& pageOrder) {
    static const struct {
        const wchar_t* name;
        DWORD direction;
    } kDirections[] = {
        {L"rightthendown", RIGHT_THEN_DOWN}, {L"downthenright", DOWN_THEN_RIGHT},
        {L"leftthendown", LEFT_THEN_DOWN},   {L"downthenleft", DOWN_THEN_LEFT},
        {L"lefttoright", RIGHT_THEN_DOWN},   {L"righttoleft", LEFT_THEN_DOWN},
    };
    for (const auto& entry : kDirections) {
        if (pageOrder == entry.name)
            return entry.direction;
    }
    return 0;
}

// The driver's own members say one page per side in plain order, so any layout is asked for
// through the job members alone.
void writeCommon(ATTRIBUTE_INFO_1& block, DWORD jobPages, DWORD border, DWORD jobOrder,
                 DWORD copies) {
    block.dwJobNumberOfPagesPerSide = jobPages;
    block.dwDrvNumberOfPagesPerSide = 1;
    block.dwNupBorderFlags = border;
    block.dwJobPageOrderFlags = jobOrder;
    block.dwDrvPageOrderFlags = 0;
    block.dwJobNumberOfCopies = copies;
    block.dwDrvNumberOfCopies = copies;
}

}  // namespace

// The comparison is exact; an empty language is none of these and leads to the plain answer.
bool QueryJobAttributes::isLayoutLanguage(const std::wstring& language) {
    return language == L"PostScript" || language == L"PCL5" || language == L"PC-FAX";
}

void QueryJobAttributes::run(PDEVMODEW devmode, DWORD level, LPBYTE attributes) {
    if (!devmode || !attributes || level < 1 || level > 4)
        return;
    try {
        const std::wstring language = printerLanguage();
        // The settings are read only for these languages, and before layoutAnswer() starts, so a
        // failure in reading them leaves the block untouched.
        if (isLayoutLanguage(language))
            layoutAnswer(language, readSettings(*devmode), *devmode, level, attributes);
        else
            plainAnswer(*devmode, level, attributes);
    } catch (...) {
        // The block keeps what was written before the failure.
    }
}

void QueryJobAttributes::plainAnswer(const DEVMODEW& devmode, DWORD level, LPBYTE attributes) {
    // The answers are public and can be called without run(), so each checks the level itself
    // before casting the block.
    if (level < 1 || level > 4)
        return;
    if (level == 4) {
        auto& block = *reinterpret_cast<ATTRIBUTE_INFO_4*>(attributes);
        block.dwNupDirection = 0;
        block.dwBookletFlags = 0;
        block.dwDuplexFlags = 0;
        block.dwScalingPercentX = kScaleUnchanged;
        block.dwScalingPercentY = kScaleUnchanged;
    }
    // The cast relies on the block being at least as large as the level claims; the caller must
    // supply that room.
    if (level >= 3)
        reinterpret_cast<ATTRIBUTE_INFO_3*>(attributes)->dwColorOptimization = 0;
    writeCommon(*reinterpret_cast<ATTRIBUTE_INFO_1*>(attributes), 1, NO_BORDER_PRINT, NORMAL_PRINT,
                copiesOf(devmode));
}

void QueryJobAttributes::layoutAnswer(const std::wstring& language, const JobSettings& settings,
                                      const DEVMODEW& devmode, DWORD level, LPBYTE attributes) {
    if (level < 1 || level > 4)
        return;
    if (level == 4) {
        auto& block = *reinterpret_cast<ATTRIBUTE_INFO_4*>(attributes);
        block.dwNupDirection = nupDirection(settings.pageOrder);
        // Every text but this one, the empty one included, gives the right edge.
        block.dwBookletFlags = settings.bookletPageOrder == L"opentoleftortop" ? BOOKLET_EDGE_LEFT
                                                                               : BOOKLET_EDGE_RIGHT;
        block.dwDuplexFlags = DONT_SEND_EXTRA_PAGES_FOR_DUPLEX;
    }
    if (level >= 3)
        reinterpret_cast<ATTRIBUTE_INFO_3*>(attributes)->dwColorOptimization = 0;
    // PostScript stays at one page per side whatever the layout text says.
    int32_t pages = 1;
    // A page count that does not fit ends the answer here: the common members keep what the caller
    // had in them, while those of levels 3 and 4 are already set.
    if (language != L"PostScript" && !pagesPerSide(settings.layout, pages))
        return;
    DWORD order = settings.reverseOrder == L"on" ? REVERSE_PRINT : NORMAL_PRINT;
    // The flags combine: reverse order and booklet together set both bits, and since NORMAL_PRINT
    // is zero a plain booklet sets only its own.
    if (settings.booklet == L"booklet")
        order |= BOOKLET_PRINT;
    writeCommon(*reinterpret_cast<ATTRIBUTE_INFO_1*>(attributes), static_cast<DWORD>(pages),
                settings.drawFrameBorder == L"on" ? BORDER_PRINT : NO_BORDER_PRINT, order,
                copiesOf(devmode));
}

std::wstring QueryJobAttributes::printerLanguage() {
    RegistryAccess registry(printer_, lock_, L"PrinterDriverData");
    std::wstring language;
    // The call's result is not looked at; a text that names no layout language simply selects the
    // plain answer.
    registry.getString(L"PDL", language, L"common_scope");
    return language;
}

QueryJobAttributes::JobSettings QueryJobAttributes::readSettings(const DEVMODEW& devmode) {
    std::unique_ptr<DevmodeAccess> access(
        DevmodeAccess::create(reinterpret_cast<const DrvDevmode_S*>(&devmode)));
    if (!access)
        throw BadAllocation("DevmodeAccess");
    // The texts are copied into the result, which therefore outlives the access object.
    JobSettings settings;
    settings.booklet = access->getValue(L"booklet");
    settings.bookletPageOrder = access->getValue(L"booklet_pageorder");
    settings.pageOrder = access->getValue(L"pageorder");
    settings.reverseOrder = access->getValue(L"reverseorder");
    settings.layout = access->getValue(L"layout");
    settings.drawFrameBorder = access->getValue(L"drawframeborder");
    return settings;
}
