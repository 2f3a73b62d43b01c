#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/alembic/AbcGeom.h"
#include "tests/support/OgawaReader.h"
#include "tests/support/TestFiles.h"

namespace
{
using AbcArchiveTest = SylvaFileTest;

const std::string kGolden = std::string(SYLVA_TEST_DATA_DIR) + "/alembic/small.abc";

// A transform with a mesh of one quad over three frames (the second frame repeats the first,
// the third moves a point), a face set, and a curve: every kind of property and a repeat.
void WriteSmallArchive(const std::string& path, EAbcFormat eFormat)
{
    CAbcArchive archive(path, eFormat);
    const uint32_t ts = archive.AddTimeSampling({0.1, 0.0});
    CAbcXform xform(archive.GetTop(), "tree", ts);
    CAbcPolyMesh mesh(xform.GetObject(), "tree", ts);
    CAbcGeomParam level(mesh.GetArbGeomParams(), "hierarchy_level", {EAbcPod::Uint16, 1}, "", false,
                        EAbcScope::Uniform, 1, ts);
    const std::vector<int32_t> indices = {3, 2, 1, 0}, counts = {4};
    const std::vector<uint32_t> corners = {3, 2, 1, 0};
    const std::vector<float> uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    for (int frame = 0; frame < 3; ++frame)
    {
        const double adTranslation[3] = {0.0, frame == 2 ? 1.0 : 0.0, 0.0};
        xform.SetTranslation(adTranslation);
        const std::vector<float> points = {0, 0, 0, 1, 0, 0, 1, 1, frame == 2 ? 0.5f : 0.0f, 0, 1, 0};
        SAbcPolyMeshSample sample;
        sample.m_Positions = points;
        if (frame == 0)
        {
            sample.m_FaceIndices = indices;
            sample.m_FaceCounts = counts;
            sample.m_Uvs = uvs;
            sample.m_UvIndices = corners;
        }
        mesh.Set(sample);
        const uint16_t uLevel = 2;
        level.SetBytes(&uLevel, 1, true, {});
        if (frame == 0)
            AbcAddMaterialAssignment(mesh.CreateFaceSet("Bark_MatSG", ts).GetObject(), "/Materials/Bark_Mat");
        mesh.FindFaceSet("Bark_MatSG")->Set(std::vector<int32_t>{0});
    }
    CAbcCurves curves(xform.GetObject(), "tree_Spine", ts);
    SAbcCurvesSample spine;
    const std::vector<float> spinePoints = {0, 0, 0, 0, 0, 1};
    const std::vector<int32_t> spineCounts = {2};
    const std::vector<float> widths = {0.5f, 0.25f};
    spine.m_Positions = spinePoints;
    spine.m_VertexCounts = spineCounts;
    spine.m_eType = EAbcCurveType::Linear;
    spine.m_Widths = widths;
    curves.Set(spine);
    archive.Close();
}

// The output of a program run with its arguments (no shell: the arguments are quoted).
std::string ToolOutput(const std::vector<std::string>& args)
{
    std::string command;
    for (const std::string& a : args)
        command += "'" + a + "' ";
    std::string out;
    if (FILE* pipe = popen((command + "2>&1").c_str(), "r"))
    {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}
}  // namespace

// The reader finds the hierarchy, the schemas, the sample counts and the repeats as written;
// the archive's bytes are pinned by a golden file (SYLVA_UPDATE_GOLDEN=1 rewrites it).
TEST_F(AbcArchiveTest, SmallArchiveReadsBackAndMatchesGoldenBytes)
{
    WriteSmallArchive(PathOf("small.abc"), EAbcFormat::Ogawa);
    const std::string bytes = ReadFileBytes(PathOf("small.abc"));
    SOgawaArchive archive;
    std::string error;
    ASSERT_TRUE(ReadOgawaArchive(bytes, archive, error)) << error;
    EXPECT_EQ(archive.m_nFileVersion, 0);
    EXPECT_EQ(archive.m_nLibraryVersion, 10810);
    EXPECT_EQ(archive.m_sMetaData, std::string("_ai_AlembicVersion=") + CAbcArchive::kVersionText);
    ASSERT_EQ(archive.m_vecTimeSamplings.size(), 2u);
    EXPECT_EQ(archive.m_vecTimeSamplings[1].m_dTimePerCycle, 0.1);
    EXPECT_EQ(archive.m_vecTimeSamplings[1].m_uMaxSamples, 3u);

    std::vector<std::string> paths;
    archive.m_Top.Paths("", paths);
    const std::vector<std::string> expected = {"/tree", "/tree/tree", "/tree/tree/Bark_MatSG", "/tree/tree_Spine"};
    EXPECT_EQ(paths, expected);
    const SOgawaObject* pMesh = archive.m_Top.Find("/tree/tree");
    ASSERT_NE(pMesh, nullptr);
    EXPECT_EQ(pMesh->m_sMetaData,
              "schema=AbcGeom_PolyMesh_v1;schemaBaseType=AbcGeom_GeomBase_v1;schemaObjTitle=AbcGeom_PolyMesh_v1:.geom");
    const SOgawaProperty* pGeom = pMesh->m_Properties.Find(".geom");
    ASSERT_NE(pGeom, nullptr);
    const SOgawaProperty* pP = pGeom->Find("P");
    ASSERT_NE(pP, nullptr);
    EXPECT_EQ(pP->m_uSamples, 3u);
    // Frame 1 repeats frame 0 before anything changed: it is not stored, and maps onto sample 0.
    EXPECT_EQ(pP->m_vecStored.size(), 2u);
    EXPECT_EQ(pP->m_uFirstChanged, 2u);
    EXPECT_EQ(pP->Values<float>(1), pP->Values<float>(0));
    EXPECT_EQ(pP->m_sMetaData, "geoScope=vtx;interpretation=point");
    EXPECT_EQ(pP->Values<float>(2)[8], 0.5f);
    const SOgawaProperty* pIndices = pGeom->Find(".faceIndices");
    ASSERT_NE(pIndices, nullptr);
    EXPECT_EQ(pIndices->m_uSamples, 3u);
    EXPECT_EQ(pIndices->m_vecStored.size(), 1u);
    EXPECT_EQ(pIndices->Values<int32_t>(2), (std::vector<int32_t>{3, 2, 1, 0}));
    const SOgawaProperty* pUv = pGeom->Find("uv");
    ASSERT_NE(pUv, nullptr);
    ASSERT_NE(pUv->Find(".vals"), nullptr);
    EXPECT_EQ(pUv->m_sMetaData,
              "arrayExtent=1;geoScope=fvr;interpretation=vector;isGeomParam=true;podExtent=2;podName=float32_t");
    const SOgawaObject* pFaceSet = archive.m_Top.Find("/tree/tree/Bark_MatSG");
    ASSERT_NE(pFaceSet, nullptr);
    const SOgawaProperty* pAssign = pFaceSet->m_Properties.Find(".material.assign");
    ASSERT_NE(pAssign, nullptr);
    EXPECT_EQ(pAssign->Strings(0), (std::vector<std::string>{"/Materials/Bark_Mat"}));
    const SOgawaProperty* pVals = archive.m_Top.Find("/tree")->m_Properties.Find(".xform")->Find(".vals");
    ASSERT_NE(pVals, nullptr);
    EXPECT_EQ(pVals->Values<double>(2), (std::vector<double>{0.0, 1.0, 0.0}));

    // One and the same archive, byte for byte, every time it is written.
    if (const char* pszUpdate = std::getenv("SYLVA_UPDATE_GOLDEN"); pszUpdate != nullptr && *pszUpdate == '1')
        WriteFileBytes(kGolden, bytes);
    EXPECT_EQ(bytes, ReadFileBytes(kGolden)) << "rewrite with SYLVA_UPDATE_GOLDEN=1 after a deliberate format change";
}

// Every truncated copy of an archive is refused without a crash, and an unfinished archive (the
// writer destroyed before Close) is refused by its frozen byte.
TEST_F(AbcArchiveTest, TruncatedAndUnfinishedArchivesAreRefused)
{
    WriteSmallArchive(PathOf("small.abc"), EAbcFormat::Ogawa);
    const std::string bytes = ReadFileBytes(PathOf("small.abc"));
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        SOgawaArchive archive;
        std::string error;
        EXPECT_FALSE(ReadOgawaArchive(bytes.substr(0, n), archive, error)) << n;
    }
    // Garbage offsets in the root group are refused too.
    std::string bad = bytes;
    const uint64_t uHuge = 0x7FFFFFFFFFFFFF00ULL;
    std::memcpy(&bad[8], &uHuge, 8);
    SOgawaArchive archive;
    std::string error;
    EXPECT_FALSE(ReadOgawaArchive(bad, archive, error));

