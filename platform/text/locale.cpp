
/*
 * Answers locale queries from a fixed table, while machine settings choose the user's and the
 * system's locale and can override the user's measure and decimal separator. A query checks its
 * buffer, resolves pseudo ids such as LOCALE_USER_DEFAULT, finds the table row, strips the option
 * bits from the type and produces the value as wide text. The wide and narrow calls share all of
 * this and differ in how they hand the text out. One query reads the user's locale at most once,
 * so resolving the id and judging overrides use the same value.
 */
#include <cstring>
#include <cwchar>
#include <string>

#include <windows.h>

#include "platform/core/export.h"
#include "platform/core/root.h"
#include "platform/module/module.h"
#include "platform/text/codepage.h"
#include "platform/text/counted.h"

namespace {

// One row of the table. Rows are filled by position, so a field added or moved here must be added
// or moved in each of them. The strings are literals and outlive any query.
struct LocaleData {
    // The language id without sort bits, the form resolve reduces an ordinary id to.
    LCID id;
    const wchar_t* name;  // LOCALE_SNAME
    const wchar_t* iso639;
    const wchar_t* iso3166;
    const wchar_t* englishLanguage;
    const wchar_t* englishCountry;
    const wchar_t* nativeLanguage;
    const wchar_t* language;  // LOCALE_SLANGUAGE, in English here
    const wchar_t* decimal;
    const wchar_t* thousand;
    const wchar_t* list;
    DWORD measure;    // 0 metric, 1 U.S.
    DWORD paperSize;  // DMPAPER_LETTER 1, DMPAPER_A4 9
    DWORD country;
    DWORD ansiCodePage;
    DWORD oemCodePage;
};

// The locales the stand-in machine knows.
const LocaleData kLocales[] = {
    {1033, L"en-US", L"en", L"US", L"English", L"United States", L"English",
     L"English (United States)", L".", L",", L",", 1, 1, 1, 1252, 437},
    {2057, L"en-GB", L"en", L"GB", L"English", L"United Kingdom", L"English",
     L"English (United Kingdom)", L".", L",", L",", 0, 9, 44, 1252, 850},
    {4105, L"en-CA", L"en", L"CA", L"English", L"Canada", L"English", L"English (Canada)", L".",
     L",", L",", 0, 1, 2, 1252, 850},
    {1031, L"de-DE", L"de", L"DE", L"German", L"Germany", L"Deutsch", L"German (Germany)", L",",
     L".", L";", 0, 9, 49, 1252, 850},
    {1036, L"fr-FR", L"fr", L"FR", L"French", L"France", L"fran\u00e7ais", L"French (France)", L",",
     L"\u00a0", L";", 0, 9, 33, 1252, 850},
    {1040, L"it-IT", L"it", L"IT", L"Italian", L"Italy", L"italiano", L"Italian (Italy)", L",",
     L".", L";", 0, 9, 39, 1252, 850},
    {3082, L"es-ES", L"es", L"ES", L"Spanish", L"Spain", L"espa\u00f1ol", L"Spanish (Spain)", L",",
     L".", L";", 0, 9, 34, 1252, 850},
    {1043, L"nl-NL", L"nl", L"NL", L"Dutch", L"Netherlands", L"Nederlands", L"Dutch (Netherlands)",
     L",", L".", L";", 0, 9, 31, 1252, 850},
    {1046, L"pt-BR", L"pt", L"BR", L"Portuguese", L"Brazil", L"portugu\u00eas",
     L"Portuguese (Brazil)", L",", L".", L";", 0, 9, 55, 1252, 850},
    {1053, L"sv-SE", L"sv", L"SE", L"Swedish", L"Sweden", L"svenska", L"Swedish (Sweden)", L",",
     L"\u00a0", L";", 0, 9, 46, 1252, 850},
    {1045, L"pl-PL", L"pl", L"PL", L"Polish", L"Poland", L"polski", L"Polish (Poland)", L",",
     L"\u00a0", L";", 0, 9, 48, 1250, 852},
    {1049, L"ru-RU", L"ru", L"RU", L"Russian", L"Russia",
     L"\u0440\u0443\u0441\u0441\u043a\u0438\u0439", L"Russian (Russia)", L",", L"\u00a0", L";", 0,
     9, 7, 1251, 866},
    {1041, L"ja-JP", L"ja", L"JP", L"Japanese", L"Japan", L"\u65e5\u672c\u8a9e",
     L"Japanese (Japan)", L".", L",", L",", 0, 9, 81, 932, 932},
    {2052, L"zh-CN", L"zh", L"CN", L"Chinese", L"China", L"\u4e2d\u6587",
     L"Chinese (Simplified, China)", L".", L",", L",", 0, 9, 86, 936, 936},
    {1028, L"zh-TW", L"zh", L"TW", L"Chinese", L"Taiwan", L"\u4e2d\u6587",
     L"Chinese (Traditional, Taiwan)", L".", L",", L",", 0, 9, 886, 950, 950},
    {1042, L"ko-KR", L"ko", L"KR", L"Korean", L"Korea", L"\ud55c\uad6d\uc5b4", L"Korean (Korea)",
     L".", L",", L",", 0, 9, 82, 949, 949},
    {LOCALE_INVARIANT, L"", L"iv", L"IV", L"Invariant Language", L"Invariant Country",
     L"Invariant Language", L"Invariant Language (Invariant Country)", L".", L",", L",", 0, 9, 1,
     1252, 437},
};

// Compares the id as given, with no pseudo ids or sort bits removed; callers that accept those go
// through resolve first. Null means the machine lacks the locale.
const LocaleData* findLocale(LCID id) {
    for (const auto& l : kLocales)
        if (l.id == id)
            return &l;
    return nullptr;
}

// A locale id from the settings, or 1033 when the stored one has no row. The result can therefore
// be looked up without a null check.
LCID settingLocale(const std::wstring& name) {
    unsigned long v = platform::machineSettingNumber(name, 1033);
    if (!findLocale(static_cast<LCID>(v)))
        return 1033;
    return static_cast<LCID>(v);
}

// The names of the settings the calls read, made once: a read takes its name as a string.
struct SettingNames {
    std::wstring userLocale = L"UserLocale";
    std::wstring systemLocale = L"SystemLocale";
    std::wstring measure = L"Measure";
    std::wstring decimal = L"DecimalSeparator";
};

// Built on first use and not at load, so a call made while other files are still initializing
// finds the names ready.
const SettingNames& names() {
    static const SettingNames kept;
    return kept;
}

// The user's locale of one call, read from the settings the first time the call needs it:
// most calls name their locale and ask for a value the user cannot override.
class UserLocale {
  public:
    LCID id() {
        // A separate flag, so that reading the setting does not depend on some id value meaning
        // "not read yet".
        if (!known_) {
            id_ = settingLocale(names().userLocale);
            known_ = true;
        }
        return id_;
    }

