#pragma once
// The application object of the benchmarks that build and export sample models: numbered ids,
// batch mode, paths as they stand; "<error>" messages are kept for the skip messages, the rest
// dropped; curve properties come from the program's factory (material rows). Made on first use; call it before making any model, so that it outlives them.
#include <cstdint>
#include <string>

#include "dadedor/generation/Generator.h"
#include "lumcommon_source/LumSysApp.h"

class CBenchApp : public LumSysApp
{
public:
    CBenchApp() : LumSysApp(this) {}
    void NewUniqueId(LumGuid& guid) override { guid.m_uiData1 = ++m_uiIds; }
    void OutputMessage(const std::string& text) override
    {
        if (text.find("<error>") != std::string::npos)
            m_sErrors += text;
    }
    bool IsBatchMode() override { return true; }
    std::string MakeRelativePath(const std::string& path) override { return path; }
    std::string MakeAbsolutePath(const std::string& path) override { return path; }
    LumProperty* CreateCurveProperty(LumPropertyContainer* pContainer, const std::string& name, bool bSave) override
    {
        return CreateCurvePropertyIn(pContainer, name, bSave);
    }

    uint32_t m_uiIds = 0;
    std::string m_sErrors;
};

inline CBenchApp& App()
{
    static CBenchApp s_app;
    return s_app;
}
