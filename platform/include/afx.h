// The class library of the installer: strings, lists, maps and text files with the documented
// behaviour of the Windows class library's classes of these names, as far as the installer
// uses them. CString is the narrow (ANSI code page) string of a multi-byte build; CStringW the
// wide one. Out of memory is std::bad_alloc.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <unordered_map>

#include <wincrt.h>
#include <windows.h>

// Conversions of the string classes: the machine's ANSI code page.
std::string qivsAfxToAnsi(const std::wstring& wide);
std::wstring qivsAfxFromAnsi(const std::string& narrow);
// printf-style formatting with the run time's narrow and wide rules ("%I64X" included).
std::string qivsAfxFormatV(const char* format, va_list args);
std::wstring qivsAfxFormatV(const wchar_t* format, va_list args);

template <typename Ch>
class CStringT {
  public:
    using XCHAR = Ch;
    using PCXSTR = const Ch*;
    using Std = std::basic_string<Ch>;

    CStringT() = default;
    CStringT(const Ch* text) : s_(text ? text : Std()) {}
    CStringT(const Ch* text, int length) : s_(text, text ? static_cast<size_t>(length) : 0) {}
    CStringT(Ch ch, int repeat = 1) : s_(static_cast<size_t>(repeat > 0 ? repeat : 0), ch) {}
    // The other width, converted through the ANSI code page.
    template <typename Other, typename = std::enable_if_t<!std::is_same<Other, Ch>::value>>
    CStringT(const Other* text) {
        if (text)
            s_ = convert(std::basic_string<Other>(text));
    }
    template <typename Other, typename = std::enable_if_t<!std::is_same<Other, Ch>::value>>
    explicit CStringT(const CStringT<Other>& other) : s_(convert(other.str())) {}

    int GetLength() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    PCXSTR GetString() const { return s_.c_str(); }
    operator PCXSTR() const { return s_.c_str(); }
    Ch GetAt(int index) const { return s_.at(static_cast<size_t>(index)); }
    Ch operator[](int index) const { return GetAt(index); }
    void SetAt(int index, Ch ch) { s_.at(static_cast<size_t>(index)) = ch; }
    const Std& str() const { return s_; }

    CStringT& operator=(const Ch* text) {
        s_ = text ? text : Std();
        return *this;
    }
    CStringT& operator=(Ch ch) {
        s_.assign(1, ch);
        return *this;
    }
    CStringT& operator+=(const CStringT& other) {
        s_ += other.s_;
        return *this;
    }
    CStringT& operator+=(const Ch* text) {
        if (text)
            s_ += text;
        return *this;
    }
    CStringT& operator+=(Ch ch) {
        s_ += ch;
        return *this;
    }
    friend CStringT operator+(const CStringT& a, const CStringT& b) {
        return CStringT(a.s_ + b.s_);
    }
    friend CStringT operator+(const CStringT& a, const Ch* b) { return a + CStringT(b); }
    friend CStringT operator+(const Ch* a, const CStringT& b) { return CStringT(a) + b; }
    friend CStringT operator+(const CStringT& a, Ch b) { return CStringT(a.s_ + b); }
    friend bool operator==(const CStringT& a, const CStringT& b) { return a.s_ == b.s_; }
    friend bool operator==(const CStringT& a, const Ch* b) { return a.s_ == (b ? b : Std()); }
    friend bool operator!=(const CStringT& a, const CStringT& b) { return a.s_ != b.s_; }
    friend bool operator!=(const CStringT& a, const Ch* b) { return !(a == b); }
    friend bool operator<(const CStringT& a, const CStringT& b) { return a.s_ < b.s_; }

    int Compare(const Ch* other) const { return s_.compare(other ? other : Std()); }
    // Without regard to case, by the C run time's case folding.
    int CompareNoCase(const Ch* other) const {
        Std a = s_, b = other ? other : Std();
        upper(a);
        upper(b);
        return a.compare(b);
    }

