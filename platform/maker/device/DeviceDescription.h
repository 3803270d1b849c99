// Reading a device description of the scenario (testdata/sample/device/*.json):
//
//   "modelName": "QIVS 4536", "memoryBytes": 536870912, "colorants": 1,
//   "options": [..], "localOptions": [..], "genericOptions": [..], "features": [17],
//   "securePrint": true,
//   "plugins": [{"name": "..", "status": 1}], "functions": ["PCL XL Emulation"],
//   "trays": [{"name": "Tray 1", "code": 3, "size": [297, 210], "paperCode": 9,
//              "mediaType": 1, "mediaTypeCode": 1, "mediaBitmap": [[0, 16]],
//              "customBitmap": [], "flags": 1}],
//   "mediaTypes": [{"name": "..", "charset": 2024, "base": 0, "mediaType": 1,
//                   "code": 1, "mediaBitmap": [], "customBitmap": []}]
//
// The device reports its installed options by their option codes through device management
// ("options") and by their port codes over the printer port ("localOptions").
// Trays carry both forms a device reports: sizes in millimetres with single-bit media
// values and bitmaps (device management) and paper and media type codes (the port).
#pragma once

#include <json/json.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace maker {

using Bitmap = std::array<uint8_t, 256>;

Bitmap bitmapOf(const Json::Value& pairs);
std::vector<uint32_t> numbersOf(const Json::Value& list);
// The device's memory in bytes ("memoryBytes"): 0 when absent or not a count; never throws,
// since it is read inside the libraries' C exports.
uint64_t memoryBytesOf(const Json::Value& device);
// A device text in the bytes of its IANA character set (the description holds UTF-8).
std::string deviceBytes(const std::string& utf8, uint32_t ianaCharset);

}  // namespace maker
