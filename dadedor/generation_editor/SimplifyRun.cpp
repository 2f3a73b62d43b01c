/*
 * Turns stored shots into image files, materials and optional cutout meshes, then puts a generator
 * merged from a template in the place of the source generator and its descendants. Run drives both
 * halves: its loop fills two parallel lists of material and mesh ids, and the replacement half
 * hands them to the new generator. What the new generator inherits is copied out of the source
 * before the deletion, because the source is gone afterwards. Library changes, deletion and merge
 * are recorded in the document's undo step, which the end of Run either reverts or finishes. The
 * helpers keep no state between calls; the options last through QSettings.
 */
#include "dadedor/generation_editor/SimplifyRun.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryFile>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <fstream>

#include "dadedor/assets/AssetText.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/PropertySnapshot.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumQuestion.h"

namespace Simplify {

namespace {

// Passed with the undo records made here, and written over the top entry of the undo stack after a
// replacement.
const char* const kUndoText = "Simplify";

// The option keys, in the order SOptions holds them.
const char* const kResolutionKey = "Simplify/m_pwResolution";
const char* const kExtraMapsKey = "Simplify/m_pwExtraMaps";
const char* const kFoldMeshesKey = "Simplify/m_pwFoldMeshes";
const char* const kCrossPiecesKey = "Simplify/m_pwCrossPieces";
const char* const kNormalIntensityKey = "Simplify/m_pwNormalIntensity";

// The answer is dropped, so a caller must still choose its own outcome after the message.
void Tell(const char* pszTitle, const std::string& text)
{
    SLumQuestion question;
    question.m_sTitle = pszTitle;
    question.m_sText = text;
    question.m_vButtons = {"OK"};
    LumAskQuestion(question);
}

// Sets a curve property's value when it differs, with its edit notification.
void SetCurveValue(CGenerator* pGenerator, const char* pszName, float fValue)
{
    // A property that is missing or of another type is passed over silently, so callers need no
    // check of their own. An equal value sends no edit notification.
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(pGenerator->FindProperty(pszName)))
        if (pCurve->m_fValue != fValue)
        {
            pCurve->m_fValue = fValue;
            pCurve->OnEdited();
        }
}

// The template by what the shots made.
const char* TemplateFile(bool bMeshes, bool bFolded)
{
    // Folding counts only together with meshes: (false, true) still gives the plain frond
    // template.
    if (!bMeshes)
        return "SimplifiedFronds.vxt";
    return bFolded ? "SimplifiedFrondMeshesFolded.vxt" : "SimplifiedFrondMeshes.vxt";
}

// Opens the file instead of asking whether it exists, so one that is present but can't be read
// fails as well.
bool IsReadableFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return file.good();
}

} // namespace

// A key that was never stored leaves the caller's value alone, so defaults set before the call
// survive.
void LoadOptions(SOptions& options)
{
    QSettings settings;
    // The range matters because Run shifts by 13 minus this value. A stored text that is no number
    // converts to 0, which is inside the range.
    if (settings.contains(kResolutionKey))
        options.m_nResolution = std::clamp(settings.value(kResolutionKey).toInt(), 0, 7);
    if (settings.contains(kExtraMapsKey))
        options.m_bExtraMaps = settings.value(kExtraMapsKey).toBool();
    if (settings.contains(kFoldMeshesKey))
        options.m_bFoldMeshes = settings.value(kFoldMeshesKey).toBool();
    if (settings.contains(kCrossPiecesKey))
        options.m_bCrossPieces = settings.value(kCrossPiecesKey).toBool();
    if (settings.contains(kNormalIntensityKey))
        options.m_dNormalIntensity = settings.value(kNormalIntensityKey).toDouble();
}

// Run gets here on the ways out that follow its shot loop; the early returns for no shots or a
// failed folder store nothing.
void SaveOptions(const SOptions& options)
{
    QSettings settings;
    settings.setValue(kResolutionKey, options.m_nResolution);
    settings.setValue(kExtraMapsKey, options.m_bExtraMaps);
    settings.setValue(kFoldMeshesKey, options.m_bFoldMeshes);
    settings.setValue(kCrossPiecesKey, options.m_bCrossPieces);
    settings.setValue(kNormalIntensityKey, options.m_dNormalIntensity);
}

