// The search for a driver file over nearly named sibling folders of installation media.
#include <algorithm>
#include <cstring>

#include "installer/support/CommonFunction.h"
#include "installer/support/DetailLog.h"

namespace {

// Upper limit for the characters at the end of a file name that searchFolder turns into "?".
constexpr unsigned kMaxReplacedCharacters = 3;

bool isDotEntry(const char* name) {
    // These entries stand for the folder itself and its parent; following them would send a
    // recursive listing round in circles.
    return _stricmp(name, ".") == 0 || _stricmp(name, "..") == 0;
}

CString withBackslash(const CString& folder) {
    // An empty folder gets a backslash too and so becomes the root of the current drive.
    return !folder.IsEmpty() && folder[folder.GetLength() - 1] == '\\' ? folder : folder + "\\";
}

bool exists(const CString& path) {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(path, &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

// The compressed name of a file: the last character of its extension replaced by "_", or "._"
// added when it has none.
CString compressedFileName(const CString& fileName) {
    // "A.INF" becomes "A.IN_" and "README" becomes "README._".
    return fileName.Find('.') >= 0 ? fileName.Left(fileName.GetLength() - 1) + "_"
                                   : fileName + "._";
}

// Executable modules (plain or compressed): a folder of nearly the same name may hold the build
// for another platform ("x64" widens to patterns that match "x86"), so they are taken only from
// the search folder itself.
bool isModuleName(const CString& fileName) {
    const int dot = fileName.ReverseFind('.');
    // A dot before the last backslash belongs to a folder, so "V1.0\README" has no extension.
    if (dot < 0 || fileName.ReverseFind('\\') > dot)
        return false;
    const CString extension = fileName.Mid(dot + 1);
    for (const char* module : {"dll", "exe", "sys", "dl_", "ex_", "sy_"})
        if (extension.CompareNoCase(module) == 0)
            return true;
    return false;
}

void writeSearchArguments(LPCSTR pszSearchPath, LPCSTR pszSearchFile) {
    kWriteDetailLog("  pszSearchPath=[%s]\n", pszSearchPath ? pszSearchPath : "(null)");
    kWriteDetailLog("  pszSearchFile=[%s]\n", pszSearchFile ? pszSearchFile : "(null)");
}

}  // namespace

void CCommonFunction::kStdAfxDirFileList(LPCSTR pszDir, LPCSTR pszSearchCard,
                                         CStringList& lstFiles) {
    const CString folder = withBackslash(CString(pszDir));
    const CString card(pszSearchCard);
    WIN32_FIND_DATAA data;
    // The folder's own matches are added before any subfolder is entered. searchFolder relies on
    // this when it takes the head of the list, as a match in the folder itself then wins over a
    // deeper one.
    HANDLE search = FindFirstFileA(folder + card, &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // Entries are not filtered by type here, so a folder whose name matches the card is
            // listed as well.
            lstFiles.AddTail(folder + data.cFileName);
        } while (FindNextFileA(search, &data));
        FindClose(search);
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        kWriteDetailLog(
            "CCommonFunction::kStdAfxDirFileList() return (1) LastError=%u FindFirstFile "
            "returened INVALID_HANDLE_VALUE.\n",
            GetLastError());
        kWriteDetailLog("  strBuff+pszSearchCard=[%s%s]\n", folder.GetString(), card.GetString());
        return;
    }
    // A second listing is needed because the card would hide subfolders whose own names do not
    // match it. It also runs when the first one found no file; any other error has already
    // returned.
    search = FindFirstFileA(folder + "*.*", &data);
    if (search == INVALID_HANDLE_VALUE) {
        kWriteDetailLog(
            "CCommonFunction::kStdAfxDirFileList() return (2) LastError=%u FindFirstFile "
            "returened INVALID_HANDLE_VALUE.\n",
            GetLastError());
        kWriteDetailLog("  strBuff=[%s*.*]\n", folder.GetString());
        return;
    }
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !isDotEntry(data.cFileName))
            kStdAfxDirFileList(folder + data.cFileName, pszSearchCard, lstFiles);
    } while (FindNextFileA(search, &data));
    FindClose(search);
}