    {
        CAbcArchive unfinished(PathOf("unfinished.abc"), EAbcFormat::Ogawa);
        CAbcXform(unfinished.GetTop(), "tree").SetTranslation(std::vector<double>{1, 2, 3}.data());
    }
    EXPECT_FALSE(ReadOgawaArchive(ReadFileBytes(PathOf("unfinished.abc")), archive, error));
    EXPECT_EQ(error, "the archive was not finished");
}

// Names and values the format cannot hold are errors, not broken files.
TEST_F(AbcArchiveTest, IllegalNamesAndValuesThrow)
{
    CAbcArchive archive(PathOf("a.abc"), EAbcFormat::Ogawa);
    CAbcObject& top = archive.GetTop();
    top.AddChild("tree");
    EXPECT_THROW(top.AddChild("tree"), CAbcError);
    EXPECT_THROW(top.AddChild(""), CAbcError);
    EXPECT_THROW(top.AddChild("a/b"), CAbcError);
    CAbcProperty& text = top.GetProperties().AddArray("text", {EAbcPod::String, 1}, 0);
    const std::string withNul("a\0b", 3);
    EXPECT_THROW(text.SetStrings(&withNul, 1), CAbcError);
    EXPECT_THROW(text.SetFromPrevious(), CAbcError);
    EXPECT_THROW(top.GetProperties().AddScalar("s", {EAbcPod::Float32, 1}, 7), CAbcError);
    CAbcMetaData md;
    EXPECT_THROW(md.Set("k", "a;b"), CAbcError);
    archive.Close();
    EXPECT_THROW(archive.Close(), CAbcError);
    EXPECT_THROW(top.AddChild("late"), CAbcError);
}

