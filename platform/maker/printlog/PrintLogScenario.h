// What the stand-in print-log library answers, set by a test as machine settings:
//   "qdrvlg64.InfoVersions"    the information versions QDrvLogInitializeInfo accepts
//                              (default "3,2"); any other answers 1;
//   "qdrvlg64.RecordVersions"  the record versions QDrvLogFormatRecord accepts (default
//                              "9,8,7,6,4,3,2"; 2 goes with information version 2, the others
//                              with 3); any other answers 1;
//   "qdrvlg64.Result.<name>"   the result of the export <name> (default 0): any other value is
//                              answered without doing anything.
// While "qdrvlg64.RecordCalls" is 1, each call is appended to "qdrvlg64.Calls":
// "QDrvLogInitializeInfo 3", "QDrvLogFormatRecord 9 3 size" (asked for the size),
// "QDrvLogFormatRecord 9 3 buffer", "QDrvLogWriteRecord 9 64" (record version, largest size);
// a call with arguments other than the documented ones answers 87 and records "<name>!".
// Otherwise nothing is recorded: a machine that prints job after job would carry a record
// that grows with every job, read and written again by each call.
//
// A written record is appended to the file <folder>\<file name> (the folder is made when
// missing) as "name=value" lines, CR LF each, after a "[record <version>]" line and before an
// empty line; an absent text has no line.
#pragma once

namespace maker::printlog {

constexpr const wchar_t* kInfoVersions = L"qdrvlg64.InfoVersions";
constexpr const wchar_t* kRecordVersions = L"qdrvlg64.RecordVersions";
constexpr const wchar_t* kResultPrefix = L"qdrvlg64.Result.";
constexpr const wchar_t* kRecordCalls = L"qdrvlg64.RecordCalls";
constexpr const wchar_t* kCalls = L"qdrvlg64.Calls";

}  // namespace maker::printlog
