// The document events of a printer DC: the stamp, the kept model, the announcements to the
// user-interface hook modules and the end-of-job clean-up, with the components replaced by
// recording ones.
#include "driver/ui/mono/ddi/interface/DocumentEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <winddiui.h>
#include <windows.h>

#include "common/include/HookDispatcherIF.h"
#include "platform/testing/Clock.h"
#include "platform/testing/PrinterSetup.h"

namespace interface_test {
namespace {

// One notify call, flattened to plain values when it is heard, so a test can read it after the
// model and its context are gone.
struct Announcement {
    ULONG code;
    std::wstring text;
    // Whether a translator pointer was handed over; the pointer itself is not kept.
    bool withTranslator;
    DWORD contextFlags;
};

// Which hook modules a DC's model reaches.
struct ModelHooks {
    // When false, the model returns no feature hook and no event hook, so the two flags below have
    // no effect.
    bool announcer = true;      // a user-interface event dispatcher
    bool announced = true;      // it reaches a "uievent" module
    bool capsdbModule = false;  // a "capsdb" module is listed
};

// Writes into a list owned by the RecordingDocumentEvent, so what was heard outlives the model
// holding this announcer. The hook flags are copied instead: changing them later does not affect a
// model already made.
class RecordingAnnouncer : public UiEventHookIF {
  public:
    RecordingAnnouncer(std::vector<Announcement>& heard, const ModelHooks& hooks)
        : heard_(heard), hooks_(hooks) {}
    void notify(HDC, ULONG code, ULONG, void*, LONG, void*, DriverContext* context,
                Encrypt* translator, MetaDataIF*, const wchar_t* text) override {
        // A null text is stored as "<null>" to keep it apart from an empty string. The flags are
        // read during the call because the context is only borrowed; 0 stands for no context.
        heard_.push_back({code, text ? text : L"<null>", translator != nullptr,
                          context ? context->getFlags() : 0});
    }
    bool reachesModules() override { return hooks_.announced; }

  private:
    std::vector<Announcement>& heard_;
    ModelHooks hooks_;
};

// Lists one "capsdb" module, or none.
class ListingFeatureHook : public FeatureHookIF {
  public:
    explicit ListingFeatureHook(bool listed) : listed_(listed) {}
    HookModuleName_S* listModules() override {
        // The node comes from new and is released by delete in freeModuleList, so a caller has to
        // hand the list back there. Null is the empty list.
        return listed_ ? new HookModuleName_S{nullptr, nullptr} : nullptr;
    }
    void freeModuleList(HookModuleName_S* list) override { delete list; }
    void event100(const wchar_t*, const void*) override {}
    void event101(const wchar_t*) override {}
    void* event102(const wchar_t*) override { return nullptr; }
    int32_t event103(const wchar_t*, const wchar_t*, const wchar_t*) override { return 0; }
    void* event104(const wchar_t*, const wchar_t*) override { return nullptr; }
    void event105(const wchar_t*, const wchar_t*, int32_t*) override {}
    void event106(const wchar_t*, const void*) override {}
    void event107(const wchar_t*, void*) override {}

  private:
    bool listed_;
};

// A model that has only hook dispatchers, or none.
class AnnouncingModel : public MetaDataIF {
  public:
    // The context is borrowed: the model keeps the pointer for getContext and never deletes it.
    AnnouncingModel(std::vector<Announcement>& heard, const ModelHooks& hooks,
                    DriverContext* context)
        : announcer_(heard, hooks),
          features_(hooks.capsdbModule),
          withHooks_(hooks.announcer),
          context_(context) {}
    // This getter and the other database getters return null, so an event handler can rely on
    // nothing but the hooks and the context of this model.
    CapsDBIF* getCapsDB() override { return nullptr; }
    LangDB* getLangDB() override { return nullptr; }
    PaperDB* getPaperDB() override { return nullptr; }
    DeviceDBIF* getDeviceDB() override { return nullptr; }
    HelpDB* getHelpDB() override { return nullptr; }
    MediaTypeDB* getMediaTypeDB() override { return nullptr; }
    // Points into the model itself, as getUiEventHook does, so the hook is valid no longer than
    // the model.
    FeatureHookIF* getFeatureHook() override { return withHooks_ ? &features_ : nullptr; }
    DialogHookIF* getDialogHook() override { return nullptr; }
    BroadcastHookIF* getBroadcastHook() override { return nullptr; }
    UiEventHookIF* getUiEventHook() override { return withHooks_ ? &announcer_ : nullptr; }
    DriverContext* getContext() override { return context_; }