// The HDF5 archive holds the same hierarchy under /ABC, as h5ls lists it, with the version
// attributes at the file's root.
TEST_F(AbcArchiveTest, Hdf5ArchiveListsTheHierarchy)
{
    WriteSmallArchive(PathOf("small5.abc"), EAbcFormat::Hdf5);
    if (RunTool({"h5ls", "--version"}) < 0)
        GTEST_SKIP() << "h5ls (hdf5-tools) is not on PATH";
    const std::string listing = ToolOutput({"h5ls", "-r", PathOf("small5.abc")});
    for (const char* path : {"/ABC/tree ", "/ABC/tree/tree ", "/ABC/tree/tree/Bark_MatSG ", "/ABC/tree/tree_Spine ",
                             "/ABC/tree/tree/.prop/.geom/P.smp0 ", "/ABC/tree/tree/.prop/.geom/P.smpi/0002 "})
        EXPECT_NE(listing.find(path), std::string::npos) << path << "\n" << listing;
    const std::string dump = ToolOutput({"h5dump", "-A", "-g", "/", PathOf("small5.abc")});
    EXPECT_NE(dump.find("ATTRIBUTE \"abc_release_version\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("ATTRIBUTE \"abc_max_samples\""), std::string::npos) << dump;

    // Equal archives are equal files (no times in the object headers).
    WriteSmallArchive(PathOf("again5.abc"), EAbcFormat::Hdf5);
    EXPECT_EQ(ReadFileBytes(PathOf("small5.abc")), ReadFileBytes(PathOf("again5.abc")));
}

