/*
 * Writes a tree geometry as an Alembic archive, one time sample per frame, through a temporary
 * file that takes the target's place on success. Export stores the geometry and path, and
 * WriteArchive runs the rest in order: optional instance tables, archive, material file, frames
 * from the frame source, then clean-up and commit. The instance tables give each generated element
 * a record with its hierarchy path, level, anchor and spine text, found again by element key or by
 * the key stamped on export vertices. All of this state lives in members of one shared exporter,
 * so CleanUp empties it after each run.
 */
#include "dadedor/exporters/TreeGeometryAlembicExporter.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>

#include "dadedor/exporters/ExportFrameSource.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SpineVertex.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumSaveFile.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
constexpr float kDefaultFps = 30.0f;

// The start node gets no record as a parent, so elements directly below it have level 1 and no
// path prefix.
bool IsStart(const CNode* pNode)
{
    return pNode != nullptr && pNode->IsOfKind(TreeKind());
}

std::string NameOf(const LumBase* pObject)
{
    return pObject != nullptr ? pObject->GetName() : std::string("undefined");
}

// Hierarchy names are joined by "/": a name keeps no "/" and no control byte.
std::string CleanName(const std::string& name)
{
    std::string out;
    for (char c : name)
    {
        // Compared as unsigned, so that bytes from 0x80 up, as in UTF-8 names, are kept where char
        // is signed. "Oak/Leaf" becomes "OakLeaf".
        const unsigned char u = static_cast<unsigned char>(c);
        if (c != '/' && u >= 0x20 && u != 0x7F)
            out += c;
    }
    return out.empty() ? std::string("_") : out;
}


// The archive information that readers show: the application, the date written (in the
// form of ctime, English names whatever the locale; SOURCE_DATE_EPOCH, when set, stands for
// the time, so that a build can make equal files) and the frame rate.
CAbcMetaData ArchiveInfo(float fFps)
{
    std::time_t now = std::time(nullptr);
    if (const char* pszEpoch = std::getenv("SOURCE_DATE_EPOCH"))
    {
        char* pEnd = nullptr;
        const long long nEpoch = std::strtoll(pszEpoch, &pEnd, 10);
        // The variable counts only when its whole text is a number of 0 or more; otherwise the
        // clock's time stands.
        if (pEnd != pszEpoch && *pEnd == 0 && nEpoch >= 0)
            now = static_cast<std::time_t>(nEpoch);
    }
    std::tm parts{};
    // UTC, so that equal epochs give equal text in any time zone: epoch 0 reads "Thu Jan  1
    // 00:00:00 1970", the day padded to two places.
    gmtime_r(&now, &parts);
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char date[64];
    std::snprintf(date, sizeof date, "%s %s %2d %02d:%02d:%02d %d", kDays[parts.tm_wday % 7], kMonths[parts.tm_mon % 12],
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, parts.tm_year + 1900);
    CAbcMetaData info;
    info.Set("_ai_Application", "Sylvaform Dadedor");
    info.Set("_ai_DateWritten", date);
    info.Set("_ai_DCC_FPS", LumPrintG(static_cast<double>(fFps)));
    return info;
}
}  // namespace

// The part is sign-extended before the addition, so part -1 gives the node's address less one.
// This has to stay the same sum as the builder's stamp, or FindRecordOfVertexKey finds nothing.
uint64_t CTreeGeometryAlembicExporter::VertexKeyOf(const SGeometryChunk& chunk)
{
    // As the object builder stamps export vertices.
    return chunk.m_pSourceObject != nullptr
               ? static_cast<uint64_t>(reinterpret_cast<uintptr_t>(chunk.m_pSourceObject))
               : static_cast<uint64_t>(reinterpret_cast<uintptr_t>(chunk.m_pNode)) +
                     static_cast<uint64_t>(static_cast<int64_t>(chunk.m_nPart));
}

CTreeGeometryAlembicExporter& TheAlembicExporter()
{
    static CTreeGeometryAlembicExporter s_Exporter;
    return s_Exporter;
}

// The second initializer reads the first, which relies on m_pStaticSource being declared before
// m_pFrameSource in the class.
CTreeGeometryAlembicExporter::CTreeGeometryAlembicExporter()
    : m_pStaticSource(new CGeometryFrameSource), m_pFrameSource(m_pStaticSource.get())
{
}

