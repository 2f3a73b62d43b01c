#pragma once
// Assertions that name the source file, the line and the failed expression. A failed
// assertion is reported through the message sink as an internal error and the code goes on.
#include "lumcommon_source/LumFormat.h"

void LumAssertFailed(const char* pszFile, int nLine, const char* pszExpression);

#define LUM_ASSERT(expr) \
    ((expr) ? static_cast<void>(0) : LumAssertFailed(__FILE__, __LINE__, #expr))
