// Kept apart from GLEW: Qt's context header may not follow glew.h.
#include "lumcommon_source/gl/LumShareGroup.h"

#include <QtGui/QOpenGLContext>

const void* LumCurrentShareGroup()
{
    const QOpenGLContext* pContext = QOpenGLContext::currentContext();
    return pContext != nullptr ? pContext->shareGroup() : nullptr;
}

void LumWhenShareGroupGone(const void* pGroup, std::function<void()> fnGone)
{
    if (pGroup == nullptr)
        return;
    const auto* pObject = static_cast<const QOpenGLContextGroup*>(pGroup);
    QObject::connect(pObject, &QObject::destroyed, std::move(fnGone));
}
