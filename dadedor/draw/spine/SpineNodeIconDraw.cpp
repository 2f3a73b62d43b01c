// The spine generator's icon in the generation editor: one of six images chosen by the
// generator's geometry types, each loaded once. Needs a current context on the GUI thread.
#include <GL/glew.h>

#include <array>
#include <memory>

#include "dadedor/generation/Generator.h"
#include "dadedor/spine/SpineNode.h"
#include "lumcommon_source/LumGlHooks.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/gl/LumTexture.h"

namespace {

bool TableBool(const NodePropertyTable& vTable, int n)
{
    LumProperty* p = (n >= 0 && static_cast<size_t>(n) < vTable.size()) ? vTable[static_cast<size_t>(n)] : nullptr;
    if (p == nullptr)
        return false;
    p->Refresh();
    return p->GetRawValue().m_ucBool != 0;
}

}  // namespace

void CSpineNode::BindIconTexture()
{
    static std::array<std::unique_ptr<LumTexture>, 6> s_apTextures;
    for (auto& p : s_apTextures)
        if (!p)
            p = std::make_unique<LumTexture>();
    // The template is asked with the generator whose icon is drawn set as its generator.
    const CGenerator* pGenerator = GetGenerator();
    bool bBranch = true, bFrond = false, bLeaf = false;
    if (pGenerator != nullptr && pGenerator->m_vProperties.size() >= static_cast<size_t>(SpineValue::COUNT))
    {
        bBranch = TableBool(pGenerator->m_vProperties, SpineValue::GEOMETRY_BRANCH);
        bFrond = TableBool(pGenerator->m_vProperties, SpineValue::GEOMETRY_FROND);
        bLeaf = TableBool(pGenerator->m_vProperties, SpineValue::LEAF_STYLE_FRONDS);
    }
    const int nIndex = (bBranch ? 0 : 3) + (!bFrond ? 0 : (bLeaf ? 1 : 2));
    LumTexture& texture = *s_apTextures[static_cast<size_t>(nIndex)];
    if (!texture.IsLoaded())
    {
        LumSysApp* pApp = LumSysApp::GetInstance();
        const std::string folder = pApp != nullptr ? pApp->GetApplicationFolder() : std::string(".");
        texture.Load(folder + IconFileFor(bBranch, bFrond, bLeaf), true);
    }
    if (!texture.Bind())
        LumGlHooks::Get().BindWhiteTexture();
}
