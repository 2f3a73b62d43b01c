#pragma once
// CTextureStreamer: loads material textures on a worker thread. The asset library hands it one
// STextureLoadRequest per texture pair of a material (a colour image and a second image whose
// chosen channel becomes alpha) and gives the material a 16 x 16 flat placeholder at once; the
// worker reads both files with FreeImage, brings them to one power-of-two size, packs them into
// one BGRA chain with its mip levels and measures the alpha. Finished records wait in a result
// queue until the GUI thread takes them (TakeLoadedTexture); the worker announces each one with
// TextureLoaded(), which reaches TextureDone() queued, on the GUI thread.
//
// Threads: the object lives on the GUI thread; requests, progress, taking results and
// destruction happen there. The pending and result queues each have their own mutex and no code
// holds both. A load spreads its resampling and row loops over the OpenMP threads; its results
// do not depend on their number.
#include <QtCore/QMutex>
#include <QtCore/QThread>

#include <cstdint>
#include <list>
#include <string>

// A request going in, and the same record coming back as a result.
struct STextureLoadRequest
{
    int32_t m_nMaterialId = 0;
    int32_t m_nPairIndex = 0;       // 0 Color+Opacity, 1 Normal+Gloss (a normal map), 2-4 the others
    int32_t m_nSizeCap = 0;         // the largest side in texels; 0 = no cap
    int32_t m_nColorMapSlot = -1;
    std::string m_sColorFile;       // empty: no colour image
    float m_fColorWidth = 0.0f;
    float m_fColorHeight = 0.0f;
    bool m_bColorFailed = false;
    int32_t m_nAlphaMapSlot = -1;
    std::string m_sAlphaFile;       // empty: no alpha image
    int32_t m_nAlphaChannel = 1;    // 1 red, 2 green, 3 blue, 4 alpha, else luminance
    float m_fAlphaWidth = 0.0f;
    float m_fAlphaHeight = 0.0f;
    float m_fAlphaMin = 0.0f;
    float m_fAlphaMax = 0.0f;
    float m_fAlphaAverage = 0.0f;
    bool m_bAlphaFailed = false;
    float m_fWidth = 0.0f;          // size of the chain's top level
    float m_fHeight = 0.0f;
    // The chain: levels one after another, level 0 first, BGRA texels (blue in the low byte),
    // rows bottom-up. new[]-allocated and owned by whoever holds the record; null when none.
    uint32_t* m_puiPixels = nullptr;
    bool m_bLoaded = false;

    // The number of non-empty file names.
    int FileCount() const { return (m_sColorFile.empty() ? 0 : 1) + (m_sAlphaFile.empty() ? 0 : 1); }
};

class CTextureStreamer : public QThread
{
    Q_OBJECT

public:
    // A loaded chain never has a side above this many texels.
    static constexpr int kMaxSide = 16384;

    CTextureStreamer();
    // Drops pending requests, waits for the current load and frees the unclaimed results.
    ~CTextureStreamer() override;

    // bImmediate loads into the caller's record at once. Otherwise a request naming a file is
    // queued as a copy (the worker starts when it is not running); one naming no file loses its
    // chain. A record left without a chain gets the placeholder: 16 x 16 down to 1 x 1 flat
    // normals (pair 1) or opaque white.
    void RequestTexture(STextureLoadRequest& request, bool bImmediate);
    // Moves the oldest finished record into out (the caller then owns its chain); false when
    // none waits.
    bool TakeLoadedTexture(STextureLoadRequest& out);
    // With pfProgress: 1 - 2n / (n + 100) for n queued requests, held to 0..1. Returns whether
    // the worker runs.
    bool GetProgress(float* pfProgress);
    static float ProgressForQueued(size_t uiQueued);
    // Loads the record's files into a new chain (freeing the old one). Never fails: missing or
    // unreadable files set their failed flag and the chain uses the default colour or alpha.
    static void LoadTexture(STextureLoadRequest& request);

signals:
    void TextureLoaded();

private slots:
    // GUI thread: asks for a view update and, unless in batch mode, for the material previews
    // to repaint (which lets the asset library collect the results).
    void TextureDone();

protected:
    void run() override;

private:
    QMutex m_pendingMutex;
    std::list<STextureLoadRequest> m_listPending;
    // Set by a request that starts the worker, cleared by the worker when it finds the queue
    // empty; both under m_pendingMutex, so a request never lands behind a leaving worker.
    bool m_bWorkerActive = false;
    QMutex m_resultMutex;
    std::list<STextureLoadRequest> m_listResults;
};