namespace {

BOOL noNextPattern(int exitPoint, LPCSTR pszTruthDir, LPCSTR pszInputDir, CString& next) {
    // The emptied pattern and the FALSE result end the series for the caller, which can return
    // this call directly.
    next.Empty();
    kWriteDetailLog("CCommonFunction::kStdAfxGetNearlyDirName() return FALSE (%d) LastError=%u\n",
                    exitPoint, GetLastError());
    kWriteDetailLog("  pszTruthDir=[%s]\n", pszTruthDir ? pszTruthDir : "(null)");
    kWriteDetailLog("  pszInputDir=[%s]\n", pszInputDir ? pszInputDir : "(null)");
    return FALSE;
}

}  // namespace

// The series grows a run of "?" behind a kept start of the name up to 2L - 2 characters, then
// one in front of a kept end, each switch keeping one character fewer.
BOOL CCommonFunction::kStdAfxGetNearlyDirName(LPCSTR pszTruthDir, LPCSTR pszInputDir,
                                              CString& pstrNextDir) {
    const CString truth(pszTruthDir), input(pszInputDir);
    const int L = truth.GetLength();
    const int b = input.GetLength();
    const int threshold = 2 * L - 2;
    const int d = input.Find('?');
    if (d < 0) {
        // The first call passes the plain name, which has no "?" yet; its last character is
        // replaced.
        pstrNextDir = input.Left(b - 1) + "?";
        return TRUE;
    }
    if (d >= 1) {
        if (b < threshold) {
            pstrNextDir = input + "?";
            return TRUE;
        }
        const int n = L - d;
        if (n < 1)
            return noNextPattern(1, pszTruthDir, pszInputDir, pstrNextDir);
        pstrNextDir = CString('?', n) + truth.Mid(n);
        return TRUE;
    }
    if (b < threshold) {
        pstrNextDir = "?" + input;
        return TRUE;
    }
    // A pattern of nothing but "?" has no kept character left to give up, so the series ends. The
    // test must come before the arithmetic below, where b - f - 2 would be -1 for such a pattern.
    if (truth.IsEmpty() || std::strpbrk(input, truth) == nullptr)
        return noNextPattern(2, pszTruthDir, pszInputDir, pstrNextDir);
    const int f = input.ReverseFind('?');
    const int n = L + f - b + 2;
    if (n < 1)
        return noNextPattern(3, pszTruthDir, pszInputDir, pstrNextDir);
    pstrNextDir = truth.Left(b - f - 2) + CString('?', n);
    return TRUE;
}

