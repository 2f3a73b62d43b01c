// Model files with hostile numbers: every numeric value of the sample's saved properties set to
// inf, -inf, nan, 1e38 and -1e38 loads (non-finite and out-of-range values bounded, with
// a warning naming generator and property), computes and grows finite geometry.
#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumNumberText.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TreeBytes.h"

namespace {

// A numeric element text of the saved model: where it sits and how long it is.
struct SSlot
{
    size_t m_nAt = 0;
    size_t m_nLength = 0;
};

std::vector<SSlot> NumericSlots(const std::string& text)
{
    std::vector<SSlot> vSlots;
    static const std::regex element("<(Value|Variance)>([^<]*)</(Value|Variance)>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), element); it != std::sregex_iterator(); ++it)
    {
        const std::string number = (*it)[2].str();
        double d = 0.0;
        size_t nUsed = 0;
        if (!LumParseDouble(number, d, &nUsed) || nUsed != number.size())
            continue;
        SSlot slot;
        slot.m_nAt = static_cast<size_t>(it->position(2));
        slot.m_nLength = number.size();
        vSlots.push_back(slot);
    }
    return vSlots;
}

// True when every value of every generator property is finite.
bool AllPropertiesFinite(CTreeModel& model, std::string& what)
{
    for (CGenerator* pGenerator : model.GetGenerators())
    {
        std::vector<LumProperty*> vProperties;
        pGenerator->GetPropertyList(vProperties, false);
        for (LumProperty* p : vProperties)
        {
            bool bFinite = true;
            if (auto* pCurve = dynamic_cast<CSplineProperty*>(p))
                bFinite = std::isfinite(pCurve->m_fValue) && std::isfinite(pCurve->m_fVariance);
            else if (p->GetType() == LUM_PROPERTY_REAL)
                bFinite = std::isfinite(p->GetRawValue().m_fReal);
            if (!bFinite)
            {
                what = pGenerator->GetName() + " " + p->GetName();
                return false;
            }
        }
    }
    return true;
}

bool GeometryFinite(CTreeModel& model)
{
    for (auto& entry : BranchesByGenerator(model))
        for (const CBranchNode* pBranch : entry.second)
        {
            for (const SSpineVertex& v : pBranch->m_sLod0.m_vSpine)
                if (!std::isfinite(v.m_vecPosition.x) || !std::isfinite(v.m_vecPosition.y) ||
                    !std::isfinite(v.m_vecPosition.z))
                    return false;
            const CNodeSkin& skin = pBranch->m_sLod0.m_cSkin;
            for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
            {
                const LumVector3& p = skin.m_pVertices[i].m_vPosition;
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                    return false;
            }
        }
    return true;
}

class HostileValuesTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        CTreeDocument doc;
        ASSERT_TRUE(SampleModels::BuildSample(doc, SampleModels::SSampleShape{"hostile", 1.0f, {2.0f}}));
        ASSERT_TRUE(doc.Save(PathOf("base.vpm"), false, false));
        LumMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFile(PathOf("base.vpm")));
        ASSERT_TRUE(xml.SaveFile(PathOf("base.xml"), false));
        m_sText = ReadFileBytes(PathOf("base.xml"));
    }

    std::string m_sText;
};

} // namespace

TEST_F(HostileValuesTest, EveryNumberSetToHostileValuesLoadsBoundedAndGrowsFiniteGeometry)
{
    const std::vector<SSlot> vSlots = NumericSlots(m_sText);
    ASSERT_GT(vSlots.size(), 50u);
    // Every value takes every hostile number; to keep the run short the slots go in four
    // interleaved groups, each group changed at once (neighbouring slots land in different
    // groups, so a property's value and variance are tried apart).
    constexpr size_t kGroups = 4;
    for (const char* pszValue : {"inf", "-inf", "nan", "1e38", "-1e38"})
    {
        size_t nWarned = 0;
        for (size_t nGroup = 0; nGroup < kGroups; ++nGroup)
        {
            std::string text = m_sText;
            // From the back, so that the earlier positions stay valid.
            for (size_t i = vSlots.size(); i-- > 0;)
                if (i % kGroups == nGroup)
                    text.replace(vSlots[i].m_nAt, vSlots[i].m_nLength, pszValue);
            SCOPED_TRACE(testing::Message() << pszValue << ", group " << nGroup);
            WriteFileBytes(PathOf("case.xml"), text);
            App().Reset();
            CTreeDocument doc;
            ASSERT_TRUE(doc.Load(PathOf("case.xml"))) << App().AllText();
            static const std::regex warning("<warning> Generator \\[[^\\]]+\\] property \\[[^\\]]+\\]: [a-z ]+ "
                                            "[-+.0-9a-z]+ read from the file is outside [-+.0-9a-z]+\\.\\.[-+.0-9a-z]+; "
                                            "[-+.0-9e]+ is used\\.");
            if (std::regex_search(App().AllText(), warning))
                ++nWarned;
            std::string what;
            ASSERT_TRUE(AllPropertiesFinite(doc.GetModel(), what)) << what;
            doc.GetModel().Compute();
            ASSERT_TRUE(GeometryFinite(doc.GetModel()));
        }
        // A value that is not finite is reported (1e38 may fit a property without limits).
        if (std::string(pszValue).find("e38") == std::string::npos)
        {
            EXPECT_EQ(nWarned, kGroups) << pszValue;
        }
    }
}