    int Find(Ch ch, int start = 0) const { return position(s_.find(ch, startAt(start))); }
    int Find(const Ch* sub, int start = 0) const {
        return sub ? position(s_.find(sub, startAt(start))) : -1;
    }
    int FindOneOf(const Ch* set) const { return set ? position(s_.find_first_of(set)) : -1; }
    int ReverseFind(Ch ch) const { return position(s_.rfind(ch)); }

    CStringT Left(int count) const {
        return CStringT(s_.substr(0, static_cast<size_t>(clamp(count))));
    }
    CStringT Right(int count) const {
        size_t n = static_cast<size_t>(clamp(count));
        return CStringT(s_.substr(s_.size() - n));
    }
    CStringT Mid(int first) const { return CStringT(s_.substr(static_cast<size_t>(clamp(first)))); }
    CStringT Mid(int first, int count) const {
        size_t f = static_cast<size_t>(clamp(first));
        return CStringT(s_.substr(f, static_cast<size_t>(count > 0 ? count : 0)));
    }

    CStringT& MakeUpper() {
        upper(s_);
        return *this;
    }
    CStringT& MakeLower() {
        for (Ch& c : s_)
            c = lowerOf(c);
        return *this;
    }
    int Replace(const Ch* old, const Ch* with) {
        if (!old || !*old)
            return 0;
        const Std o(old), w(with ? with : Std());
        int count = 0;
        for (size_t at = s_.find(o); at != Std::npos; at = s_.find(o, at + w.size())) {
            s_.replace(at, o.size(), w);
            ++count;
        }
        return count;
    }
    int Delete(int index, int count = 1) {
        if (index >= 0 && index < GetLength() && count > 0)
            s_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
        return GetLength();
    }
    CStringT& TrimRight() {
        while (!s_.empty() && isSpace(s_.back()))
            s_.pop_back();
        return *this;
    }
    CStringT& TrimLeft() {
        size_t n = 0;
        while (n < s_.size() && isSpace(s_[n]))
            ++n;
        s_.erase(0, n);
        return *this;
    }

    void Format(const Ch* format, ...) {
        va_list args;
        va_start(args, format);
        s_ = qivsAfxFormatV(format, args);
        va_end(args);
    }
    void FormatV(const Ch* format, va_list args) { s_ = qivsAfxFormatV(format, args); }
    void AppendFormat(const Ch* format, ...) {
        va_list args;
        va_start(args, format);
        s_ += qivsAfxFormatV(format, args);
        va_end(args);
    }

    // A writable buffer of at least the given length; ReleaseBuffer(-1) takes the text up to
    // its terminator.
    Ch* GetBuffer(int minLength) {
        if (minLength > GetLength())
            s_.resize(static_cast<size_t>(minLength));
        return &s_[0];
    }
    void ReleaseBuffer(int newLength = -1) {
        if (newLength < 0)
            s_.resize(std::char_traits<Ch>::length(s_.c_str()));
        else
            s_.resize(static_cast<size_t>(newLength));
    }

  private:
    explicit CStringT(Std s) : s_(std::move(s)) {}
    template <typename Other>
    static Std convert(const std::basic_string<Other>& text);
    static size_t startAt(int start) { return static_cast<size_t>(start > 0 ? start : 0); }
    static int position(size_t at) { return at == Std::npos ? -1 : static_cast<int>(at); }
    int clamp(int n) const { return n < 0 ? 0 : (n > GetLength() ? GetLength() : n); }
    static bool isSpace(Ch c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static Ch lowerOf(Ch c) { return (c >= 'A' && c <= 'Z') ? static_cast<Ch>(c - 'A' + 'a') : c; }
    static void upper(Std& s);

    Std s_;
};

using CStringA = CStringT<char>;
using CStringW = CStringT<wchar_t>;
using CString = CStringA;

template <>
template <>
inline std::string CStringA::convert(const std::wstring& text) {
    return qivsAfxToAnsi(text);
}
template <>
template <>
inline std::wstring CStringW::convert(const std::string& text) {
    return qivsAfxFromAnsi(text);
}
// Upper case in the ANSI code page: single-byte letters only, never the trail byte of a
// double-byte character (as the multi-byte run time does).
template <>
void CStringA::upper(std::string& s);
template <>
void CStringW::upper(std::wstring& s);

// A list position: an opaque handle of an element.
struct __POSITION {};
typedef __POSITION* POSITION;

// A doubly linked list; a position is its element's node and stays valid while the element
// is in the list.
template <typename T, typename ARG_T = const T&>
class CList {
  public:
    CList() = default;
    ~CList() { RemoveAll(); }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;

