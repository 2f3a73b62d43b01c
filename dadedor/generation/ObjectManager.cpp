#include "dadedor/generation/ObjectManager.h"

#include <vector>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "lumcommon_source/LumSysApp.h"

namespace ObjectManager {

void DeleteNodeDescendants(CNode* pNode, bool bRemoveFromGenerator, bool bKeepParentEntry)
{
    if (pNode == nullptr)
        return;
    while (pNode->GetChildCount() > 0)
    {
        LumDisplayObject* pChild = pNode->GetChild(0);
        // Detached: its parent reference cleared and its entry removed.
        pNode->RemoveChild(pChild, true);

        std::vector<LumDisplayObject*> vSubtree;
        LumDisplayObject::CollectObjects(pChild, vSubtree, false);
        for (auto it = vSubtree.rbegin(); it != vSubtree.rend(); ++it)
        {
            LumDisplayObject* pObject = *it;
            if (pObject->IsNode())
            {
                CNode* pSubNode = static_cast<CNode*>(pObject);
                if (pSubNode->GetGenerator() != nullptr)
                    pSubNode->GetGenerator()->RemoveNode(pSubNode);
            }
            pObject->ClearPropertyChanges();
            delete pObject;
        }
    }
    if (bRemoveFromGenerator && pNode->GetGenerator() != nullptr)
        pNode->GetGenerator()->RemoveNode(pNode);
    pNode->ClearPropertyChanges();
    if (bKeepParentEntry)
        pNode->SetParentListTornDown(true);
    if (pNode->IsSelected())
    {
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->RequestPropertyBarRefresh(true, false);
    }
    delete pNode;
}

} // namespace ObjectManager