// Day, month and year are padded to two digits but the time is not: 9:07:02 ends the name in
// "_9_7_2". The resolution is one second, so two calls within the same second give equal names.
std::string OutputFolderName(const QDateTime& when)
{
    return "Simplified_" + when.toString(QStringLiteral("dd_MM_yy_h_m_s")).toStdString();
}

// Tries a real file creation instead of reading permission flags. QTemporaryFile replaces the
// XXXXXX with a unique part, so no existing file is overwritten.
bool IsWritableFolder(const std::string& folder)
{
    QTemporaryFile probe(QString::fromStdString(folder) + QStringLiteral("/.simplify_probe_XXXXXX"));
    return probe.open();  // removed when the probe goes
}

// Returns the path it created, or an empty string on failure. If "out/Oak" and "out/Oak_01" exist,
// the result is "out/Oak_02".
std::string MakeUniqueFolder(const std::string& path)
{
    // mkpath also succeeds for a folder that is already there, so it can't detect a taken name;
    // that is why existence is tested before each use. It creates missing parent folders too.
    const auto make = [](const std::string& candidate) {
        return QDir().mkpath(QString::fromStdString(candidate)) ? candidate : std::string();
    };
    if (!QFileInfo::exists(QString::fromStdString(path)))
        return make(path);
    for (int i = 1; i <= 99; ++i)
    {
        // The longest suffix, "_99", needs four bytes with its terminator.
        char szSuffix[8];
        std::snprintf(szSuffix, sizeof(szSuffix), "_%02d", i);
        const std::string candidate = path + szSuffix;
        // The first free name settles the result: if creating it fails, the empty string is
        // returned and no higher number is tried.
        if (!QFileInfo::exists(QString::fromStdString(candidate)))
            return make(candidate);
    }
    return std::string();
}

// Run joins the name to the output folder as both folder and file name, so separators and the two
// relative names would lead out of that folder.
bool IsSafeShotName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, the bytes of non-ASCII UTF-8 letters are negative and would count
        // as below 32. After the cast they are 128 or more and pass.
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || u < 32 || u == 127;
    });
}

// Writes the shot's cutout into the first LOD, scaled so that its longest side is 1, and keeps the
// true size in m_fOrigScale. The caller must supply an asset that already has a LOD; otherwise
// just the flags and factors above the check are set.
void FillCutoutMeshAsset(SMeshAsset& mesh, const SShot& shot)
{
    mesh.m_bEmbedded = true;
    mesh.m_bFixWinding = false;
    mesh.m_bFlipNormals = false;
    mesh.m_fWeight = 1.0f;
    mesh.m_fCollisionScale = 1.0f;
    if (mesh.m_vLods.empty())
        return;
    SMeshLod& lod = mesh.m_vLods[0];
    // Cleared first, so that a shot without a cutout mesh leaves an empty LOD and not the previous
    // geometry.
    lod.m_vVertices.clear();
    lod.m_vIndices.clear();
    lod.m_fOrigScale = 1.0f;
    if (!shot.m_cutoutMesh.m_vLods.empty())
    {
        lod.m_vVertices = shot.m_cutoutMesh.m_vLods[0].m_vVertices;
        lod.m_vIndices = shot.m_cutoutMesh.m_vLods[0].m_vIndices;
    }
    // The box starts inside out, so the first vertex sets both ends of each axis. With no vertices
    // it stays inverted and is stored that way in the extents.
    float afBox[6] = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const SMeshVertex& vertex : lod.m_vVertices)
        for (int a = 0; a < 3; ++a)
        {
            afBox[a] = std::min(afBox[a], vertex.m_afPosition[a]);
            afBox[a + 3] = std::max(afBox[a + 3], vertex.m_afPosition[a]);
        }
    // Both extents are taken before the division below, so they are in the shot's own units and
    // not in the scaled ones of the vertices.
    std::copy(afBox, afBox + 6, lod.m_afExtents);
    std::copy(afBox, afBox + 6, lod.m_afOrigExtents);
    // Rejects the inverted box of an empty mesh, whose side lengths would be meaningless; its
    // scale stays 0.
    bool bValid = true;
    for (int a = 0; a < 3; ++a)
        bValid = bValid && afBox[a] != FLT_MAX && afBox[a + 3] != -FLT_MAX && afBox[a] <= afBox[a + 3];
    float fScale = 0.0f;
    if (bValid)
        for (int a = 0; a < 3; ++a)
            fScale = std::max(fScale, afBox[a + 3] - afBox[a]);
    // A box of 4 by 2 by 1 gives 4, and a coordinate of 2 then becomes 0.5. Nothing is centred: a
    // side from 2 to 6 ends up from 0.5 to 1.5.
    lod.m_fOrigScale = fScale;
    // The scale is 0 for an empty mesh or one whose vertices all coincide; dividing by it would
    // give infinities or NaN.
    if (fScale > 0.0f)
        for (SMeshVertex& vertex : lod.m_vVertices)
            for (float& f : vertex.m_afPosition)
                f /= fScale;
}

