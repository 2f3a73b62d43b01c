// The point caches of the FBX exporter: with wind animation, the points of every export object
// and the control points of its spine curve, frame by frame, as PC2 files or Maya caches that
// vertex cache deformers of the scene refer to.
#include <algorithm>
#include <cmath>
#include <memory>

#include <QtCore/QDir>
#include <QtCore/QString>

#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/TreeGeometryFBXExporter.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "lumcommon_source/LumMessageTags.h"
#include "lumcommon_source/LumSysApp.h"
#include "platform/fbx/FbxPointCache.h"

namespace
{
// Frames written by the program: the warm-up of every object's animation.
constexpr float kCacheWarmUp = 10.0f;

void MakeFolder(const std::string& folder)
{
    // Relative to the working folder for a relative path; the result shows as a file that
    // cannot be opened.
    QDir().mkpath(QString::fromStdString(folder));
}

// The channel is the cache's own name, which WriteMayaFrames also passes to its writer; MayaRange
// in the scene loader finds a description's time range by this channel, so the two must stay
// equal.
fbx::VertexCacheDeformer* MakeDeformer(fbx::Scene& scene, const std::string& name, fbx::Cache* pCache)
{
    fbx::VertexCacheDeformer* pDeformer = scene.CreateInScene<fbx::VertexCacheDeformer>(name);
    pDeformer->SetCache(pCache);
    pDeformer->m_sChannel = name;
    pDeformer->m_nType = 0;
    pDeformer->m_bActive = true;
    return pDeformer;
}

// Views the points as consecutive x, y, z floats without copying; the pointer holds only until the
// vector changes. An empty vector gives null, as it has no first element to point at.
const float* Floats(const std::vector<LumVector3>& points)
{
    // Padding in LumVector3 would shift every coordinate after the first point, so it stops the
    // build.
    static_assert(sizeof(LumVector3) == 3 * sizeof(float), "packed positions");
    return points.empty() ? nullptr : &points[0].x;
}
}  // namespace

// Spine 0 carries no number: object Oak gives Oak_Spine, then Oak_Spine_1 for spine 1.
// DeclareSpineCache and WriteObjectCache both build file names from it.
std::string CTreeGeometryFBXExporter::SpineName(const SExportObject& object, size_t uSpine)
{
    return object.m_sName + "_Spine" + (uSpine == 0 ? std::string() : "_" + std::to_string(uSpine));
}

// Makes a name usable as one path component: slashes, backslashes and control characters each
// become an underscore, so a/b gives a_b. Bytes from 0x80 up pass unchanged, which keeps UTF-8
// names whole.
std::string CTreeGeometryFBXExporter::SafeCacheName(const std::string& name)
{
    std::string out;
    for (char c : name)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        out.push_back(c == '/' || c == '\\' || u < 0x20 || u == 0x7F ? '_' : c);
    }
    // These names would mean the folder itself or its parent instead of an entry in it.
    if (out.empty() || out == "." || out == "..")
        out = "_";
    return out;
}

// For target out/tree.fbx and object Oak, relative is tree_fpc/Oak/ and absolute is
// out/tree_fpc/Oak/. Only the last extension goes, so a.b.fbx gives a.b_fpc. Both results end in a
// slash and callers append file names directly. A target without a folder makes the two equal, so
// absolute is only as absolute as the target.
void CTreeGeometryFBXExporter::GetCacheFolders(const std::string& target, const std::string& objectName,
                                               std::string& relative, std::string& absolute)
{
    const size_t slash = target.find_last_of("/\\");
    const std::string file = slash == std::string::npos ? target : target.substr(slash + 1);
    const size_t dot = file.rfind('.');
    relative = (dot == std::string::npos ? file : file.substr(0, dot)) + "_fpc/" + SafeCacheName(objectName) + "/";
    absolute = slash == std::string::npos ? relative : target.substr(0, slash + 1) + relative;
}

// Batch mode turns the message into an error; otherwise, or without an application object, it is a
// warning. It only reports: callers return the failure and set the flags themselves.
void CTreeGeometryFBXExporter::ReportCacheFailure(const std::string& text)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    const bool bBatch = pApp != nullptr && pApp->IsBatchMode();
    LumSysApp::SendMessage(std::string(bBatch ? kTagError : kTagWarning) + text + "\n");
}

