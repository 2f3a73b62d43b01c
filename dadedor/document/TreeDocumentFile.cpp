// Model files: saving (with the incremental save and the title), loading, and the settings
// blocks of the file's root.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>

#include <unistd.h>

#include "dadedor/assets/Assets.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/document/DecodedSplines.h"
#include "dadedor/document/ModelFilePrefetch.h"
#include "dadedor/document/DocumentMessages.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/scene_objects/CollisionObject.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/scene_objects/Light.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumProcessMemory.h"
#include "lumcommon_source/LumRegularFile.h"
#include "lumcommon_source/LumSysApp.h"

namespace {


// The folder of a path: up to and including its last '/' or '\' (empty without one).
std::string FolderOf(const std::string& path)
{
    // Both separators count: "/models/oak.vpm" gives "/models/", and a bare "oak.vpm" gives an
    // empty folder.
    const size_t nSlash = path.find_last_of("/\\");
    return nSlash == std::string::npos ? std::string() : path.substr(0, nSlash + 1);
}

// The fields of "QuickSave", in the order the file writes them.
struct SQuickSaveField
{
    // Exactly one of the four member pointers is set in a row, and it also selects the value's
    // type. The serialiser tests bool, int and float in turn and takes the string pointer for
    // anything else, so a row must not leave all four null.
    const char* m_pszName;
    bool SExportSettings::*m_pBool;
    int32_t SExportSettings::*m_pInt;
    float SExportSettings::*m_pFloat;
    std::string SExportSettings::*m_pString;
};

// Writing and reading both walk this table, so a row added here is saved and loaded at once. The
// text is the attribute name in the file and need not match the member, as with "GameLod" and
// m_eLodMode. Renaming one makes existing files fall back to the default for that field.
const SQuickSaveField kQuickSaveFields[] = {
    {"GameLod", nullptr, &SExportSettings::m_eLodMode, nullptr, nullptr},
    {"TransformSwapYZ", &SExportSettings::m_bTransformSwapYZ, nullptr, nullptr, nullptr},
    {"TransformFlipX", &SExportSettings::m_bTransformFlipX, nullptr, nullptr, nullptr},
    {"TransformFlipY", &SExportSettings::m_bTransformFlipY, nullptr, nullptr, nullptr},
    {"TransformFlipZ", &SExportSettings::m_bTransformFlipZ, nullptr, nullptr, nullptr},
    {"TransformScale", nullptr, nullptr, &SExportSettings::m_fTransformScale, nullptr},
    {"TextureSaveFormat", nullptr, &SExportSettings::m_nTextureSaveFormat, nullptr, nullptr},
    {"TextureMaxSize", nullptr, &SExportSettings::m_nTextureMaxSize, nullptr, nullptr},
    {"TextureBillboardSize", nullptr, &SExportSettings::m_nTextureBillboardSize, nullptr, nullptr},
    {"TextureBillboardCount", nullptr, &SExportSettings::m_nTextureBillboardCount, nullptr, nullptr},
    {"TextureBillboardTopDown", &SExportSettings::m_bTextureBillboardTopDown, nullptr, nullptr, nullptr},
    {"TextureAtlasSize", nullptr, &SExportSettings::m_nTextureAtlasSize, nullptr, nullptr},
    {"TextureFlipV", &SExportSettings::m_bTextureFlipV, nullptr, nullptr, nullptr},
    {"TextureVariations", &SExportSettings::m_bTextureVariations, nullptr, nullptr, nullptr},
    {"TextureUnwrapUVs", &SExportSettings::m_bTextureUnwrapUVs, nullptr, nullptr, nullptr},
    {"TextureUnwrapOnlyNonWrapping", &SExportSettings::m_bAtlasNonWrapping, nullptr, nullptr, nullptr},
    {"TextureUnwrapAllowVWrapping", &SExportSettings::m_bTextureUnwrapAllowVWrapping, nullptr, nullptr, nullptr},
    {"TextureUnwrapSplitMergedMaterials", &SExportSettings::m_bTextureUnwrapSplitMergedMaterials, nullptr, nullptr,
     nullptr},
    {"IncludeBranchSeamBlending", &SExportSettings::m_bIncludeBranchSeamBlending, nullptr, nullptr, nullptr},
    {"IncludeLeafReferences", &SExportSettings::m_bIncludeLeafReferences, nullptr, nullptr, nullptr},
    {"TextureSkipWriting", &SExportSettings::m_bTextureSkipWriting, nullptr, nullptr, nullptr},
    {"IgnoreSmoothLOD", &SExportSettings::m_bIgnoreSmoothLod, nullptr, nullptr, nullptr},
    {"TexturePacking", nullptr, nullptr, nullptr, &SExportSettings::m_sTexturePacking},
    {"VertexPacking", nullptr, nullptr, nullptr, &SExportSettings::m_sVertexPacking},
    {"BillboardVertexPacking", nullptr, nullptr, nullptr, &SExportSettings::m_sBillboardVertexPacking},
};

// Splits a version text at '.' into numbers; text that is no number counts as 0.
std::vector<int> VersionFields(const std::string& text)
{
    // "8.4.1" gives 8, 4 and 1. The loop condition allows a start at the very end of the text, so
    // a trailing dot adds one more field and an empty text still gives one.
    std::vector<int> vFields;
    size_t nStart = 0;
    while (nStart <= text.size())
    {
        const size_t nDot = text.find('.', nStart);
        const std::string field = text.substr(nStart, nDot == std::string::npos ? std::string::npos : nDot - nStart);
        int nValue = 0;
        // Set again after a failed parse, so that nothing the parser may have left in the variable
        // is used.
        if (!LumParseInt(field, nValue))
            nValue = 0;
        vFields.push_back(nValue);
        if (nDot == std::string::npos)
            break;
        nStart = nDot + 1;
    }
    return vFields;
}

} // namespace

