/*
 * Checks the classes through which the driver reaches a printer and its stored values. A test adds
 * a printer, opens it as a PrinterHandle by name or from a raw handle, and passes that object to
 * WinSpool or RegistryAccess, which read and write through its spooler handle. Results are often
 * checked with direct spooler calls, so that a mistake made alike in writing and reading cannot
 * hide. The tests also cover what is remembered and when it is forgotten: names, open handles, and
 * values kept for the length of a call. The last test shares values between two processes.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <windows.h>

#include "common/foundation/CallMemo.h"
#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/Utf16.h"
#include "common/foundation/WinSpool.h"
#include "platform/testing/Machine.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/Utf16Bytes.h"

namespace {

using platform::testing::utf16MultiSz;
using platform::testing::utf16z;

const wchar_t kPrinter[] = L"QIVS Office";
const wchar_t kDriver[] = L"QIVS Universal";

// The ASSERT inside ends only this helper. The calling test goes on and fails later, when it tries
// to open the printer.
void addPrinter(const std::wstring& name = kPrinter) {
    platform::PrinterSetup s;
    s.printerName = name;
    s.driverName = kDriver;
    ASSERT_TRUE(platform::addPrinter(s));
}

// The caller owns the returned handle and must close it, unlike one obtained from a PrinterHandle.
HANDLE openAdmin(const wchar_t* name = kPrinter) {
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &h, &d));
    return h;
}

// Takes the full value name, scope included, and writes straight to the spooler. RegistryAccess is
// not involved, so values remembered during a call are not dropped by it.
void setData(const wchar_t* name, DWORD type, const std::vector<BYTE>& data) {
    HANDLE h = openAdmin();
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(name), type, const_cast<BYTE*>(data.data()),
                              static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
    ClosePrinter(h);
}

}  // namespace

TEST(PrinterHandle, CreatedByNameOpensAndOwnsThePrinter) {
    addPrinter();
    // Counted after the printer is added, so that the differences below come from the
    // PrinterHandle alone.
    size_t handles = platform::openHandleCount();
    std::unique_ptr<PrinterHandle> p(PrinterHandle::createByName(kPrinter, 1, nullptr));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->getPrinterHandle(), nullptr);
    EXPECT_TRUE(p->ownsHandle());
    EXPECT_EQ(platform::openHandleCount(), handles + 1);
    p.reset();
    EXPECT_EQ(platform::openHandleCount(), handles);

    // A failed creation returns null and must leave no handle open, which the count after it
    // confirms.
    EXPECT_EQ(PrinterHandle::createByName(L"No Such Printer", 1, nullptr), nullptr);
    EXPECT_EQ(PrinterHandle::createByName(nullptr, 1, nullptr), nullptr);
    EXPECT_EQ(platform::openHandleCount(), handles);
}

TEST(PrinterHandle, MadeFromAHandleLeavesItOpen) {
    addPrinter();
    HANDLE h = openAdmin();
    PrinterHandle* p = PrinterHandle::createFromHandle(h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getPrinterHandle(), h);
    EXPECT_FALSE(p->ownsHandle());
    EXPECT_EQ(p->getContext(), nullptr);
    delete p;
    DWORD needed = 0;
    // A size of zero is enough to probe the handle: a valid one gets as far as the size check,
    // while a closed one would fail with another error.
    GetPrinterW(h, 2, nullptr, 0, &needed);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);  // still a valid handle
    EXPECT_TRUE(ClosePrinter(h));
    EXPECT_EQ(PrinterHandle::createFromHandle(nullptr), nullptr);
}

// The second argument of createByName decides the access: with 1 a write to the printer's data
// succeeds, with 0 the printer opens but the same write is denied.
TEST(PrinterHandle, AccessModeOneOpensWithFullAccess) {
    addPrinter();
    for (int32_t mode : {1, 0}) {
        std::unique_ptr<PrinterHandle> p(PrinterHandle::createByName(kPrinter, mode, nullptr));
        ASSERT_NE(p, nullptr);
        DWORD v = 1;
        DWORD rc = SetPrinterDataW(p->getPrinterHandle(), const_cast<LPWSTR>(L"x"), REG_DWORD,
                                   reinterpret_cast<LPBYTE>(&v), 4);
        EXPECT_EQ(rc, mode == 1 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED) << mode;
    }
}

TEST(PrinterHandle, PrinterNameFollowsTheCallContext) {
    addPrinter();
    struct Case {
        const wchar_t* given;
        bool withContext;
        DWORD flags;
        const wchar_t* expected;
    };
    // The given names are in lower case while the spooler holds "QIVS Office", so the capitals in
    // the result tell which of the two sources was used.
    const Case cases[] = {
        {L"qivs office,LocalOnly", true, 10, L"qivs office"},  // the given name, to the comma
        {L"qivs office", true, 12, L"QIVS Office"},            // from the spooler
        {L"qivs office", false, 0, L"QIVS Office"},            // no context: the spooler's
    };
    for (const auto& c : cases) {
        // Declared before the PrinterHandle that is given its address, so it is destroyed after
        // it.
        DriverContext context(c.flags);
        std::unique_ptr<PrinterHandle> p(
            PrinterHandle::createByName(c.given, 0, c.withContext ? &context : nullptr));
        ASSERT_NE(p, nullptr) << c.given;
        EXPECT_STREQ(p->getPrinterName(), c.expected) << c.given << " " << c.flags;
    }
}

TEST(PrinterHandle, AnUnopenablePrinterHasAnEmptyNameUntilItCanBeOpened) {
    addPrinter();
    std::unique_ptr<PrinterHandle> p(PrinterHandle::createByName(kPrinter, 0, nullptr));
    ASSERT_NE(p, nullptr);
    // Drops the open handle and the old name, so the next name has to be opened from scratch.
    p->release();
    ASSERT_TRUE(p->setPrinterName(L"Later"));
    // The name is set, but the getter reports what the spooler confirms, and no such printer
    // exists yet. The empty answer must not be kept, or the check after addPrinter would still see
    // it.
    EXPECT_STREQ(p->getPrinterName(), L"");
    addPrinter(L"Later");
    EXPECT_STREQ(p->getPrinterName(), L"Later");
}

TEST(PrinterHandle, DriverNameIsReadOnceItCanBe) {
    addPrinter();
    std::unique_ptr<PrinterHandle> p(PrinterHandle::createByName(kPrinter, 0, nullptr));
    ASSERT_NE(p, nullptr);

    // Without the driver's record the name is empty, and is asked for again next time.
    const wchar_t* driverKey =
        L"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\"
        L"Version-3\\QIVS Universal";
    // Adding the printer also registered its driver. Deleting that record leaves a printer that
    // opens normally but whose driver cannot be looked up.
    ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, driverKey), ERROR_SUCCESS);
    EXPECT_STREQ(p->getDriverName(), L"");
    EXPECT_FALSE(p->loadDriverName());

    platform::PrinterSetup s;
    s.printerName = L"Another";
    s.driverName = kDriver;
    ASSERT_TRUE(platform::addPrinter(s));  // puts the driver back
    EXPECT_STREQ(p->getDriverName(), kDriver);
    // These helpers take the PrinterHandle itself and give the same names as its getters.
    EXPECT_EQ(WinSpool::driverNameOf(p.get()), kDriver);
    EXPECT_EQ(WinSpool::printerNameOf(p.get()), kPrinter);
}

TEST(PrinterHandle, ConnectionName) {
    addPrinter();
    std::unique_ptr<PrinterHandle> local(PrinterHandle::createByName(kPrinter, 0, nullptr));
    ASSERT_NE(local, nullptr);
    EXPECT_STREQ(local->getConnectionName(), kPrinter);

    // A printer named server + "\" + share takes the name its server gives it.
    platform::PrinterSetup s;
    s.printerName = L"\\\\srv\\lobby";
    s.serverName = L"\\\\srv";
    s.shareName = L"lobby";
    s.driverName = kDriver;
    ASSERT_TRUE(platform::addPrinter(s));
    HANDLE h = openAdmin(L"\\\\srv\\lobby");
    // The bytes include the closing NUL, so their count can be passed as the size of the REG_SZ
    // value.
    auto name = utf16z(L"Lobby Printer");
    ASSERT_EQ(SetPrinterDataExW(h, L"DsSpooler", L"printerName", REG_SZ, name.data(),
                                static_cast<DWORD>(name.size())),
              ERROR_SUCCESS);
    ClosePrinter(h);
    std::unique_ptr<PrinterHandle> shared(
        PrinterHandle::createByName(L"\\\\srv\\lobby", 0, nullptr));
    ASSERT_NE(shared, nullptr);
    // The server part is kept and the share "lobby" is replaced by the stored value: "\\srv" + "\"
    // + "Lobby Printer".
    EXPECT_STREQ(shared->getConnectionName(), L"\\\\srv\\Lobby Printer");

    // Without that value it is the printer name.
    s.printerName = L"\\\\srv\\hall";
    // The server and driver names are still those set for the first shared printer. Only the
    // printer and share names change, and no printerName value is written for this one.
    s.shareName = L"hall";
    ASSERT_TRUE(platform::addPrinter(s));
    std::unique_ptr<PrinterHandle> hall(PrinterHandle::createByName(L"\\\\srv\\hall", 0, nullptr));
    ASSERT_NE(hall, nullptr);
    EXPECT_STREQ(hall->getConnectionName(), L"\\\\srv\\hall");
}

TEST(PrinterHandle, ReplacingTheHandleRecomputesTheNames) {
    addPrinter();
    addPrinter(L"Second");
    HANDLE first = openAdmin();
    HANDLE second = openAdmin(L"Second");
    std::unique_ptr<PrinterHandle> p(PrinterHandle::createFromHandle(first));
    ASSERT_NE(p, nullptr);
    // Both names are read before the handle is replaced, so that anything remembered from the
    // first printer would show up as a wrong answer afterwards.
    EXPECT_STREQ(p->getPrinterName(), kPrinter);
    EXPECT_STREQ(p->getConnectionName(), kPrinter);
    // The object does not take over the new handle either: after p is gone, both handles can still
    // be closed by the test.
    p->replaceHandle(second);
    EXPECT_STREQ(p->getPrinterName(), L"Second");
    EXPECT_STREQ(p->getConnectionName(), L"Second");
    p.reset();
    EXPECT_TRUE(ClosePrinter(first));  // neither handle was the object's
    EXPECT_TRUE(ClosePrinter(second));
}

TEST(PrinterHandle, ReleaseClosesAndForgets) {
    addPrinter();
    size_t handles = platform::openHandleCount();
    std::unique_ptr<PrinterHandle> p(PrinterHandle::createByName(kPrinter, 0, nullptr));
    ASSERT_NE(p, nullptr);
    // Asked for before the release, so that there is a name to forget.
    EXPECT_STREQ(p->getConnectionName(), kPrinter);
    p->release();
    EXPECT_EQ(platform::openHandleCount(), handles);
    EXPECT_EQ(p->getPrinterHandle(), nullptr);  // no name left to open
    EXPECT_STREQ(p->getConnectionName(), L"");
    EXPECT_FALSE(p->setPrinterName(nullptr));
    EXPECT_TRUE(p->setPrinterName(kPrinter));
    // The handle is opened on demand from the name, so a released object is usable again as soon
    // as it has one.
    EXPECT_NE(p->getPrinterHandle(), nullptr);
}

// A spooler read of an answer of the given length, its bytes 1, 2, 3, ...: too small a buffer
// gets the length and ERROR_INSUFFICIENT_BUFFER, as the spooler answers.
struct SizedAnswer {
    DWORD length;
    // Counts the reads, which shows whether the first buffer was large enough.
    int calls = 0;
    bool operator()(LPBYTE data, DWORD size, LPDWORD needed) {
        ++calls;
        *needed = length;
        // With a length of 0 this is never true, so an empty answer counts as a successful read
        // here.
        if (size < length) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return false;
        }
        // The values wrap after 255, so byte 255 of a long answer is 0. The test applies the same
        // cast when it compares.
        for (DWORD i = 0; i < length; ++i)
            data[i] = static_cast<BYTE>(i + 1);
        return true;
    }
};

TEST(WinSpool, SizedReadsEndAsLongAsTheAnswerAndCallTwiceOnlyBeyondTheFirstBuffer) {
    // The cases are built around this size, one byte below it, equal to it and one above, because
    // that is where a second call becomes necessary.
    const DWORD first = WinSpool::kFirstReadSize;
    const struct {
        DWORD length;
        bool read;
        int calls;
    } cases[] = {{0, false, 1},    {1, true, 1},         {first - 1, true, 1},
                 {first, true, 1}, {first + 1, true, 2}, {3 * first, true, 2}};
    for (const auto& c : cases) {
        SizedAnswer answer{c.length};
        // Old content of another length must not survive: the buffer has to end up exactly as long
        // as the answer, and empty for a length of 0.
        std::vector<BYTE> buffer(5, 0xEE);
        // Passed by reference so that the calls are counted in this object and not in a copy. For
        // an empty answer readSized returns false although the read itself succeeded.
        EXPECT_EQ(WinSpool::readSized(buffer, std::ref(answer)), c.read) << c.length;
        EXPECT_EQ(answer.calls, c.calls) << c.length;
        ASSERT_EQ(buffer.size(), c.length) << c.length;
        for (DWORD i = 0; i < c.length; ++i)
            ASSERT_EQ(buffer[i], static_cast<BYTE>(i + 1)) << c.length << " at " << i;
    }
}

TEST(RegistryAccess, ACallKeepsThePrinterDirectoryNameUntilItsEndOrAWrite) {
    addPrinter();
    setData(L"common_scope::PrinterDirectoryName", REG_SZ, utf16z(L"first"));
    std::unique_ptr<PrinterHandle> p(PrinterHandle::createByName(kPrinter, 1, nullptr));
    {
        // While this object lives, the directory name is read once and then remembered.
        CallMemo::Scope call;
        EXPECT_EQ(getPrinterDirectoryName(p.get(), nullptr), L"first");
        // Written behind the back of the foundation, so the remembered "first" is still the
        // answer.
        setData(L"common_scope::PrinterDirectoryName", REG_SZ, utf16z(L"second"));
        EXPECT_EQ(getPrinterDirectoryName(p.get(), nullptr), L"first");
        // A write through the foundation, of any value, makes the call read again.
        RegistryAccess registry(p.get(), nullptr, L"PrinterDriverData");
        ASSERT_TRUE(registry.setDword(L"other", 1, L"common_scope"));
        EXPECT_EQ(getPrinterDirectoryName(p.get(), nullptr), L"second");
        // Again a direct write, which drops nothing. That "third" is seen below is due to the end
        // of the scope.
        setData(L"common_scope::PrinterDirectoryName", REG_SZ, utf16z(L"third"));
    }
    EXPECT_EQ(getPrinterDirectoryName(p.get(), nullptr), L"third");
}

TEST(CriticalSectionLock, NullOrDisabledDoesNothingEnabledExcludes) {
    CriticalSectionLock::enter(nullptr);
    CriticalSectionLock::leave(nullptr);
    CriticalSectionLock lock;
    EXPECT_FALSE(lock.isEnabled());
    // No leave follows. If this had really entered the section, the threads below would wait
    // forever.
    CriticalSectionLock::enter(&lock);  // not set up: nothing to leave later
    lock.initialize();
    ASSERT_TRUE(lock.isEnabled());
    // A plain variable on purpose: without exclusion, increments from different threads would
    // overwrite each other and the sum would fall short of 4 * 5000 = 20000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                // Leaves the section at the end of each pass, so the threads take turns.
                CriticalSectionLock::Scope scope(&lock);
                counter = counter + 1;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 20000);
    // Only after the threads have been joined, since none of them may still be using the section.
    lock.destroy();
    EXPECT_FALSE(lock.isEnabled());
}

TEST(RegistryAccess, ValueNamesJoinScopeAndName) {
    EXPECT_EQ(RegistryAccess::makeValueName(L"ui_scope", L"Disable_Auto_Config"),
              L"ui_scope::Disable_Auto_Config");
    // An empty scope adds no "::" either.
    EXPECT_EQ(RegistryAccess::makeValueName(L"", L"Registry_Writable"), L"Registry_Writable");

    addPrinter();
    std::unique_ptr<PrinterHandle> p(PrinterHandle::createByName(kPrinter, 1, nullptr));
    CriticalSectionLock lock;
    lock.initialize();
    RegistryAccess registry(p.get(), &lock, L"PrinterDriverData");
    ASSERT_TRUE(registry.setDword(L"Registry_Writable", 1, L"ui_scope"));
    // Same name, other scope: this must become a second value and leave the 1 under ui_scope
    // alone, as the two reads below confirm.
    ASSERT_TRUE(registry.setDword(L"Registry_Writable", 2, L""));

    // Borrowed from p, which closes it; the test must not.
    HANDLE h = p->getPrinterHandle();
    DWORD v = 0, type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(L"ui_scope::Registry_Writable"), &type,
                              reinterpret_cast<LPBYTE>(&v), 4, &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(v, 1u);
    ASSERT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(L"Registry_Writable"), &type,
                              reinterpret_cast<LPBYTE>(&v), 4, &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(v, 2u);

    // Another key path goes to the Ex calls under that key.
    RegistryAccess ds(p.get(), &lock, L"DsDriver");
    ASSERT_TRUE(ds.setDword(L"n", 5, L"s"));
    ASSERT_EQ(
        GetPrinterDataExW(h, L"DsDriver", L"s::n", &type, reinterpret_cast<LPBYTE>(&v), 4, &needed),
        ERROR_SUCCESS);
    EXPECT_EQ(v, 5u);
    // A variable of its own, since v already holds 5 and would hide a read that stores nothing.
    DWORD read = 0;
    EXPECT_TRUE(ds.getDword(L"n", read, L"s"));
    EXPECT_EQ(read, 5u);
}

TEST(RegistryAccess, ReadsOfEachType) {
    addPrinter();
    setData(L"common_scope::PrinterDirectoryName", REG_SZ, utf16z(L"QIVS_Office_1"));
    setData(L"s::list", REG_MULTI_SZ, utf16MultiSz({L"a", L"b"}));
    // A list of one empty string, which must read back as one empty entry and not as an empty
    // list.
    setData(L"s::empty", REG_MULTI_SZ, utf16MultiSz({L""}));
    setData(L"s::long", REG_SZ, utf16z(L"more than four bytes"));
    setData(L"s::zero", REG_BINARY, {});
    // The text "ab" in UTF-16 with no closing NUL. The reader has to take the length from the size
    // of the data.
    setData(L"s::nonul", REG_SZ, {'a', 0, 'b', 0});

    std::unique_ptr<PrinterHandle> p(PrinterHandle::createByName(kPrinter, 0, nullptr));
    RegistryAccess registry(p.get(), nullptr, L"PrinterDriverData");

    // The old entry must be replaced by the list that is read, not kept in front of it.
    std::vector<std::wstring> list{L"untouched"};
    ASSERT_TRUE(registry.getStringList(L"list", list, L"s"));
    EXPECT_EQ(list, (std::vector<std::wstring>{L"a", L"b"}));
    ASSERT_TRUE(registry.getStringList(L"empty", list, L"s"));
    EXPECT_EQ(list, std::vector<std::wstring>{L""});

    std::wstring text = L"untouched";
    EXPECT_TRUE(registry.getString(L"nonul", text, L"s"));
    EXPECT_EQ(text, L"ab");
    EXPECT_FALSE(registry.getString(L"zero", text, L"s"));  // zero bytes count as missing
    EXPECT_FALSE(registry.getString(L"missing", text, L"s"));
    // Still the result of the last successful read: the two failed ones left the output alone.
    EXPECT_EQ(text, L"ab");
    list = {L"kept"};
    EXPECT_FALSE(registry.getStringList(L"missing", list, L"s"));
    EXPECT_EQ(list, std::vector<std::wstring>{L"kept"});

    // A value of more than four bytes is no DWORD; the output stays as it was.
    DWORD v = 77;
    EXPECT_FALSE(registry.getDword(L"long", v, L"s"));
    EXPECT_FALSE(registry.getDword(L"missing", v, L"s"));
    EXPECT_EQ(v, 77u);

    EXPECT_EQ(getPrinterDirectoryName(p.get(), nullptr), L"QIVS_Office_1");
    addPrinter(L"Bare");
    std::unique_ptr<PrinterHandle> bare(PrinterHandle::createByName(L"Bare", 0, nullptr));
    // A printer without the value gives an empty name, not an error.
    EXPECT_EQ(getPrinterDirectoryName(bare.get(), nullptr), L"");
}

TEST(RegistryAccess, StringsWithTheirNulAndReadsIntoABuffer) {
    addPrinter();
    setData(L"s::zero", REG_BINARY, {});
    std::unique_ptr<PrinterHandle> p(PrinterHandle::createByName(kPrinter, 1, nullptr));
    CriticalSectionLock lock;
    lock.initialize();
    // The two key paths lead to different spooler calls, and both must store and report the same
    // bytes.
    for (const wchar_t* keyPath : {L"PrinterDriverData", L"DsDriver"}) {
        RegistryAccess registry(p.get(), &lock, keyPath);
        // Stored with its NUL, an empty string takes two bytes. That sets it apart from a value
        // with no bytes, which counts as missing.
        ASSERT_TRUE(registry.setString(L"empty", L"", L"s")) << keyPath;
        ASSERT_TRUE(registry.setString(L"name", L"QIVS 4536", L"s")) << keyPath;

        BYTE buffer[64] = {};
        DWORD needed = 0;
        EXPECT_TRUE(registry.getValue(L"empty", buffer, sizeof buffer, &needed, L"s"));
        EXPECT_EQ(needed, 2u) << keyPath;  // the NUL alone
        EXPECT_TRUE(registry.getValue(L"name", buffer, sizeof buffer, &needed, L"s"));
        EXPECT_EQ(std::vector<BYTE>(buffer, buffer + needed), utf16z(L"QIVS 4536")) << keyPath;
        std::wstring text;
        EXPECT_TRUE(registry.getString(L"name", text, L"s"));
        EXPECT_EQ(text, L"QIVS 4536");

        // Too small a buffer: false, with the size the value needs.
        needed = 0;
        // The size was set to 0 just before, so the 20 cannot be left over from the successful
        // read: nine characters and the NUL, two bytes each.
        EXPECT_FALSE(registry.getValue(L"name", buffer, 4, &needed, L"s"));
        EXPECT_EQ(needed, 20u) << keyPath;
        EXPECT_FALSE(registry.getValue(L"missing", buffer, sizeof buffer, &needed, L"s"));

        EXPECT_TRUE(registry.hasValue(L"name", L"s")) << keyPath;
        EXPECT_TRUE(registry.hasValue(L"empty", L"s")) << keyPath;
        EXPECT_FALSE(registry.hasValue(L"missing", L"s")) << keyPath;
    }
    RegistryAccess registry(p.get(), &lock, L"PrinterDriverData");
    EXPECT_FALSE(registry.hasValue(L"zero", L"s"));  // exists, but with no bytes

    RegistryAccess none(nullptr, nullptr, L"PrinterDriverData");
    DWORD needed = 0;
    EXPECT_FALSE(none.setString(L"name", L"x", L"s"));
    // Without a printer even a mere question for the size fails.
    EXPECT_FALSE(none.getValue(L"name", nullptr, 0, &needed, L"s"));
    EXPECT_FALSE(none.hasValue(L"name", L"s"));
    // Opened without write access. The value written in the loop can be found through it, but not
    // changed.
    std::unique_ptr<PrinterHandle> user(PrinterHandle::createByName(kPrinter, 0, nullptr));
    RegistryAccess readOnly(user.get(), nullptr, L"PrinterDriverData");
    EXPECT_FALSE(readOnly.setString(L"name", L"x", L"s"));
    EXPECT_TRUE(readOnly.hasValue(L"name", L"s"));
}

TEST(RegistryAccess, WritesFailWithoutPrinterOrAccess) {
    addPrinter();
    RegistryAccess none(nullptr, nullptr, L"PrinterDriverData");
    DWORD v = 3;
    EXPECT_FALSE(none.setDword(L"x", 1, L"s"));
    EXPECT_FALSE(none.getDword(L"x", v, L"s"));
    EXPECT_EQ(v, 3u);

    std::unique_ptr<PrinterHandle> user(PrinterHandle::createByName(kPrinter, 0, nullptr));
    RegistryAccess registry(user.get(), nullptr, L"PrinterDriverData");
    EXPECT_FALSE(registry.setDword(L"x", 1, L"s"));

    // The object belongs to the test, which deletes it at the end.
    WinSpool* spool = WinSpool::create(user.get(), nullptr);
    ASSERT_NE(spool, nullptr);
    EXPECT_FALSE(spool->setPrinterDataDword(L"x", nullptr));
    std::vector<BYTE> buffer;
    EXPECT_TRUE(spool->getDriverInfo3(buffer));
    // The structure lies at the start of the buffer and its strings are in the same buffer, so
    // pName must be used before the buffer is filled again.
    EXPECT_STREQ(reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data())->pName, kDriver);
    DWORD type = REG_SZ;
    EXPECT_FALSE(spool->getPrinterData(L"missing", &type, buffer));
    // The type may be left out by passing null; the result for a missing value is the same.
    EXPECT_FALSE(spool->getPrinterData(L"missing", nullptr, buffer));
    delete spool;
}

TEST(RegistryAccess, ASecondProcessReadsWhatWasWrittenUnderTheLock) {
    addPrinter();
    CriticalSectionLock lock;
    lock.initialize();
    {
        // The block closes the parent's printer before the fork, so the child starts without an
        // open PrinterHandle and opens its own.
        std::unique_ptr<PrinterHandle> p(PrinterHandle::createByName(kPrinter, 1, nullptr));
        RegistryAccess registry(p.get(), &lock, L"PrinterDriverData");
        ASSERT_TRUE(registry.setDword(L"Disable_Auto_Config", 1, L"ui_scope"));
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        std::unique_ptr<PrinterHandle> p(PrinterHandle::createByName(kPrinter, 0, nullptr));
        RegistryAccess registry(p.get(), nullptr, L"PrinterDriverData");
        DWORD v = 0;
        // A failed EXPECT in the child would be recorded only in the child's memory, so the
        // outcome is gathered here and passed on as the exit code.
        bool ok = registry.getDword(L"Disable_Auto_Config", v, L"ui_scope") && v == 1;
        // And the child's own write is seen by the parent.
        std::unique_ptr<PrinterHandle> w(PrinterHandle::createByName(kPrinter, 1, nullptr));
        RegistryAccess writer(w.get(), &lock, L"PrinterDriverData");
        // Skipped if the read has already failed. The lock was free at the time of the fork, so
        // the child can enter its copy.
        ok = ok && writer.setDword(L"FromChild", 9, L"ui_scope");
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // Waiting comes first: once the child has ended, its write is complete and can be read below.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The exit code has a meaning only if the child ended by itself and not through a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::unique_ptr<PrinterHandle> p(PrinterHandle::createByName(kPrinter, 0, nullptr));
    RegistryAccess registry(p.get(), nullptr, L"PrinterDriverData");
    DWORD v = 0;
    EXPECT_TRUE(registry.getDword(L"FromChild", v, L"ui_scope"));
    EXPECT_EQ(v, 9u);
}
