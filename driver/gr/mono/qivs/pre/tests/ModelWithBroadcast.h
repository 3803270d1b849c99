// A settings model that hands every object of another model over but the broadcast
// dispatcher, which is the test's own.
#pragma once

#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"

// Each getter but one forwards at call time, so nothing is cached and the wrapped model must
// outlive this object. Its own dispatcher can still be reached by asking that model directly.
class ModelWithBroadcast : public MetaDataIF {
  public:
    ModelWithBroadcast(MetaDataIF* model, BroadcastHookIF* broadcast)
        : model_(model), broadcast_(broadcast) {}
    CapsDBIF* getCapsDB() override { return model_->getCapsDB(); }
    LangDB* getLangDB() override { return model_->getLangDB(); }
    PaperDB* getPaperDB() override { return model_->getPaperDB(); }
    DeviceDBIF* getDeviceDB() override { return model_->getDeviceDB(); }
    HelpDB* getHelpDB() override { return model_->getHelpDB(); }
    MediaTypeDB* getMediaTypeDB() override { return model_->getMediaTypeDB(); }
    FeatureHookIF* getFeatureHook() override { return model_->getFeatureHook(); }
    DialogHookIF* getDialogHook() override { return model_->getDialogHook(); }
    BroadcastHookIF* getBroadcastHook() override { return broadcast_; }
    UiEventHookIF* getUiEventHook() override { return model_->getUiEventHook(); }
    DriverContext* getContext() override { return model_->getContext(); }

  private:
    // Neither pointer is freed here, so ownership lies elsewhere: RecordingModel, for one, keeps
    // the model in its own unique_ptr and passes itself as the dispatcher.
    MetaDataIF* model_;
    BroadcastHookIF* broadcast_;
};
