// What the component container creates for a description item: an agent that builds the
// item's component from its name and parameters, keeps what it built alive, and links it to
// the other items once all of them exist. One create function per description type makes the
// agents of that type.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "common/script/DISet.h"

class AgentFactory {
  public:
    virtual ~AgentFactory();
    // The object the item stands for; its type is what the item's type name says.
    virtual std::shared_ptr<void> getComponent() = 0;
    // Runs once per build, after every item of the description was created.
    virtual void link(const std::shared_ptr<DI::Set::Hash>& params) = 0;
    virtual void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) = 0;

    // Keeps a non-empty object until the agent goes (the last held released first).
    template <class T>
    std::shared_ptr<T> hold(const std::shared_ptr<T>& object) {
        if (object)
            held_.push_back(object);
        return object;
    }

  private:
    std::deque<std::shared_ptr<void>> held_;
};

// Makes the agent of one item, which has built its component already; may answer none.
using ComponentFactory = std::function<std::shared_ptr<AgentFactory>(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params)>;
