// The page store: page nodes and paper records, the placement of pages on paper sides (n-up
// positions, poster and repeat pieces, reverse sides), the impositions built at the job end
// (speed n-up, booklets), and the spool files of a page. Printing is edt_out.cpp.
#include "driver/gr/mono/qivs/post/editmodule/edt_page.h"

#include <cstdio>
#include <vector>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_conf.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_job.h"
#include "driver/gr/mono/qivs/post/editmodule/iobj_state.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

using namespace iobj;

namespace {

// Places a job's pages on paper sides and turns their storages into spool files. A page node joins
// the list ending at em->lastPage, edt_page_put_page picks a side from em->lastPaper, and its
// callers set the position on that side. A full side is printed at once, or stays in the paper
// list when reversed order or driver copies make it wait. The speed n-up and booklet functions
// instead build new papers from the whole page list and pass them to edt_out_all_paper. New papers
// remember em->currJob, which is swapped for the time their side is printed.
constexpr BYTE kPaperSame = 1;
constexpr BYTE kLayoutLandscape = 2;
constexpr BYTE kBindingRight = 2;
constexpr BYTE kBindingTop = 3;

// The n-up position tables: the k-th page placed goes to position table[order - 1][k - 1].
constexpr LONG kTwoUp[2][2] = {{0, 1}, {1, 0}};
// Positions count along the rows, so order 2, {0, 2, 1, 3}, fills the left column downwards before
// the right one. Order 3 fills the rows from right to left, and order 4 starts with the right
// column.
constexpr LONG kFourUp[4][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}, {1, 0, 3, 2}, {1, 3, 0, 2}};
// Same four orders on a 3 by 3 grid: in order 4 the second page goes to position 5, the right end
// of the middle row.
constexpr LONG kNineUp[4][9] = {{0, 1, 2, 3, 4, 5, 6, 7, 8},
                                {0, 3, 6, 1, 4, 7, 2, 5, 8},
                                {2, 1, 0, 5, 4, 3, 8, 7, 6},
                                {2, 5, 8, 1, 4, 7, 0, 3, 6}};
constexpr LONG kSixteenUp[4][16] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                    {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15},
                                    {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12},
                                    {3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0, 4, 8, 12}};

template <size_t Orders, size_t Cells>
LONG lookUp(const LONG (&table)[Orders][Cells], LONG order, LONG k) {
    // An order outside the table uses the first row, and a k outside it gives position 0. The
    // lower bound is tested before the cast, so a negative value cannot turn into a large index.
    const size_t row = order >= 1 && static_cast<size_t>(order) <= Orders ? order - 1 : 0;
    return k >= 1 && static_cast<size_t>(k) <= Cells ? table[row][k - 1] : 0;
}

bool reverseOrder(const EDITMODULE* em) {
    return em->global->ORDERLY == ORDER_REVERSE || em->global->DUPLEXORDERLY == ORDER_REVERSE;
}

// Stored sides wait for the job end when the order is reversed or the driver makes copies.
bool printsAtOnce(const EDITMODULE* em) {
    return !reverseOrder(em) && em->global->DRIVERCOPIES <= 1;
}

// A page without a job part of its own takes the settings of the current part.
const QIJLDATA* partSettings(const EDITMODULE* em, const EDTPAGE* page) {
    const EDTJOB* job = page->job != nullptr ? page->job : em->currJob;
    return job != nullptr ? job->settings : nullptr;
}

// The paper a page asks for: its job part's paper, or its own size when that is SAME.
LONG paperKey(const EDITMODULE* em, const EDTPAGE* page) {
    const QIJLDATA* settings = partSettings(em, page);
    if (page == nullptr || settings == nullptr || page->settings == nullptr) {
        // Key 0 means the paper is unknown; targetAfter does not break the side when the previous
        // page has this key.
        return 0;
    }
    // Both values are compared as one kind of number, so a SAME page whose own size is 9 can share
    // a side with a page whose part asks for paper 9.
    return settings->PAPER == kPaperSame ? page->settings->APLPAGESIZE : settings->PAPER;
}