// Creates the cache and deformer of one spine curve without writing a frame. The cache starts out
// as a Maya cache; WriteObjectCache gives it a new name and format when PC2 is chosen.
fbx::Cache* CTreeGeometryFBXExporter::DeclareSpineCache(const SExportObject& object, size_t uSpine,
                                                         fbx::NurbsCurve* pCurve)
{
    std::string relative, absolute;
    GetCacheFolders(m_sTargetPath, object.m_sName, relative, absolute);
    MakeFolder(absolute);
    const std::string name = SpineName(object, uSpine);
    const std::string file = SafeCacheName(name) + ".xml";
    fbx::Cache* pCache = m_pScene->CreateInScene<fbx::Cache>(name);
    pCache->SetCacheFileName(relative + file, absolute + file);
    pCache->SetCacheFileFormat(fbx::CacheFileFormat::MayaCache);
    pCurve->AddDeformer(MakeDeformer(*m_pScene, name, pCache));
    return pCache;
}

// Settles the names and formats of the caches, ties the object's cache to the mesh, sets the
// scene's time line and then writes the frames. A failure also sets m_bCacheFailed, which is not
// cleared here, so a later object that succeeds does not hide it.
bool CTreeGeometryFBXExporter::WriteObjectCache(const SExportObject& object, fbx::Mesh* pMesh,
                                                const std::vector<SSpineCache>& spines)
{
    const SExportSettings& settings = m_pGeometry->m_Settings;
    std::string relative, absolute;
    GetCacheFolders(m_sTargetPath, object.m_sName, relative, absolute);
    MakeFolder(absolute);
    const std::string safe = SafeCacheName(object.m_sName);

    // A spine without export vertices gets its own frames; no object cache names a file then.
    fbx::Cache* pObjectCache = nullptr;
    if (!object.m_vecVertices.empty())
        pObjectCache = m_pScene->CreateInScene<fbx::Cache>(object.m_sName);
    // Format 2 is PC2. Other values are Maya caches, where WriteMayaFrames takes 1 as Mcx and the
    // rest as Mcc.
    if (settings.m_nCacheFBXFormat == 2)
    {
        for (const SSpineCache& spine : spines)
        {
            const std::string file = SafeCacheName(SpineName(object, spine.m_uSpine)) + ".pc2";
            // Replaces the .xml name from DeclareSpineCache. WritePc2Frames asks the cache for its
            // path, so this has to come before the frames are written.
            spine.m_pCache->SetCacheFileName(relative + file, absolute + file);
            spine.m_pCache->SetCacheFileFormat(fbx::CacheFileFormat::MaxPointCacheV2);
        }
        if (pObjectCache != nullptr)
        {
            pObjectCache->SetCacheFileFormat(fbx::CacheFileFormat::MaxPointCacheV2);
            pObjectCache->SetCacheFileName(relative + safe + ".pc2", absolute + safe + ".pc2");
        }
    }
    else if (pObjectCache != nullptr)
    {
        pObjectCache->SetCacheFileFormat(fbx::CacheFileFormat::MayaCache);
        pObjectCache->SetCacheFileName(relative + safe + ".xml", absolute + safe + ".xml");
    }
    if (pObjectCache != nullptr)
    {
        fbx::VertexCacheDeformer* pDeformer = MakeDeformer(*m_pScene, object.m_sName, pObjectCache);
        // Without a mesh the deformer still exists in the scene but is attached to nothing.
        if (pMesh != nullptr)
            pMesh->AddDeformer(pDeformer);
    }

    fbx::GlobalSettings& global = m_pScene->GetGlobalSettings();
    global.SetTimeMode(fbx::TimeMode::Frames30);
    // A rate other than exactly 30, such as 29.97, becomes a custom time mode that carries the
    // rate itself.
    if (!(settings.m_fAnimationFPS == 30.0f))
        global.SetTimeMode(fbx::TimeMode::Custom, static_cast<double>(settings.m_fAnimationFPS));
    // The time line of a reader spans the animation: its last frame ends at the length.
    global.m_nTimeSpanStart = 0;
    // A length of 2.5 seconds stops at 2.5 times kTicksPerSecond. The product is taken in double
    // because float would round away ticks.
    global.m_nTimeSpanStop = std::llround(static_cast<double>(settings.m_fAnimationLength) *
                                          static_cast<double>(fbx::kTicksPerSecond));

    const bool bOk = settings.m_nCacheFBXFormat == 2 ? WritePc2Frames(object, pObjectCache, spines)
                                                      : WriteMayaFrames(object, pObjectCache, spines);
    if (!bOk)
        m_bCacheFailed = true;
    return bOk;
}