// Compares against 8.4.0, field by field. 9.0, 8.5 and 8.4.1 are newer; 7.9, 8.3.9, 8.4.0, a plain
// "8.4" and a plain "8" are not. Missing fields count as not newer, so a short text raises no
// warning.
bool IsNewerVersion(const std::string& text)
{
    const std::vector<int> v = VersionFields(text);
    if (v.empty())
        return false;
    if (v[0] != 8)
        return v[0] > 8;
    if (v.size() < 2)
        return false;
    if (v[1] >= 5)
        return true;
    if (v[1] <= 3)
        return false;
    if (v.size() < 3)
        return false;
    return v[2] > 0;
}

// True for 8.0 and 8.1 with any further fields. 8.2, 7.9 and a lone "8" give false, and so does an
// empty text, which has only one field.
bool NeedsFrondCollisionFix(const std::string& text)
{
    const std::vector<int> v = VersionFields(text);
    return v.size() >= 2 && v[0] == 8 && v[1] < 2;
}

// ---- title and settings blocks ----

void CTreeDocument::UpdateTitle()
{
    // The title is the file name without its folder plus a star for unsaved changes:
    // "/models/oak.vpm" becomes "oak.vpm*". It reads m_bModified, so a caller that changes that
    // flag has to do so first.
    const size_t nSlash = m_sFileName.find_last_of("/\\");
    std::string title = nSlash == std::string::npos ? m_sFileName : m_sFileName.substr(nSlash + 1);
    if (title.empty())
        title = "New Sylvaform";
    if (m_bModified)
        title += "*";
    SetName(title);
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestPropertyBarRefresh(true, false);
}

// Puts the full path in the name as well. Loading calls UpdateTitle later, which replaces it with
// the short title.
void CTreeDocument::SetFileName(const std::string& path)
{
    m_sFileName = path;
    SetName(path);
}

void CTreeDocument::WarnCompiledModel()
{
    LumSysApp::PrintMessage(
        "<alert> %s",
        "WARNING:  You have attempted to open a compiled Sylvaform Model ('.vrt' file).\n"
        "'.vrt' files are tree models that have been optimized for use in real-time\n"
        "applications by the Sylvaform Compiler and can not be edited.\n"
        "\n"
        "In order to edit this model you must locate the '.vpm' (Sylvaform Procedural\n"
        "Model) that was used to generate this file, edit that file in the Sylvaform\n"
        "Dadedor, and recompile it.\n"
        "\n"
        "Please see the help page entitled 'The Sylvaform Pipeline' for more information.");
}

// The total adds the mesh force triangles to the eleven counters: 100 from forces and counters of
// 20 and 30 give 150. Loading reads only the bounds back, not the total. AddChild moves the cursor
// into the new element, so the two closing steps leave Bounds and then Statistics.
void CTreeDocument::WriteStatistics(LumMasterXMLInterface& xml)
{
    xml.AddChild("Statistics");
    int32_t nTotal = m_sStatistics.m_nMeshForceTriangles;
    for (int i = 0; i < 11; ++i)
        nTotal += m_sStatistics.m_anTriangles[i];
    xml.WriteChildInt("TotalTriangles", nTotal);
    xml.AddChild("Bounds");
    const char* const apszMin[3] = {"MinX", "MinY", "MinZ"};
    const char* const apszMax[3] = {"MaxX", "MaxY", "MaxZ"};
    for (int i = 0; i < 3; ++i)
        xml.WriteAttributeFloat(apszMin[i], m_sStatistics.m_afMin[i]);
    for (int i = 0; i < 3; ++i)
        xml.WriteAttributeFloat(apszMax[i], m_sStatistics.m_afMax[i]);
    xml.GoToParent();
    xml.GoToParent();
}

// Writes the bare geometry of each collision object. Loading does not read this block; the objects
// come back from the "CollisionObjects" group, which Save writes separately.
void CTreeDocument::WriteCoreCollisionObjects(LumMasterXMLInterface& xml)
{
    xml.AddChild("CoreCollisionObjects");
    for (LumDisplayObject* pObject : m_cModel.GetCollisionObjects())
    {
        auto* pCollision = dynamic_cast<CCollisionObject*>(pObject);
        // Entries of the list that are not collision objects are left out here, though Save still
        // hands them to WriteObject.
        if (pCollision == nullptr)
            continue;
        LumVector3 position, end;
        float fRadius = 0.0f;
        bool bCapsule = false;
        std::string userData;
        pCollision->GetShape(position, fRadius, bCapsule, end, userData);
        xml.AddChild(bCapsule ? "Capsule" : "Sphere");
        // Opens and closes its own element, so the cursor is back on the shape after each point.
        auto writePoint = [&xml](const char* pszName, const LumVector3& p) {
            xml.AddChild(pszName);
            xml.WriteAttributeFloat("X", p.x);
            xml.WriteAttributeFloat("Y", p.y);
            xml.WriteAttributeFloat("Z", p.z);
            xml.GoToParent();
        };
        writePoint("Position", position);
        // A sphere has no second point, so its end value is not written.
        if (bCapsule)
            writePoint("Position2", end);
        xml.WriteChildFloat("Radius", fRadius);
        if (!userData.empty())
            xml.WriteChildString("UserData", userData);
        xml.GoToParent();
    }
    xml.GoToParent();
}