// Every property type of an HDF5 archive in the layout the format's reference reader checks
// before it reads a value: bools as 8-bit unsigned integers of 1-bit precision, halves as 16-bit
// floats, the other numbers as the little-endian standard types; scalars of extent 1 in scalar
// dataspaces, wider scalars and arrays in simple ones (as h5dump shows them).
TEST_F(AbcArchiveTest, Hdf5PropertyTypesHaveTheReferenceLayout)
{
    if (RunTool({"h5dump", "--version"}) < 0)
        GTEST_SKIP() << "h5dump (hdf5-tools) is not on PATH";
    const std::string path = PathOf("types5.abc");
    {
        CAbcArchive archive(path, EAbcFormat::Hdf5);
        CAbcProperty& props = archive.GetTop().AddChild("typed").GetProperties();
        struct SCase
        {
            const char* name;
            EAbcPod pod;
            uint8_t extent;
            bool bArray;
        } cases[] = {
            {"flag", EAbcPod::Bool, 1, false},      {"flags", EAbcPod::Bool, 1, true},
            {"half", EAbcPod::Float16, 1, false},   {"halves", EAbcPod::Float16, 2, true},
            {"byte", EAbcPod::Uint8, 1, false},     {"count", EAbcPod::Int32, 1, false},
            {"size", EAbcPod::Uint64, 1, false},    {"vector", EAbcPod::Float32, 3, false},
            {"times", EAbcPod::Float64, 1, true},   {"shorts", EAbcPod::Int16, 1, true},
        };
        const uint8_t bytes[64] = {1, 0, 1, 0, 0, 0x3c, 0, 0x3c, 0, 0x3c, 0, 0x3c};
        for (const SCase& c : cases)
        {
            CAbcProperty& p = c.bArray ? props.AddArray(c.name, SAbcDataType{c.pod, c.extent}, 0)
                                       : props.AddScalar(c.name, SAbcDataType{c.pod, c.extent}, 0);
            p.SetSample(bytes, c.bArray ? 2 : 1);
        }
        archive.Close();
    }
    const std::string dump = ToolOutput({"h5dump", "-H", path});
    // The type and dataspace lines that follow the named attribute or dataset.
    auto typeOf = [&dump](const std::string& kind, const std::string& name) {
        const size_t at = dump.find(kind + " \"" + name + "\" {");
        if (at == std::string::npos)
            return std::string("(missing)");
        const size_t type = dump.find("DATATYPE", at);
        const size_t space = dump.find("DATASPACE", at);
        auto line = [&dump](size_t from) { return dump.substr(from, dump.find('\n', from) - from); };
        return line(type) + " / " + line(space);
    };
    struct SExpected
    {
        const char* kind;
        const char* name;
        const char* type;
    } expected[] = {
        {"ATTRIBUTE", "flag.smp0", "DATATYPE  8-bit unsigned integer 1-bit precision / DATASPACE  SCALAR"},
        {"DATASET", "flags.smp0", "DATATYPE  8-bit unsigned integer 1-bit precision / DATASPACE  SIMPLE { ( 2 ) / ( 2 ) }"},
        {"ATTRIBUTE", "half.smp0", "DATATYPE  16-bit little-endian floating-point 16-bit precision / DATASPACE  SCALAR"},
        {"DATASET", "halves.smp0",
         "DATATYPE  16-bit little-endian floating-point 16-bit precision / DATASPACE  SIMPLE { ( 4 ) / ( 4 ) }"},
        {"ATTRIBUTE", "byte.smp0", "DATATYPE  H5T_STD_U8LE / DATASPACE  SCALAR"},
        {"ATTRIBUTE", "count.smp0", "DATATYPE  H5T_STD_I32LE / DATASPACE  SCALAR"},
        {"ATTRIBUTE", "size.smp0", "DATATYPE  H5T_STD_U64LE / DATASPACE  SCALAR"},
        {"ATTRIBUTE", "vector.smp0", "DATATYPE  H5T_IEEE_F32LE / DATASPACE  SIMPLE { ( 3 ) / ( 3 ) }"},
        {"DATASET", "times.smp0", "DATATYPE  H5T_IEEE_F64LE / DATASPACE  SIMPLE { ( 2 ) / ( 2 ) }"},
        {"DATASET", "shorts.smp0", "DATATYPE  H5T_STD_I16LE / DATASPACE  SIMPLE { ( 2 ) / ( 2 ) }"},
        {"ATTRIBUTE", "flag.info", "DATATYPE  H5T_STD_U32LE / DATASPACE  SIMPLE { ( 1 ) / ( 1 ) }"},
    };
    for (const SExpected& e : expected)
        EXPECT_EQ(typeOf(e.kind, e.name), e.type) << e.name << "\n" << dump;
    // The values read back as written: the bools as 1, 0.
    const std::string flags = ToolOutput({"h5dump", "-d", "/ABC/typed/.prop/flags.smp0", path});
    EXPECT_NE(flags.find("(0): 1, 0"), std::string::npos) << flags;
}
