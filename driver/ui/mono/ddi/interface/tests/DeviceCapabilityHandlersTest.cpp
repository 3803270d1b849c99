// The device-capability answers over the sample model "QIVS 4536".
#include "driver/ui/mono/ddi/interface/DeviceCapabilityHandlers.h"

#include <cwchar>
#include <string>
#include <vector>

#include "driver/ui/mono/ddi/interface/tests/CapabilityMachine.h"

namespace interface_test {
namespace {

using H = DeviceCapabilityHandlers;

// Calls the capability handlers directly on a recorded call, without the module's entry point or
// the spooler. The call counts the models it makes, records each DEVMODE loaded, and can be told
// to fail either step, which lets the tests show what each answer depends on. Values in
// loadedValues are set in the model after every load and so stand for the settings of a printer
// with other options. run() turns a handler's refusal into -1, and a null output asks only for the
// count or value.
class DeviceCapabilityHandlersTest : public CapabilityMachine {
  protected:
    // The handler's result, or -1 when it has no answer.
    static int32_t run(H::Handler handler, CapabilityCall& call, void* output = nullptr) {
        int32_t result = -1;
        return handler(call, output, &result) ? result : -1;
    }
    // Splits a buffer of fixed-width entries and ignores a partial one at the end. Each text is
    // read up to its first NUL, so an entry without one would run on into the next.
    static std::vector<std::wstring> entries(const std::vector<WCHAR>& buffer, size_t width) {
        std::vector<std::wstring> texts;
        for (size_t i = 0; i + width <= buffer.size(); i += width)
            texts.emplace_back(buffer.data() + i);
        return texts;
    }
    // Stores a text under the common_scope:: prefix, so the test passes only the bare name.
    static void setPrinterString(HANDLE handle, const wchar_t* name, const wchar_t* text) {
        setValue(handle, std::wstring(L"common_scope::") + name, text);
    }
};

TEST_F(DeviceCapabilityHandlersTest, FixedAnswersNeedNoModel) {
    const struct {
        const char* name;
        H::Handler handler;
        int32_t result;
    } cases[] = {
        {"SIZE", &H::size, 220},
        {"EXTRA", &H::extra, 4620},
        {"VERSION", &H::version, 0x0401},
        {"FILEDEPENDENCIES", &H::fileDependencies, 0},
        {"TRUETYPE", &H::trueType, 2},
        {"ORIENTATION", &H::orientation, 90},
        {"BINADJUST", &H::binAdjust, 0},
        {"EMF_COMPLIANT", &H::emfCompliant, 0},
        {"DATATYPE_PRODUCED", &H::datatypeProduced, 0},
        {"MANUFACTURER", &H::manufacturer, 0},
        {"MODEL", &H::model, 0},
        {"PRINTRATEUNIT", &H::printRateUnit, 1},
        {"PRINTERMEM", &H::printerMem, -1},
        {"NUP", &H::nup, -1},
        {"MEDIATYPENAMES", &H::mediaTypeNames, -1},
        {"MEDIATYPES", &H::mediaTypes, 0},
    };
    auto call = makeCall();
    call.modelFails = true;
    for (const auto& c : cases)
        EXPECT_EQ(run(c.handler, call), c.result) << c.name;
    int32_t result = 0;
    // run() gives -1 both for a refusal and for a stored -1, so the refusal is checked here on the
    // return value itself.
    EXPECT_FALSE(H::nup(call, nullptr, &result));
    // The counter goes up before the model is made or refused, so 0 proves that no handler even
    // tried.
    EXPECT_EQ(call.modelsMade, 0);
}

TEST_F(DeviceCapabilityHandlersTest, BinsCountEnabledTraysAndRunParallelToTheirNames) {
    auto call = makeCall();
    // Trays 3, 4 and the large-capacity tray wait for their options.
    const int32_t count = run(&H::bins, call);
    ASSERT_EQ(count, 4);
    // One slot more than the count, with a marker that must survive: the handler may not write
    // past the last tray.
    std::vector<WORD> numbers(count + 1, 0xEEEE);
    EXPECT_EQ(run(&H::bins, call, numbers.data()), 4);
    EXPECT_EQ(numbers, (std::vector<WORD>{7, 257, 258, 4, 0xEEEE}));

    // Filling with x instead of zeros proves that the terminators checked below were written by
    // the handler.
    std::vector<WCHAR> names(count * H::kBinNameLength, L'x');
    EXPECT_EQ(run(&H::binNames, call, names.data()), 4);
    // The bypass tray's long name is cut to fit its entry with the NUL.
    EXPECT_EQ(entries(names, H::kBinNameLength),
              (std::vector<std::wstring>{L"Auto Tray Select", L"Tray 1", L"Tray 2",
                                         L"Bypass Tray (Multi-Purp"}));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(names[(i + 1) * H::kBinNameLength - 1], L'\0') << i;
    // The installed paper feed unit brings trays 3 and 4.
    call.loadedValues = {{L"option_papertray", L"installed"}};
    // The call has already answered with four trays; the new value shows up because the handler
    // loads the settings again, giving 4 + 2 = 6.
    EXPECT_EQ(run(&H::bins, call), 6);
    EXPECT_EQ(run(&H::binNames, call), 6);
}

TEST_F(DeviceCapabilityHandlersTest, PapersNumbersNamesAndSizesAgree) {
    auto call = makeCall();
    const int32_t count = run(&H::papers, call);
    // Also guards the fixed indexes 0 and 1 used below.
    ASSERT_GT(count, 10);
    EXPECT_EQ(run(&H::paperNames, call), count);
    EXPECT_EQ(run(&H::paperSize, call), count);

    std::vector<WORD> numbers(count);
    std::vector<WCHAR> names(count * H::kPaperNameLength);
    std::vector<POINT> sizes(count);
    run(&H::papers, call, numbers.data());
    run(&H::paperNames, call, names.data());
    run(&H::paperSize, call, sizes.data());
    // The first two options are A3 and A4, sizes in 0.1 mm.
    EXPECT_EQ(numbers[0], 8);
    EXPECT_EQ(numbers[1], 9);
    EXPECT_EQ(sizes[0].x, 2970);
    EXPECT_EQ(sizes[0].y, 4200);
    EXPECT_EQ(sizes[1].x, 2100);
    EXPECT_EQ(sizes[1].y, 2970);
    for (const std::wstring& name : entries(names, H::kPaperNameLength))
        EXPECT_FALSE(name.empty());
}

TEST_F(DeviceCapabilityHandlersTest, ResolutionsAndRanges) {
    auto call = makeCall();
    std::vector<LONG> pairs(4, -7);
    EXPECT_EQ(run(&H::enumResolutions, call), 2);
    EXPECT_EQ(run(&H::enumResolutions, call, pairs.data()), 2);
    EXPECT_EQ(pairs, (std::vector<LONG>{600, 600, 1200, 1200}));
    EXPECT_EQ(run(&H::copies, call), 999);
    const int32_t minimum = run(&H::minExtent, call);
    const int32_t maximum = run(&H::maxExtent, call);
    // Both extents pack the width into the low word and the length into the high word: the minimum
    // is 1480 * 65536 + 900 = 96994180, which splits back into 148.0 and 90.0 mm.
    EXPECT_EQ(minimum & 0xFFFF, 900);  // the width range, in 0.1 mm
    EXPECT_EQ(maximum & 0xFFFF, 2970);
    EXPECT_GT((maximum >> 16) & 0xFFFF, (minimum >> 16) & 0xFFFF);
    // The high word is the length range: the sample's 148.0 to 600.0 mm.
    EXPECT_EQ((minimum >> 16) & 0xFFFF, 1480);
    EXPECT_EQ((maximum >> 16) & 0xFFFF, 6000);
}

TEST_F(DeviceCapabilityHandlersTest, SwitchesAnswerZeroWhenTheModelFails) {
    auto call = makeCall();
    EXPECT_EQ(run(&H::duplex, call), 1);
    EXPECT_EQ(run(&H::collate, call), 1);
    EXPECT_EQ(run(&H::staple, call), 0);  // the model has no "supportstaple"
    EXPECT_EQ(run(&H::colorDevice, call), 0);
    call.loadThrows = true;
    // When loading throws, the duplex and collate handlers answer 0, whereas the tray handler lets
    // the exception through to its caller.
    EXPECT_EQ(run(&H::duplex, call), 0);
    EXPECT_EQ(run(&H::collate, call), 0);
    EXPECT_THROW(run(&H::bins, call), std::runtime_error);
    call.loadThrows = false;
    // The same call has answered with a model before, so failing now shows that these handlers ask
    // for a new model each time.
    call.modelFails = true;
    EXPECT_EQ(run(&H::duplex, call), 0);
    // Not every switch falls back to 0: without a model the colour answer is -1, while duplex
    // gives 0.
    EXPECT_EQ(run(&H::colorDevice, call), -1);
    EXPECT_EQ(run(&H::bins, call), -1);
    EXPECT_EQ(run(&H::copies, call), -1);
}

TEST_F(DeviceCapabilityHandlersTest, FieldsStartFromTheFactoryDefault) {
    auto call = makeCall();
    // The factory default's fields, with duplex and collate, which the sample model has.
    EXPECT_EQ(run(&H::fields, call), 0x385FF1F | 0x1000 | 0x8000);
}

TEST_F(DeviceCapabilityHandlersTest, TheDevmodeLoadedIsTheCallersElseTheDriverDefault) {
    auto call = makeCall();
    run(&H::bins, call);
    ASSERT_EQ(call.loads.size(), 1u);
    ASSERT_NE(call.loads[0], nullptr);
    // The driver's own extra size identifies the DEVMODE as the driver default, since the caller
    // gave none.
    EXPECT_EQ(call.loads[0]->dmDriverExtra, 4620);
    run(&H::papers, call);
    EXPECT_EQ(call.loads[1], call.loads[0]);  // made once per call
    run(&H::duplex, call);
    // Duplex depends on the installed options and not on a document's settings, so it loads with
    // no DEVMODE.
    EXPECT_EQ(call.loads[2], nullptr);  // the device settings alone

    DEVMODEW mine{};
    mine.dmSize = 220;
    mine.dmDriverVersion = 0x0123;
    auto given = makeCall(&mine);
    run(&H::bins, given);
    ASSERT_EQ(given.loads.size(), 1u);
    // The caller's own pointer is loaded, not a copy and not the default.
    EXPECT_EQ(given.loads[0], &mine);
}

TEST_F(DeviceCapabilityHandlersTest, DriverVersionOfTheCallersDevmodeNeedsNoModel) {
    DEVMODEW mine{};
    mine.dmDriverVersion = 0x0123;
    auto given = makeCall(&mine);
    given.modelFails = true;
    EXPECT_EQ(run(&H::driver, given), 0x0123);
    // The version is read straight from the caller's DEVMODE, so a failing model does no harm.
    EXPECT_EQ(given.modelsMade, 0);

    auto call = makeCall();
    EXPECT_GT(run(&H::driver, call), 0);
    call.modelFails = true;
    auto failing = makeCall();
    failing.modelFails = true;
    // With neither a caller's DEVMODE nor a model there is no version to give.
    EXPECT_EQ(run(&H::driver, failing), -1);
}

TEST_F(DeviceCapabilityHandlersTest, PersonalityIsThePrinterDataLanguage) {
    auto call = makeCall();
    // The printer has no PDL value yet, so there is no answer, not an empty one.
    EXPECT_EQ(run(&H::personality, call), -1);
    setPrinterString(printer->getPrinterHandle(), L"PDL", L"PCL5");
    std::vector<WCHAR> text(H::kPersonalityLength, L'x');
    EXPECT_EQ(run(&H::personality, call), 1);
    EXPECT_EQ(run(&H::personality, call, text.data()), 1);
    EXPECT_STREQ(text.data(), L"PCL5");
    EXPECT_EQ(text.back(), L'\0');

    const std::wstring longName(40, L'P');
    setPrinterString(printer->getPrinterHandle(), L"PDL", longName.c_str());
    EXPECT_EQ(run(&H::personality, call, text.data()), 1);
    // 40 characters are cut to 31, which leaves room for the terminator in the entry.
    EXPECT_EQ(std::wstring(text.data()), longName.substr(0, 31));
}

TEST_F(DeviceCapabilityHandlersTest, PrintRateReadsTheLeadingNumber) {
    auto call = makeCall();
    EXPECT_EQ(run(&H::printRate, call), 45);
    EXPECT_EQ(run(&H::printRatePpm, call), 45);
}

TEST_F(DeviceCapabilityHandlersTest, MediaReadyListsEachHeldPaperOnce) {
    auto call = makeCall();
    call.loadedValues = {{L"papersettings_list",
                          L"tray1:a4:lef:plain:off;tray2:a4:lef:plain:off;"
                          L"bypasstray:unspecified:lef:unspecified:on;tray3:a3:sef:plain:off;"}};
    // Tray 3 counts only with the paper feed unit installed; without this value its A3 would be
    // left out.
    call.loadedValues.emplace(L"option_papertray", L"installed");
    const int32_t count = run(&H::mediaReady, call);
    std::vector<WCHAR> names(count * H::kPaperNameLength, L'x');
    EXPECT_EQ(run(&H::mediaReady, call, names.data()), count);
    // Trays 1 and 2 both hold A4, which is listed once, the bypass tray's unspecified paper is
    // dropped, and tray 3 adds A3: two names from four trays.
    ASSERT_EQ(count, 2);
    const auto texts = entries(names, H::kPaperNameLength);
    EXPECT_FALSE(texts[0].empty());
    EXPECT_NE(texts[0], texts[1]);
}

TEST_F(DeviceCapabilityHandlersTest, ThePlatformTypeIsOneWithoutAnOutput) {
    auto call = makeCall();
    call.modelFails = true;
    EXPECT_EQ(run(&H::controllerPlatform, call), 1);
    EXPECT_EQ(call.modelsMade, 0);
    std::vector<WCHAR> text(H::kPlatformLength, L'x');
    // The count is known without a model, but writing the text needs one, so the same handler now
    // fails.
    EXPECT_EQ(run(&H::controllerPlatform, call, text.data()), -1);
    call.modelFails = false;
    // The failure before is not remembered: once a model can be made, the same call answers.
    EXPECT_EQ(run(&H::controllerPlatform, call, text.data()), 1);
    EXPECT_STREQ(text.data(), L"1");
}

}  // namespace
}  // namespace interface_test
