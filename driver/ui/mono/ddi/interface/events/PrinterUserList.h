// The printer folder's document "printer_user_list": which printers share the folder and which
// user set each up, as two parallel text arrays "printericonname" and "username". It lies in the
// printer folder itself, outside every user's part, and other members are kept as they are.
#pragma once

#include <json/value.h>

#include <string>
#include <vector>

class PrinterUserList {
  public:
    // The document of the printer folder (which ends with "\"); empty when there is none.
    explicit PrinterUserList(const std::wstring& printerFolder);

    bool save();
    static std::wstring documentPath(const std::wstring& printerFolder);

    std::vector<std::wstring> printers;
    std::vector<std::wstring> users;

  private:
    std::wstring path_;
    Json::Value document_;
};