// The window's own element carries the model's element (timeline, collision settings,
// curves), which the tree window keeps with its model.
void CTreeDocument::SaveXml(LumMasterXMLInterface& xml)
{
    xml.AddChild("TreeModel");
    m_cModel.SaveXml(xml);
    xml.GoToParent();
}

void CTreeDocument::LoadXml(LumMasterXMLInterface& xml)
{
    if (!xml.GoToChild("TreeModel"))
        return;
    m_cModel.LoadXml(xml);
    xml.GoToParent();
}

// One method handles both directions, so the element names must agree between the two halves. It
// expects the cursor on the root and leaves it there, which lets Save and the loader call the
// settings methods one after another.
void CTreeDocument::SerializeCollisionDialogSettings(LumMasterXMLInterface& xml, bool bWrite)
{
    SCollisionDialogSettings& s = m_sCollisionDialog;
    if (bWrite)
    {
        xml.AddChild("GenerateCollisionDialog8");
        // The setting is a byte, but the file holds a truth value: only 1 is written as true, and
        // reading gives 0 or 1.
        xml.WriteChildBool("ClearExisting", s.m_ucClearExisting == 1);
        xml.WriteChildBool("Capsules", s.m_bCapsules);
        xml.WriteChildInt("BranchCapsules", s.m_nBranchCapsules);
        xml.WriteChildFloat("EncompassPercentage", s.m_fEncompassPercentage);
        xml.WriteChildBool("Spheres", s.m_bSpheres);
        xml.WriteChildInt("LeafSpheres", s.m_nLeafSpheres);
        xml.WriteChildFloat("LeafEncompassPercentage", s.m_fLeafEncompassPercentage);
        xml.WriteChildBool("SphereLeaves", s.m_bSphereLeaves);
        xml.WriteChildBool("SphereForces", s.m_bSphereForces);
        xml.WriteChildBool("SphereZones", s.m_bSphereZones);
        xml.GoToParent();
        return;
    }
    if (!xml.GoToChild("GenerateCollisionDialog8"))
        return;
    // Each read passes the current value as its default, so a file that lacks a child leaves that
    // setting as it was.
    s.m_ucClearExisting = xml.ReadChildBool("ClearExisting", s.m_ucClearExisting == 1) ? 1 : 0;
    s.m_bCapsules = xml.ReadChildBool("Capsules", s.m_bCapsules);
    s.m_nBranchCapsules = xml.ReadChildInt("BranchCapsules", s.m_nBranchCapsules);
    s.m_fEncompassPercentage = xml.ReadChildFloat("EncompassPercentage", s.m_fEncompassPercentage);
    s.m_bSpheres = xml.ReadChildBool("Spheres", s.m_bSpheres);
    s.m_nLeafSpheres = xml.ReadChildInt("LeafSpheres", s.m_nLeafSpheres);
    s.m_fLeafEncompassPercentage = xml.ReadChildFloat("LeafEncompassPercentage", s.m_fLeafEncompassPercentage);
    s.m_bSphereLeaves = xml.ReadChildBool("SphereLeaves", s.m_bSphereLeaves);
    s.m_bSphereForces = xml.ReadChildBool("SphereForces", s.m_bSphereForces);
    s.m_bSphereZones = xml.ReadChildBool("SphereZones", s.m_bSphereZones);
    xml.GoToParent();
}

void CTreeDocument::SerializeDrawFlags(LumMasterXMLInterface& xml, bool bWrite)
{
    if (bWrite)
    {
        xml.AddChild("DrawFlags8");
        // The unsigned flags pass through a signed integer in the file and are cast back on
        // reading, which keeps the bits: all 32 set are written as -1.
        xml.WriteChildInt("DrawFlags", static_cast<int>(m_cModel.GetDrawFlags()));
        xml.GoToParent();
        return;
    }
    if (!xml.GoToChild("DrawFlags8"))
        return;
    // The default applies only when the block exists without its child. Without the block the
    // method has already returned and the flags stay as they are.
    m_cModel.SetDrawFlags(static_cast<uint32_t>(xml.ReadChildInt("DrawFlags", 6687)));
    xml.GoToParent();
}