// Fills m_vecCachePoints with the object's points at the current animation frame, so NextFrame has
// to come first. The first argument of ComputeWindData picks the data: 1 here, 2 for the spine.
void CTreeGeometryFBXExporter::ComputeFramePoints(const SExportObject& object)
{
    int nThreadsUsed = -1;
    m_pGeometry->ComputeWindData(1, object, -1, nThreadsUsed, SWindPlacement::Exporters(), m_vecCachePoints);
    const bool bBones = m_pGeometry->m_Settings.m_bIncludeBones;
    const long long n = static_cast<long long>(m_vecCachePoints.size());
#pragma omp parallel for schedule(static) if (n >= 1024)
    for (long long i = 0; i < n; ++i)
    {
        LumVector3& p = m_vecCachePoints[static_cast<size_t>(i)];
        // The object's position is taken off before ToExport, while both are still in the tree's
        // own coordinates. With bones the points keep that position. Each pass changes only its
        // own element, so the threads need no lock.
        p = ToExport(bBones ? p : p - object.m_vecAbsPosition);
    }
}

// Finds out whether wind moves anything: frame 0 is kept and later frames are compared with it
// exactly, so the smallest change counts. Once m_bCacheMoved is set it stays, for following
// objects too, and the copying and comparing stop. Call it after ComputeFramePoints, with frame
// numbers that start at 0 for each object.
void CTreeGeometryFBXExporter::NoteFrameMotion(int32_t nFrame)
{
    if (m_bCacheMoved)
        return;
    if (nFrame == 0)
        m_vecFirstCachePoints = m_vecCachePoints;
    else
        m_bCacheMoved = m_vecCachePoints != m_vecFirstCachePoints;
}

// Computes the points of all the object's spines in one go; FrameSpineControls then cuts out one
// spine at a time. Placement and conversion match ComputeFramePoints, which keeps curves and mesh
// together.
void CTreeGeometryFBXExporter::ComputeFrameSpine(const SExportObject& object)
{
    int nThreadsUsed = -1;
    m_pGeometry->ComputeWindData(2, object, -1, nThreadsUsed, SWindPlacement::Exporters(), m_vecCacheSpine);
    const bool bBones = m_pGeometry->m_Settings.m_bIncludeBones;
    const long long nCount = static_cast<long long>(m_vecCacheSpine.size());
#pragma omp parallel for schedule(static) if (nCount >= 1024)
    for (long long k = 0; k < nCount; ++k)
    {
        LumVector3& p = m_vecCacheSpine[static_cast<size_t>(k)];
        p = ToExport(bBones ? p : p - object.m_vecAbsPosition);
    }
}

// Turns the n points of one spine into 3n - 2 control points, the layout of joined cubic Bezier
// segments: 4 points give 10 controls, with the spine points at 0, 3, 6 and 9. Fewer than two
// points leave the buffer empty. Needs the result of ComputeFrameSpine for the same frame.
void CTreeGeometryFBXExporter::FrameSpineControls(const SExportObject& object, size_t uSpine)
{
    size_t uFirst = 0, uEnd = 0;
    object.GetSpineRange(uSpine, uFirst, uEnd);
    // A spine range that reaches past the computed points is cut short instead of read beyond the
    // end.
    uEnd = std::min(uEnd, m_vecCacheSpine.size());
    const size_t n = uEnd > uFirst ? uEnd - uFirst : 0;
    m_vecCacheControls.assign(n >= 2 ? 3 * n - 2 : 0, LumVector3{});
    if (n < 2)
        return;
    for (size_t k = 0; k < n; ++k)
        m_vecCacheControls[3 * k] = m_vecCacheSpine[uFirst + k];
    for (size_t k = 0; k + 1 < n; ++k)
    {
        const LumVector3 a = m_vecCacheControls[3 * k];
        const LumVector3 b = m_vecCacheControls[3 * k + 3];
        // The inner controls lie a quarter and three quarters of the way along: between 0 and 8
        // they are 2 and 6. All four controls are on one line, so each segment is straight.
        m_vecCacheControls[3 * k + 1] = (3.0f * a + b) * 0.25f;
        m_vecCacheControls[3 * k + 2] = (3.0f * b + a) * 0.25f;
    }
}

