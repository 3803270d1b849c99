// What tells the plug-in's four list dialogs apart: their names, layout folder, store item and
// wording prefix, and the few rules in which one family differs from the others.
#pragma once

struct ListDialogKind {
    const wchar_t* dialogName;    // event 302's name, the layout's name and the caption key
    const wchar_t* layoutFolder;  // in the plug-in's local storage
    const wchar_t* storeType;     // the store item's description type
    const wchar_t* storeItem;     // the store item's name, as the layouts refer to it
    const wchar_t* prefix;        // of the entry features and the wording keys
    const wchar_t* classPrefix;   // of the coordinators' type names
    const wchar_t* addButtonType;
    const wchar_t* updateButtonType;
    bool sparesPositions;  // a pick, add or update leaves the four position values alone
    bool utilityItems;     // the utility texts and the configuration image are registered
    bool luaCommand;       // the "doLua" command is registered
    // Colour profiles: entries are named "mcp_" and the typed name, user entries are told by
    // their type "users", a dialog without selection counts its filled fields as edits, and
    // deleting the last entry clears the fields.
    bool profiles;
};

inline constexpr ListDialogKind kTextWatermarkList{L"dialog_watermark",
                                                   L"plugin/watermark/gui/layout",
                                                   L"WATREMARK::OBJECT::STORE",
                                                   L"watermark_store",
                                                   L"pwmk",
                                                   L"Watermark",
                                                   L"Gui::PushButton::Add",
                                                   L"Gui::PushButton::Update",
                                                   true,
                                                   true,
                                                   false,
                                                   false};

inline constexpr ListDialogKind kImageWatermarkList{L"dialog_imagewatermark",
                                                    L"plugin/imagewatermark/gui/layout",
                                                    L"IMGWATREMARK::OBJECT::STORE",
                                                    L"imgwatermark_store",
                                                    L"piw",
                                                    L"ImageWatermark",
                                                    L"Gui::PushButton::ImgWmkAdd",
                                                    L"Gui::PushButton::ImgWmkUpdate",
                                                    false,
                                                    true,
                                                    true,
                                                    false};

inline constexpr ListDialogKind kOverlayWatermarkList{L"dialog_overlaywatermark",
                                                      L"plugin/overlaywatermark/gui/layout",
                                                      L"OVLWATERMARK::OBJECT::OVLSTORE",
                                                      L"overlaywatermark_store",
                                                      L"pow",
                                                      L"OverlayWatermark",
                                                      L"Gui::PushButton::OvlWmkAdd",
                                                      L"Gui::PushButton::OvlWmkUpdate",
                                                      false,
                                                      false,
                                                      true,
                                                      false};

inline constexpr ListDialogKind kColorProfileList{L"dialog_managedcolorprofile",
                                                  L"plugin/managedcolorprofile/gui/layout",
                                                  L"COLORPROFILE::OBJECT::STORE",
                                                  L"colorprofile_store",
                                                  L"pcp",
                                                  L"ManagedColorProfile",
                                                  L"Gui::PushButton::McpAdd",
                                                  L"Gui::PushButton::McpUpdate",
                                                  false,
                                                  false,
                                                  true,
                                                  true};
