// The work both device-information updaters share: the categories, information blocks and
// function information of the PMDev functions, read into the model's keywords through the
// key tables. Channel is DeviceCommSession (the device-communication library) or
// ManagementDll (the device-management library); both take the same arguments and answer 0
// for success. Tray is the library's tray record (PMDevTray_S or PMDevManagementTray_S).
//
// Every block is released before an operation returns. A null block, record, list or text
// pointer in what the library hands back counts as nothing read there; it is never followed.
#pragma once

#include <MakerDeviceLibraries.h>

#include <string>
#include <type_traits>
#include <vector>

#include "driver/capsdb/capsdb/DeviceKeyTables.h"
#include "driver/capsdb/capsdb/SettingsEntry.h"
#include "driver/capsdb/capsdb/StringUtil.h"

template <typename Channel, typename Tray>
class DeviceInfoReader {
  public:
    explicit DeviceInfoReader(Channel* channel) : channel_(channel) {}

    // Presets of the categories and function categories asked.
    static constexpr DWORD kGeneral = 0x1;
    static constexpr DWORD kTrays = 0x2;
    static constexpr DWORD kOptions = 0x40;
    static constexpr DWORD kGenericOptions = 0x80;
    static constexpr DWORD kColor = 0x100;
    static constexpr DWORD kPlugins = 0x800;
    static constexpr DWORD kFunctions = 0x4;
    static constexpr DWORD kSecurity = 0x400;
    static constexpr DWORD kInfoLevel = 4;
    static constexpr DWORD kFunctionsLevel = 3;
    static constexpr DWORD kSecurityLevel = 1;

    bool getTrayPapers(std::vector<SettingsEntry>* list) {
        if (!list)
            return false;
        InfoBlock info(channel_, kTrays);
        if (!info.read())
            return false;
        std::vector<SettingsEntry> found;
        for (const void* entry : entriesOf(info.block()->trays))
            appendTray(*static_cast<const Tray*>(entry), found);
        list->insert(list->end(), found.begin(), found.end());
        return true;
    }

    std::vector<DWORD> getOptions(bool generic) {
        InfoBlock info(channel_, generic ? kGenericOptions : kOptions);
        std::vector<DWORD> codes;
        if (!info.read())
            return codes;
        const PMDevList_S* list = generic ? info.block()->genericOptions : info.block()->options;
        for (const void* entry : entriesOf(list))
            codes.push_back(static_cast<const PMDevOption_S*>(entry)->code);
        return codes;
    }

    std::vector<std::wstring> getInstalledPlugins() {
        InfoBlock info(channel_, kPlugins);
        std::vector<std::wstring> names;
        const PMDevPluginList_S* plugins = info.read() ? info.block()->plugins : nullptr;
        if (!plugins || !plugins->entries)
            return names;
        for (DWORD i = 0; i < plugins->count; ++i) {
            const auto* plugin = static_cast<const PMDevPlugin_S*>(plugins->entries[i]);
            if (plugin && plugin->status == 1 && plugin->name)
                names.push_back(capsdb::StringUtil::toWide(plugin->name));
        }
        return names;
    }

    BYTE getSecurityPrint() {
        FunctionBlock function(channel_, kSecurity, kSecurityLevel);
        if (!function.read())
            return 0;
        const auto* security = static_cast<const PMDevFuncInfo1_S*>(function.block())->security;
        return security && security->state != 1 ? 1 : 0;
    }

    // The text becomes empty only when the category cannot be asked.
    bool getMemorySize(std::wstring* size) {
        InfoBlock info(channel_, kGeneral);
        if (!info.askCategory()) {
            if (size)
                size->clear();
            return false;
        }
        if (!info.readBlock() || !info.block()->general || !size)
            return false;
        *size = capsdb::StringUtil::toWide(lookupMemorySize(info.block()->general->memorySize));
        return true;
    }

    // The three questions below leave the code as the caller set it when they were answered;
    // a category that cannot be asked gives 2, a block that cannot be read its read's code
    // (1 temporary, else 2), so a failed read never passes for an answer.
    std::wstring getModelName(int32_t* code) {
        InfoBlock info(channel_, kGeneral);
        if (!info.askCategory()) {
            setCode(code, 2);
            return std::wstring();
        }
        if (!info.readBlock() || !info.block()->general || !info.block()->general->modelName) {
            setCode(code, info.failure());
            return std::wstring();
        }
        return capsdb::StringUtil::toWide(info.block()->general->modelName);
    }

    std::wstring getColorMode(int32_t* code) {
        InfoBlock info(channel_, kColor);
        if (!info.askCategory()) {
            setCode(code, 2);
            return L"monochrome";
        }
        if (!info.readBlock() || !info.block()->color) {
            setCode(code, info.failure());
            return L"monochrome";
        }
        return info.block()->color->colorants > 3 ? L"color" : L"monochrome";
    }