// Opens all files first, then runs the animation once and writes the object and its spines side by
// side, so the wind is not simulated again for each file. Every failure is reported here, with one
// message, and returned as false.
bool CTreeGeometryFBXExporter::WritePc2Frames(const SExportObject& object, fbx::Cache* pObjectCache,
                                              const std::vector<SSpineCache>& spines)
{
    const SExportSettings& settings = m_pGeometry->m_Settings;
    // The count is given to each file when it opens, before a frame exists, so AnimationFrameCount
    // has to agree with the number of frames NextFrame delivers.
    const int32_t nSamples = AnimationFrameCount(settings.m_fAnimationFPS, settings.m_fAnimationLength);
    fbx::Pc2Writer objectFile;
    std::vector<std::unique_ptr<fbx::Pc2Writer>> spineFiles;
    std::vector<std::string> spinePaths(spines.size());
    std::string objectPath, relative;
    auto openFile = [&](fbx::Cache* pCache, fbx::Pc2Writer& writer, size_t nPoints, std::string& path) {
        pCache->GetCacheFileName(relative, path);
        // Noted before the attempt, so a file that fails to open is listed too.
        m_vecCacheFiles.push_back(path);
        if (writer.Open(path, static_cast<int32_t>(nPoints), nSamples))
            return true;
        ReportCacheFailure("The point cache \"" + path + "\" could not be written; the FBX export fails.");
        return false;
    };
    if (pObjectCache != nullptr && !openFile(pObjectCache, objectFile, object.m_vecPoints.size(), objectPath))
        return false;
    for (size_t i = 0; i < spines.size(); ++i)
    {
        size_t uFirst = 0, uEnd = 0;
        object.GetSpineRange(spines[i].m_uSpine, uFirst, uEnd);
        spineFiles.push_back(std::make_unique<fbx::Pc2Writer>());
        // The control count that FrameSpineControls yields for a spine of two or more points:
        // range 5 to 9 has 4 points and needs 10.
        if (!openFile(spines[i].m_pCache, *spineFiles.back(), 3 * (uEnd - uFirst) - 2, spinePaths[i]))
            return false;
    }

    m_pGeometry->BeginAnimation(0.0f, kCacheWarmUp);
    bool bOk = true;
    for (int32_t nFrame = 0; bOk && m_pGeometry->NextFrame(); ++nFrame)
    {
        // Asked once per frame, so a cancel takes effect between frames. m_bCancelled keeps the
        // general failure message below from following this one.
        if (IsExportCancelled())
        {
            ReportCacheFailure("The FBX export was cancelled while its point caches were written.");
            m_bCancelled = true;
            bOk = false;
            break;
        }
        if (pObjectCache != nullptr)
        {
            ComputeFramePoints(object);
            NoteFrameMotion(nFrame);
            bOk = objectFile.WriteSample(Floats(m_vecCachePoints), m_vecCachePoints.size());
        }
        if (bOk && !spines.empty())
            ComputeFrameSpine(object);
        for (size_t i = 0; bOk && i < spines.size(); ++i)
        {
            // m_vecCacheControls is shared by the spines, so each one is written before the next
            // overwrites it.
            FrameSpineControls(object, spines[i].m_uSpine);
            bOk = spineFiles[i]->WriteSample(Floats(m_vecCacheControls), m_vecCacheControls.size());
        }
    }
    std::string unclosed;
    if (pObjectCache != nullptr && !objectFile.Close())
        unclosed = objectPath;
    // Close stands first in the condition so that it runs for every spine file, even when another
    // has already failed; only the first failing path is kept.
    for (size_t i = 0; i < spineFiles.size(); ++i)
        if (!spineFiles[i]->Close() && unclosed.empty())
            unclosed = spinePaths[i];
    // A failed close matters by itself only if all frames were written. After a failed sample the
    // general message is given instead, and after a cancel none is added.
    if (bOk && !unclosed.empty())
    {
        ReportCacheFailure("The point cache \"" + unclosed + "\" could not be written; the FBX export fails.");
        bOk = false;
    }
    else if (!bOk && !m_bCancelled)
    {
        ReportCacheFailure("The point caches of \"" + object.m_sName + "\" could not be written; the FBX export fails.");
    }
    return bOk;
}

