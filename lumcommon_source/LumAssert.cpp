/*
 * Formats the failed expression and its place into one flushed error message, then returns to the
 * caller.
 */
#include "lumcommon_source/LumAssert.h"

#include "lumcommon_source/LumSysApp.h"

void LumAssertFailed(const char* pszFile, int nLine, const char* pszExpression)
{
    LumSysApp::SendMessage(FormatString("<error>[INTERNAL ERROR - assertion failed] %s(%d): %s\n<flush>", pszFile,
                                        nLine, pszExpression));
}
