// Text files of the class library: read line by line over the machine's files.
#include <afx.h>

CStdioFile::~CStdioFile() {
    Close();
}

BOOL CStdioFile::Open(LPCSTR fileName, UINT openFlags) {
    // Comes before the name check, so even a null name leaves the object closed and its earlier
    // handle released.
    Close();
    if (!fileName)
        return FALSE;
    // The low two bits select the access; a value other than modeRead or modeWrite asks for both.
    const UINT access = openFlags & 3;
    const DWORD desired = access == modeRead    ? GENERIC_READ
                          : access == modeWrite ? GENERIC_WRITE
                                                : GENERIC_READ | GENERIC_WRITE;
    // Without a share flag the file is opened for this object alone.
    const DWORD share = (openFlags & shareDenyNone) ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    // modeNoTruncate counts only together with modeCreate: it keeps an existing file's contents,
    // where modeCreate alone empties them.
    const DWORD disposition = !(openFlags & modeCreate)      ? OPEN_EXISTING
                              : (openFlags & modeNoTruncate) ? OPEN_ALWAYS
                                                             : CREATE_ALWAYS;
    file_ =
        CreateFileA(fileName, desired, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Text and the end mark left from an earlier file would otherwise be taken for this one's.
    buffer_.clear();
    next_ = 0;
    atEnd_ = false;
    return file_ != INVALID_HANDLE_VALUE;
}

void CStdioFile::Close() {
    if (file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
    // Makes a second Close, such as the destructor's after an explicit one, do nothing.
    file_ = INVALID_HANDLE_VALUE;
}

// Reads the next block; false at the end of the file. A read error throws.
bool CStdioFile::fill() {
    if (atEnd_)
        return false;
    char block[4096];
    DWORD got = 0;
    if (!ReadFile(file_, block, sizeof block, &got, nullptr))
        throw CFileException(GetLastError());
    if (got == 0) {
        atEnd_ = true;
        return false;
    }
    // Lines already handed out are dropped, which leaves the unfinished line with the new block
    // after it; next_ must go back to 0 in step.
    buffer_.erase(0, next_);
    next_ = 0;
    buffer_.append(block, got);
    return true;
}

BOOL CStdioFile::ReadString(CString& line) {
    if (file_ == INVALID_HANDLE_VALUE)
        throw CFileException(ERROR_INVALID_HANDLE);
    for (;;) {
        const size_t end = buffer_.find('\n', next_);
        if (end != std::string::npos) {
            size_t length = end - next_;
            // For "ab\r\n" read from 0, end is 3 and the length drops from 3 to 2. The length test
            // keeps an empty line from looking at the byte before it.
            if (length > 0 && buffer_[end - 1] == '\r')
                --length;
            line = CString(buffer_.data() + next_, static_cast<int>(length));
            next_ = end + 1;
            return TRUE;
        }
        if (!fill()) {
            // Text after the last newline is still a line, but a file that ends in a newline
            // yields no extra empty one.
            if (next_ >= buffer_.size())
                return FALSE;
            line = CString(buffer_.data() + next_, static_cast<int>(buffer_.size() - next_));
            next_ = buffer_.size();
            return TRUE;
        }
    }
}