  private:
    bool known_ = false;
    LCID id_ = 0;
};

// Turns pseudo ids into the id of a locale. An ordinary id loses its sort bits: 0x10407 becomes
// 0x0407, which is 1031, the German row. The result may still have no row, for instance when the
// UI language is one the table lacks, so lookup checks it.
LCID resolve(LCID id, UserLocale& user) {
    switch (id) {
        case LOCALE_NEUTRAL:
        case LOCALE_USER_DEFAULT:
        case LOCALE_CUSTOM_DEFAULT:
        case LOCALE_CUSTOM_UNSPECIFIED:
            return user.id();
        case LOCALE_SYSTEM_DEFAULT:
            return GetSystemDefaultLCID();
        case LOCALE_CUSTOM_UI_DEFAULT:
            return GetUserDefaultUILanguage();
        default:
            break;
    }
    // Sort ids above the language id do not change the values asked for here.
    return id & 0xFFFF;
}

// The types that may be combined with LOCALE_RETURN_NUMBER. copyNumber parses the text localeValue
// made, so a type listed here must yield nothing but digits.
bool isNumberType(LCTYPE t) {
    switch (t) {
        case LOCALE_ILANGUAGE:
        case LOCALE_ICOUNTRY:
        case LOCALE_IDEFAULTCODEPAGE:
        case LOCALE_IDEFAULTANSICODEPAGE:
        case LOCALE_IMEASURE:
        case LOCALE_IDIGITS:
        case LOCALE_ILZERO:
        case LOCALE_IPAPERSIZE:
            return true;
        default:
            return false;
    }
}

// The fields kept in the locale table, and those every locale here answers alike.
struct TextField {
    LCTYPE type;
    const wchar_t* LocaleData::*field;
};
const TextField kTextFields[] = {
    {LOCALE_SLANGUAGE, &LocaleData::language},
    {LOCALE_SENGLANGUAGE, &LocaleData::englishLanguage},
    {LOCALE_SENGCOUNTRY, &LocaleData::englishCountry},
    {LOCALE_SNATIVELANGNAME, &LocaleData::nativeLanguage},
    {LOCALE_SLIST, &LocaleData::list},
    {LOCALE_STHOUSAND, &LocaleData::thousand},
    {LOCALE_SISO639LANGNAME, &LocaleData::iso639},
    {LOCALE_SISO3166CTRYNAME, &LocaleData::iso3166},
    {LOCALE_SNAME, &LocaleData::name},
};

// As TextField, for members kept as numbers; localeValue writes them out in decimal.
struct NumberField {
    LCTYPE type;
    DWORD LocaleData::*field;
};
// LOCALE_IDEFAULTCODEPAGE means the OEM page, and the ANSI page has a type of its own: for Polish
// they are 852 and 1250.
const NumberField kNumberFields[] = {
    {LOCALE_ICOUNTRY, &LocaleData::country},
    {LOCALE_IDEFAULTCODEPAGE, &LocaleData::oemCodePage},
    {LOCALE_IDEFAULTANSICODEPAGE, &LocaleData::ansiCodePage},
    {LOCALE_IPAPERSIZE, &LocaleData::paperSize},
};

struct CommonField {
    LCTYPE type;
    const wchar_t* value;
};
const CommonField kCommonFields[] = {
    {LOCALE_IDIGITS, L"2"},
    {LOCALE_ILZERO, L"1"},
    {LOCALE_SPOSITIVESIGN, L""},
    {LOCALE_SNEGATIVESIGN, L"-"},
};

// Serves all three field tables: an entry needs just a member called type, and the array length is
// deduced from the argument. Null sends localeValue on to its next table.
template <typename Field, size_t N>
const Field* findField(const Field (&table)[N], LCTYPE type) {
    for (const Field& f : table)
        if (f.type == type)
            return &f;
    return nullptr;
}

// The user's own value of a field, when the call takes the user's overrides and the locale
// is the user's. The setting is read first: without one, the user's locale is not asked.
struct Overrides {
    bool taken;  // not LOCALE_NOUSEROVERRIDE
    // The resolved id, so a query that names the user's locale outright gets the overrides just as
    // LOCALE_USER_DEFAULT does.
    LCID id;
    // The same object resolve was given, which keeps the read to one per query. It must outlive
    // this struct; both are locals of lookup.
    UserLocale& user;

