/*
 * Keeps a name either as an owned new[] copy or as a borrowed pointer, with one flag telling
 * which. Copying, renaming and destruction all consult that flag, and a name is replaced by
 * releasing the old one through ReleaseName and then storing the new pointer. The message
 * functions gather tag, name and text into one string, so each message reaches the sink in a
 * single call.
 */
#include "lumcommon_source/LumBase.h"

#include <cstring>

#include "lumcommon_source/LumSysApp.h"

namespace {

// A new[] copy of the text, or null for null or empty text.
char* CopyName(const char* pszName)
{
    if (pszName == nullptr || *pszName == '\0')
        return nullptr;
    const size_t n = std::strlen(pszName);
    char* pszCopy = new char[n + 1];
    std::memcpy(pszCopy, pszName, n + 1);
    return pszCopy;
}

} // namespace

LumBase::LumBase() = default;

LumBase::LumBase(const LumBase& other)
    : m_pszName(other.m_bSharedName ? other.m_pszName : CopyName(other.m_pszName)),
      m_bSharedName(other.m_bSharedName)
{
}

LumBase& LumBase::operator=(const LumBase& other)
{
    if (this != &other)
    {
        // Copying before the release means that a failed allocation leaves this object with its
        // old name.
        char* pszCopy = other.m_bSharedName ? nullptr : CopyName(other.m_pszName);
        ReleaseName();
        m_pszName = other.m_bSharedName ? other.m_pszName : pszCopy;
        m_bSharedName = other.m_bSharedName;
    }
    return *this;
}

LumBase::~LumBase()
{
    ReleaseName();
}

void LumBase::ReleaseName()
{
    // Borrowed text is left alone. Clearing both fields afterwards makes a second release
    // harmless.
    if (!m_bSharedName)
        delete[] m_pszName;
    m_pszName = nullptr;
    m_bSharedName = false;
}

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
    // The copy first: the text may be the object's own name.
    char* pszCopy = CopyName(name.c_str());
    ReleaseName();
    // ReleaseName has cleared the shared flag, so the new copy counts as owned.
    m_pszName = pszCopy;
    return true;
}

void LumBase::ShareName(LumSharedName name)
{
    ReleaseName();
    if (name.m_pszText != nullptr && *name.m_pszText != '\0')
    {
        m_pszName = name.m_pszText;
        m_bSharedName = true;
    }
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
