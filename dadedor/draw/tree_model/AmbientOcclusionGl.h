#pragma once
// The GL context that CTreeModel::ComputeAmbientOcclusion renders its depth views in.
class QGLFormat;
class QGLWidget;

struct SOcclusionContext
{
    // The off-screen pixel buffer's format; null: the default format.
    const QGLFormat* m_pFormat = nullptr;
    // The widget whose context the buffer shares, or renders a framebuffer object in; may be null.
    QGLWidget* m_pShare = nullptr;
};
