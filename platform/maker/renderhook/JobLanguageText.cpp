#include "JobLanguageText.h"

#include <json/json.h>

#include <cctype>
#include <memory>

namespace renderhook {

namespace {

enum class Form {
    Word,      // upper case: "a4" -> A4
    Number,    // digits only
    Leading,   // its leading digits: "600x600dpi" -> 600
    Quoted,    // a quoted string
    DuplexOn,  // "off" -> OFF, any binding -> ON
    Binding,   // "longedge..." -> LONGEDGE, "shortedge..." -> SHORTEDGE, "off" -> none
    Collate,   // the feature and the public field together: OFF when either says so
};

struct Mapping {
    const char* setting;
    const char* variable;
    Form form;
    bool page;  // also in the page text
};

// The settings of the sample models that have a job-language variable.
const Mapping kMappings[] = {
    {"copies", "COPIES", Form::Number, false},
    {"collate", "COLLATE", Form::Collate, false},
    {"duplex", "DUPLEX", Form::DuplexOn, true},
    {"duplex", "BINDING", Form::Binding, true},
    {"documentsize", "PAPER", Form::Word, true},
    {"standardpages_inputtray", "MEDIASOURCE", Form::Word, true},
    {"standardpages_mediatype", "MEDIATYPE", Form::Word, true},
    {"orientation", "ORIENTATION", Form::Word, true},
    {"resolution", "RESOLUTION", Form::Leading, false},
    {"staple", "STAPLE", Form::Word, false},
    {"punch", "PUNCH", Form::Word, false},
    {"outputtray", "OUTBIN", Form::Word, false},
    {"jobname", "JOBNAME", Form::Quoted, false},
    {"usercode", "USERCODE", Form::Quoted, false},
    {"jobcode", "JOBCODE", Form::Quoted, false},
};

bool parseObject(const std::string& text, Json::Value& root) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &root, &errors) && root.isObject();
}

// A string or number member as text; empty otherwise.
std::string memberText(const Json::Value& root, const char* name) {
    const Json::Value& v = root[name];
    if (v.isString())
        return v.asString();
    if (v.isIntegral())
        return v.asString();
    return {};
}

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string leadingDigits(const std::string& s) {
    size_t n = 0;
    while (n < s.size() && std::isdigit(static_cast<unsigned char>(s[n])))
        ++n;
    return s.substr(0, n);
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// The value as the job language writes it; empty when the setting gives no line.
std::string formatted(Form form, const std::string& value) {
    switch (form) {
        case Form::Word:
            return upper(value);
        case Form::Number:
            return !value.empty() && leadingDigits(value) == value ? value : std::string();
        case Form::Leading:
            return leadingDigits(value);
        case Form::Quoted:
            return value.empty() ? std::string() : "\"" + value + "\"";
        case Form::DuplexOn:
            return value.empty() ? std::string() : value == "off" ? "OFF" : "ON";
        case Form::Binding:
            return startsWith(value, "longedge")    ? "LONGEDGE"
                   : startsWith(value, "shortedge") ? "SHORTEDGE"
                                                    : std::string();
        case Form::Collate:
            break;
    }
    return {};
}

// An application asks for uncollated copies through the public field alone ("dmCollate"), the
// driver's screens through the feature; either one turns collating off.
std::string collate(const Json::Value& root) {
    const std::string feature = memberText(root, "collate");
    const std::string field = memberText(root, "dmCollate");
    if (feature == "off" || field == "0")
        return "OFF";
    return feature == "on" || field == "1" ? "ON" : std::string();
}

std::string valueOf(const Mapping& m, const Json::Value& root) {
    if (m.form == Form::Collate)
        return collate(root);
    return formatted(m.form, lineSafe(memberText(root, m.setting)));
}

}  // namespace

std::string lineSafe(const std::string& value) {
    std::string safe = value;
    for (char& c : safe) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '"')
            c = ' ';
    }
    return safe;
}

std::string jobLanguageText(const std::string& settingsJson, TextScope scope) {
    Json::Value root;
    if (!parseObject(settingsJson, root))
        return {};
    std::string text;
    for (const Mapping& m : kMappings) {
        if (scope == TextScope::Page && !m.page)
            continue;
        const std::string value = valueOf(m, root);
        if (!value.empty())
            text += std::string("@PJL SET ") + m.variable + " = " + value + "\r\n";
    }
    return text;
}

}  // namespace renderhook