void CTreeDocument::SerializeQuickSaveSettings(LumMasterXMLInterface& xml, bool bWrite)
{
    if (bWrite)
    {
        xml.AddChild("QuickSaveSettings");
        for (const auto& entry : m_mapQuickSave)
        {
            xml.AddChild("QuickSave");
            xml.WriteAttributeString("Type", entry.first);
            for (const SQuickSaveField& f : kQuickSaveFields)
            {
                if (f.m_pBool != nullptr)
                    xml.WriteAttributeBool(f.m_pszName, entry.second.*f.m_pBool);
                else if (f.m_pInt != nullptr)
                    xml.WriteAttributeInt(f.m_pszName, entry.second.*f.m_pInt);
                else if (f.m_pFloat != nullptr)
                    xml.WriteAttributeFloat(f.m_pszName, entry.second.*f.m_pFloat);
                else
                    xml.WriteAttributeString(f.m_pszName, entry.second.*f.m_pString);
            }
            xml.GoToParent();
        }
        xml.GoToParent();
        return;
    }
    if (!xml.GoToChild("QuickSaveSettings"))
        return;
    // The old entries go only once the block has been found, so a file without it keeps the
    // present settings.
    m_mapQuickSave.clear();
    if (xml.GoToFirstChild())
    {
        do
        {
            if (xml.GetElementName() != "QuickSave")
                continue;
            // "@@@" stands for a missing attribute. That way an element without a type is skipped,
            // while one with an empty type is still a valid entry.
            const std::string type = xml.ReadAttributeString("Type", "@@@");
            if (type == "@@@")
                continue;
            // Creates the entry with default settings, and attributes the file lacks keep those
            // defaults. If a type appears twice, the second element is read over the first.
            SExportSettings& settings = m_mapQuickSave[type];
            for (const SQuickSaveField& f : kQuickSaveFields)
            {
                if (f.m_pBool != nullptr)
                    settings.*f.m_pBool = xml.ReadAttributeBool(f.m_pszName, settings.*f.m_pBool);
                else if (f.m_pInt != nullptr)
                    settings.*f.m_pInt = xml.ReadAttributeInt(f.m_pszName, settings.*f.m_pInt);
                else if (f.m_pFloat != nullptr)
                    settings.*f.m_pFloat = xml.ReadAttributeFloat(f.m_pszName, settings.*f.m_pFloat);
                else
                    settings.*f.m_pString = xml.ReadAttributeString(f.m_pszName, settings.*f.m_pString);
            }
        } while (xml.GoToNextSibling());
        // Climbs from the last QuickSave to the block, which is needed only if a child was
        // entered. The step after it leaves the block itself.
        xml.GoToParent();
    }
    xml.GoToParent();
}

// ---- saving ----

void CTreeDocument::WriteNodes(LumMasterXMLInterface& xml)
{
    CNode* pRoot = m_cModel.GetRootNode();
    if (pRoot == nullptr)
        return;
    // Subtrees may be left out only in a smart save with leaf collision disabled; with leaf
    // collision enabled every node is written.
    const bool bPrune = m_bSmartSave && !m_cModel.m_sTreeSettings.m_bLeafCollisionEnabled;
    // The queue gives breadth-first order, so a parent is written before its children. Loading
    // depends on finding the parent: a node whose parent the file does not hold is skipped.
    std::deque<CNode*> queue;
    queue.push_back(pRoot);
    while (!queue.empty())
    {
        CNode* pNode = queue.front();
        queue.pop_front();
        // The node is written before the pruning test, so the top of a left-out subtree is still
        // in the file and only its descendants are missing.
        WriteObject(xml, pNode);
        // A regenerable subtree is grown again on load: its nodes stay out of the file.
        if (bPrune && (pNode->GetModelFlags() & CNode::MODEL_SUBTREE_UNEDITED) != 0)
            continue;
        for (LumDisplayObject* pChild : pNode->GetChildList())
            if (pChild != nullptr && pChild->IsNode())
                queue.push_back(static_cast<CNode*>(pChild));
    }
}