// The copy must be taken while the source is alive; CreateSimplifiedGenerator applies it after the
// deletion.
SSourceCopy CaptureSource(CGenerator* pSource)
{
    SSourceCopy copy;
    copy.m_sName = pSource->GetName();
    std::vector<LumProperty*> vSourceProperties;
    pSource->GetPropertyList(vSourceProperties, false);
    // The text may stand anywhere in the property name, not just at its start.
    for (LumProperty* pProperty : vSourceProperties)
        if (pProperty != nullptr && pProperty->GetName().find("Generation:") != std::string::npos)
            CapturePropertySnapshot(pProperty, copy.m_vSnapshots);
    // These spine values lie outside the "Generation:" names matched above and are asked for one
    // by one; a source lacking one of them is accepted.
    for (const char* pszName : {"Spine:Start angle", "Spine:Length", "Spine:Length %", "Spine:Length style"})
        if (LumProperty* pProperty = pSource->FindProperty(pszName))
            CapturePropertySnapshot(pProperty, copy.m_vSnapshots);
    return copy;
}

// vMaterials and vMeshes run in parallel, with -1 for a shot without a mesh. Materials {12, 13}
// with meshes {-1, 7} give a first row with material 12 and no mesh set, and a second with
// material 13 and mesh 7.
void CreateSimplifiedGenerator(const SSourceCopy& source, CGenerator* pNew, const std::vector<int>& vMaterials,
                               const std::vector<int>& vMeshes)
{
    pNew->SetName(source.m_sName + " (Simplified)");
    std::vector<LumProperty*> vNewProperties;
    pNew->GetPropertyList(vNewProperties, false);
    for (const SPropertySnapshot& snapshot : source.m_vSnapshots)
        snapshot.ApplyToObjects(vNewProperties);

    // Without this table the generator keeps its new name and the applied snapshots, but none of
    // the shots' materials.
    auto* pRows = dynamic_cast<LumMultiProperty*>(pNew->FindProperty("Materials:Frond"));
    if (pRows == nullptr)
        return;
    // The rows that came with the template go first, so that row i ends up belonging to shot
    // material i.
    while (pRows->GetRowCount() > 0)
        pRows->RemoveRow(-1);
    for (size_t i = 0; i < vMaterials.size(); ++i)
    {
        pRows->AddRow();
        const int nRow = pRows->GetRowCount() - 1;
        if (LumProperty* pMaterial = pRows->GetChild(nRow, 1))
            pMaterial->SetInt(vMaterials[i]);
        if (i < vMeshes.size() && vMeshes[i] != -1)
            if (LumProperty* pMesh = pRows->GetChild(nRow, 0))
                pMesh->SetInt(vMeshes[i]);
    }
}

