#pragma once
// The application's one clipboard for model objects, shared by every document.
#include "lumcommon_source/LumMasterXMLInterface.h"

// The clipboard document; no document until the first copy. A copy replaces all of it.
extern LumMasterXMLInterface g_xmlClipboard;
// The last copy wrote exactly one generator and nothing else.
extern bool g_bClipboardSingleGenerator;