CTreeGeometryAlembicExporter::~CTreeGeometryAlembicExporter()
{
    UnregisterExporter(this, "abc");
    CleanUp();
}

void CTreeGeometryAlembicExporter::SetFrameSource(CExportFrameSource* pSource)
{
    m_pFrameSource = pSource != nullptr ? pSource : m_pStaticSource.get();
}

bool CTreeGeometryAlembicExporter::Export(CTreeGeometry* pGeometry, const std::string& path)
{
    m_sTargetPath = path;
    m_pGeometry = pGeometry;
    // WriteArchive and WriteMaterials use the geometry unchecked, so a null one has to end here.
    if (m_pGeometry == nullptr)
        return false;
    return WriteArchive();
}

std::string CTreeGeometryAlembicExporter::BasePath(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    // A dot before the last separator belongs to a folder: "trees.v2/oak" stays whole, while
    // "trees.v2/oak.abc" gives "trees.v2/oak". Both kinds of slash count.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

std::string CTreeGeometryAlembicExporter::MakeChildName(const CAbcObject& parent, const std::string& name)
{
    // Cleaned before the search, so that names which differ only in dropped characters still
    // collide: after "ab", the name "a/b" becomes "ab_2".
    const std::string base = CleanName(name);
    std::string candidate = base;
    for (int n = 2; parent.FindChild(candidate) != nullptr; ++n)
        candidate = base + "_" + LumPrintInt(n);
    return candidate;
}

bool CTreeGeometryAlembicExporter::WriteMaterials()
{
    return m_pGeometry->WriteMaterialFile(BasePath(m_sTargetPath) + ".vxmat", m_sTargetPath, nullptr, false);
}

// The records are keyed by the addresses of nodes and force objects, which a later export may find
// reused for other elements, so none may outlive the run. The frame source and the target path
// stay.
void CTreeGeometryAlembicExporter::CleanUp()
{
    m_vecPointPositions.clear();
    m_vecPrevPointPositions.clear();
    m_vecVelocities.clear();
    m_vecSpinePositions.clear();
    m_mapFirstPositions.clear();
    m_mapInstances.clear();
    m_vecInstanceOrder.clear();
    m_mapVertexKeys.clear();
    m_vecHierarchyTable.clear();
    m_vecGeometryTypeTable.clear();
    m_mapObjectSets.clear();
    m_vecAnchorTable.clear();
    m_vecSpineTable.clear();
    m_pTopObject = nullptr;
}

bool CTreeGeometryAlembicExporter::WriteArchive()
{
    const SExportSettings& settings = m_pGeometry->m_Settings;
    SetExportMessage("Exporting geometry");
    m_vecGeometryTypeTable = {"Branch", "SubDBranch", "Cap", "Frond", "Leaf", "FacingLeaf", "Mesh"};
    // One count map serves every record of the export, those made for parents and for anchors
    // included.
    std::map<std::string, int32_t> mapNameCounts;
    // Without this setting the tables stay empty and both record lookups answer null.
    if (settings.m_bCacheAlembicExtraAttributes)
        BuildInstanceTables(mapNameCounts);

    // A record made without a frame rate (0 or below) takes the dialog's default.
    m_fFps = settings.m_fAnimationFPS > 0.0f ? settings.m_fAnimationFPS : kDefaultFps;
    bool bResult = false;
    LumSaveFile target;
    target.JoinGroup(m_pGeometry->m_pSaveGroup);
    if (target.Open(m_sTargetPath))
    {
        try
        {
            // The archive lives inside the try block, so it is destroyed before Discard or Commit
            // deals with its file.
            CAbcArchive archive(target.GetTempPath(),
                                settings.m_nCacheAlembicFormat == 0 ? EAbcFormat::Ogawa : EAbcFormat::Hdf5,
                                ArchiveInfo(m_fFps));
            m_pTopObject = &archive.GetTop();
            // Samples start at time 0 and lie one frame apart, 1/30 of a second at 30 frames per
            // second.
            const uint32_t uTimeSampling =
                archive.AddTimeSampling(SAbcTimeSampling{1.0 / static_cast<double>(m_fFps), 0.0});
            SetExportMessage("Exporting materials");
            // Materials come before the frames, so a failure here skips the whole frame loop and
            // leaves bResult false.
            if (WriteMaterials())
            {
                SetExportMessage("Exporting geometry");
                bool bCancelled = false;
                m_pFrameSource->BeginAnimation(*m_pGeometry);
                m_mapFirstPositions.clear();
                m_bFramesMoved = false;
                int32_t nFrames = 0;
                for (int32_t i = 0;; ++i)
                {
                    // NextFrame is called for frame 0 too, but its answer counts from frame 1 on:
                    // a source without animation still yields one frame.
                    if (!m_pFrameSource->NextFrame(*m_pGeometry) && i != 0)
                        break;
                    if (IsExportCancelled())
                    {
                        bCancelled = true;
                        break;
                    }
                    // Frame 0 is written in full. Later frames ask for positions alone, except
                    // under growth, where each frame is written in full again.
                    const bool bPositionsOnly = i != 0 && !settings.m_bAnimationGrowth;
                    WriteFrame(m_pGeometry->m_RootObject, archive.GetTop(), uTimeSampling, bPositionsOnly, i);
                    nFrames = i + 1;
                }
                m_mapFirstPositions.clear();
                // Frames that all hold the same points: the model's wind moves nothing.
                if (settings.m_bAnimationWind && nFrames > 1 && !m_bFramesMoved && !bCancelled)
                    LumSysApp::PrintMessage("<warning>The wind animation exported to \"%s\" holds still: the model's "
                                            "wind moves none of its points in any frame (is its wind off?).\n",
                                            m_sTargetPath.c_str());
                // A cancel inside a frame leaves it incomplete: the archive is not kept.
                bCancelled = bCancelled || IsExportCancelled();
                // The sets hold objects of this archive and the top pointer points into it, so
                // both are let go before Close.
                m_mapObjectSets.clear();
                m_pTopObject = nullptr;
                if (!bCancelled)
                {
                    archive.Close();
                    // Set after Close has returned, so an exception while closing still counts as
                    // a failed export.
                    bResult = true;
                }
            }
        }
        catch (const std::exception&)
        {
            bResult = false;
        }
    }
    // Reached on success, cancel, exception and a target that did not open alike.
    CleanUp();
    if (!bResult)
    {
        target.Discard();
        return false;
    }
    // The export succeeds only if the finished file also reaches its place.
    return target.Commit();
}

// ---- instance records ----

const SAlembicInstance* CTreeGeometryAlembicExporter::FindRecord(const SElementKey& key) const
{
    const auto it = m_mapInstances.find(key);
    return it != m_mapInstances.end() ? &it->second : nullptr;
}

// Two steps, vertex key to record key to record, because the two keys differ: a vertex key is a
// single number, and a record key takes a negative part as 0.
const SAlembicInstance* CTreeGeometryAlembicExporter::FindRecordOfVertexKey(uint64_t uKey) const
{
    const auto it = m_mapVertexKeys.find(uKey);
    return it != m_mapVertexKeys.end() ? FindRecord(it->second) : nullptr;
}

// A given node takes precedence over the chunk. Parents are made first by recursion, so each
// stands before its children in m_vecInstanceOrder and its path and level are ready to extend:
// below a level 1 "Trunk", a "Twig" becomes "Trunk/Twig" at level 2.
void CTreeGeometryAlembicExporter::GetInstanceRecord(CNode* pNode, const SGeometryChunk* pChunk,
                                                     std::map<std::string, int32_t>& mapNameCounts)
{
    SElementKey key;
    if (pNode != nullptr)
        key = {pNode, 0};
    else if (pChunk == nullptr)
        return;
    else if (pChunk->m_pSourceObject != nullptr)
        key = {pChunk->m_pSourceObject, 0};
    else
        key = {pChunk->m_pNode, pChunk->m_nPart > 0 ? pChunk->m_nPart : 0};
    // Several chunks can share one element; the first makes the record, and the name counter is
    // not advanced again.
    if (m_mapInstances.count(key) != 0)
        return;

    std::string name;
    CNode* pParent = nullptr;
    // A force object has no parent here, so its record lies at level 1.
    if (pChunk != nullptr && pNode == nullptr && pChunk->m_pSourceObject != nullptr)
    {
        name = NameOf(pChunk->m_pSourceObject);
    }
    else if (pChunk != nullptr && pNode == nullptr)
    {
        name = NameOf(pChunk->m_pGenerator);
        pParent = pChunk->m_pHierarchyParent != nullptr
                      ? pChunk->m_pHierarchyParent
                      : (pChunk->m_pNode != nullptr ? pChunk->m_pNode->GetParentNode() : nullptr);
    }
    else
    {
        name = NameOf(pNode->GetGenerator());
        pParent = pNode->GetParentNode();
    }

    std::string prefix;
    int32_t nParentLevel = 0;
    if (pParent != nullptr && !IsStart(pParent))
    {
        GetInstanceRecord(pParent, nullptr, mapNameCounts);
        // The call above made or found exactly this key, a node with sub-index 0, so at() finds
        // it.
        const SAlembicInstance& parent = m_mapInstances.at(SElementKey{pParent, 0});
        prefix = parent.m_sPath + "/";
        nParentLevel = parent.m_nLevel;
    }
    SAlembicInstance record;
    record.m_nLevel = nParentLevel + 1;
    record.m_sPath = prefix + CTreeGeometry::MakeUniqueObjectName(CleanName(name), mapNameCounts);
    m_mapInstances.emplace(key, record);
    m_vecInstanceOrder.push_back(key);
}

// Works in three stages: a record per chunk element, then anchors and spine texts from the object
// tree, then the numbered tables. The numbering comes last because the second stage can still add
// records for nodes that had none.
void CTreeGeometryAlembicExporter::BuildInstanceTables(std::map<std::string, int32_t>& mapNameCounts)
{
    for (const SGeometryChunk& chunk : m_pGeometry->m_vecChunks)
    {
        GetInstanceRecord(nullptr, &chunk, mapNameCounts);
        const SElementKey key = chunk.m_pSourceObject != nullptr
                                    ? SElementKey{chunk.m_pSourceObject, 0}
                                    : SElementKey{chunk.m_pNode, chunk.m_nPart > 0 ? chunk.m_nPart : 0};
        // The first chunk with a given vertex key decides; a repeated key changes nothing.
        m_mapVertexKeys.emplace(VertexKeyOf(chunk), key);
    }

    // Anchors and spine texts, objects breadth first.
    const LumMatrix3& matrix = m_pGeometry->m_matExport;
    std::map<const CNode*, bool> mapSpineWritten;
    std::deque<const SExportObject*> queue{&m_pGeometry->m_RootObject};
    while (!queue.empty())
    {
        const SExportObject& object = *queue.front();
        queue.pop_front();
        for (const SGeometryChunk* pChunk : object.m_vecChunks)
        {
            if (pChunk == nullptr)
                continue;
            if (pChunk->m_pNode != nullptr)
            {
                CNode* pNode = pChunk->m_pNode;
                LumVector3 position = pNode->GetPosition();
                LumMatrix3 frame = pNode->GetFrame();
                // The first spine vertex, where there is one, replaces the node's own position and
                // frame.
                if (pChunk->m_pSpine != nullptr && !pChunk->m_pSpine->empty())
                {
                    position = pChunk->m_pSpine->front().m_vecPosition;
                    frame = pChunk->m_pSpine->front().m_matFrame;
                }
                // The anchor is relative to the export object's position, as are the spine points
                // below.
                const LumVector3 anchor = matrix.Transform(position - object.m_vecAbsPosition);
                LumMatrix3 rows;
                for (int r = 0; r < 3; ++r)
                {
                    const LumVector3 row = matrix.Transform(LumVector3{frame.At(r, 0), frame.At(r, 1), frame.At(r, 2)});
                    rows.At(r, 0) = row.x;
                    rows.At(r, 1) = row.y;
                    rows.At(r, 2) = row.z;
                }
                // Takes any scale of the export matrix out of the axes; the anchor position above
                // keeps it.
                rows.Orthonormalize();
                // A node without a record of its own (the leaves of a batch are records of
                // their sub-indices) gets one, named and placed like every parent record.
                GetInstanceRecord(pNode, nullptr, mapNameCounts);
                SAlembicInstance& record = m_mapInstances.at(SElementKey{pNode, 0});
                for (int r = 0; r < 3; ++r)
                {
                    // Row 1, column 2 lands at index 6. When several chunks share a node, the last
                    // one walked sets the anchor.
                    for (int c = 0; c < 3; ++c)
                        record.m_afAnchor[4 * r + c] = rows.At(r, c);
                    record.m_afAnchor[4 * r + 3] = 0.0f;
                }
                record.m_afAnchor[12] = anchor.x;
                record.m_afAnchor[13] = anchor.y;
                record.m_afAnchor[14] = anchor.z;
                record.m_afAnchor[15] = 1.0f;
                // A node's spine once, also when its seam part is a chunk of its own.
                if (pChunk->m_pSpine != nullptr && !mapSpineWritten[pNode])
                {
                    mapSpineWritten[pNode] = true;
                    for (const SSpineVertex& vertex : *pChunk->m_pSpine)
                    {
                        const LumVector3 p = matrix.Transform(vertex.m_vecPosition - object.m_vecAbsPosition);
                        // The separator goes before every point but the first, giving "{x, y, z},
                        // {x, y, z}".
                        if (!record.m_sSpineText.empty())
                            record.m_sSpineText += ", ";
                        record.m_sSpineText += "{" + LumPrintG(p.x) + ", " + LumPrintG(p.y) + ", " + LumPrintG(p.z) + "}";
                    }
                }
            }
            else if (pChunk->m_pSourceObject != nullptr)
            {
                LumMatrix4 local;
                // A failed call may have left values in the matrix, so it is reset to the default
                // one.
                if (!pChunk->m_pSourceObject->GetMatrix(local))
                    local = LumMatrix4();
                LumMatrix4 exportMatrix;
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        exportMatrix.At(r, c) = matrix.At(r, c);
                // Unlike a node's anchor, this one keeps the scale and does not subtract the
                // object's position.
                const LumMatrix4 anchor = exportMatrix * local;
                // No record is made here: at() needs the one from the first stage, so a force
                // object's chunk in the object tree must also be in the geometry's chunk list.
                SAlembicInstance& record = m_mapInstances.at(SElementKey{pChunk->m_pSourceObject, 0});
                for (int i = 0; i < 16; ++i)
                    record.m_afAnchor[i] = anchor.m_af[i];
            }
        }
        for (const SExportObject* pChild : object.m_vecChildren)
            if (pChild != nullptr)
                queue.push_back(pChild);
    }

    for (const SElementKey& key : m_vecInstanceOrder)
    {
        SAlembicInstance& record = m_mapInstances.at(key);
        // The index is the table size before the push. The three tables grow together, so one
        // index fits them all: the first record gets 0.
        record.m_nIndex = static_cast<int32_t>(m_vecHierarchyTable.size());
        m_vecHierarchyTable.push_back(record.m_sPath);
        m_vecAnchorTable.push_back(LumMatrix4::FromArray(record.m_afAnchor));
        m_vecSpineTable.push_back(record.m_sSpineText);
    }
}

// Answers null when no chunk qualifies, and also when the records were not built.
const SAlembicInstance* CTreeGeometryAlembicExporter::SpineRecord(const SExportObject& object) const
{
    // The spine an object holds is the first non-empty spine of its branch chunks.
    for (const SGeometryChunk* pChunk : object.m_vecChunks)
        if (pChunk != nullptr && pChunk->m_pNode != nullptr && pChunk->m_pSpine != nullptr &&
            !pChunk->m_pSpine->empty() &&
            (pChunk->m_eGeometryType == kExportBranch || pChunk->m_eGeometryType == kExportSubDBranch))
            return FindRecord(SElementKey{pChunk->m_pNode, 0});
    return nullptr;
}

LumVector3 CTreeGeometryAlembicExporter::ToExportSpace(const LumVector3& p, const SExportObject& object) const
{
    // Under growth the points stay in tree coordinates; otherwise they are relative to the object.
    // For an object at height 10, a point at height 12 goes into the matrix as 12 or as 2.
    const LumVector3 q = m_pGeometry->m_Settings.m_bAnimationGrowth ? p : p - object.m_vecAbsPosition;
    return m_pGeometry->m_matExport.Transform(q);
}
