// The model's export walk writes every sample's OBJ with the same bytes on one thread and on
// eight, and, for a sample file that is still the listed one, the bytes the list records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>

#include "dadedor/shell/CommandLineExport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ThreadCount.h"

namespace {

using SampleObjIdentityTest = SylvaFileTest;

// One line of the list: the model's name without its extension, then the digests of the model file
// and of its OBJ.
struct SListedSample
{
    std::string m_sName;
    std::string m_sModelHash;
    std::string m_sObjHash;
};

// Fields are split at white space, so a sample's name can hold no space. A list that can't be
// opened gives an empty vector, which the caller's size check turns into a failure.
std::vector<SListedSample> ListedSamples()
{
    std::ifstream in(std::string(SYLVA_TEST_DATA_DIR) + "/exporters/sample_obj_sha256.txt");
    std::vector<SListedSample> v;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        SListedSample sample;
        fields >> sample.m_sName >> sample.m_sModelHash >> sample.m_sObjHash;
        v.push_back(sample);
    }
    return v;
}

// The digest is lower-case hex and is compared as text, so the list has to hold lower-case digits
// too.
std::string Sha256(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray(bytes.data(), static_cast<int>(bytes.size())), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

}  // namespace

TEST_F(SampleObjIdentityTest, SamplesExportTheListedBytesOnOneAndEightThreads)
{
    std::vector<SListedSample> vSamples = ListedSamples();
    // Without this a missing or cut list would let the loop pass with nothing exported.
    ASSERT_GE(vSamples.size(), 13u);
    for (SListedSample& sample : vSamples)
    {
        SCOPED_TRACE(sample.m_sName);
        const std::string model = std::string(SYLVA_TEST_DATA_DIR) + "/models/" + sample.m_sName + ".vpm";
        std::string first;
        for (int threads : {1, 8})
        {
            const SylvaThreadCount threadCount(threads);
            // The two passes differ in the folder while the file name stays the same, so the
            // second export does not overwrite the first.
            const std::string folder = PathOf(std::to_string(threads));
            std::filesystem::create_directories(folder);
            const std::string target = folder + "/" + sample.m_sName + ".obj";
            testing::internal::CaptureStdout();
            const int result = ExportCommandLineTree(model, target, "");
            // The capture ends before the result is checked, so a failed export shows its own
            // output in the message.
            const std::string out = testing::internal::GetCapturedStdout();
            ASSERT_EQ(result, 0) << out;
            const std::string bytes = ReadFileBytes(target);
            // The pass on one thread comes first and fills the reference for the pass on eight.
            // EXPECT_TRUE keeps two whole OBJ texts out of the failure message.
            if (threads == 1)
                first = bytes;
            else
                EXPECT_TRUE(bytes == first) << "the OBJ differs between one and eight threads";
        }
        // New digests are kept in memory here and written after the loop, so a failed export,
        // which leaves the test at its ASSERT, leaves the list as it was.
        if (std::getenv("SYLVA_UPDATE_GOLDEN") != nullptr)
        {
            sample.m_sModelHash = Sha256(ReadFileBytes(model));
            sample.m_sObjHash = Sha256(first);
        }
        else if (Sha256(ReadFileBytes(model)) == sample.m_sModelHash)
        {
            // A sample whose model file has changed since it was listed skips this comparison but
            // has still been compared between thread counts.
            EXPECT_EQ(Sha256(first), sample.m_sObjHash);
        }
    }
    // SYLVA_UPDATE_GOLDEN=1 records the current samples and their OBJ files (after an intended
    // change of the samples or of the OBJ output).
    if (std::getenv("SYLVA_UPDATE_GOLDEN") != nullptr)
    {
        const std::string path = std::string(SYLVA_TEST_DATA_DIR) + "/exporters/sample_obj_sha256.txt";
        std::string text;
        {
            // The leading '#' lines are carried over to the new list, up to the first other line.
            // The block closes the input before the same path is written.
            std::ifstream in(path);
            std::string line;
            while (std::getline(in, line) && !line.empty() && line[0] == '#')
                text += line + "\n";
        }
        for (const SListedSample& sample : vSamples)
            text += sample.m_sName + " " + sample.m_sModelHash + " " + sample.m_sObjHash + "\n";
        WriteFileBytes(path, text);
    }
}
