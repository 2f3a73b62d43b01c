/*
 * Reads a scene file and prepares it for use: axes converted, cameras and animation stacks listed,
 * meshes triangulated and the time ranges of vertex caches joined into one span. The path
 * constructor only tests that the file opens; LoadFile then does the work once and moves the
 * status to loaded or unloaded. A scene built elsewhere can be handed over instead and counts as
 * loaded from the start. Cache files are read here for their time range alone, and a cache that
 * cannot be read switches its deformer off.
 */
#include "dadedor/exporters/FbxSceneLoader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <QtCore/QByteArray>
#include <QtCore/QXmlStreamReader>

#include "lumcommon_source/LumRegularFile.h"
#include "platform/fbx/FbxMath.h"
#include "platform/fbx/FbxReader.h"
#include "platform/fbx/FbxScene.h"

namespace
{
// A cache description is a few kilobytes; more is not one.
constexpr size_t kMaxCacheDescriptionBytes = 1u << 20;
// Maya cache times count 6000 a second.
constexpr int64_t kTicksPerMayaTick = fbx::kTicksPerSecond / 6000;
// Frames beyond this are no cache's (and would overflow the ticks).
constexpr double kMaxCacheFrame = 1e9;

// ReadVertexCacheRanges switches the deformer off on Failed; NoRange leaves it active but adds
// nothing to the span.
enum class ECacheOpen
{
    Failed,   // the file cannot be opened or is not a cache of its format
    NoRange,  // opened; no range for the channel
    Range,
};

// The file of a cache: its absolute name when that opens, else its relative name from the
// scene file's folder. Opened for reading only.
bool OpenCacheFile(const fbx::Cache& cache, const std::string& sceneFile, std::ifstream& file)
{
    std::string relative, absolute;
    cache.GetCacheFileName(relative, absolute);
    if (!absolute.empty() && LumIsRegularFile(absolute))
    {
        file.open(absolute, std::ios::binary);
        if (file.is_open())
            return true;
    }
    if (relative.empty())
        return false;
    // With scene a/b.fbx, the relative name b_fpc/x.xml becomes a/b_fpc/x.xml. A name that starts
    // with a slash is used as it stands.
    const size_t slash = sceneFile.find_last_of('/');
    const std::string path = relative.front() == '/' || slash == std::string::npos
                                 ? relative
                                 : sceneFile.substr(0, slash + 1) + relative;
    // A failed open of the absolute name leaves the stream's fail bit set.
    file.clear();
    if (!LumIsRegularFile(path))
        return false;
    file.open(path, std::ios::binary);
    return file.is_open();
}

// A Point Cache 2 file: one channel (whatever its name), samples every rate frames from the
// start frame, in the scene's frames.
ECacheOpen Pc2Range(std::ifstream& file, const fbx::GlobalSettings& settings, int64_t& nStart, int64_t& nStop)
{
    // The header is a 12-byte signature followed by five 4-byte fields, copied out in the
    // machine's byte order.
    char header[32];
    if (!file.read(header, sizeof header) || std::memcmp(header, "POINTCACHE2\0", 12) != 0)
        return ECacheOpen::Failed;
    int32_t nVersion = 0, nPoints = 0, nSamples = 0;
    float fStart = 0.0f, fRate = 0.0f;
    std::memcpy(&nVersion, header + 12, 4);
    std::memcpy(&nPoints, header + 16, 4);
    std::memcpy(&fStart, header + 20, 4);
    std::memcpy(&fRate, header + 24, 4);
    std::memcpy(&nSamples, header + 28, 4);
    // Written as !(fRate > 0.0f), the test refuses NaN too, which a comparison with <= would let
    // through.
    if (nVersion != 1 || nPoints < 0 || nSamples < 0 || !std::isfinite(fStart) || !(fRate > 0.0f) || !std::isfinite(fRate))
        return ECacheOpen::Failed;
    if (nSamples == 0)
        return ECacheOpen::NoRange;
    // The first sample sits on the start frame itself, hence one less: start 0, rate 0.5 and 61
    // samples end at frame 30.
    const double dFirst = fStart, dLast = fStart + static_cast<double>(fRate) * (nSamples - 1);
    // An extreme frame or an unusable scene rate costs only the range; the file still counts as a
    // cache.
    if (std::fabs(dFirst) > kMaxCacheFrame || std::fabs(dLast) > kMaxCacheFrame || !(settings.GetFrameRate() > 0.0))
        return ECacheOpen::NoRange;
    nStart = settings.GetFrameTime(dFirst);
    nStop = settings.GetFrameTime(dLast);
    return ECacheOpen::Range;
}

// A Maya cache's description (Autodesk_Cache_File): the channel's StartTime and EndTime.
ECacheOpen MayaRange(std::ifstream& file, const std::string& channel, int64_t& nStart, int64_t& nStop)
{
    // One byte more than the limit is requested, so an oversized file gives itself away by filling
    // the buffer. For a shorter file the read stops early and gcount tells the real size.
    std::string text(kMaxCacheDescriptionBytes + 1, '\0');
    file.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() > kMaxCacheDescriptionBytes)
        return ECacheOpen::Failed;
    QXmlStreamReader xml(QByteArray::fromStdString(text));
    bool bRoot = false, bFound = false;
    qlonglong nFirst = 0, nLast = 0;
    while (!xml.atEnd())
    {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (!bRoot)
        {
            if (xml.name() != QLatin1String("Autodesk_Cache_File"))
                return ECacheOpen::Failed;
            bRoot = true;
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        // The loop runs on after a match without looking at further channels, so broken XML later
        // in the file still gives Failed.
        if (bFound || !attributes.hasAttribute(QLatin1String("ChannelName")) ||
            attributes.value(QLatin1String("ChannelName")).toString().toStdString() != channel)
            continue;
        bool bStart = false, bEnd = false;
        nFirst = attributes.value(QLatin1String("StartTime")).toLongLong(&bStart);
        nLast = attributes.value(QLatin1String("EndTime")).toLongLong(&bEnd);
        // Both times must parse and fit 32 bits, which bounds the tick products below. If they do
        // not, bFound stays false and a later element of the same channel can still match.
        bFound = bStart && bEnd && std::llabs(nFirst) <= INT32_MAX && std::llabs(nLast) <= INT32_MAX;
    }
    if (!bRoot || xml.hasError())
        return ECacheOpen::Failed;
    if (!bFound)
        return ECacheOpen::NoRange;
    // A time of 12000 is two seconds, whatever the scene's frame rate.
    nStart = static_cast<int64_t>(nFirst) * kTicksPerMayaTick;
    nStop = static_cast<int64_t>(nLast) * kTicksPerMayaTick;
    return ECacheOpen::Range;
}

// Lists a parent before its children and siblings in order, so the camera list follows the node
// tree.
void CollectCameras(fbx::Node* pNode, std::vector<fbx::Node*>& out)
{
    const fbx::NodeAttribute* pAttribute = pNode->GetNodeAttribute();
    if (pAttribute != nullptr && pAttribute->GetType() == fbx::ObjectType::Camera)
        out.push_back(pNode);
    for (fbx::Node* pChild : pNode->GetChildren())
        CollectCameras(pChild, out);
}

// Textures are never loaded here; TGA files get the line that says so.
void ReportTgaTextures(const fbx::Scene& scene)
{
    for (const auto& p : scene.GetObjects())
    {
        if (p->GetType() != fbx::ObjectType::FileTexture)
            continue;
        const std::string& name = static_cast<const fbx::FileTexture&>(*p).m_sFileName;
        // For a shorter name, size() - 3 would wrap around to a huge position.
        if (name.size() < 3)
            continue;
        std::string ext = name.substr(name.size() - 3);
        // A negative char is outside what toupper accepts, hence the cast to unsigned char.
        for (char& c : ext)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (ext == "TGA")
            std::printf("Failed to load texture file: %s\n", name.c_str());
    }
    std::fflush(stdout);
}
}  // namespace