  private:
    RecordingAnnouncer announcer_;
    ListingFeatureHook features_;
    bool withHooks_;
    DriverContext* context_;
};

// Runs the real dispatch and replaces the five operations that would reach outside it: making a
// model, converting a DEVMODE, clearing job values, asking the graphics module and finding the
// executable. Each override records its call or returns a value the test has set.
class RecordingDocumentEvent : public DocumentEvent {
  public:
    // The translator is only handed on, never used: any address marks it.
    RecordingDocumentEvent()
        : DocumentEvent(nullptr, nullptr, reinterpret_cast<Encrypt*>(this), nullptr) {}

    std::vector<Announcement> heard;
    // One full copy of the DEVMODE per conversion; the tests take an entry here as the sign that a
    // model was loaded.
    std::vector<std::vector<BYTE>> converted;
    // Each entry is the job name, a slash and the context flags, for example "-5/13".
    std::vector<std::wstring> clearedJobs;
    // The flags of the context behind each attempt to make a model, failed attempts included.
    std::vector<DWORD> modelContexts;
    ModelHooks hooks;
    bool modelFails = false;
    // The job id graphicsJobId answers with; escapesAsked counts how often it was asked.
    int32_t escapeJobId = 0;
    int escapesAsked = 0;
    std::wstring executable = L"C:\\Program Files\\Office\\writer.exe";

  protected:
    MetaDataIF* createMetaData(DriverContext* context, PrinterHandle*) override {
        modelContexts.push_back(context->getFlags());
        // Each call makes a new model and gives it up to the caller. The flags are recorded first,
        // so a scripted failure still leaves its entry.
        return modelFails ? nullptr : new AnnouncingModel(heard, hooks, context);
    }
    void convert(MetaDataIF&, DriverContext*, PrinterHandle*, const DEVMODEW* devmode) override {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(devmode);
        // Copies the bytes because the DEVMODE need not outlive the call. It reads kDrvDevmodeSize
        // bytes whatever dmSize and dmDriverExtra say, so the caller must pass a DEVMODE of the
        // driver's full size.
        converted.emplace_back(bytes, bytes + kDrvDevmodeSize);
    }
    void clearJobValues(DriverContext* context, PrinterHandle*,
                        const std::wstring& jobName) override {
        clearedJobs.push_back(jobName + L"/" + std::to_wstring(context->getFlags()));
    }
    int32_t graphicsJobId(HDC) override {
        ++escapesAsked;
        return escapeJobId;
    }
    std::wstring executablePath() override { return executable; }
};

// Plays the engine for one printer and one DC. What the module remembers between events is in
// state, and what it does to the outside is in events, so a test sends codes and then looks at
// both.
class DocumentEventTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::PrinterSetup setup;
        setup.printerName = L"QIVS Floor 2";
        setup.driverName = L"QIVS 4536 PCL";
        ASSERT_TRUE(platform::addPrinter(setup));
        ASSERT_TRUE(OpenPrinterW(setup.printerName.data(), &printer, nullptr));
        // A non-zero fill makes a lost or cleared byte show up when the DC's copy is compared with
        // this DEVMODE. The sizes are set afterwards because a DEVMODE is stamped only when both
        // are the driver's.
        devmode.assign(kDrvDevmodeSize, 0x11);
        auto* pub = reinterpret_cast<DEVMODEW*>(devmode.data());
        pub->dmSize = kDrvDevmodePublicSize;
        pub->dmDriverExtra = kDrvDevmodePrivateSize;
    }
    void TearDown() override { ClosePrinter(printer); }

