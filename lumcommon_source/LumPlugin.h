#pragma once
// Third link of the object chain: type id and type name, the XML save and load hooks and the
// process-wide plug-in list. Never instantiated by itself.
#include <string>
#include <vector>

#include "lumcommon_source/LumSandboxIcon.h"

class LumMasterXMLInterface;

class LumPlugin : public LumSandboxIcon
{
public:
    LumPlugin();
    ~LumPlugin() override;

    std::string GetIconLabel() const override;

    // Every concrete class answers its own fixed identifier and type name ("Branch", "Tree").
    virtual LumTypeId GetTypeId() const = 0;
    virtual std::string GetTypeName() const = 0;

    // Write and read the object at the interface's cursor; the caller sets and restores it.
    virtual void SaveXml(LumMasterXMLInterface& xml);
    virtual void LoadXml(LumMasterXMLInterface& xml);

    // The one process-wide plug-in list; nothing in the system adds to it.
    virtual std::vector<LumPlugin*>& GetPluginList();
};