    // Leaves out untouched when it returns false, and the caller then takes the table's value.
    // With the user's locale 1031 and "." set as decimal separator, a query for 1031 gives "."
    // while one for 1036 still gives the table's ",".
    bool apply(const std::wstring& setting, bool (*valid)(const std::wstring&), std::wstring& out) {
        if (!taken)
            return false;
        std::wstring value = platform::machineSetting(setting);
        if (!valid(value) || id != user.id())
            return false;
        out = std::move(value);
        return true;
    }
};

// Other text would be unfit for LOCALE_RETURN_NUMBER, which reads the value back as a number.
bool isMeasure(const std::wstring& m) {
    return m == L"0" || m == L"1";
}

bool isSeparator(const std::wstring& d) {
    return !d.empty();
}

// The value of a locale's field; false for a field the machine does not know.
bool localeValue(const LocaleData& l, LCTYPE type, Overrides& overrides, std::wstring& out) {
    // The tables come first because their values need no decision; the switch below keeps the
    // types that are formatted specially or open to overrides.
    if (const TextField* f = findField(kTextFields, type)) {
        out = l.*f->field;
        return true;
    }
    if (const NumberField* f = findField(kNumberFields, type)) {
        out = std::to_wstring(l.*f->field);
        return true;
    }
    if (const CommonField* f = findField(kCommonFields, type)) {
        out = f->value;
        return true;
    }
    switch (type) {
        case LOCALE_ILANGUAGE: {
            // Four hexadecimal digits and the NUL, with room to spare: 1033 becomes "0409".
            wchar_t buf[8];
            std::swprintf(buf, 8, L"%04x", static_cast<unsigned>(l.id));
            out = buf;
            return true;
        }
        case LOCALE_IMEASURE:
            if (!overrides.apply(names().measure, isMeasure, out))
                out = std::to_wstring(l.measure);
            return true;
        case LOCALE_SDECIMAL:
            if (!overrides.apply(names().decimal, isSeparator, out))
                out = l.decimal;
            return true;
        default:
            return false;
    }
}

// Looks the value up with the last-error rules shared by both forms.
bool lookup(LCID locale, LCTYPE type, std::wstring& value, const LocaleData*& data) {
    UserLocale user;
    LCID id = resolve(locale, user);
    data = findLocale(id);
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The option bits share the word with the type. They must go before the tables are searched,
    // since those compare whole values.
    LCTYPE base = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
    if ((type & LOCALE_RETURN_NUMBER) && !isNumberType(base)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return false;
    }
    Overrides overrides{!(type & LOCALE_NOUSEROVERRIDE), id, user};
    if (!localeValue(*data, base, overrides, value)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return false;
    }
    return true;
}

}  // namespace

