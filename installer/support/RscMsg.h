// Message texts of the chosen language, the library's last error text, and message boxes with
// the library's caption and owner window.
#pragma once

#include "installer/support/RscBase.h"
#include "installer/support/RscCommonData.h"

class CRscMsg : public CRscBase {
  public:
    explicit CRscMsg(RscCommonData* pCommonData) : m_pCommonData(pCommonData) {}

    // The text with "\n", "\t" and "\r" expanded; empty for a missing id, whose error is shown
    // at once when nShowError is 1.
    CString kGetMessageText(LPCSTR pstrMessageID, int nShowError);
    void kGetMessge(LPCSTR pstrMessageID, CString& strMessageText, int nShowError);
    CString kGetErrorMessage();
    // A null caption takes the library's caption.
    int kMessgeBox(HWND hWnd, const CString& strText, LPCSTR pszCaption, UINT uType);

  private:
    RscCommonData* m_pCommonData;
};
