/*
 * Looks up message texts in the shared mapMessage, which CRscIRCFile::kIRCFileAnalysis must have
 * filled, and shows message boxes; failures end up in the shared error text.
 */
#include "installer/support/RscMsg.h"

CString CRscMsg::kGetMessageText(LPCSTR pstrMessageID, int nShowError) {
    CString text;
    kGetMessge(pstrMessageID, text, nShowError);
    return text;
}

void CRscMsg::kGetMessge(LPCSTR pstrMessageID, CString& strMessageText, int nShowError) {
    strMessageText.Empty();
    const char* id = pstrMessageID ? pstrMessageID : "";
    CIRCMessage message;
    if (m_pCommonData->mapMessage.Lookup(id, message)) {
        strMessageText = message.strMessageText;
        // The file holds these as a backslash and a letter, which become one control character
        // each.
        strMessageText.Replace("\\n", "\n");
        strMessageText.Replace("\\t", "\t");
        strMessageText.Replace("\\r", "\r");
    } else {
        const CString error = kFormatErrorMessage(
            "There is not a message text of the message ID.\nID=%s, IRC File=%s", id,
            m_pCommonData->strIRCFilePath.GetString());
        m_pCommonData->setErrorMessage(error);
        // For any other value the caller gets just the empty text and can fetch the reason with
        // kGetErrorMessage.
        if (nShowError == 1)
            kMessgeBox(nullptr, error, m_pCommonData->strBoxCaption, MB_ICONINFORMATION);
    }
    kWriteLogLevel("CRscMsg::kGetMessge() return strMessageText=[%s]\n",
                   strMessageText.GetString());
}

CString CRscMsg::kGetErrorMessage() {
    return m_pCommonData->errorMessage();
}

int CRscMsg::kMessgeBox(HWND hWnd, const CString& strText, LPCSTR pszCaption, UINT uType) {
    const CString caption = pszCaption ? CString(pszCaption) : m_pCommonData->strBoxCaption;
    const int answer = MessageBoxA(hWnd, strText, caption, uType);
    // MessageBox returns 0 only on failure; the caller still receives that 0.
    if (answer == 0) {
        m_pCommonData->setErrorMessage(kFormatErrorMessage(
            "Windows API error.\nAPI=%s, LastCode=%d\nInfomation=%s", "MessageBox",
            static_cast<int>(GetLastError()), "CRscMsg::kMessgeBox"));
    }
    return answer;
}