// Makes a second generator from the finished one and hangs it under the same parent. It must run
// after the materials are filled in, since the copy is taken from pNew as it stands.
void CreateCrossGenerator(CTreeDocument& document, CGenerator* pParent, CGenerator* pNew, const std::string& sourceName)
{
    CTreeModel& model = document.GetModel();
    // Held by value, so the list still shows the state before the duplication when the two are
    // compared below.
    const std::vector<CGenerator*> vBefore = model.GetGenerators();
    // Duplicate gets no argument, so the selection has to be exactly pNew.
    document.DeselectAll();
    pNew->SetSelected(true);
    document.Duplicate();
    CGenerator* pCross = nullptr;
    for (CGenerator* pGenerator : model.GetGenerators())
        if (std::find(vBefore.begin(), vBefore.end(), pGenerator) == vBefore.end())
        {
            pCross = pGenerator;
            break;
        }
    if (pCross == nullptr)
        return;
    pCross->SetName(sourceName + " (Cross)");
    if (CLink* pLink = ObjectManager::CreateLink(&model, pParent, pCross))
        document.AddUndoStep(pLink, kUndoText, true);
    // Applied to the copy alone, so that its roll can differ from that of the generator it
    // crosses.
    SetCurveValue(pCross, "Frond:Roll", 0.5f);
}

