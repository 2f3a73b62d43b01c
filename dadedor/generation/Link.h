#pragma once
// CLink: a directed edge of the generation graph. Its target generator places children on
// every node of its source generator. A link carries no settings of its own; its name is
// rebuilt from its ends ("Trunk->Branches"). Links own nothing; the tree model's link list
// owns them, and generators hold no pointers to links. GUI thread only.
#include <string>

#include "dadedor/node_core/SylvaformBaseObject.h"
#include "lumcommon_source/LumDisplayObject.h"

class CGenerator;
class CTreeModel;

class CLink : public LumDisplayObject, public CSylvaformBaseObject
{
public:
    // No ends and no name yet; the model is not owned.
    explicit CLink(CTreeModel* pModel);
    ~CLink() override;

    // Before destruction: the target's nodes go with their subtrees and the source's nodes are
    // marked dirty; then the container's own handling.
    void ClearPropertyChanges() override;
    LumTypeId GetTypeId() const override;
    std::string GetTypeName() const override { return "Link"; }
    bool IsTransformable() const override { return false; }
    int GetObjectCategory() const override { return 2; }

    // Either may be null. Each rebuilds the name.
    virtual void SetSource(CGenerator* pSource);
    virtual void SetTarget(CGenerator* pTarget);
    // Plain reads: the children step asks every link of the model for its source, for every node.
    CGenerator* GetSource() const { return m_pSource; }
    CGenerator* GetTarget() const { return m_pTarget; }

    // The source's name and "->" when there is a source, then the target's name when there is
    // a target; an empty result leaves the link without a name.
    void UpdateName();

private:
    CGenerator* m_pSource = nullptr;
    CGenerator* m_pTarget = nullptr;
    CTreeModel* m_pModel = nullptr;
};
