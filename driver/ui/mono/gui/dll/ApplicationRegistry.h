// The settings models of a group of screens under integer ids, held weakly, so that a model
// that changed a value can have the others of its group refresh.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>

#include "driver/ui/mono/gui/dll/IdPool.h"

class Application;

class ApplicationRegistry {
  public:
    ApplicationRegistry() : ids_(0, std::numeric_limits<int32_t>::max(), -1, 0) {}
    virtual ~ApplicationRegistry() = default;
    ApplicationRegistry(const ApplicationRegistry&) = delete;
    ApplicationRegistry& operator=(const ApplicationRegistry&) = delete;

    // Id -1 draws a new one; an id present already keeps its model. Answers the id.
    virtual int32_t add(const std::shared_ptr<Application>& model, int32_t id);
    virtual void remove(int32_t id);
    // refresh(false, reload) of every other live model, in ascending id order.
    virtual void broadcast(int32_t sender, bool reload);
    // Every live model, the sender too, fetches fresh records on its next lookup.
    virtual void markAllForRefresh();

  private:
    std::map<int32_t, std::weak_ptr<Application>> models_;
    IdPool ids_;
};