// Reads the setting at each call, so a change shows at once, unlike the ANSI code page, which a
// thread keeps.
extern "C" QIVS_PLATFORM_API LCID GetUserDefaultLCID() {
    return settingLocale(names().userLocale);
}

extern "C" QIVS_PLATFORM_API LANGID GetUserDefaultLangID() {
    return LANGIDFROMLCID(GetUserDefaultLCID());
}

extern "C" QIVS_PLATFORM_API LCID GetSystemDefaultLCID() {
    return settingLocale(names().systemLocale);
}

extern "C" QIVS_PLATFORM_API LANGID GetSystemDefaultLangID() {
    return LANGIDFROMLCID(GetSystemDefaultLCID());
}

// Has a setting of its own, apart from the user's locale, and is not checked against the table.
// Zero or a value that does not fit a LANGID gives 1033.
extern "C" QIVS_PLATFORM_API LANGID GetUserDefaultUILanguage() {
    unsigned long v = platform::machineSettingNumber(L"UiLanguage", 1033);
    return v == 0 || v > 0xFFFF ? static_cast<LANGID>(1033) : static_cast<LANGID>(v);
}

// One setting serves both calls, so the user's and the system's UI language do not differ here.
extern "C" QIVS_PLATFORM_API LANGID GetSystemDefaultUILanguage() {
    return GetUserDefaultUILanguage();
}

// Takes the id as it stands, so pseudo ids and ids with sort bits are not valid here even where
// GetLocaleInfoW accepts them. The invariant locale has a row for queries but is refused, and the
// flags are ignored.
extern "C" QIVS_PLATFORM_API BOOL IsValidLocale(LCID locale, DWORD) {
    return findLocale(locale) != nullptr && locale != LOCALE_INVARIANT ? TRUE : FALSE;
}