// Writes the whole model to path, or to the current file when path is empty. An autosave gets no
// thumbnail and leaves the file name, the title and the modified state alone. The order of the
// blocks matters little, since the loader looks them up by name, but the nodes come last.
bool CTreeDocument::Save(const std::string& path, bool bCopyAssets, bool bEngineFile)
{
    m_bCopyAssets = bCopyAssets;
    m_bEngineFile = bEngineFile;
    LumSysApp* pApp = LumSysApp::GetInstance();
    const bool bAutosave = pApp != nullptr && pApp->IsAutosaving();
    if (!bAutosave && m_cModel.m_pAssets != nullptr)
    {
        std::vector<std::string> vMissing;
        m_cModel.m_pAssets->GetMissingMeshFiles(vMissing);
        for (const std::string& line : vMissing)
            LumSysApp::PrintMessage("<warning>Unembedded mesh data detected: %s\n", line.c_str());
    }
    // An autosave never falls back to the current file name. With an empty path it writes nothing
    // and returns false without an alert.
    std::string target = (bAutosave || !path.empty()) ? path : m_sFileName;

    bool bWritten = false;
    std::string cause;  // why the file was not written, for the alert
    if (!target.empty() && m_bBusy)
        LumSysApp::PrintMessage("%s", kSerializerBusyText);
    else if (!target.empty())
    {
        m_bBusy = true;
        m_cModel.Activity().m_bWriting = true;
        // Set for the duration of the writing and emptied after it. m_sModelFolder keeps the
        // folder beyond the save.
        m_sSerialisationFolder = FolderOf(target);
        // An autosave copy may go to another folder; the model's own folder stays.
        if (!bAutosave)
            m_sModelFolder = m_sSerialisationFolder;
        LumMasterXMLInterface xml;
        WriteHeader(xml);
        xml.BeginCompressedSave();
        m_bBusy = false;
        if (!bAutosave)
        {
            // Without a view (batch mode, the sample tool) both elements are written empty; a
            // view that fails to render still lets the model be saved.
            std::string jpeg;
            bool bAttempted = false;
            if (!RenderThumbnail(jpeg, bAttempted))
            {
                // Drops anything a failed render left behind, so the size and the data written
                // next agree.
                jpeg.clear();
                if (bAttempted)
                    LumSysApp::PrintMessage("<warning>The thumbnail of [%s] could not be rendered; the model is saved "
                                            "without one.\n",
                                            target.c_str());
            }
            xml.WriteChildInt("ThumbnailSize", static_cast<int>(jpeg.size()));
            xml.WriteChildBinary("Thumbnail", jpeg.data(), jpeg.size());
        }
        // Has to be set before WriteNodes, which tests it to decide whether subtrees may be left
        // out.
        m_bSmartSave = true;
        xml.WriteChildBool("SmartSave", true);
        // Runs before the nodes are written, because WriteNodes relies on their subtree flags
        // being up to date.
        if (CNode* pRoot = m_cModel.GetRootNode())
            pRoot->CheckSubtreeDone();
        WriteStatistics(xml);
        WriteCoreCollisionObjects(xml);
        SerializeCollisionDialogSettings(xml, true);
        SerializeDrawFlags(xml, true);
        SerializeQuickSaveSettings(xml, true);

        WriteObject(xml, this);
        if (m_cModel.m_pAssets != nullptr)
            WriteObject(xml, m_cModel.m_pAssets);
        if (m_cModel.GetLight() != nullptr)
            WriteObject(xml, m_cModel.GetLight());
        if (m_cModel.GetFan() != nullptr)
            WriteObject(xml, m_cModel.GetFan());
        for (CForceObject* pForce : m_cModel.GetForces())
            WriteObject(xml, pForce);
        for (CGenerator* pGenerator : m_cModel.GetGenerators())
            WriteObject(xml, pGenerator);
        for (CLink* pLink : m_cModel.GetLinks())
            WriteObject(xml, pLink);
        for (LumDisplayObject* pObject : m_cModel.GetCollisionObjects())
            WriteObject(xml, pObject);
        if (m_bEngineFile)
        {
            // Returns to the root first, so that the element becomes a direct child of it, where
            // the loader looks for it.
            xml.GoToTop();
            xml.AddChild("VXE");
            xml.WriteChildInt("TextureSaveFormat", m_nTextureSaveFormat);
            xml.GoToTop();
        }
        WriteNodes(xml);

        // The path is normalised in place, so the same text is used for writing, for messages and
        // as the new file name: "trees\oak.vpm" becomes "trees/oak.vpm".
        for (char& c : target)
            if (c == '\\')
                c = '/';
        bWritten = xml.SaveFile(target, true);
        if (!bWritten)
        {
            cause = xml.GetLastError();
            LumSysApp::PrintMessage("<error> %s\n", cause.c_str());
        }
        m_sSerialisationFolder.clear();
        m_bBusy = false;
        // The name is adopted only after a successful write; a failed save keeps the old name and
        // the modified mark. UpdateTitle follows MarkSaved because it shows that mark.
        if (bWritten && !bAutosave)
        {
            m_sFileName = target;
            MarkSaved();
            UpdateTitle();
        }
    }
    // The box names the cause too: the console line before it may not be in view.
    if (!bWritten && !bAutosave)
        LumSysApp::PrintMessage("<alert>There was an error saving to the file [%s]\n%s%s", target.c_str(),
                                cause.c_str(), cause.empty() ? "" : "\n");
    m_cModel.Activity().m_bWriting = false;
    // Asset copying holds for one save only. m_bEngineFile, by contrast, keeps its value.
    m_bCopyAssets = false;
    if (bCopyAssets && pApp != nullptr)
        pApp->SceneChanged();
    return bWritten;
}

