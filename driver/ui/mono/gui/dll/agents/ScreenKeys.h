// The commands that Enter and Esc in a read-only text run when its item names the screen: the
// screen's OK and Cancel. Both stay empty without a screen.
#pragma once

#include <memory>

#include "common/script/Command.h"
#include "common/script/DISet.h"

struct ScreenKeyCommands {
    std::shared_ptr<Command> enter;
    std::shared_ptr<Command> escape;
};

ScreenKeyCommands screenKeyCommands(const std::shared_ptr<DI::Set::Hash>& params);
