/*
 * Empties an agent's held objects from the back, since the deque's own destructor promises no
 * order.
 */
#include "common/script/AgentFactory.h"

AgentFactory::~AgentFactory() {
    while (!held_.empty())
        held_.pop_back();
}