// Saves under the next number and goes on from there: "oak.vpm" gives "oak_001.vpm", "oak_007.vpm"
// gives "oak_008.vpm", "oak_999.vpm" gives "oak_1000.vpm", and "oak_red.vpm" gives
// "oak_red_001.vpm". An underscore in a folder name is ignored, so "/my_trees/oak.vpm" gives
// "/my_trees/oak_001.vpm".
bool CTreeDocument::SaveIncremental()
{
    if (m_sFileName.empty())
    {
        LumSysApp::PrintMessage("<alert>Cannot save incremental version with no current save file.\n");
        UpdateTitle();
        return false;
    }
    const size_t nDot = m_sFileName.find_last_of('.');
    const std::string extension = nDot == std::string::npos ? std::string() : m_sFileName.substr(nDot + 1);
    std::string base = nDot == std::string::npos ? m_sFileName : m_sFileName.substr(0, nDot);
    const size_t nUnderscore = base.find_last_of('_');
    bool bNumbered = nUnderscore != std::string::npos;
    // Only the base's own last part counts: an underscore before a folder separator does not.
    if (bNumbered && base.find_first_of("/\\", nUnderscore) != std::string::npos)
        bNumbered = false;
    long long nNumber = 0;
    for (size_t i = bNumbered ? nUnderscore + 1 : base.size(); bNumbered && i < base.size(); ++i)
    {
        // A character that is no digit turns the suffix back into a plain part of the name. So
        // does a further digit once the number exceeds 100000000, which keeps the arithmetic far
        // from overflow: ten digits such as 1234567890 get "_001" appended.
        if (base[i] < '0' || base[i] > '9' || nNumber > 100000000)
            bNumbered = false;
        else
            nNumber = nNumber * 10 + (base[i] - '0');
    }
    if (bNumbered)
        base = base.substr(0, nUnderscore) + "_" + FormatString("%03lld", nNumber + 1);
    else
        base += "_001";
    const std::string name = base + "." + extension;

    bool bResult = false;
    // Only the next number is tried. If that file exists nothing is written and the current name
    // stays, so an older version is not overwritten.
    if (access(name.c_str(), F_OK) == 0)
    {
        LumSysApp::PrintMessage("<alert>Incremented file already exists. File not saved.\n");
    }
    else
    {
        // A successful Save makes the new name the current one, so the next call counts on from
        // it.
        bResult = Save(name, false, false);
        if (bResult)
            m_bModified = false;
    }
    UpdateTitle();
    return bResult;
}

// ---- loading ----

void CTreeDocument::RefreshChoicesAfterRead()
{
    m_cModel.RefreshMaterialChoices(true, true);
    m_cModel.RefreshMeshChoices(true, true);
    m_cModel.RefreshDisplacementChoices(true, true);
}

namespace {
// Bytes one generator takes, its properties and their tables (measured: about 165 KB).
constexpr size_t kGeneratorBytes = 200 << 10;
}  // namespace

// Checks the file in stages and returns false at the first that fails. The objects of the open
// model are deleted only inside ReadModelElements, so a refusal before that call leaves them in
// place.
bool CTreeDocument::Load(const std::string& path)
{
    const size_t nDot = path.find_last_of('.');
    // The comparison is case-sensitive, so only a lower-case "vrt" is caught here.
    if (nDot != std::string::npos && path.substr(nDot + 1) == "vrt")
    {
        WarnCompiledModel();
        return false;
    }
    // Returns without touching the flags, because they belong to the operation already running.
    if (m_bBusy)
    {
        LumSysApp::PrintMessage("%s", kSerializerBusyText);
        LumSysApp::PrintMessage("<alert>File [%s] is invalid or corrupt.\n", path.c_str());
        return false;
    }
    m_bBusy = true;
    // Opened and closed again only to tell a file that cannot be opened from one that cannot be
    // parsed; the two get different messages.
    if (FILE* pFile = LumOpenRegularFile(path, "rb"))
        std::fclose(pFile);
    else
    {
        std::printf("<sylvaform error> File [%s] cannot be found.\n", path.c_str());
        std::fflush(stdout);
        LumSysApp::PrintMessage("<alert>File [%s] cannot be found.\n", path.c_str());
        m_bBusy = false;
        return false;
    }
    m_cModel.Activity().m_bReading = true;
    m_bLoadingModelFile = true;
    m_sSerialisationFolder = FolderOf(path);
    m_sModelFolder = m_sSerialisationFolder;
    // Undoes the state set above for the failure exits that follow. The successful path does not
    // use it: ReadModelElements clears the folder and m_bBusy itself, and the two flags are
    // cleared at the end.
    auto finish = [this]() {
        m_sSerialisationFolder.clear();
        m_bBusy = false;
        m_cModel.Activity().m_bReading = false;
        m_bLoadingModelFile = false;
    };

    // The program may have read the file while it started.
    std::unique_ptr<LumMasterXMLInterface> pXml = CModelFilePrefetch::Take(path);
    // A document taken from the prefetch is already parsed, so LoadFile is skipped for it.
    const bool bRead = pXml != nullptr;
    if (!bRead)
        pXml = std::make_unique<LumMasterXMLInterface>();
    LumMasterXMLInterface& xml = *pXml;
    if (!bRead && !xml.LoadFile(path))
    {
        if (!xml.GetLastError().empty())
            LumSysApp::PrintMessage("<error> %s\n", xml.GetLastError().c_str());
        LumSysApp::PrintMessage("<alert>File [%s] is invalid or corrupt.\n", path.c_str());
        finish();
        return false;
    }
    xml.GoToTop();
    // A newer version only brings a warning and loading goes on. The file is refused by the test
    // after it, when the root is not "Sylvaform" or has no "Window".
    const std::string version = xml.ReadAttributeString("VersionString", std::string());
    if (!version.empty() && IsNewerVersion(version))
        LumSysApp::PrintMessage(
            "<alert>File [%s] was created in a newer version of Sylvaform and may not load correctly.\n",
            path.c_str());
    if (xml.GetTopName() != "Sylvaform" || !xml.GoToChild("Window"))
    {
        LumSysApp::PrintMessage("<alert>File [%s] is not a valid Sylvaform file.\n", path.c_str());
        finish();
        return false;
    }

    // The generators must fit in the memory left before any is made (each takes its property
    // tables whatever the file holds).
    size_t nGenerators = 0;
    xml.GoToTop();
    if (xml.GoToChild("Generators") && xml.GoToFirstChild())
    {
        do
            nGenerators += xml.GetElementName() == "Generator" ? 1 : 0;
        while (xml.GoToNextSibling());
    }
    xml.GoToTop();
    xml.GoToChild("Window");
    // Half of the memory left is allowed for generators. With 1024 MB left that is 512 MB, and at
    // 204800 bytes each 2621 generators pass and 2622 are refused. The test divides the allowance
    // rather than multiplying the count, so a huge count cannot overflow it.
    const size_t uLeft = LumMemoryLeft() / 2;
    if (nGenerators > uLeft / kGeneratorBytes)
    {
        const std::string text = FormatString("The file [%s] holds %zu generators, which would take about %zu MB, more "
                                              "than the %zu MB this process may use for them; the file was not loaded.",
                                              path.c_str(), nGenerators, (nGenerators * kGeneratorBytes) >> 20,
                                              uLeft >> 20);
        LumSysApp::PrintMessage("<alert>%s\n", text.c_str());
        finish();
        return false;
    }

    // Out of memory, the partly read model goes and the document is left empty; the message
    // names the object being read.
    std::string reading;
    try
    {
        ReadModelElements(xml, path, version, reading);
    }
    catch (const std::bad_alloc&)
    {
        // These two members point at local objects of ReadModelElements, which are gone once the
        // exception has left it, so they must not be kept.
        m_pLoadNodeIndex = nullptr;
        m_pLoadSplines = nullptr;
        m_mapIdText.clear();
        m_vUnseededGenerators.clear();
        // Switched off without capturing anything, since the generators are about to be deleted.
        m_cModel.Activity().m_bDeferCaptures = false;
        // Frees the parsed file before the cleanup and the message need memory. The xml reference
        // dangles from here on.
        pXml.reset();
        m_cModel.DeleteAllObjects(true, false);
        finish();
        const std::string text = "Out of memory while reading " +
                                 (reading.empty() ? std::string("the model") : reading) + " of the file [" + path +
                                 "]; the file was not loaded.";
        LumSysApp::PrintMessage("<alert>%s\n", text.c_str());
        return false;
    }
    // Cleared only now, so the reading flag stays set throughout ReadModelElements, including its
    // closing steps.
    m_cModel.Activity().m_bReading = false;
    m_bLoadingModelFile = false;
    return true;
}