EDTPAPER* newPaper(EDITMODULE* em, const char* message) {
    auto* paper = static_cast<EDTPAPER*>(edit_alloc(em, sizeof(EDTPAPER)));
    if (paper == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        edit_errlog(em, EDT_LOG_ERROR, "%s", message);
        return nullptr;
    }
    // Fronts and reverse sides draw from one counter: on a first duplex sheet the front is 1 and,
    // if added next, the back is 2.
    paper->number = ++em->paperCount;
    // The part is fixed when the side is made, so a side printed after the job has moved on still
    // uses the settings it was started with.
    paper->job = em->currJob;
    return paper;
}

// Prints a side with its own job part as the current one for the call.
bool printWithItsPart(EDITMODULE* em, EDTPAPER* side) {
    EDTJOB* current = em->currJob;
    if (side->job != nullptr) {
        em->currJob = side->job;
    }
    const BOOL printed = edt_out_page(em, side);
    // Restored whether or not the printing worked, since the caller goes on placing pages of the
    // current part.
    em->currJob = current;
    return printed == TRUE;
}

bool sideIsFull(const EDITMODULE* em, const EDTPAPER* side) {
    // A count of 0 switches the poster or repeat limit off. With posterCount 4, the page and its
    // three pieces fill the side, and the next page moves on. The last test keeps the count within
    // the pages array whatever the settings say.
    const LONG count = side->pageCount;
    return (em->posterCount != 0 && count == em->posterCount) || count == em->pagesPerSheet ||
           (em->repeatCount != 0 && count == em->repeatCount) || count >= EDTPAPER_MAX_PAGES;
}

// The page cannot share the side: a new paper, after the side was printed where that is due.
// A side printed here must not wait for the job end as well, so reversed duplex order keeps it.
EDTPAPER* breakPaper(EDITMODULE* em, EDTPAPER* side) {
    const GLOBALQIJL* g = em->global;
    if (g->ORDERLY != ORDER_REVERSE && g->DUPLEXORDERLY != ORDER_REVERSE && g->DRIVERCOPIES == 1 &&
        !printWithItsPart(em, side)) {
        // Null makes edt_page_put_page fail, so the page is not placed after a side that could not
        // be printed.
        return nullptr;
    }
    return edt_page_add_paper(em);
}

// Step 3 of the placement: the side that takes the page after the last paper's side.
EDTPAPER* targetAfter(EDITMODULE* em, EDTPAPER* side, const EDTPAGE* page) {
    // An empty side takes any page without comparing paper or layout; this is how the page after
    // edt_page_flush lands on the fresh paper.
    if (side->pageCount == 0) {
        return side;
    }
    if (sideIsFull(em, side)) {
        const QIJLDATA* settings = em->currJob != nullptr ? em->currJob->settings : nullptr;
        // A full front in duplex continues on its back. Once lastPaper has a reverse, the full
        // side is that reverse, and the next page needs a new sheet.
        if (settings != nullptr && on(settings->DUPLEX) && em->lastPaper->reverse == nullptr) {
            return edt_page_add_reverse_paper(em);
        }
        return edt_page_add_paper(em);
    }
    // The comparison is with the previous page in the page list. After a poster that is the last
    // piece, which carries the same job and settings as its page, so the key is still right. A
    // change of paper starts a new sheet even when the back of the last one is free, because both
    // sides are the same paper.
    const LONG before = page->prev != nullptr ? paperKey(em, page->prev) : 0;
    if (before != 0 && before != paperKey(em, page)) {
        return breakPaper(em, side);
    }
    // The first page fixes the layout of the side; with NEWPAGE a page of another layout may not
    // join it.
    const PAGEQIJL* first = side->pages[0]->settings;
    if (em->global->NUPLAYOUT == NUPLAYOUT_NEWPAGE && first != nullptr &&
        page->settings->APLPAGELAYOUT != first->APLPAGELAYOUT) {
        return breakPaper(em, side);
    }
    return side;
}

