#pragma once
// A sample of tests/data/models drawn in a ModelDrawHost: read with the host's context current,
// computed (with a given thread count), its render caches built and uploaded and the host's
// camera framed on its drawn bounds; with the reference pictures and the pixel counts the
// drawing tests take. Only for *_gl.cpp files.
#include <omp.h>

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <string>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/ModelDrawHost.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/ThreadCount.h"

struct SDrawnSample
{
    // nThreads 0: the runtime's thread count. bLoaded: read and computed.
    SDrawnSample(ModelDrawHost& host, const std::string& name, int nThreads = 0)
    {
        host.Gl().MakeCurrent();
        if (!document.Load(std::string(SYLVA_SOURCE_DIR) + "/tests/data/models/" + name))
            return;
        {
            const SylvaThreadCount threads(nThreads > 0 ? nThreads : omp_get_max_threads());
            bLoaded = Model().Compute();
            Model().UpdateRenderCaches(0, false);
        }
        host.FrameBounds(Model().GetDrawState().m_sStatistics.GetBounds());
    }
    CTreeModel& Model() { return document.GetModel(); }
    // The first generator of that name; nullptr when there is none.
    CGenerator* Generator(const std::string& name)
    {
        for (CGenerator* pGenerator : Model().GetGenerators())
            if (pGenerator->GetName() == name)
                return pGenerator;
        return nullptr;
    }
    CTreeDocument document;
    bool bLoaded = false;
};

// A reference picture of tests/data/model_drawing.
inline std::string ModelDrawingReference(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/model_drawing/" + name + ".png";
}

// The pixels of the picture that pass the test.
inline int CountPixels(const QImage& image, bool (*pfnTest)(QRgb))
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += pfnTest(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// The yellow of the selection highlight.
inline bool IsSelectionYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; }

// Drawing tests start and end outside the edit modes.
class DrawnSampleTest : public ::testing::Test
{
protected:
    void SetUp() override { RecordingSysApp::Get().m_nEditMode = 0; }
    void TearDown() override { RecordingSysApp::Get().m_nEditMode = 0; }
};