// Needs a document; the view and the callbacks may be empty. Once the view is set busy, each way
// out has to release it again, and a new early return must also finish the undo step.
EOutcome Run(SRun& run)
{
    // Tested before the view is set busy, so this return has nothing to release.
    if (run.m_vItems.empty())
    {
        Tell("Warning", "Please save at least one image before proceeding.");
        return EOutcome::NoShots;
    }
    CTreeDocument& document = *run.m_pDocument;
    CTreeModel& model = document.GetModel();
    const SOptions& options = run.m_options;
    IShotView* pView = run.m_pView;
    if (pView != nullptr)
        pView->SetBusy(true);
    const float fNormalIntensity = static_cast<float>(options.m_dNormalIntensity);
    MaterialMaker fnMake = run.m_fnMakeMaterial;
    if (!fnMake)
        fnMake = [&model](const std::string& path, int nId, bool bExtra) {
            return model.GetAssets().AddMaterialFromImage(path, nId, bExtra);
        };

    // The run's changes form a step of their own; the asset library is recorded before the first
    // material can be made, so that undoing the step takes the materials and meshes back too.
    document.FinishUndoStep();
    // Set when the first item reaches the material stage. At the end it tells whether there is
    // anything to revert.
    bool bRecorded = false;
    std::vector<int> vMaterials, vMeshes;
    bool bMeshesMade = false;
    for (const SRunItem& item : run.m_vItems)
    {
        // An item pointing at no stored shot is skipped without a message; if that leaves no
        // materials at all, the NoMaterials outcome follows.
        if (item.m_nShot < 0 || static_cast<size_t>(item.m_nShot) >= run.m_vShots.size())
            continue;
        const SShot& shot = run.m_vShots[static_cast<size_t>(item.m_nShot)];
        if (run.m_fnShowShot)
            run.m_fnShowShot(shot);
        if (pView != nullptr)
            pView->SetCamera(shot.m_camera);
        const std::string tried = run.m_sOutputFolder + "/" + item.m_sName;
        // The name becomes a folder and file name: it must stay inside the output folder.
        if (!IsSafeShotName(item.m_sName))
        {
            Tell("Warning", "The shot name '" + item.m_sName +
                                "' cannot be used as a folder name. Rename the shot and try again.");
            if (pView != nullptr)
                pView->SetBusy(false);
            document.FinishUndoStep();
            return EOutcome::FolderFailed;
        }
        const std::string folder = MakeUniqueFolder(tried);
        if (folder.empty())
        {
            Tell("Warning", "Could not create directory '" + tried + "'.");
            if (pView != nullptr)
                pView->SetBusy(false);
            document.FinishUndoStep();
            return EOutcome::FolderFailed;
        }
        const std::string base = folder + "/" + item.m_sName;
        if (pView != nullptr)
        {
            // Option 0 gives 1 << 13 = 8192 and option 7 gives 1 << 6 = 64, each step halving the
            // size. The clamp protects the shift from options that didn't come through
            // LoadOptions.
            pView->SetResolution(1 << (13 - std::clamp(options.m_nResolution, 0, 7)));
            pView->SaveShot(base + ".tga", 1);
            pView->SetNormalIntensity(fNormalIntensity);
            pView->SaveShot(base + "_Normal" + ".tga", 2);
            // Put back to 1 so that the run's intensity affects the normal image and not the shots
            // saved after it.
            pView->SetNormalIntensity(1.0f);
            pView->SaveShot(base + "_Spec" + ".tga", 3);
            pView->SaveShot(base + "_Spec" + ".tga", 4);
        }
        if (!bRecorded)
        {
            document.AddUndoStep(&model.GetAssets(), kUndoText, false);
            bRecorded = true;
        }
        const int nMaterial = fnMake(base + ".tga", -1, options.m_bExtraMaps);
        // A failed material adds to neither list, which keeps the remaining entries of both at
        // matching positions.
        if (nMaterial == -1)
            continue;
        vMaterials.push_back(nMaterial);
        if (!shot.m_bGenerateMesh)
        {
            vMeshes.push_back(-1);
            continue;
        }
        CAssets& assets = model.GetAssets();
        const std::string name = TextBeforeLast(TextAfterLastOfOrAll(base, "/\\"), '.');
        const uint32_t uiMesh = assets.AddMesh(name, -1);
        // AddMesh returns a position in the mesh list, while the material rows store the mesh's
        // own id, read from the asset further down.
        SMeshAsset& mesh = assets.GetMeshes()[uiMesh];
        FillCutoutMeshAsset(mesh, shot);
        CAssets::LoadMesh(mesh, -1);
        assets.RebuildIdMaps();
        vMeshes.push_back(mesh.m_nID);
        // One mesh is enough to select a mesh template, even if other shots have none.
        bMeshesMade = true;
    }

    EOutcome outcome = EOutcome::Replaced;
    const std::string templatePath =
        run.m_sTemplateFolder + "/" + TemplateFile(bMeshesMade, options.m_bFoldMeshes);
    std::vector<CLink*> vLinks;
    CGenerator* pParent = nullptr;
    // Collects all links into the source, since each must be deleted. If there are several, the
    // parent is the one found last.
    for (CLink* pLink : model.GetLinks())
        if (pLink->GetTarget() == run.m_pSource)
        {
            vLinks.push_back(pLink);
            pParent = pLink->GetSource();
        }
    if (vMaterials.empty())
    {
        SaveOptions(options);
        Tell("Warning", "Unable to create any of the saved materials.");
        outcome = EOutcome::NoMaterials;
    }
    // The template is checked before anything is deleted, so that a missing one leaves the
    // model as it was.
    else if (pParent == nullptr || !IsReadableFile(templatePath))
    {
        SaveOptions(options);
        Tell("Error", "Unable to locate or create new 'Simplified' generator.");
        outcome = EOutcome::NoGenerator;
    }
    else
    {
        // Called after the checks and before the first replacement record, so the opener can still
        // put its own changes to the model back.
        if (run.m_fnBeforeReplace)
            run.m_fnBeforeReplace();
        // The source goes with the deletion: what the new generator takes of it is kept first.
        const SSourceCopy source = CaptureSource(run.m_pSource);
        for (CLink* pLink : vLinks)
            document.AddUndoStep(pLink, kUndoText, false);
        // Parent, links, subtree and nodes are recorded before DeleteObjects, while the state to
        // return to still exists.
        document.AddUndoStep(pParent, kUndoText, false);
        std::vector<CGenerator*> vSubtree{run.m_pSource};
        model.GetDescendantGenerators(run.m_pSource, vSubtree);
        for (CGenerator* pGenerator : vSubtree)
        {
            document.AddUndoStep(pGenerator, kUndoText, false);
            for (CNode* pNode : pGenerator->m_vNodes)
                document.AddUndoStep(pNode, kUndoText, false);
        }
        // The links into the source and the subtree itself leave the graph.
        std::vector<LumDisplayObject*> vDeleted(vLinks.begin(), vLinks.end());
        vDeleted.insert(vDeleted.end(), vSubtree.begin(), vSubtree.end());
        // A refused deletion becomes Declined, which leads to the revert below instead of a
        // message.
        if (!model.DeleteObjects(vDeleted, true))
            outcome = EOutcome::Declined;
        else
        {
            // Clears the caller's pointer too, as run is passed by reference; it must not be used
            // after a successful deletion.
            run.m_pSource = nullptr;  // deleted
            std::vector<CGenerator*> vBefore, vAfter;
            // LoadTemplate's result isn't used, so the merge is recognised by the parent having
            // more children than before. The count must be taken after the deletion, or the lost
            // source would hide the new child.
            model.GetChildGenerators(pParent, vBefore);
            document.DeselectAll();
            // LoadTemplate is given no parent, so the parent is made the sole selection before the
            // merge.
            pParent->SetSelected(true);
            document.LoadTemplate(templatePath, false, false);
            model.GetChildGenerators(pParent, vAfter);
            if (vAfter.size() > vBefore.size())
            {
                // Relies on the new child being listed last under the parent.
                CGenerator* pNew = vAfter.back();
                if (bMeshesMade && options.m_bExtraMaps)
                    SetCurveValue(pNew, "Frond:Mesh:Normal bias", 0.5f);
                CreateSimplifiedGenerator(source, pNew, vMaterials, vMeshes);
                if (options.m_bCrossPieces)
                    CreateCrossGenerator(document, pParent, pNew, source.m_sName);
            }
            else
            {
                SaveOptions(options);
                Tell("Error", "Unable to locate or create new 'Simplified' generator.");
                // The source is already deleted at this point, so this outcome is needed to reach
                // the revert below.
                outcome = EOutcome::NoGenerator;
            }
        }
    }
    // Every accepted way out but a replacement leaves the model as it was: the materials made
    // go again.
    if (outcome != EOutcome::Replaced && bRecorded && document.IsUndoStepOpen())
        document.RevertLastStep();
    else
    {
        document.FinishUndoStep();
        // The deletion and the template merge record under their own texts; the user undoes
        // one simplification.
        if (outcome == EOutcome::Replaced && !document.UndoStack().empty())
            document.UndoStack().back().m_sDescription = kUndoText;
    }
    // Runs for replaced and reverted models alike, since both may differ from what was last
    // computed.
    if (CNode* pRoot = model.GetRootNode())
        pRoot->InvalidateAndRecompute();
    model.RequestCompute();
    if (pView != nullptr)
        pView->SetBusy(false);
    SaveOptions(options);
    return outcome;
}