    bool hasPclXlEmulation(int32_t* code) {
        FunctionBlock function(channel_, kFunctions, kFunctionsLevel);
        if (!function.askCategory()) {
            setCode(code, 2);
            return false;
        }
        if (!function.readBlock()) {
            setCode(code, function.failure());
            return false;
        }
        const auto* list = static_cast<const PMDevFuncInfo3_S*>(function.block())->functions;
        for (const void* entry : entriesOf(list)) {
            const char* name = static_cast<const PMDevFunction_S*>(entry)->name;
            if (name && std::string(name) == "PCL XL Emulation")
                return true;
        }
        return false;
    }

  private:
    // A category and its information block, released when the object goes.
    class InfoBlock {
      public:
        InfoBlock(Channel* channel, DWORD preset) : channel_(channel), category_(preset) {}
        ~InfoBlock() {
            if (block_)
                channel_->freeInfo(block_, kInfoLevel);
        }
        InfoBlock(const InfoBlock&) = delete;
        InfoBlock& operator=(const InfoBlock&) = delete;

        bool askCategory() { return channel_->getCategory(0, &category_) == 0; }
        bool readBlock() {
            void* block = nullptr;
            result_ = channel_->getInfo(category_, 0, kInfoLevel, 0, &block);
            block_ = result_ == 0 ? static_cast<PMDevInfo_S*>(block) : nullptr;
            return block_ != nullptr;
        }
        bool read() { return askCategory() && readBlock(); }
        const PMDevInfo_S* block() const { return block_; }
        // The code of a read that gave nothing usable: 1 temporary, else 2.
        int32_t failure() const { return result_ == 1 ? 1 : 2; }

      private:
        Channel* channel_;
        DWORD category_;
        DWORD result_ = 0;
        PMDevInfo_S* block_ = nullptr;
    };

    // A function category and its information block of one level.
    class FunctionBlock {
      public:
        FunctionBlock(Channel* channel, DWORD preset, DWORD level)
            : channel_(channel), category_(preset), level_(level) {}
        ~FunctionBlock() {
            if (block_)
                channel_->freeFuncInfo(block_, level_);
        }
        FunctionBlock(const FunctionBlock&) = delete;
        FunctionBlock& operator=(const FunctionBlock&) = delete;

        bool askCategory() { return channel_->getFuncCategory(0, &category_) == 0; }
        bool readBlock() {
            void* block = nullptr;
            result_ = channel_->getFuncInfo(category_, 0, level_, 0, &block);
            block_ = result_ == 0 ? block : nullptr;
            return block_ != nullptr;
        }
        bool read() { return askCategory() && readBlock(); }
        const void* block() const { return block_; }
        int32_t failure() const { return result_ == 1 ? 1 : 2; }

      private:
        Channel* channel_;
        DWORD category_;
        DWORD level_;
        DWORD result_ = 0;
        void* block_ = nullptr;
    };

    static void setCode(int32_t* code, int32_t value) {
        if (code)
            *code = value;
    }

    // The non-null entries of a list, in order; none for a missing list.
    static std::vector<const void*> entriesOf(const PMDevList_S* list) {
        std::vector<const void*> entries;
        if (!list || !list->entries)
            return entries;
        for (DWORD i = 0; i < list->count; ++i) {
            if (list->entries[i])
                entries.push_back(list->entries[i]);
        }
        return entries;
    }

    static const BYTE* customBitmapOf(const Tray& tray) {
        if constexpr (std::is_same_v<Tray, PMDevTray_S>)
            return tray.customBitmap;
        else
            return nullptr;
    }

    // One entry per tray keyword of the tray's name.
    static void appendTray(const Tray& tray, std::vector<SettingsEntry>& list) {
        if (!tray.name)
            return;
        const PaperKey paper =
            lookupPaperSize(tray.flags, tray.firstDimension, tray.secondDimension);
        const std::string media =
            resolveMediaType(tray.mediaType, tray.mediaBitmap, customBitmapOf(tray));
        for (const std::string& keyword : lookupTrayName(tray.name)) {
            SettingsEntry entry;
            entry.tray = capsdb::StringUtil::toWide(keyword);
            entry.paperSize = capsdb::StringUtil::toWide(paper.first);
            entry.feedDirection = capsdb::StringUtil::toWide(paper.second);
            entry.mediaType = capsdb::StringUtil::toWide(media);
            entry.flag = (tray.flags & 1) != 0;
            list.push_back(entry);
        }
    }

    Channel* channel_;
};