namespace {

// The checks and the lookup both forms share; false with the last error set.
bool lookupFor(LCID locale, LCTYPE type, bool hasBuffer, INT size, std::wstring& value,
               const LocaleData*& data) {
    // A null buffer is accepted with size 0, the request for the count.
    if (size < 0 || (size > 0 && !hasBuffer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return lookup(locale, type, value, data);
}

// LOCALE_RETURN_NUMBER: the number itself, in as many characters as a DWORD takes.
template <typename Char>
INT copyNumber(LCTYPE type, const std::wstring& value, Char* data, INT size) {
    // Rounded up to whole characters: 4 for char, 1 for a four-byte wchar_t. A buffer size is
    // counted in these units.
    constexpr size_t units = (sizeof(DWORD) + sizeof(Char) - 1) / sizeof(Char);
    // LOCALE_ILANGUAGE is written in hexadecimal: "0409" must be read as 1033, where base 10 would
    // give 409.
    const int base = (type & 0xFFFF) == LOCALE_ILANGUAGE ? 16 : 10;
    const DWORD n = static_cast<DWORD>(std::wcstoul(value.c_str(), nullptr, base));
    Char number[units] = {};
    // The buffer receives the bytes of the DWORD and not digits, so there is no NUL to count.
    std::memcpy(number, &n, sizeof n);
    return platform::copyCounted(number, units, data, size);
}

}  // namespace

extern "C" QIVS_PLATFORM_API INT GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, INT size) {
    std::wstring value;
    const LocaleData* l = nullptr;
    if (!lookupFor(locale, type, data != nullptr, size, value, l))
        return 0;
    if (type & LOCALE_RETURN_NUMBER)
        return copyNumber(type, value, data, size);
    // The terminator is part of the count, so "US" needs a buffer of 3.
    return platform::copyCounted(value.c_str(), value.size() + 1, data, size);
}

extern "C" QIVS_PLATFORM_API INT GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, INT size) {
    std::wstring value;
    const LocaleData* l = nullptr;
    if (!lookupFor(locale, type, data != nullptr, size, value, l))
        return 0;
    if (type & LOCALE_RETURN_NUMBER)
        return copyNumber(type, value, data, size);
    // The bytes are in the queried locale's own ANSI page unless the caller asks for the
    // machine's. The Russian native name thus fits 1251 as 7 bytes and a NUL even on a 1252
    // machine.
    UINT cp = (type & LOCALE_USE_CP_ACP) ? GetACP() : l->ansiCodePage;
    std::string bytes = platform::wideToMultiByte(value, cp);
    // Counts bytes after conversion and not characters: the two-character Chinese native name
    // takes 5 with its NUL on page 936.
    return platform::copyCounted(bytes.c_str(), bytes.size() + 1, data, size);
}

namespace {
// A second registrar for the same module name as the one for the code page calls; each lists the
// functions of its own file.
platform::SystemModuleRegistrar g_kernel32(
    L"kernel32.dll",
    {{"GetUserDefaultLCID", reinterpret_cast<void*>(&GetUserDefaultLCID)},
     {"GetUserDefaultLangID", reinterpret_cast<void*>(&GetUserDefaultLangID)},
     {"GetSystemDefaultLCID", reinterpret_cast<void*>(&GetSystemDefaultLCID)},
     {"GetSystemDefaultLangID", reinterpret_cast<void*>(&GetSystemDefaultLangID)},
     {"GetUserDefaultUILanguage", reinterpret_cast<void*>(&GetUserDefaultUILanguage)},
     {"GetSystemDefaultUILanguage", reinterpret_cast<void*>(&GetSystemDefaultUILanguage)},
     {"IsValidLocale", reinterpret_cast<void*>(&IsValidLocale)},
     {"GetLocaleInfoW", reinterpret_cast<void*>(&GetLocaleInfoW)},
     {"GetLocaleInfoA", reinterpret_cast<void*>(&GetLocaleInfoA)}});
}  // namespace
