// The one place where an operation's components are made and wired to the call's references.
// Each product is the caller's to delete; null when it cannot be made.
#pragma once

class GuiIF;
class LiteDelegateIF;
class MetaDataIF;
class PrivateInformationUIInterface;
class ValidationIF;

class ComponentFactoryIF {
  public:
    virtual ~ComponentFactoryIF() = default;
    virtual MetaDataIF* createMetaData() = 0;
    virtual GuiIF* createGui(MetaDataIF* metadata, LiteDelegateIF* delegate) = 0;
    virtual ValidationIF* createValidation(MetaDataIF* metadata) = 0;
    virtual PrivateInformationUIInterface* createPrivateInformationUI() = 0;
};
