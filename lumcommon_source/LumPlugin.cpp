/*
 * Supplies defaults for plug-in objects: the type name serves as icon label and the XML hooks do
 * nothing.
 */
#include "lumcommon_source/LumPlugin.h"

LumPlugin::LumPlugin() = default;
LumPlugin::~LumPlugin() = default;

std::string LumPlugin::GetIconLabel() const { return GetTypeName(); }

void LumPlugin::SaveXml(LumMasterXMLInterface&) {}
void LumPlugin::LoadXml(LumMasterXMLInterface&) {}

std::vector<LumPlugin*>& LumPlugin::GetPluginList()
{
    static std::vector<LumPlugin*> s_plugins;
    return s_plugins;
}