    // Passes the same state each time, which is how a later event finds what an earlier one stored
    // for the DC.
    int send(int code, ULONG inSize, PVOID in, ULONG outSize = 0, PVOID out = nullptr) {
        return events.dispatch(printer, dc, code, inSize, in, outSize, out, state);
    }
    // Codes 1 and 2 as the engine sends them; the DEVMODE the DC is made with.
    PDEVMODEW createDc(const DEVMODEW* given, BOOL informationContext = FALSE) {
        DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, const_cast<PDEVMODEW>(given),
                                 informationContext};
        // Stays null when the module gives no replacement, meaning the DC is to be made with the
        // caller's own DEVMODE.
        PDEVMODEW replaced = nullptr;
        EXPECT_EQ(send(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof replaced, &replaced),
                  DOCUMENTEVENT_SUCCESS);
        // The bytes must be copied before CREATEDCPOST, which frees the replacement.
        if (replaced)
            usedByDc.assign(reinterpret_cast<BYTE*>(replaced),
                            reinterpret_cast<BYTE*>(replaced) + kDrvDevmodeSize);
        // The input is the address of the pointer, so the handler can both find its copy and set
        // the pointer to null. The event is sent without a replacement too, and the pointer then
        // simply stays null.
        send(DOCUMENTEVENT_CREATEDCPOST, sizeof replaced, &replaced);
        EXPECT_EQ(replaced, nullptr);
        return usedByDc.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(usedByDc.data());
    }
    // The job id travels with STARTDOCPOST alone. ENDDOCPOST has no input, so its handler has to
    // get the id from the state or from the graphics module.
    void runDocument(int32_t jobId) {
        send(DOCUMENTEVENT_STARTDOC, 0, nullptr);
        send(DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId);
        send(DOCUMENTEVENT_ENDDOCPOST, 0, nullptr);
    }
    static uint32_t stampOf(const std::vector<BYTE>& bytes) {
        uint32_t stamp = 0;
        // Byte 232 lies in the private part, 12 bytes past a public part of 220. memcpy reads it
        // without asking for alignment of the byte buffer.
        std::memcpy(&stamp, bytes.data() + 232, sizeof stamp);
        return stamp;
    }
    const DEVMODEW* driverDevmode() const {
        return reinterpret_cast<const DEVMODEW*>(devmode.data());
    }

    HANDLE printer = nullptr;
    // No real DC, just a key for the maps in state; this works because graphicsJobId is replaced
    // and never sends an escape to it.
    HDC dc = reinterpret_cast<HDC>(0x5150);
    std::vector<BYTE> devmode;
    // The bytes of the last replacement handed back; empty until there has been one, which is how
    // createDc knows to return null.
    std::vector<BYTE> usedByDc;
    DocumentEventState state;
    RecordingDocumentEvent events;
};

TEST_F(DocumentEventTest, TheDriversDevmodeIsStampedAndKeptForTheDc) {
    // With the clock fixed, the tick count read in the check below is the one the stamp was taken
    // from.
    platform::clock::fix(SYSTEMTIME{2026, 12, 0, 26, 9, 0, 0, 0});
    ASSERT_NE(createDc(driverDevmode()), nullptr);
    EXPECT_EQ(stampOf(usedByDc), GetTickCount());
    // Only the stamp differs from the caller's DEVMODE.
    std::vector<BYTE> expected = devmode;
    // Taking over the four stamp bytes lets the next comparison cover the rest of the DEVMODE,
    // public and private part alike.
    std::memcpy(expected.data() + 232, usedByDc.data() + 232, 4);
    EXPECT_EQ(usedByDc, expected);
    ASSERT_EQ(events.converted.size(), 1u);
    // The model is converted from the stamped copy, not from the DEVMODE the caller passed.
    EXPECT_EQ(events.converted[0], usedByDc);
    EXPECT_EQ(state.documents.count(dc), 1u);
    // A single model was made, with 13, the flags of a process that is not the print proxy.
    EXPECT_EQ(events.modelContexts, std::vector<DWORD>{13});
}

