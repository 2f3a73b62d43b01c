#pragma once
// CLink: a directed edge of the generation graph. Its target generator places children on
// every node of its source generator. Links own nothing; the tree model's link list owns them.
#include <string>

#include "dadedor/node_core/SylvaformBaseObject.h"
#include "lumcommon_source/LumDisplayObject.h"

class CGenerator;
class CTreeModel;

class CLink : public LumDisplayObject, public CSylvaformBaseObject
{
public:
    explicit CLink(CTreeModel* pModel);
    ~CLink() override;

    LumTypeId GetTypeId() const override;
    std::string GetTypeName() const override { return "Link"; }
    bool IsTransformable() const override { return false; }

    // Either may be null. Each rebuilds the name: "<source>-><target>".
    virtual void SetSource(CGenerator* pSource);
    virtual void SetTarget(CGenerator* pTarget);
    virtual CGenerator* GetSource() const { return m_pSource; }
    virtual CGenerator* GetTarget() const { return m_pTarget; }

    void UpdateName();

private:
    CGenerator* m_pSource = nullptr;
    CGenerator* m_pTarget = nullptr;
    CTreeModel* m_pModel = nullptr;
};