namespace {

// Lists one folder for the file pattern and for the compressed name; the first match wins.
bool searchFolder(const CString& folder, const CString& fileName, int nReplaceCount,
                  CString& found) {
    // The cast turns a negative count into a very large one, so it ends up at the limit of 3 as
    // well.
    const unsigned k = std::min(static_cast<unsigned>(nReplaceCount), kMaxReplacedCharacters);
    const CString pattern = fileName.Left(fileName.GetLength() - static_cast<int>(k)) +
                            CString('?', static_cast<int>(k));
    CStringList files;
    CCommonFunction::kStdAfxDirFileList(folder, pattern, files);
    if (!files.IsEmpty()) {
        found = files.GetHead();
        kWriteDetailLogDebug(
            "CCommonFunction::kStdAfxSearchFile() return TRUE (4) LastError=%u element exist in "
            "lstFiles.\n",
            GetLastError());
        kWriteDetailLogDebug("  lstFiles.GetCount=[%d]\n", static_cast<int>(files.GetCount()));
        return true;
    }
    // The compressed name is tried only when the pattern found nothing, and it is built from the
    // full name without any replaced characters.
    CStringList compressed;
    CCommonFunction::kStdAfxDirFileList(folder, compressedFileName(fileName), compressed);
    if (!compressed.IsEmpty()) {
        found = compressed.GetHead();
        kWriteDetailLogDebug(
            "CCommonFunction::kStdAfxSearchFile() return TRUE (5) LastError=%u element exist in "
            "lstFiles.\n",
            GetLastError());
        kWriteDetailLogDebug("  lstFiles.GetCount=[%d]\n", static_cast<int>(compressed.GetCount()));
        return true;
    }
    return false;
}

// The sibling folders that match a pattern, in enumeration order.
bool searchPattern(const CString& parent, const CString& pattern, const CString& fileName,
                   int nReplaceCount, CString& found) {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(parent + "\\" + pattern, &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool hit = false;
    do {
        // The pattern can match the original folder too. That is not wasted work: the direct test
        // in kStdAfxSearchFile looked only in the folder itself, while this listing goes down into
        // its subfolders.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !isDotEntry(data.cFileName))
            hit = searchFolder(parent + "\\" + data.cFileName, fileName, nReplaceCount, found);
    } while (!hit && FindNextFileA(search, &data));
    FindClose(search);
    return hit;
}

}  // namespace

BOOL CCommonFunction::kStdAfxSearchFile(LPCSTR pszSearchPath, LPCSTR pszSearchFile,
                                        CString& pstrFoundPath, int nReplaceCount) {
    const CString searchDir(pszSearchPath), fileName(pszSearchFile);
    if (searchDir.IsEmpty()) {
        kWriteDetailLog(
            "CCommonFunction::kStdAfxSearchFile() return FALSE (1) LastError=%u strSearchDir is "
            "empty.\n",
            GetLastError());
        return FALSE;
    }
    // A bare drive ("C:") names the drive's current folder and takes no separator; any other
    // folder does unless it ends in one.
    const bool bareDrive = searchDir.GetLength() == 2 && searchDir[1] == ':';
    const CString direct =
        (bareDrive || searchDir[searchDir.GetLength() - 1] == '\\' ? searchDir : searchDir + "\\") +
        fileName;
    // The order sets the preference: the exact file, then its compressed form in the same folder,
    // and only then the sibling folders. nReplaceCount plays no part in these first two tests.
    if (exists(direct)) {
        pstrFoundPath = direct;
        kWriteDetailLogDebug(
            "CCommonFunction::kStdAfxSearchFile() return TRUE (2) LastError=%u FindFirstFile "
            "detect file.\n",
            GetLastError());
        kWriteDetailLogDebug("  strDirectSearchFilePath=[%s]\n", direct.GetString());
        return TRUE;
    }
    CString stem, extension;
    // Element 6 is the path without its extension and element 5 the extension with its dot, so
    // "D:\A.CAB" gives "D:\A.CA_".
    kStdAfxGetPathElement(direct, 6, stem);
    kStdAfxGetPathElement(direct, 5, extension);
    const CString compressed =
        stem +
        (extension.IsEmpty() ? CString("._") : extension.Left(extension.GetLength() - 1) + "_");
    if (exists(compressed)) {
        pstrFoundPath = compressed;
        kWriteDetailLogDebug("CCommonFunction::kStdAfxSearchFile() return TRUE (3) LastError=%u\n",
                             GetLastError());
        kWriteDetailLogDebug("  strDirectSearchCompressFileName=[%s]\n", compressed.GetString());
        return TRUE;
    }
    if (isModuleName(fileName)) {
        kWriteDetailLog(
            "CCommonFunction::kStdAfxSearchFile() return FALSE (7) LastError=%u a module is not "
            "taken from another folder.\n",
            GetLastError());
        writeSearchArguments(pszSearchPath, pszSearchFile);
        return FALSE;
    }
    CString folder = searchDir;
    // A final backslash has to go before the split, or the folder name would come out empty.
    // "D:\DRV\x64\" gives the parent "D:\DRV" and the name "x64".
    if (folder[folder.GetLength() - 1] == '\\')
        folder = folder.Left(folder.GetLength() - 1);
    const int cut = folder.ReverseFind('\\');
    const CString name = folder.Mid(cut + 1);
    const CString parent = cut < 0 ? CString() : folder.Left(cut);
    CString pattern;
    // Each pattern is made from the one before, from the closest to the loosest. The input is
    // passed as a copy because pattern is also the output: the function overwrites or empties it
    // and still prints its input when the series ends.
    for (BOOL more = kStdAfxGetNearlyDirName(name, name, pattern); more;
         more = kStdAfxGetNearlyDirName(name, CString(pattern), pattern)) {
        // A local result, so the caller's path changes only on a hit and keeps its old content
        // when the search fails.
        CString found;
        if (searchPattern(parent, pattern, fileName, nReplaceCount, found)) {
            pstrFoundPath = found;
            return TRUE;
        }
    }
    kWriteDetailLog(
        "CCommonFunction::kStdAfxSearchFile() return FALSE (6) LastError=%u strSearchDir is "
        "empty.\n",
        GetLastError());
    writeSearchArguments(pszSearchPath, pszSearchFile);
    return FALSE;
}