// The DC's model is loaded only when a hook module can read it: it is still kept for the DC.
TEST_F(DocumentEventTest, AModelNoHookModuleReadsIsKeptWithoutLoadingIt) {
    // The expected rule is a dispatcher together with a uievent or a capsdb module: the second
    // case has the dispatcher but neither module, and the last shows that a capsdb module is
    // enough.
    const struct {
        const char* what;
        ModelHooks hooks;
        bool loaded;
    } cases[] = {
        {"no dispatchers", {false, false, false}, false},
        {"no uievent or capsdb module", {true, false, false}, false},
        {"a uievent module", {true, true, false}, true},
        {"a capsdb module", {true, false, true}, true},
    };
    for (const auto& c : cases) {
        // A new recorder and a new state per case keep the counts at 0 or 1 and let the same DC be
        // used again. createDc is not used here because it works on the fixture's own pair.
        RecordingDocumentEvent fresh;
        fresh.hooks = c.hooks;
        DocumentEventState kept;
        DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, const_cast<PDEVMODEW>(driverDevmode()), FALSE};
        PDEVMODEW replaced = nullptr;
        fresh.dispatch(printer, dc, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof replaced,
                       &replaced, kept);
        // The stamp does not depend on the hooks: it is made before any model exists.
        ASSERT_NE(replaced, nullptr) << c.what;
        fresh.dispatch(printer, dc, DOCUMENTEVENT_CREATEDCPOST, sizeof replaced, &replaced, 0,
                       nullptr, kept);
        EXPECT_EQ(kept.documents.count(dc), 1u) << c.what;
        EXPECT_EQ(fresh.converted.size(), c.loaded ? 1u : 0u) << c.what;
    }
}

TEST_F(DocumentEventTest, OtherDevmodesAndInformationContextsAreNotStamped) {
    struct Case {
        const char* name;
        WORD size, extra;
        BOOL informationContext;
        bool devmode;
    };
    // Each case departs from a stampable DEVMODE of 220 and 4620 bytes in one respect: the context
    // kind, a private size of 1024, a public size of 156, or no DEVMODE.
    const Case cases[] = {
        {"information context", 220, 4620, TRUE, true},
        {"another driver's private part", 220, 1024, FALSE, true},
        {"another public size", 156, 4620, FALSE, true},
        {"no DEVMODE", 220, 4620, FALSE, false},
    };
    for (const Case& c : cases) {
        auto* pub = reinterpret_cast<DEVMODEW*>(devmode.data());
        pub->dmSize = c.size;
        pub->dmDriverExtra = c.extra;
        EXPECT_EQ(createDc(c.devmode ? pub : nullptr, c.informationContext), nullptr) << c.name;
        // A DC that was not stamped must stay silent for its whole life: no announcement, no
        // clean-up and no escape, though a job id of 9 is sent.
        runDocument(9);
        send(DOCUMENTEVENT_DELETEDC, 0, nullptr);
        EXPECT_TRUE(state.documents.empty()) << c.name;
        EXPECT_TRUE(events.heard.empty()) << c.name;
        EXPECT_TRUE(events.clearedJobs.empty()) << c.name;
        EXPECT_EQ(events.escapesAsked, 0) << c.name;
    }
    // Without room for the answer nothing is stamped either.
    DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, reinterpret_cast<PDEVMODEW>(devmode.data()), FALSE};
    // The last case left 220 and 4620 in the DEVMODE and this is no information context, so the
    // absent output buffer is the one reason not to stamp. The event still counts as a success.
    EXPECT_EQ(send(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, 0, nullptr), DOCUMENTEVENT_SUCCESS);
    EXPECT_TRUE(state.stamped.empty());
}

