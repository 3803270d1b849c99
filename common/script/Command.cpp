/*
 * Appending recurses to the tail of the chain; execution follows the same links until a step
 * fails.
 */
#include "common/script/Command.h"

void Command::append(const std::shared_ptr<Command>& next) {
    if (!next)
        return;
    if (next_)
        next_->append(next);
    else
        next_ = next;
}

bool Command::execute() {
    const bool succeeded = doExecute();
    if (succeeded && next_)
        return next_->execute();
    return succeeded;
}
