#include "lumcommon_source/LumImageMessages.h"

#include <cstdarg>
#include <cstdio>

#include <FreeImage.h>
#include <tiffio.h>

namespace
{
thread_local std::string t_sLastMessage;

// C callbacks: nothing may throw out of them.
void Keep(const char* pszModule, const char* pszText) noexcept
{
    try
    {
        t_sLastMessage.clear();
        if (pszModule != nullptr && *pszModule != '\0')
            t_sLastMessage = std::string(pszModule) + ": ";
        t_sLastMessage += pszText != nullptr ? pszText : "";
    }
    catch (...)
    {
        t_sLastMessage.clear();
    }
}

void OnFreeImageMessage(FREE_IMAGE_FORMAT, const char* pszMessage)
{
    Keep(nullptr, pszMessage);
}

void OnTiffMessage(const char* pszModule, const char* pszFormat, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, pszFormat != nullptr ? pszFormat : "", args);
    Keep(pszModule, text);
}
}  // namespace

void LumRouteImageLibraryMessages()
{
    FreeImage_SetOutputMessage(&OnFreeImageMessage);
    // FreeImage leaves the TIFF library's own handlers in place, which print to standard
    // error (a warning line per unknown metadata tag of every TIFF file read).
    TIFFSetErrorHandler(&OnTiffMessage);
    TIFFSetWarningHandler(&OnTiffMessage);
}

std::string LumLastImageLibraryMessage()
{
    return t_sLastMessage;
}

void LumClearImageLibraryMessage()
{
    t_sLastMessage.clear();
}