TEST_F(DocumentEventTest, ADocumentIsAnnouncedWithTheStampThenTheJobId) {
    platform::clock::fix(SYSTEMTIME{2026, 12, 0, 26, 9, 0, 0, 0});
    // Moves the tick count to its highest value, 0xFFFFFFFF. Its text must then be "4294967295"; a
    // signed conversion would give "-1".
    platform::clock::advance(0xFFFFFFFFull - GetTickCount());
    ASSERT_NE(createDc(driverDevmode()), nullptr);
    ASSERT_EQ(stampOf(usedByDc), 0xFFFFFFFFu);
    // A negative id shows that job ids, unlike the stamp, are written as signed numbers.
    runDocument(-5);
    ASSERT_EQ(events.heard.size(), 3u);
    EXPECT_EQ(events.heard[0].code, ULONG(DOCUMENTEVENT_STARTDOC));
    // At STARTDOC no job id exists yet, so the stamp identifies the document.
    EXPECT_EQ(events.heard[0].text, L"4294967295");
    EXPECT_TRUE(events.heard[0].withTranslator);
    EXPECT_EQ(events.heard[0].contextFlags, 13u);
    EXPECT_EQ(events.heard[1].code, ULONG(DOCUMENTEVENT_STARTDOCPOST));
    EXPECT_EQ(events.heard[1].text, L"-5");
    EXPECT_EQ(events.heard[2].code, ULONG(DOCUMENTEVENT_ENDDOCPOST));
    // ENDDOCPOST brought no id, so "-5" is the one recorded at STARTDOCPOST. The record is gone
    // afterwards, as the check on state.jobs shows.
    EXPECT_EQ(events.heard[2].text, L"-5");
    EXPECT_FALSE(events.heard[2].withTranslator);
    EXPECT_EQ(events.clearedJobs, std::vector<std::wstring>{L"-5/13"});
    EXPECT_TRUE(state.jobs.empty());
    // With the id recorded for this DC there is no need to ask the graphics module.
    EXPECT_EQ(events.escapesAsked, 0);

    send(DOCUMENTEVENT_DELETEDC, 0, nullptr);
    EXPECT_TRUE(state.documents.empty());
    send(DOCUMENTEVENT_DELETEDC, 0, nullptr);  // a DC no longer kept
}

TEST_F(DocumentEventTest, WithoutHookModulesTheJobIdComesFromTheGraphicsModule) {
    events.hooks.announcer = false;
    events.escapeJobId = 77;
    ASSERT_NE(createDc(driverDevmode()), nullptr);
    // STARTDOCPOST brings 12, but without an announcer that id is not the one used: the clean-up
    // asks the graphics module once and gets 77.
    runDocument(12);
    EXPECT_TRUE(events.heard.empty());
    EXPECT_EQ(events.escapesAsked, 1);
    EXPECT_EQ(events.clearedJobs, std::vector<std::wstring>{L"77/13"});

    // Another DC's recorded document makes this DC's job id unknown.
    state.jobs.emplace(reinterpret_cast<HDC>(0x7777), 3);
    // The state now holds a job, but for a different DC. The id becomes 0 and the graphics module
    // is not asked again, so the count stays at 1 from the first document.
    runDocument(12);
    EXPECT_EQ(events.escapesAsked, 1);
    EXPECT_EQ(events.clearedJobs.back(), L"0/13");
}

TEST_F(DocumentEventTest, ThePrintProxyMarksTheDcsContext) {
    // The proxy adds 128 to the usual flags: 13 + 128 = 141. The whole last path component must
    // match, in upper or lower case, so neither a longer name such as "splwow64.exe.old" nor a
    // folder of that name counts.
    const struct {
        const wchar_t* path;
        DWORD flags;
    } cases[] = {
        {L"C:\\Windows\\System32\\splwow64.exe", 141},
        {L"C:\\Windows\\System32\\SPLWOW64.EXE", 141},
        {L"SplWow64.exe", 141},
        {L"C:\\Windows\\System32\\splwow64.exe.old", 13},
        {L"C:\\splwow64.exe\\writer.exe", 13},
        {L"", 13},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocumentEvent::contextFlagsFor(c.path), c.flags) << c.path;

    events.executable = L"C:\\Windows\\SysWOW64\\..\\System32\\SPLWOW64.exe";
    ASSERT_NE(createDc(driverDevmode()), nullptr);
    runDocument(4);
    // The model and the announcements share the DC's context, so both show 141.
    EXPECT_EQ(events.modelContexts, std::vector<DWORD>{141});
    EXPECT_EQ(events.heard.at(0).contextFlags, 141u);
    // The clean-up always runs with the document-event flags.
    EXPECT_EQ(events.clearedJobs, std::vector<std::wstring>{L"4/13"});
}