    INT_PTR GetCount() const { return count_; }
    INT_PTR GetSize() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }
    POSITION AddTail(ARG_T item) {
        Node* node = new Node{tail_, nullptr, T(item)};
        (tail_ ? tail_->next : head_) = node;
        tail_ = node;
        ++count_;
        return node;
    }
    POSITION AddHead(ARG_T item) {
        Node* node = new Node{nullptr, head_, T(item)};
        (head_ ? head_->prev : tail_) = node;
        head_ = node;
        ++count_;
        return node;
    }
    void RemoveAll() {
        while (head_) {
            Node* next = head_->next;
            delete head_;
            head_ = next;
        }
        tail_ = nullptr;
        count_ = 0;
    }
    POSITION GetHeadPosition() const { return head_; }
    POSITION GetTailPosition() const { return tail_; }
    T& GetHead() { return head_->data; }
    const T& GetHead() const { return head_->data; }
    T& GetTail() { return tail_->data; }
    // The element at the position; the position moves to the next one (null after the last).
    T& GetNext(POSITION& pos) const {
        Node* node = static_cast<Node*>(pos);
        pos = node->next;
        return node->data;
    }
    T& GetAt(POSITION pos) const { return static_cast<Node*>(pos)->data; }
    POSITION Find(ARG_T item) const {
        for (Node* node = head_; node; node = node->next)
            if (node->data == item)
                return node;
        return nullptr;
    }

  private:
    struct Node : __POSITION {
        Node(Node* p, Node* n, T d) : prev(p), next(n), data(std::move(d)) {}
        Node* prev;
        Node* next;
        T data;
    };
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    INT_PTR count_ = 0;
};

class CStringList : public CList<CString, const char*> {};

// A hash map; keys compare exactly.
template <typename KEY, typename ARG_KEY, typename VALUE, typename ARG_VALUE>
class CMap {
  public:
    CMap() = default;
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;

    INT_PTR GetCount() const { return static_cast<INT_PTR>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    void SetAt(ARG_KEY key, ARG_VALUE value) { items_[KEY(key)] = value; }
    VALUE& operator[](ARG_KEY key) { return items_[KEY(key)]; }
    bool Lookup(ARG_KEY key, VALUE& value) const {
        auto it = items_.find(KEY(key));
        if (it == items_.end())
            return false;
        value = it->second;
        return true;
    }
    bool RemoveKey(ARG_KEY key) { return items_.erase(KEY(key)) != 0; }
    void RemoveAll() { items_.clear(); }

  private:
    struct Hash {
        size_t operator()(const KEY& key) const {
            return std::hash<std::decay_t<decltype(key.str())>>()(key.str());
        }
    };
    std::unordered_map<KEY, VALUE, Hash> items_;
};

// A text file of the machine: "\r\n" reads as "\n". Open failures answer FALSE; read failures
// throw CFileException.
class CFileException {
  public:
    explicit CFileException(DWORD osError) : m_lOsError(osError) {}
    LONG m_lOsError;
};

class CStdioFile {
  public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
    };
    CStdioFile() = default;
    ~CStdioFile();
    CStdioFile(const CStdioFile&) = delete;
    CStdioFile& operator=(const CStdioFile&) = delete;

    BOOL Open(LPCSTR fileName, UINT openFlags);
    // The next line without its line end; FALSE at the end of the file.
    BOOL ReadString(CString& line);
    void Close();

  private:
    bool fill();

    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::string buffer_;
    size_t next_ = 0;
    bool atEnd_ = false;
};