// Generators the file gives no random seeds: one note, the first few named.
void CTreeDocument::ReportUnseededGenerators(const std::string& path)
{
    // Five unseeded generators give "[A], [B], [C] and 2 more", while three are simply listed. The
    // list is emptied afterwards, so the next load starts without old names.
    const size_t nCount = m_vUnseededGenerators.size();
    if (nCount == 0)
        return;
    constexpr size_t kNamed = 3;
    std::string names;
    for (size_t i = 0; i < std::min(nCount, kNamed); ++i)
        names += (i == 0 ? "[" : ", [") + m_vUnseededGenerators[i] + "]";
    if (nCount > kNamed)
        names += FormatString(" and %zu more", nCount - kNamed);
    LumSysApp::PrintMessage("<warning> The file [%s] gives no random seeds for %s %s; fixed seeds made from %s ids "
                            "are used.\n",
                            path.c_str(), nCount == 1 ? "generator" : "generators", names.c_str(),
                            nCount == 1 ? "its" : "their");
    m_vUnseededGenerators.clear();
}

// The objects of a model file, read into the emptied model; reading names the generator being
// read (empty between generators).
void CTreeDocument::ReadModelElements(LumMasterXMLInterface& xml, const std::string& path, const std::string& version,
                                      std::string& reading)
{
    // The generators' curve elements are decoded on worker threads while the objects before
    // them are read.
    CDecodedSplines decodedSplines;
    // The decoder is declared here because the generators read from it through m_pLoadSplines; it
    // has to live until the groups are done. The cursor is placed again after the call.
    decodedSplines.Decode(xml);
    xml.GoToTop();
    xml.GoToChild("Window");

    // Published through a member so that the object readers can reach it. It is local to this
    // call, so the member is reset to null before the end.
    std::map<LumGuid, CNode*> nodeIndex;
    m_pLoadNodeIndex = &nodeIndex;
    m_vUnseededGenerators.clear();
    m_nSkippedNodes = 0;
    // The selection history and the undo sets are emptied before the objects they may refer to are
    // deleted.
    ClearSelectionHistory();
    m_setTouched.clear();
    m_setCreatedInStep.clear();
    m_cModel.DeleteAllObjects(true, false);

    ReadObject(xml, true, true);
    xml.GoToTop();
    // The three settings methods expect the cursor on the root and return it there, so one GoToTop
    // is enough for them.
    SerializeCollisionDialogSettings(xml, false);
    SerializeDrawFlags(xml, false);
    SerializeQuickSaveSettings(xml, false);
    if (xml.GoToChild("Statistics"))
    {
        if (xml.GoToChild("Bounds"))
        {
            const char* const apszMin[3] = {"MinX", "MinY", "MinZ"};
            const char* const apszMax[3] = {"MaxX", "MaxY", "MaxZ"};
            for (int i = 0; i < 3; ++i)
            {
                m_sStatistics.m_afMin[i] = xml.ReadAttributeFloat(apszMin[i], 0.0f);
                m_sStatistics.m_afMax[i] = xml.ReadAttributeFloat(apszMax[i], 0.0f);
            }
        }
        xml.GoToTop();
    }
    // The assets are read before the groups, so the library is filled by the time the generators
    // take their choices from it.
    for (const char* pszName : {"Light", "Fan", "Assets"})
    {
        if (xml.GoToChild(pszName))
            ReadObject(xml, true, true);
        xml.GoToTop();
    }
    if (xml.GoToChild("VXE"))
    {
        // Save writes this element for engine files only. Without it the format keeps its present
        // value.
        m_nTextureSaveFormat = xml.ReadChildInt("TextureSaveFormat", 4);
        xml.GoToTop();
    }

    m_mapIdText.clear();
    m_pLoadSplines = &decodedSplines;
    // The generators' settings snapshots are taken once each, when the group has been read.
    auto endDeferredCaptures = [this]() {
        // The flag makes repeated calls harmless: the first one captures and clears it, and later
        // ones return at once.
        if (!m_cModel.Activity().m_bDeferCaptures)
            return;
        m_cModel.Activity().m_bDeferCaptures = false;
        for (CGenerator* pGenerator : m_cModel.GetGenerators())
            pGenerator->CaptureDeferredSettings();
    };
    m_cModel.Activity().m_bDeferCaptures = true;
    // The order follows the dependencies: links and nodes refer to generators, so those come
    // first. Unlike a paste, a load also reads nodes.
    const char* const groups[][2] = {{"Forces", "Force"},
                                     {"Generators", "Generator"},
                                     {"Links", "Link"},
                                     {"Nodes", "Node"},
                                     {"CollisionObjects", "CollisionObject"}};
    for (const auto& group : groups)
    {
        // The groups after the generators read their snapshots (a node takes its force
        // switches when it joins its generator).
        if (&group > &groups[1])
            endDeferredCaptures();
        xml.GoToTop();
        if (!xml.GoToChild(group[0]) || !xml.GoToFirstChild())
            continue;
        bool bGenerators = false;
        do
        {
            if (xml.GetElementName() == group[1])
            {
                // Names the generator for the out-of-memory message before the read begins. For
                // other objects the text is empty and the message says "the model".
                reading = std::string(group[1]) == "Generator"
                              ? "generator [" + xml.ReadChildString("Name", std::string()) + "]"
                              : std::string();
                ReadObject(xml, false, true);
                bGenerators = bGenerators || &group == &groups[1];
            }
        } while (xml.GoToNextSibling());
        // The read generators were made with their own choices only (CreateGeneratorForRead):
        // each takes the library's choices now, as one made in the model does.
        if (bGenerators)
        {
            m_cModel.RefreshMaterialChoices(true, false);
            m_cModel.RefreshDisplacementChoices(true, false);
            m_cModel.RefreshMeshChoices(true, false);
        }
    }
    endDeferredCaptures();
    reading.clear();
    ReportUnseededGenerators(path);
    // The counter was reset at the start of this load, so it covers this file only. The extra
    // arguments just choose singular or plural wording.
    if (m_nSkippedNodes != 0)
        LumSysApp::PrintMessage("<warning> %zu %s of the file [%s] %s a generator or a parent node that the file "
                                "does not hold; %s skipped.\n",
                                m_nSkippedNodes, m_nSkippedNodes == 1 ? "node" : "nodes", path.c_str(),
                                m_nSkippedNodes == 1 ? "names" : "name", m_nSkippedNodes == 1 ? "it was" : "they were");
    m_mapIdText.clear();
    m_pLoadSplines = nullptr;
    SetFileName(path);
    m_pLoadNodeIndex = nullptr;
    // Waits until all groups are in, so that it reaches every object read from the old file.
    if (NeedsFrondCollisionFix(version))
        m_cModel.ResetCollisionStyles();
    m_sSerialisationFolder.clear();
    m_bBusy = false;

    // Both steps need the complete set of generators and forces, so they follow the last group.
    m_cModel.CleanUpGeneratorsAfterLoad();
    m_cModel.RebindForces();
    // The read nodes take their values from their generators: while a file is read nothing
    // applies them (the node setters skip it during loading).
    for (CGenerator* pGenerator : m_cModel.GetGenerators())
        for (CNode* pNode : pGenerator->m_vNodes)
            if (pNode != nullptr && !pNode->IsHidden())
                pGenerator->ApplySeedsAndCurves(pNode, false, true);
    // The steps above belong to loading and must not be undoable or count as changes. The title
    // comes last of the three because it would otherwise still show the star.
    ClearUndo(true, true);
    MarkSaved();
    UpdateTitle();
    if (CNode* pRoot = m_cModel.GetRootNode())
        pRoot->Invalidate();
    // Refreshes the choices once more now that the model is complete, and then asks for the
    // computation.
    RefreshChoicesAfterRead();
    m_cModel.RequestCompute();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->SceneChanged();
}