CFbxSceneLoader::CFbxSceneLoader(const std::string& path, int nViewWidth, int nViewHeight, bool bFlag)
    : m_sFileName(path), m_nViewWidth(nViewWidth), m_nViewHeight(nViewHeight), m_bFlag(bFlag),
      m_pScene(std::make_unique<fbx::Scene>())
{
    InitLastGoodView();
    // Checked without blocking: a FIFO or a device named as a scene is refused, not waited on.
    if (FILE* pFile = LumOpenRegularFile(path, "rb"))
    {
        // The handle served only as a test; LoadFile passes the name to the reader, which starts
        // afresh.
        std::fclose(pFile);
        m_eStatus = kOpened;
    }
    else
    {
        m_sError = errno == EINVAL ? "not a regular file" : "the file cannot be opened";
    }
}

// Takes the scene as it stands: no axis conversion, triangulation or cache ranges. A null scene is
// replaced by an empty one, so m_pScene can be used without a check. LoadFile returns false on
// such a loader.
CFbxSceneLoader::CFbxSceneLoader(std::unique_ptr<fbx::Scene> pScene, int nViewWidth, int nViewHeight)
    : m_nViewWidth(nViewWidth), m_nViewHeight(nViewHeight), m_bFlag(false), m_eStatus(kLoaded),
      m_pScene(pScene != nullptr ? std::move(pScene) : std::make_unique<fbx::Scene>())
{
    InitLastGoodView();
    CollectCameras(m_pScene->GetRootNode(), m_vecCameraNodes);
    for (const auto& p : m_pScene->GetObjects())
        if (p->GetType() == fbx::ObjectType::AnimStack)
            m_vecAnimStackNames.push_back(p->GetName());
}

