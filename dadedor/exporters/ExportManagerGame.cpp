// CExportManager::GameExport: several open trees into one set of materials and one atlas.
#include <map>
#include <new>
#include <set>

#include <QtCore/QFileInfo>

#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/GameMaterials.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSaveFile.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
// Ends a game export before any file is written.
struct SGameExportStopped
{
};

// Paths that two models would share (the "Tree name" choice with two tree.vpm from two
// folders) get "_2", "_3" for the later ones.
std::vector<std::string> DistinctNames(const std::vector<std::string>& names)
{
    // Order and count are kept, so result[i] still belongs to names[i]. New names are checked
    // against those already given out: "oak", "oak", "oak_2" becomes "oak", "oak_2", "oak_2_2".
    std::vector<std::string> result;
    std::set<std::string> taken;
    for (const std::string& name : names)
    {
        std::string candidate = name;
        for (int n = 2; taken.count(candidate) != 0; ++n)
            candidate = name + "_" + std::to_string(n);
        taken.insert(candidate);
        result.push_back(candidate);
    }
    return result;
}
}  // namespace

// Works in two phases, because the combined materials and the atlas need the geometry of every
// tree: first all models are gathered, then the trees are written one after another, each through
// run. Both stops by exception and the normal end meet in the shared clean-up after the try block.
bool CExportManager::GameExport(const std::vector<CTreeModel*>& models, const std::vector<std::string>& givenNames,
                                const SExportSettings& settings, const QString& folder, const QString& extension,
                                const QString& atlasName)
{
    // Models, names, paths and geometries are matched by index from here on, so the two lists must
    // have the same length. A mismatch is refused without a message.
    if (models.empty() || models.size() != givenNames.size())
        return false;
    if (!(settings.m_fTransformScale > 0.0f))
    {
        LumSysApp::PrintMessage("<alert>The export scale (TransformScale) must be above 0; nothing was exported.\n");
        return false;
    }
    const std::vector<std::string> names = DistinctNames(givenNames);
    StartExport();
    LumSysApp* pApp = LumSysApp::GetInstance();

    // Owns the geometries until the loop at the end deletes them. It is declared outside the try
    // block so that this loop also reaches them after an exception; the list of written trees only
    // borrows from it.
    std::vector<CTreeGeometry*> geometries;
    std::vector<QString> paths;
    bool bAllWritten = true;
    // The trees written, for the summary, and those that failed (a cancel aside), for the alert.
    std::vector<CTreeGeometry*> written;
    std::vector<std::string> writtenNames;
    std::string failedNames;
    try
    {
        for (size_t i = 0; i < models.size(); ++i)
        {
            // A null model gets a geometry too, which keeps the indexes of the lists in step.
            geometries.push_back(new CTreeGeometry(models[i], settings));
            paths.push_back(folder + "/" + QString::fromStdString(names[i]) + extension);
            if (models[i] != nullptr)
            {
                // A pending solve is finished first, so that the gathered leaves show its result,
                // as in a single-tree export.
                if (models[i]->IsCollisionSolvePending())
                    models[i]->SolveCollisionNow();
                models[i]->GatherExportGeometry(*geometries.back());
            }
        }

        SetMessage("Combining Materials");
        SGameMaterialTable table;
        CombineGameMaterials(geometries, settings.m_bTextureVariations, table);
        for (CTreeGeometry* pGeometry : geometries)
            pGeometry->CollectMaterials(&table.m_mapCombined);

        SetMessage("Generating Atlases");
        // Lives to the end of the try block, which spans the writing of all trees. It must not be
        // moved to a narrower scope: the baked files go with it, and each tree still needs them.
        CTreeGeometry atlas(models.front(), settings);
        atlas.m_mapMaterials = table.m_mapCombined;
        if (settings.m_eLodMode != 3 && settings.m_bTextureUnwrapUVs)
        {
            CountSteps(&geometries);
            SetMessage("Generating Atlases");
            atlas.m_UnwrapOptions = m_UnwrapOptions;
            const std::string atlasPath = (folder + "/" + atlasName + ".tga").toStdString();
            if (!atlas.BakeTextures(atlasPath, &geometries))
            {
                // An export that does not bake writes nothing: unbaked coordinates never pass for
                // baked ones.
                if (!atlas.m_sBakeError.empty())
                    LumSysApp::PrintMessage("<error> The shared atlas [%s] could not be baked: %s; nothing was "
                                            "exported.\n",
                                            atlasPath.c_str(), atlas.m_sBakeError.c_str());
                // Leaves before any tree was written; the handler below resets the state and the
                // function returns false.
                throw SGameExportStopped();
            }
        }

        CountSteps(&geometries);
        SetMessage("Preparing Export");
        // Set only after CountSteps has added up all trees, since that call does nothing once the
        // flag is true. For three trees of 20 steps each the total stays 61; a count of the
        // current tree alone would cut it to 21 in the middle of the export.
        m_bSeveralTrees = true;
        // A cancel stops the tree being written; the trees after it are still written.
        for (size_t i = 0; i < geometries.size(); ++i)
        {
            m_pModel = models[i];
            // Lent to the manager for run and GetGeometry; the geometries list keeps the
            // ownership.
            m_pGeometry = geometries[i];
            m_sPath = paths[i];
            // The baked files stay the atlas geometry's (it removes them when it goes).
            m_pGeometry->m_mapBakeGroups = atlas.m_mapBakeGroups;
            m_pGeometry->m_mapBakedMaterials = atlas.m_mapBakedMaterials;
            m_pGeometry->m_sBakeBaseName = atlas.m_sBakeBaseName;
            // One group per tree, so that a failure discards the files of this tree only and those
            // committed before it stay.
            LumSaveFileGroup files;
            m_pGeometry->m_pSaveGroup = &files;
            m_bRunResult = false;
            run();
            m_pGeometry->m_pSaveGroup = nullptr;
            bool bWritten = m_bRunResult && !TakePanelCancel();
            if (bWritten)
                bWritten = files.CommitAll();
            else
                files.DiscardAll();
            if (bWritten)
            {
                written.push_back(m_pGeometry);
                writtenNames.push_back(names[i]);
            }
            else
            {
                // Asked again because the tree can also have failed in the exporter or in
                // CommitAll; the answer picks the wording and whether the tree counts as failed.
                const bool bCancelled = TakePanelCancel();
                LumSysApp::PrintMessage("<error> The game export of [%s] to [%s] %s%s%s.\n", names[i].c_str(),
                                        paths[i].toStdString().c_str(), bCancelled ? "was cancelled" : "failed",
                                        files.GetError().empty() ? "" : ": ", files.GetError().c_str());
                // The cancel flag stays set until cleared and would count against the next tree at
                // once. Failed names are strung together for the alert, two of them as "[oak],
                // [elm]".
                if (bCancelled)
                    ClearCancel();
                else
                    failedNames += (failedNames.empty() ? "[" : ", [") + names[i] + "]";
                bAllWritten = false;
            }
            m_vecLastTextures.insert(m_vecLastTextures.end(), m_pGeometry->m_vecExportedTextures.begin(),
                                     m_pGeometry->m_vecExportedTextures.end());
        }
        m_bSeveralTrees = false;
        // The pointer was only lent; left set, the next single export would delete a geometry that
        // the loop below has already deleted.
        m_pGeometry = nullptr;
    }
    catch (const SGameExportStopped&)
    {
        m_bSeveralTrees = false;
        m_pGeometry = nullptr;
        bAllWritten = false;
    }
    catch (const std::bad_alloc&)
    {
        // Trees committed before memory ran out keep their files and are still listed in the
        // summary below.
        m_bSeveralTrees = false;
        m_pGeometry = nullptr;
        LumSysApp::PrintMessage("<error> Out of memory during the game export; it stopped.\n");
        bAllWritten = false;
    }
    // Before the summary, which may wait for the user to dismiss it.
    if (pApp != nullptr)
        pApp->RestoreCursor();
    // A tree that failed does not stop the others; the summary lists the files that were written.
    if (!written.empty())
        ShowSummary(written, writtenNames, folder, extension);
    // Cancelled trees are not named here but are missing from the count: of three trees with one
    // failed and one cancelled, the alert names one and says 1 of 3.
    if (!failedNames.empty())
        LumSysApp::PrintMessage("<alert>The game export could not write %s (see the console); %d of %d trees were "
                                "exported.\n",
                                failedNames.c_str(), static_cast<int>(written.size()), static_cast<int>(models.size()));
    // Runs over the geometries, not the models, because an exception can leave fewer of them; the
    // i-th was made from the i-th model. It follows the summary, which reads the geometries.
    for (size_t i = 0; i < geometries.size(); ++i)
    {
        // Models go back to frame 0 after an export with animated growth, or with animated wind
        // whose strength setting is 1; otherwise their frame is left alone.
        if (models[i] != nullptr &&
            (settings.m_bAnimationGrowth || (settings.m_bAnimationWind && settings.m_eAnimationWindStrengthFrom == 1)))
            models[i]->SetCurrentFrame(0);
        delete geometries[i];
    }
    m_pModel = nullptr;
    // Fetched anew, since the panel's parent may have deleted it in the meantime.
    if (CExportProgressPanel* pDone = GetProgressPanel())
        pDone->ClosePanel();
    m_bDialogVisible = false;
    m_bExporting = false;
    if (pApp != nullptr)
        pApp->RequestUpdate();
    return bAllWritten;
}
