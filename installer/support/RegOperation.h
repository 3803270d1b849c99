// One open registry key for the length of a scope: opened (or created) by the constructor,
// flushed and closed by the destructor. m_hKey is null when the open failed; callers test it
// right after construction and may pass it to registry calls of their own.
#pragma once

#include <afx.h>

class CRegOperation {
  public:
    CRegOperation(HKEY hParentKey, LPCSTR pszSubKey, BOOL bCreate, REGSAM samDesired);
    virtual ~CRegOperation();
    CRegOperation(const CRegOperation&) = delete;
    CRegOperation& operator=(const CRegOperation&) = delete;

    // Any type into a caller's buffer of dwSize bytes; the number of bytes read is not told.
    BOOL kQueryValue(LPCSTR pszQueryKey, DWORD dwSize, DWORD* pdwType, BYTE* pData);
    // A REG_DWORD value (dwSize is only logged); the output is 0 on failure.
    BOOL kQueryValue(LPCSTR pszQueryKey, DWORD dwSize, DWORD* pdwType, DWORD* pdwValue);
    BOOL kQueryValue(LPCSTR pszQueryValue, DWORD* pdwValue);
    // A REG_SZ value up to its first NUL; the output is empty on failure.
    BOOL kQueryValue(LPCSTR pszQueryValue, CString& strValue);
    // Appends the names of all sub-keys in enumeration order.
    BOOL kRegEnumKey(CStringList& lstKeys);

    HKEY m_hKey;
};