// Store-mode n-up: place the page at its table position and print the side once it is full.
BOOL placeNup(EDITMODULE* em, EDTPAGE* page, LONG perSheet, LONG order) {
    EDTPAPER* side = edt_page_put_page(em, page);
    if (side == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // pageCount already includes this page, so it serves as k. With four per sheet and order 2,
    // the second page sees count 2 and goes to position 2.
    page->position = edt_page_nup_position(perSheet, order, side->pageCount);
    // A side that is not yet full stays open for more pages; edt_page_flush prints it if none
    // come.
    if (!printsAtOnce(em) || side->pageCount != perSheet) {
        return TRUE;
    }
    return printWithItsPart(em, side) ? TRUE : FALSE;
}

// A copy of a page node for a further poster or repeat piece: it shares the page's settings
// and storages, owns none of them, and is listed without being counted.
EDTPAGE* pieceOf(EDITMODULE* em, const EDTPAGE* page, LONG position) {
    auto* piece = static_cast<EDTPAGE*>(edit_alloc(em, sizeof(EDTPAGE)));
    if (piece == nullptr) {
        return nullptr;
    }
    *piece = *page;
    // The structure copy also copied the storage pointers. With this flag at 0,
    // edt_page_file_delete passes the piece by and the shared storages are closed through the
    // original page alone.
    piece->ownsFiles = 0;
    piece->position = position;
    // The copied links belong to the original page's place in the list and must be replaced before
    // the piece is appended at the end.
    piece->next = nullptr;
    piece->prev = em->lastPage;
    (em->lastPage != nullptr ? em->lastPage->next : em->firstPage) = piece;
    em->lastPage = piece;
    return piece;
}

bool placeOn(EDTPAPER* side, EDTPAGE* page, LONG position) {
    // Unlike edt_page_put_page, this never moves on to another side: a page beyond the sixteenth
    // is refused.
    if (side == nullptr || side->pageCount >= EDTPAPER_MAX_PAGES) {
        return false;
    }
    page->position = position;
    side->pages[side->pageCount++] = page;
    return true;
}

// The job's pages made from page texts, in page order.
std::vector<EDTPAGE*> jobPages(const EDITMODULE* em) {
    std::vector<EDTPAGE*> pages;
    for (EDTPAGE* page = em->firstPage; page != nullptr; page = page->next) {
        // Poster and repeat pieces are passed over; counting them would place the same page more
        // than once in a booklet or speed n-up.
        if (page->ownsFiles) {
            pages.push_back(page);
        }
    }
    return pages;
}

// The first part decides for the whole job, because speed n-up pairs fronts and backs across part
// borders.
bool firstPartDuplex(const EDITMODULE* em) {
    return em->firstJob != nullptr && em->firstJob->settings != nullptr &&
           on(em->firstJob->settings->DUPLEX);
}

// Speed n-up halves: on the back sides of a duplex job the halves change places where the
// sheet turns about the other edge.
LONG speedPosition(const EDITMODULE* em, const EDTPAGE* page, LONG position, bool back,
                   LONG orientation) {
    const bool top = em->global->BINDING == kBindingTop;
    if (back && ((orientation == 1 && top) || (orientation == 2 && !top))) {
        // Positions are 0 and 1, so this exchanges the halves.
        position = 1 - position;
    }
    const QIJLDATA* settings = partSettings(em, page);
    // This exchange comes on top of the one for back sides: where both apply, position 0 becomes 1
    // and then 0 again.
    if (settings != nullptr && settings->NUPPARAM.NUP == NUP_SPEEDP2) {
        position = 1 - position;
    }
    return position;
}

// Positions of a booklet sheet's front-of-list and back-of-list pages.
struct BookletPositions {
    LONG frontOnFront, backOnFront, frontOnBack, backOnBack;
};

BookletPositions bookletPositions(const EDITMODULE* em) {
    if (em->global->BINDING == kBindingRight) {
        return {0, 1, 1, 0};
    }
    // Without right binding, a four-page booklet has page 4 at position 0 and page 1 at position 1
    // on the front, then page 2 at 0 and page 3 at 1 on the back. Right binding mirrors both
    // sides.
    return {1, 0, 0, 1};
}

// A sheet of a booklet: its front and its reverse side.
bool newSheet(EDITMODULE* em, EDTPAPER** front, EDTPAPER** back) {
    *front = edt_page_add_paper(em);
    *back = *front != nullptr ? edt_page_add_reverse_paper(em) : nullptr;
    // The front just added is the last paper and has no reverse yet, so the second call makes its
    // back and not another sheet.
    return *back != nullptr;
}

// The name buffer must hold MAX_PATH characters. For kind QPF, month 3, day 5, 14:07, job 12 and
// page 3 the file part is QPF03051407_00012.00003.
BOOL pageFileName(EDITMODULE* em, const EDTPAGE* page, const char* kind, char* name) {
    if (em == nullptr || page == nullptr || em->conf == nullptr || name == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    const SYSTEMTIME& t = em->jobStartTime;
    const int n = std::snprintf(name, MAX_PATH, "%s\\%s%02d%02d%02d%02d_%05d.%05d",
                                em->conf->spoolDir, kind, t.wMonth, t.wDay, t.wHour, t.wMinute,
                                static_cast<int>(em->jobId), static_cast<int>(page->number));
    // A result of MAX_PATH or more means the path was cut off. It is cleared so that no caller
    // opens a file under a shortened name.
    if (n < 0 || n >= MAX_PATH) {
        name[0] = '\0';
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return FALSE;
    }
    return TRUE;
}

typedef BOOL (*PAGENAMEPROC)(EDITMODULE* em, const EDTPAGE* page, char* name);

BOOL convertToFile(EDITMODULE* em, const EDTPAGE* page, VSTOR* storage, PAGENAMEPROC nameOf) {
    // A missing storage or one that is already a file needs no work and counts as success.
    if (storage == nullptr || VSTOR_GetStorageType(storage) == VSTOR_TYPE_FILE) {
        return TRUE;
    }
    char name[MAX_PATH];
    if (!nameOf(em, page, name) || VSTOR_ConvertMemToFile(storage, name) != 1) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return FALSE;
    }
    return TRUE;
}

BOOL keepAsFile(EDITMODULE* em, const EDTPAGE* page, VSTOR* storage, PAGENAMEPROC nameOf) {
    if (storage == nullptr) {
        return TRUE;
    }
    // Conversion comes first, because a storage held in memory has no file that could be left
    // behind.
    if (!convertToFile(em, page, storage, nameOf) || VSTOR_DetachFile(storage) != 1) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return FALSE;
    }
    return TRUE;
}

