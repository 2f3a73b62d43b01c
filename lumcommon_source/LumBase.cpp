#include "lumcommon_source/LumBase.h"

#include <cstring>

#include "lumcommon_source/LumSysApp.h"

namespace {

std::unique_ptr<char[]> CopyName(const char* pszName)
{
    if (pszName == nullptr || *pszName == '\0')
        return nullptr;
    const size_t n = std::strlen(pszName);
    std::unique_ptr<char[]> copy(new char[n + 1]);
    std::memcpy(copy.get(), pszName, n + 1);
    return copy;
}

} // namespace

LumBase::LumBase() = default;

LumBase::LumBase(const LumBase& other) : m_pszName(CopyName(other.m_pszName.get())) {}

LumBase& LumBase::operator=(const LumBase& other)
{
    if (this != &other)
        m_pszName = CopyName(other.m_pszName.get());
    return *this;
}

LumBase::~LumBase() = default;

std::string LumBase::GetName() const
{
    return std::string(GetStoredName());
}

bool LumBase::IsNamed(std::string_view name) const
{
    return name == GetStoredName();
}

bool LumBase::SetName(const std::string& name)
{
    m_pszName = CopyName(name.c_str());
    return true;
}

void LumBase::ClearPropertyChanges() {}

void LumBase::PrintTagged(const char* pszTag, const char* pszFormat, va_list args) const
{
    std::string text = pszTag;
    text += GetName();
    if (pszFormat != nullptr && *pszFormat != '\0')
    {
        text += " - ";
        text += FormatStringV(pszFormat, args);
    }
    if (text.empty() || text.back() != '\n')
        text += '\n';
    text += "<flush>";
    LumSysApp::SendMessage(text);
}

void LumBase::PrintError(const char* pszFormat, ...) const
{
    va_list args;
    va_start(args, pszFormat);
    PrintTagged("<error>", pszFormat, args);
    va_end(args);
}

void LumBase::PrintWarning(const char* pszFormat, ...) const
{
    va_list args;
    va_start(args, pszFormat);
    PrintTagged("<warning>", pszFormat, args);
    va_end(args);
}
