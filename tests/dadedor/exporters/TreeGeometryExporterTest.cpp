#include <gtest/gtest.h>

#include "dadedor/exporters/TreeGeometryExporter.h"
#include "dadedor/exporters/TreeGeometryAlembicExporter.h"
#include "dadedor/exporters/TreeGeometryFBXExporter.h"
#include "dadedor/exporters/TreeGeometryOBJExporter.h"
#include "dadedor/exporters/TreeGeometryRawExporter.h"
#include "tests/support/TestFixtures.h"
#include "tests/support/TestGameExporter.h"

namespace
{
class CFakeExporter : public CTreeGeometryExporter
{
public:
    CFakeExporter(std::string ext, std::string name, bool bGame = false)
        : m_sExt(std::move(ext)), m_sName(std::move(name)), m_bGame(bGame)
    {
    }
    bool IsGameExporter() override { return m_bGame; }
    std::string GetExtension() override { return m_sExt; }
    std::string GetName() override { return m_sName; }
    bool Export(CTreeGeometry*, const std::string&) override { return true; }

private:
    std::string m_sExt, m_sName;
    bool m_bGame;
};

// Every test starts from the built-in exporters alone, whatever the tests before it registered,
// and leaves both registries as it found them, also when it stops early.
class ExporterRegistryTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        for (const bool bGame : {false, true})
        {
            for (const std::string& extension : Extensions(bGame))
            {
                const std::string path = "x." + extension;
                if (CTreeGeometryExporter* p = bGame ? FindGameExporter(path) : FindExporter(path))
                    m_vSaved.emplace_back(extension, p);
            }
        }
        Clear();
        for (CTreeGeometryExporter* p : std::initializer_list<CTreeGeometryExporter*>{
                 &TheOBJExporter(), &TheRawExporter(), &TheFBXExporter(), &TheAlembicExporter()})
            RegisterExporter(p, p->GetExtension());
    }
    void TearDown() override
    {
        Clear();
        for (const auto& saved : m_vSaved)
            RegisterExporter(saved.second, saved.first);
        SylvaTest::TearDown();
    }

private:
    // The extensions the filter names, as registered.
    static std::vector<std::string> Extensions(bool bGame)
    {
        std::vector<std::string> extensions;
        const std::string filter = GetExporterFileFilter(bGame);
        for (size_t at = filter.find("(*."); at != std::string::npos; at = filter.find("(*.", at + 1))
        {
            const size_t end = filter.find(')', at);
            extensions.push_back(filter.substr(at + 3, end - at - 3));
        }
        return extensions;
    }
    // Empties both registries without touching the exporters filed there, which may be gone
    // (unregistering compares pointers only).
    static void Clear()
    {
        for (const bool bGame : {false, true})
            for (const std::string& extension : Extensions(bGame))
                UnregisterExporter(bGame ? FindGameExporter("x." + extension) : FindExporter("x." + extension),
                                   extension);
    }

    std::vector<std::pair<std::string, CTreeGeometryExporter*>> m_vSaved;
};
}  // namespace

// The built-in OBJ exporter is found although nothing in this program names it: the static
// library cannot drop it at link time.
TEST_F(ExporterRegistryTest, BuiltInObjExporterIsLinkedAndRegistered)
{
    CTreeGeometryExporter* pObj = FindExporter("/out/tree.obj");
    ASSERT_NE(pObj, nullptr);
    EXPECT_EQ(pObj->GetExtension(), "obj");
    EXPECT_EQ(pObj->GetName(), "   Wavefront OBJ");
    EXPECT_EQ(FindExporter("TREE.OBJ"), pObj);
    EXPECT_EQ(FindGameExporter("tree.obj"), nullptr);
}

TEST_F(ExporterRegistryTest, KeysAndLookups)
{
    struct SCase
    {
        const char* path;
        const char* key;
    } cases[] = {
        {"tree", ""},
        {"C:/out.models/tree", "models/tree"},
        {"a/b.Fbx", "fbx"},
        {"x.tar.GZ", "gz"},
        {"trailing.", ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(GetExporterKey(c.path), c.key) << c.path;

    CFakeExporter upper("FAKE", "Upper");
    RegisterExporter(&upper, "FAKE");
    EXPECT_EQ(FindExporter("tree.FAKE"), nullptr);  // keys registered in capitals are never found
    EXPECT_EQ(FindExporter("tree"), nullptr);
    UnregisterExporter(&upper, "FAKE");
}

TEST_F(ExporterRegistryTest, ReplaceAndRemove)
{
    CFakeExporter first("zzz", "First"), second("zzz", "Second");
    RegisterExporter(&first, "zzz");
    RegisterExporter(&second, "zzz");
    EXPECT_EQ(FindExporter("a.zzz"), &second);
    UnregisterExporter(&first, "zzz");  // the entry names another exporter: kept
    EXPECT_EQ(FindExporter("a.zzz"), &second);
    UnregisterExporter(&second, "zzz");
    EXPECT_EQ(FindExporter("a.zzz"), nullptr);
    UnregisterExporter(&second, "zzz");  // nothing left: no effect

    // An exporter derived from a built-in one neither takes the built-in's place by being made
    // nor takes its entry with it when it goes, whichever registry it files itself in.
    CTreeGeometryExporter* pObj = FindExporter("a.obj");
    ASSERT_NE(pObj, nullptr);
    {
        CTestEngineExporter engine;
        EXPECT_EQ(FindExporter("a.obj"), pObj);
        RegisterExporter(&engine, "tge");
        EXPECT_EQ(FindGameExporter("a.tge"), &engine);
        UnregisterExporter(&engine, "tge");
    }
    {
        CTreeGeometryOBJExporter local;
    }
    EXPECT_EQ(FindExporter("a.obj"), pObj);
    EXPECT_EQ(FindGameExporter("a.tge"), nullptr);
}

TEST_F(ExporterRegistryTest, FileFiltersAndGameNames)
{
    EXPECT_EQ(GetExporterFileFilter(true), "");
    EXPECT_EQ(GetGameExporterNames(), "");
    const std::string plain = GetExporterFileFilter(false);
    EXPECT_EQ(plain, "Autodesk FBX (*.fbx);;Wavefront OBJ (*.obj);;Alembic IO (*.abc);;Sylvaform Engine (*.vxe);;"
                     "Sylvaform Raw XML (*.xml)");

    CFakeExporter fbx("fbx", "    Autodesk FBX"), raw("xml", "Sylvaform Raw XML");
    CFakeExporter gameB("gb", " Engine B", true), gameA("ga", "Engine A", true), gameA2("gc", "Engine A", true);
    for (CFakeExporter* p : {&fbx, &raw, &gameB, &gameA, &gameA2})
        RegisterExporter(p, p->GetExtension());
    EXPECT_EQ(GetExporterFileFilter(false), "Autodesk FBX (*.fbx);;Wavefront OBJ (*.obj);;Alembic IO (*.abc);;"
                                            "Sylvaform Engine (*.vxe);;Sylvaform Raw XML (*.xml)");
    EXPECT_EQ(GetExporterFileFilter(true), "Engine B (*.gb);;Engine A (*.ga);;Engine A (*.gc)");
    EXPECT_EQ(GetGameExporterNames(), " Engine B;Engine A;Engine A");
    EXPECT_EQ(FindGameExporter("t.GA"), &gameA);
    EXPECT_EQ(FindExporter("t.ga"), nullptr);
    for (CFakeExporter* p : {&fbx, &raw, &gameB, &gameA, &gameA2})
        UnregisterExporter(p, p->GetExtension());
}