// An input or output shorter than the event reads or writes is refused before anything is
// read or written: buffers of exactly the given size, so that AddressSanitizer sees a read or
// write past them.
TEST_F(DocumentEventTest, BuffersShorterThanTheirEventNeedsAreRefused) {
    DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, reinterpret_cast<PDEVMODEW>(devmode.data()), FALSE};
    // The 4-byte cases are too short because a pointer takes 8 bytes in a 64-bit build. The job id
    // needs 4 bytes, so 2 are refused.
    const struct {
        const char* what;
        int code;
        ULONG inSize, outSize;
    } cases[] = {
        {"CREATEDCPRE, 8-byte input", DOCUMENTEVENT_CREATEDCPRE, 8, sizeof(PDEVMODEW)},
        {"CREATEDCPRE, input one byte short", DOCUMENTEVENT_CREATEDCPRE, sizeof pre - 1,
         sizeof(PDEVMODEW)},
        {"CREATEDCPRE, 4-byte output", DOCUMENTEVENT_CREATEDCPRE, sizeof pre, 4},
        {"CREATEDCPOST, 4-byte input", DOCUMENTEVENT_CREATEDCPOST, 4, 0},
        {"STARTDOCPOST, 2-byte job id", DOCUMENTEVENT_STARTDOCPOST, 2, 0},
    };
    // Keeps a document for the DC first, so that the short job id is refused for its size and not
    // because the DC is unknown.
    ASSERT_NE(createDc(driverDevmode()), nullptr);
    for (const auto& c : cases) {
        std::vector<BYTE> in(c.inSize, 0);
        // Copies as much of a valid input as fits, so the size is what decides the CREATEDCPRE
        // cases.
        std::memcpy(in.data(), &pre, std::min<size_t>(c.inSize, sizeof pre));
        std::vector<BYTE> out(c.outSize, 0xEE);
        EXPECT_EQ(send(c.code, c.inSize, in.data(), c.outSize, out.empty() ? nullptr : out.data()),
                  DOCUMENTEVENT_FAILURE)
            << c.what;
        // The 0xEE fill must survive: a refused event may not even write a null to the output.
        EXPECT_EQ(out, std::vector<BYTE>(c.outSize, 0xEE)) << c.what;
    }
    // The creation above already took its copy back, so an entry here would come from a refused
    // event.
    EXPECT_TRUE(state.stamped.empty());
    EXPECT_TRUE(state.jobs.empty());
    EXPECT_TRUE(events.heard.empty());
    // Sizes that fit are taken.
    int32_t jobId = 3;
    EXPECT_EQ(send(DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId), DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(events.heard.size(), 1u);
}

TEST_F(DocumentEventTest, FailuresEndTheHandlerAndStillAnswerSuccess) {
    // Stamping does not need a model, so CREATEDCPRE still hands back a copy; the failure comes in
    // CREATEDCPOST.
    events.modelFails = true;
    DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, reinterpret_cast<PDEVMODEW>(devmode.data()), FALSE};
    PDEVMODEW replaced = nullptr;
    EXPECT_EQ(send(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof replaced, &replaced),
              DOCUMENTEVENT_SUCCESS);
    ASSERT_NE(replaced, nullptr);
    // The copy is freed (and taken back) before the model fails.
    EXPECT_EQ(send(DOCUMENTEVENT_CREATEDCPOST, sizeof replaced, &replaced), DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(replaced, nullptr);
    EXPECT_TRUE(state.stamped.empty());
    EXPECT_TRUE(state.documents.empty());

    // A pointer this module never handed out is neither freed nor kept.
    events.modelFails = false;
    // This memory belongs to the vector, so freeing it would damage the heap. The module has to
    // recognise its own copies by what it recorded in state.stamped.
    PDEVMODEW foreign = reinterpret_cast<PDEVMODEW>(devmode.data());
    send(DOCUMENTEVENT_CREATEDCPOST, sizeof foreign, &foreign);
    EXPECT_EQ(foreign, reinterpret_cast<PDEVMODEW>(devmode.data()));
    EXPECT_TRUE(state.documents.empty());
    EXPECT_EQ(send(99, 0, nullptr), DOCUMENTEVENT_SUCCESS);
    // No input at all is accepted, whereas an input that is present but too short is refused.
    EXPECT_EQ(send(DOCUMENTEVENT_CREATEDCPOST, 0, nullptr), DOCUMENTEVENT_SUCCESS);
}

}  // namespace
}  // namespace interface_test