// Adds a chosen subset of the counters, in 64 bits because several large 32-bit values could
// overflow an int. The largest index, 18, fits the array of 21.
int64_t CountedPolygons(const std::array<int32_t, 21>& anCounters)
{
    int64_t nSum = 0;
    for (size_t i : {0u, 4u, 6u, 7u, 8u, 9u, 10u, 15u, 18u})
        nSum += anCounters[i];
    return nSum;
}

// The removed amount is nAtOpen minus nNow, so both must be counted the same way. The list of
// unaffected generators and its hint appear only if there are names to show.
std::string SummaryText(int64_t nNow, int64_t nAtOpen, int nReplaced, const std::vector<std::string>& vUnaffected)
{
    // FormatThousands is given an int, so the amount is capped at INT32_MAX before the cast. Going
    // from 1000 to 2500 triangles gives -1500, which is formatted as 1500 with the sign put in
    // front.
    const auto thousands = [](int64_t n) {
        // A model that grew is shown with a minus sign before the grouped amount.
        const std::string text = FormatThousands(static_cast<int>(std::min<int64_t>(n < 0 ? -n : n, INT32_MAX)));
        return n < 0 ? "-" + text : text;
    };
    std::string text = "<b>RESULTS:</b><br />";
    text += thousands(nNow) + " triangles remaining in the current model.<br />";
    text += thousands(nAtOpen - nNow) + " triangles removed.<br />";
    text += std::to_string(nReplaced) + " generators replaced.<br />";
    if (!vUnaffected.empty())
    {
        text += "<br /><br /><b>UNAFFECTED GENERATORS:</b><br />";
        for (const std::string& name : vUnaffected)
            text += name + "<br />";
        text += "<p>Edit the polygonal resolution of these generators by selecting them and editing the properties in "
                "the 'Segments' group.</p>";
    }
    return text;
}

} // namespace Simplify