// Follows the course of WritePc2Frames, but no sample count is given in advance: each sample
// carries its frame number. The settings choose between one file and a file per frame.
bool CTreeGeometryFBXExporter::WriteMayaFrames(const SExportObject& object, fbx::Cache* pObjectCache,
                                               const std::vector<SSpineCache>& spines)
{
    const SExportSettings& settings = m_pGeometry->m_Settings;
    const fbx::MayaCacheFiles eFiles =
        settings.m_bCacheFBXFilePerFrame ? fbx::MayaCacheFiles::OneFilePerFrame : fbx::MayaCacheFiles::OneFile;
    const fbx::MayaCacheEncoding eEncoding =
        settings.m_nCacheFBXFormat == 1 ? fbx::MayaCacheEncoding::Mcx : fbx::MayaCacheEncoding::Mcc;
    const double dRate = static_cast<double>(settings.m_fAnimationFPS);
    fbx::MayaCacheWriter objectCache;
    std::vector<std::unique_ptr<fbx::MayaCacheWriter>> spineCaches;
    std::string relative, path;
    auto openCache = [&](fbx::Cache* pCache, fbx::MayaCacheWriter& writer) {
        pCache->GetCacheFileName(relative, path);
        const bool bOpen = writer.Open(path, eFiles, dRate, pCache->GetName(), eEncoding);
        // Listed even when Open failed, so files made up to that point are known. The lists are
        // read again after closing, so m_vecCacheFiles can hold a path more than once.
        for (const std::string& file : writer.GetFiles())
            m_vecCacheFiles.push_back(file);
        if (!bOpen)
            ReportCacheFailure("The point cache \"" + path + "\" could not be written; the FBX export fails.");
        return bOpen;
    };
    if (pObjectCache != nullptr && !openCache(pObjectCache, objectCache))
        return false;
    for (const SSpineCache& spine : spines)
    {
        spineCaches.push_back(std::make_unique<fbx::MayaCacheWriter>());
        if (!openCache(spine.m_pCache, *spineCaches.back()))
            return false;
    }

    m_pGeometry->BeginAnimation(0.0f, kCacheWarmUp);
    bool bOk = true;
    for (int32_t nFrame = 0; bOk && m_pGeometry->NextFrame(); ++nFrame)
    {
        if (IsExportCancelled())
        {
            ReportCacheFailure("The FBX export was cancelled while its point caches were written.");
            m_bCancelled = true;
            bOk = false;
            break;
        }
        // Points are computed, compared and written before the spines; an object without export
        // vertices goes straight to its spines.
        if (pObjectCache != nullptr)
        {
            ComputeFramePoints(object);
            NoteFrameMotion(nFrame);
            bOk = objectCache.WriteSample(nFrame, Floats(m_vecCachePoints), m_vecCachePoints.size());
        }
        if (bOk && !spines.empty())
            ComputeFrameSpine(object);
        for (size_t i = 0; bOk && i < spines.size(); ++i)
        {
            FrameSpineControls(object, spines[i].m_uSpine);
            bOk = spineCaches[i]->WriteSample(nFrame, Floats(m_vecCacheControls), m_vecCacheControls.size());
        }
    }
    bool bClosed = pObjectCache == nullptr || objectCache.Close();
    // Close is called before bClosed is tested, so one failed writer does not keep the others from
    // being closed.
    for (const auto& pWriter : spineCaches)
        bClosed = pWriter->Close() && bClosed;
    // Every file either writer made, the descriptions and per-frame files included.
    for (const std::string& file : objectCache.GetFiles())
        m_vecCacheFiles.push_back(file);
    for (const auto& pWriter : spineCaches)
        for (const std::string& file : pWriter->GetFiles())
            m_vecCacheFiles.push_back(file);
    // A failed close counts as a failed write and gets the general message, without the path of
    // the file.
    if (bOk && !bClosed)
        bOk = false;
    if (!bOk && !m_bCancelled)
        ReportCacheFailure("The point caches of \"" + object.m_sName + "\" could not be written; the FBX export fails.");
    return bOk;
}