CFbxSceneLoader::~CFbxSceneLoader() = default;

void CFbxSceneLoader::InitLastGoodView()
{
    // The lens of a file's camera without values, looking from the default eye.
    m_LastGoodView.m_dFieldOfView = 25.115;
    m_LastGoodView.m_dAspect = 1.333333;
    m_LastGoodView.m_dNear = 10.0;
    m_LastGoodView.m_dFar = 4000.0;
}

// Works once per loader: it needs the status kOpened, and success and failure both leave it.
// Another attempt takes a new loader.
bool CFbxSceneLoader::LoadFile()
{
    if (m_eStatus != kOpened)
        return false;
    m_sError.clear();
    if (!fbx::ReadFile(m_sFileName, *m_pScene, m_sError))
    {
        // A failed read may have filled the scene in part; an empty one takes its place, and
        // m_sError keeps the reason.
        m_pScene = std::make_unique<fbx::Scene>();
        m_eStatus = kUnloaded;
        return false;
    }
    m_eStatus = kLoaded;
    fbx::ConvertAxisSystem(*m_pScene, fbx::AxisSystem::Max());
    m_vecCameraNodes.clear();
    CollectCameras(m_pScene->GetRootNode(), m_vecCameraNodes);
    for (const auto& p : m_pScene->GetObjects())
    {
        if (p->GetType() != fbx::ObjectType::AnimStack)
            continue;
        m_vecAnimStackNames.push_back(p->GetName());
    }
    for (const auto& p : m_pScene->GetObjects())
        if (p->GetType() == fbx::ObjectType::Mesh)
            static_cast<fbx::Mesh&>(*p).Triangulate();
    ReportTgaTextures(*m_pScene);
    ReadVertexCacheRanges();
    return true;
}

// Goes through nodes, and only the first vertex cache deformer of a mesh or curve counts. Geometry
// shared by two nodes is visited twice without changing the span, and a deformer switched off the
// first time is then skipped.
void CFbxSceneLoader::ReadVertexCacheRanges()
{
    const fbx::GlobalSettings& settings = m_pScene->GetGlobalSettings();
    for (const auto& p : m_pScene->GetObjects())
    {
        if (p->GetType() != fbx::ObjectType::Node)
            continue;
        fbx::NodeAttribute* pAttribute = static_cast<fbx::Node&>(*p).GetNodeAttribute();
        if (pAttribute == nullptr ||
            (pAttribute->GetType() != fbx::ObjectType::Mesh && pAttribute->GetType() != fbx::ObjectType::NurbsCurve))
            continue;
        const std::vector<fbx::Deformer*>& deformers = static_cast<fbx::Geometry*>(pAttribute)->GetDeformers();
        const auto first = std::find_if(deformers.begin(), deformers.end(), [](const fbx::Deformer* pDeformer) {
            return pDeformer->GetType() == fbx::ObjectType::VertexCacheDeformer;
        });
        if (first == deformers.end())
            continue;
        auto& deformer = static_cast<fbx::VertexCacheDeformer&>(**first);
        const fbx::Cache* pCache = deformer.GetCache();
        if (pCache == nullptr || !deformer.m_bActive)
            continue;
        // Reading writes nothing: a Maya cache is read as it stands, never converted beside the
        // user's file.
        std::ifstream file;
        ECacheOpen eOpen = ECacheOpen::Failed;
        int64_t nStart = 0, nStop = 0;
        if (OpenCacheFile(*pCache, m_sFileName, file))
        {
            // A format other than these two leaves eOpen at Failed.
            if (pCache->GetCacheFileFormat() == fbx::CacheFileFormat::MaxPointCacheV2)
                eOpen = Pc2Range(file, settings, nStart, nStop);
            else if (pCache->GetCacheFileFormat() == fbx::CacheFileFormat::MayaCache)
                eOpen = MayaRange(file, deformer.m_sChannel, nStart, nStop);
        }
        if (eOpen == ECacheOpen::Failed)
        {
            deformer.m_bActive = false;
            continue;
        }
        if (eOpen == ECacheOpen::Range)
        {
            // A file may give its start after its stop, so both ends are ordered first. Ranges 0
            // to 30 and 50 to 10 join into 0 to 50.
            m_nCacheSpanStart = std::min(m_nCacheSpanStart, std::min(nStart, nStop));
            m_nCacheSpanStop = std::max(m_nCacheSpanStop, std::max(nStart, nStop));
        }
    }
}

// Stores the name without looking for such a camera, so true does not mean that one exists. A null
// name changes nothing and gives false.
bool CFbxSceneLoader::SetCurrentCamera(const char* pszName)
{
    if (pszName == nullptr)
        return false;
    m_pScene->GetGlobalSettings().m_sDefaultCamera = pszName;
    m_bRedraw = true;
    return true;
}
