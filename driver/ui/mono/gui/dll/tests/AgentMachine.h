// The machine of the agent tests: description parameters built in code, a screen context over
// the control machine's dialog, and the places of the components the agents make.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/script/AgentFactory.h"
#include "common/script/DIContainer.h"
#include "driver/ui/mono/gui/dll/DialogUnits.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/tests/AgentParams.h"
#include "driver/ui/mono/gui/dll/tests/ListMachine.h"

namespace guitest {

// Makes a new hash with just the place, in dialog units; it has no screen context, unlike the
// result of params.
inline Params rect(int32_t x, int32_t y, int32_t width, int32_t height) {
    Params r = hash();
    put(r, L"x", x);
    put(r, L"y", y);
    put(r, L"width", width);
    put(r, L"height", height);
    return r;
}

class AgentMachine : public ListMachine {
  protected:
    // The agents hold the components, so they are let go while the dialog of the control machine
    // still exists.
    void TearDown() override {
        agents.clear();
        ControlMachine::TearDown();
    }
    // The base class runs first because window() and the other parts come from it. The storage is
    // copied as it is now: a test that opens one later has to put it into the context itself.
    void SetUp() override {
        ControlMachine::SetUp();
        context->window = window();
        context->metaData = &metaData;
        context->controlIds = ids;
        context->localStorage = storage;
    }
    // A new hash for each call, but with the same context object, so later changes to the context
    // are seen through it.
    Params params() {
        Params p = hash();
        put(p, L"context", object(context, L"ScreenContext"));
        return p;
    }
    // Fields other than these four keep the defaults of GeometryRecord.
    static GeometryRecord at(int32_t x, int32_t y, int32_t width, int32_t height) {
        GeometryRecord g;
        g.x = x;
        g.y = y;
        g.width = width;
        g.height = height;
        return g;
    }
    static RECT placeOf(const std::shared_ptr<GuiComponent>& component, HWND dialog) {
        RECT r{};
        GetWindowRect(component->getHandle(), &r);
        // GetWindowRect answers in screen coordinates; the null source window stands for the
        // screen, and the rectangle is mapped as its two corner points.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    static void expectPlace(const RECT& r, int32_t x, int32_t y, int32_t width, int32_t height) {
        EXPECT_EQ(r.left, DialogUnits::scaleX(x));
        EXPECT_EQ(r.top, DialogUnits::scaleY(y));
        // The size is scaled by itself and not as the difference of two scaled edges, which could
        // round differently.
        EXPECT_EQ(r.right - r.left, DialogUnits::scaleX(width));
        EXPECT_EQ(r.bottom - r.top, DialogUnits::scaleY(height));
    }

    // The agents keep what their components need (coordinators, commands) alive.
    template <class T>
    std::shared_ptr<T> componentOf(const std::shared_ptr<AgentFactory>& agent) {
        if (!agent)
            return nullptr;
        agents.push_back(agent);
        // The component is cast back to GuiComponent first and then checked for T at run time, so
        // an agent that makes another kind gives null.
        auto component = std::static_pointer_cast<GuiComponent>(agent->getComponent());
        return std::dynamic_pointer_cast<T>(component);
    }

    using Create = std::shared_ptr<AgentFactory> (*)(const std::wstring&, const Params&);
    // The group the agent of the item makes, shown as the dialog's root.
    std::shared_ptr<GuiContainer> shownGroup(Create create, const std::wstring& name,
                                             const Params& p) {
        auto group = componentOf<GuiContainer>(create(name, p));
        if (group) {
            // The group becomes the dialog's root before it is shown. An item that makes no group
            // leaves the old root in place.
            screen.root = group;
            group->show();
        }
        return group;
    }
    template <class T>
    static std::shared_ptr<T> child(const std::shared_ptr<GuiContainer>& group, const wchar_t* type,
                                    const std::wstring& name = L"") {
        // A null group gives a null child, so a test can check just the last result of a chain.
        return std::dynamic_pointer_cast<T>(group ? group->findComponent(type, name) : nullptr);
    }

    std::vector<std::shared_ptr<AgentFactory>> agents;
    std::shared_ptr<ScreenContext> context = std::make_shared<ScreenContext>();
};

}  // namespace guitest