// Taking the pointer by reference lets it be cleared in the page itself, so a second call finds
// null and does nothing.
void closeStorage(VSTOR*& storage) {
    if (storage != nullptr) {
        VSTOR_DeleteObj(storage);
        storage = nullptr;
    }
}

}  // namespace

EDTPAGE* edt_page_add_page(EDITMODULE* em) {
    auto* page = em != nullptr ? static_cast<EDTPAGE*>(edit_alloc(em, sizeof(EDTPAGE))) : nullptr;
    if (page == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    page->ownsFiles = 1;
    // Numbers start at 1 and also become the extension of the page's spool files; pieces repeat
    // the number of their page.
    page->number = ++em->pageCount;
    // The old tail must be read before lastPage is overwritten. In an empty list the new node
    // becomes firstPage instead of a successor.
    page->prev = em->lastPage;
    (em->lastPage != nullptr ? em->lastPage->next : em->firstPage) = page;
    em->lastPage = page;
    return page;
}

EDTPAPER* edt_page_add_paper(EDITMODULE* em) {
    EDTPAPER* paper = newPaper(em, "edt_page_add_paper(): not enough memory for EDTPAPER\r\n");
    if (paper == nullptr) {
        return nullptr;
    }
    paper->prev = em->lastPaper;
    (em->lastPaper != nullptr ? em->lastPaper->next : em->firstPaper) = paper;
    // Reverse sides never become lastPaper, so code that wants the side in use has to look at
    // lastPaper->reverse first.
    em->lastPaper = paper;
    return paper;
}

EDTPAPER* edt_page_add_reverse_paper(EDITMODULE* em) {
    EDTPAPER* front = em->lastPaper;
    if (front == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    if (front->reverse != nullptr) {
        return edt_page_add_paper(em);
    }
    // The back hangs on its front and stays out of the paper list. If memory runs out, reverse
    // remains null and the front is unchanged.
    front->reverse =
        newPaper(em, "edt_page_add_reverse_paper(): not enough memory for EDTPAPER\r\n");
    return front->reverse;
}

EDTPAPER* edt_page_put_page(EDITMODULE* em, EDTPAGE* page) {
    if (em == nullptr || page == nullptr || page->settings == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    EDTPAPER* side = nullptr;
    if (em->lastPaper == nullptr) {
        side = edt_page_add_paper(em);
    } else {
        // Filling continues on the back as soon as the last sheet has one.
        EDTPAPER* last = em->lastPaper->reverse != nullptr ? em->lastPaper->reverse : em->lastPaper;
        side = targetAfter(em, last, page);
    }
    if (side == nullptr || side->pageCount >= EDTPAPER_MAX_PAGES) {
        return nullptr;
    }
    // The position is not set here; callers derive it from the new pageCount, which is the page's
    // k on this side.
    side->pages[side->pageCount++] = page;
    em->currPaper = side;
    if (em->storeMode && em->pagesPerSheet > 1 && side->pageCount == 1 && printsAtOnce(em)) {
        // Set with the first page of a side, so that edt_page_flush knows a partly filled side
        // still has to be printed.
        em->status |= EDT_STATUS_NUP_WAITING;
    }
    return side;
}

LONG edt_page_nup_position(LONG pagesPerSheet, LONG sheetOrder, LONG k) {
    switch (pagesPerSheet) {
        case 2:
            return lookUp(kTwoUp, sheetOrder, k);
        case 4:
            return lookUp(kFourUp, sheetOrder, k);
        case 9:
            return lookUp(kNineUp, sheetOrder, k);
        case 16:
            return lookUp(kSixteenUp, sheetOrder, k);
        default:
            return 0;
    }
}

EDTPAPER* edt_page_place_page(EDITMODULE* em, EDTPAGE* page, LONG pagesPerSheet, LONG sheetOrder) {
    EDTPAPER* side = edt_page_put_page(em, page);
    if (side == nullptr) {
        return nullptr;
    }
    // Under these settings order 2 is replaced by order 1, so the first landscape page goes to
    // position 0 instead of 1.
    if (em->global->NUPLAYOUT == NUPLAYOUT_NEWPAGE &&
        page->settings->APLPAGELAYOUT == kLayoutLandscape && pagesPerSheet == 2 &&
        sheetOrder == 2) {
        sheetOrder = 1;
    }
    page->position = edt_page_nup_position(pagesPerSheet, sheetOrder, side->pageCount);
    // The post-processor page is opened with the first page of the side; later pages of the side
    // join the open one.
    if (side->pageCount == 1 && !edt_page_start(em, side)) {
        return nullptr;
    }
    return side;
}

BOOL edt_page_nup2(EDITMODULE* em, EDTPAGE* page, LONG sheetOrder) {
    return placeNup(em, page, 2, sheetOrder);
}

BOOL edt_page_nup4(EDITMODULE* em, EDTPAGE* page, LONG sheetOrder) {
    return placeNup(em, page, 4, sheetOrder);
}

BOOL edt_page_nup9(EDITMODULE* em, EDTPAGE* page, LONG sheetOrder) {
    return placeNup(em, page, 9, sheetOrder);
}

BOOL edt_page_nup16(EDITMODULE* em, EDTPAGE* page, LONG sheetOrder) {
    return placeNup(em, page, 16, sheetOrder);
}

BOOL edt_page_poster(EDITMODULE* em, EDTPAGE* page) {
    // A repeat count takes precedence over a poster count.
    const LONG pieces = em->repeatCount != 0 ? em->repeatCount : em->posterCount;
    EDTPAPER* side = edt_page_put_page(em, page);
    if (side == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    page->position = 0;
    // The page itself is piece 0, so a count of 4 adds pieces at positions 1 to 3, and a count of
    // 0 or 1 adds none. More than sixteen cannot fit on a side and ends in failure.
    for (LONG i = 1; i < pieces; ++i) {
        EDTPAGE* piece = pieceOf(em, page, i);
        if (piece == nullptr || !placeOn(side, piece, i)) {
            POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
            return FALSE;
        }
    }
    if (!printsAtOnce(em)) {
        return TRUE;
    }
    return edt_out_page(em, side);
}

BOOL edt_page_flush(EDITMODULE* em) {
    BOOL printed = TRUE;
    // Either sign means that the last side has content not yet finished: an open post-processor
    // page, or a store-mode n-up side that was started.
    const bool waiting = (em->status & (EDT_STATUS_PAGE_OPEN | EDT_STATUS_NUP_WAITING)) != 0;
    if (printsAtOnce(em) && waiting && em->lastPaper != nullptr) {
        EDTPAPER* side = em->lastPaper->reverse != nullptr ? em->lastPaper->reverse : em->lastPaper;
        printed = printWithItsPart(em, side) ? TRUE : FALSE;
    }
    // A new paper is added even if nothing was printed or the printing failed, so the next page
    // starts on a fresh sheet. The printing result is still returned.
    if (edt_page_add_paper(em) == nullptr) {
        return FALSE;
    }
    return printed;
}

BOOL edt_page_speed_nup(EDITMODULE* em) {
    const std::vector<EDTPAGE*> pages = jobPages(em);
    const LONG count = static_cast<LONG>(pages.size());
    const bool duplex = firstPartDuplex(em);
    // One entry here is a paper side. Side i takes pages i and sheets + i, so the two halves, cut
    // apart and stacked, are in order: five pages give three sides with pages 1 and 4, 2 and 5,
    // and 3 alone.
    LONG sheets = (count + 1) / 2;
    // Duplex needs an even number of sides so that the halves split at a whole sheet: five pages
    // then use four sides, with 1 and 5 on the first. A single page keeps its one side.
    if (duplex && sheets % 2 == 1 && count > 1) {
        ++sheets;
    }
    const LONG firstOrientation = count > 0 ? pages[0]->settings->outputOrientation : 0;
    for (LONG i = 0; i < sheets; ++i) {
        EDTPAPER* paper = edt_page_add_paper(em);
        if (paper == nullptr) {
            return FALSE;
        }
        // Fronts and backs are separate papers in the list here, so the odd ones are the backs.
        const bool back = duplex && i % 2 == 1;
        if (i < count) {
            EDTPAGE* page = pages[i];
            placeOn(paper, page, speedPosition(em, page, 0, back, firstOrientation));
        }
        if (sheets + i < count) {
            EDTPAGE* page = pages[sheets + i];
            placeOn(paper, page,
                    speedPosition(em, page, 1, back, page->settings->outputOrientation));
        }
    }
    return edt_out_all_paper(em);
}

BOOL edt_page_booklet_c(EDITMODULE* em) {
    const std::vector<EDTPAGE*> pages = jobPages(em);
    const LONG count = static_cast<LONG>(pages.size());
    // Rounded up to whole sheets of four pages; six pages need two, and the last two places stay
    // blank.
    const LONG sheets = (count + 3) / 4;
    em->global->bookletSideCount = 2 * sheets;
    const BookletPositions at = bookletPositions(em);
    LONG front = 0, back = count - 1;
    // k is the 1-based page number due in the back-of-list place on the front, and k - 1 the one
    // on the back. Where that number exceeds count, the place stays blank. Six pages on two sheets
    // start with k = 8: sheet one holds only 1 and 2, then with k = 6 sheet two holds 3 and 6, 4
    // and 5.
    LONG k = 4 * sheets;
    for (LONG sheet = 0; sheet < sheets; ++sheet, k -= 2) {
        EDTPAPER *f = nullptr, *b = nullptr;
        if (!newSheet(em, &f, &b)) {
            return FALSE;
        }
        if (front <= back) {
            placeOn(f, pages[front++], at.frontOnFront);
        }
        // The second test stops when the two ends of the list have met, so no page is placed
        // twice.
        if (count >= k && front <= back) {
            placeOn(f, pages[back--], at.backOnFront);
        }
        if (front <= back) {
            placeOn(b, pages[front++], at.frontOnBack);
        }
        if (count >= k - 1 && front <= back) {
            placeOn(b, pages[back--], at.backOnBack);
        }
    }
    return edt_out_all_paper(em);
}

// Makes a small booklet of every sheet: four pages in a row share it, unlike edt_page_booklet_c,
// where the sheets nest into one. Six pages give a sheet with 1 and 4, 2 and 3, then a sheet with
// 5 in front and 6 behind.
BOOL edt_page_booklet_f(EDITMODULE* em) {
    const std::vector<EDTPAGE*> pages = jobPages(em);
    const LONG count = static_cast<LONG>(pages.size());
    const LONG sheets = (count + 3) / 4;
    const BookletPositions at = bookletPositions(em);
    for (LONG sheet = 0; sheet < sheets; ++sheet) {
        EDTPAPER *f = nullptr, *b = nullptr;
        if (!newSheet(em, &f, &b)) {
            return FALSE;
        }
        const LONG base = 4 * sheet;
        if (base < count) {
            placeOn(f, pages[base], at.frontOnFront);
        }
        if (base + 3 < count) {
            placeOn(f, pages[base + 3], at.backOnFront);
        }
        if (base + 1 < count) {
            placeOn(b, pages[base + 1], at.frontOnBack);
        }
        if (base + 2 < count) {
            placeOn(b, pages[base + 2], at.backOnBack);
        }
    }
    return edt_out_all_paper(em);
}

BOOL edt_page_set_iqijl_file_name(EDITMODULE* em, const EDTPAGE* page, char* name) {
    return pageFileName(em, page, "QPF", name);
}

BOOL edt_page_set_uel_file_name(EDITMODULE* em, const EDTPAGE* page, char* name) {
    return pageFileName(em, page, "QPU", name);
}

BOOL edt_page_iqijl_convert_file(EDITMODULE* em, EDTPAGE* page) {
    if (em == nullptr || page == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    return convertToFile(em, page, page->pageText, edt_page_set_iqijl_file_name);
}

BOOL edt_page_uel_convert_file(EDITMODULE* em, EDTPAGE* page) {
    if (em == nullptr || page == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    return convertToFile(em, page, page->keptLines, edt_page_set_uel_file_name);
}

BOOL edt_page_file_detach(EDITMODULE* em, EDTPAGE* page) {
    if (em == nullptr || page == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // The page text goes first, and a failure there leaves the kept lines and the drawing data
    // untouched.
    if (!keepAsFile(em, page, page->pageText, edt_page_set_iqijl_file_name) ||
        !keepAsFile(em, page, page->keptLines, edt_page_set_uel_file_name)) {
        return FALSE;
    }
    // The drawing data is detached without the conversion step that the other two storages get.
    if (page->data != nullptr && VSTOR_DetachFile(page->data) != 1) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return FALSE;
    }
    return TRUE;
}

void edt_page_file_delete(EDITMODULE* em, EDTPAGE* page) {
    if (em == nullptr || page == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return;
    }
    if (!page->ownsFiles) {
        return;
    }
    // A failed detach is logged but does not stop the closing, so the storages are released in
    // either case.
    if (keepsDataFiles(em) && !edt_page_file_detach(em, page)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    }
    closeStorage(page->pageText);
    closeStorage(page->keptLines);
    closeStorage(page->data);
}
