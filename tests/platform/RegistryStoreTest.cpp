// The registry stand-in: values round-trip through its file, keys and names ignore ASCII case,
// tree deletion stops at key boundaries, and a file it cannot read is never rewritten.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/RegistryStore.h"
#include "tests/support/TestFiles.h"

using namespace platform;

namespace {

// Points the store at the test's own directory through XDG_CONFIG_HOME. The environment belongs to
// the whole process, so both variables are saved first and put back afterwards; HOME is included
// because the last test unsets it.
class RegistryStoreTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        Save("XDG_CONFIG_HOME", m_sOldConfig, m_bHadConfig);
        Save("HOME", m_sOldHome, m_bHadHome);
        setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        Restore("XDG_CONFIG_HOME", m_sOldConfig, m_bHadConfig);
        Restore("HOME", m_sOldHome, m_bHadHome);
        SylvaFileTest::TearDown();
    }
    // Copies the value into a string, since the pointer from getenv may not survive a later setenv
    // of the same name. bHad keeps an unset variable apart from one set to an empty string, which
    // the text alone cannot do.
    static void Save(const char* pszName, std::string& value, bool& bHad)
    {
        const char* psz = std::getenv(pszName);
        bHad = psz != nullptr;
        value = psz != nullptr ? psz : "";
    }
    static void Restore(const char* pszName, const std::string& value, bool bHad)
    {
        if (bHad)
            setenv(pszName, value.c_str(), 1);
        else
            unsetenv(pszName);
    }
    // nDword keeps its default. The round-trip test compares that field for text values too, so
    // reading a text must leave it alone.
    static SRegistryData Text(const std::string& text, uint32_t nType = kRegSz)
    {
        SRegistryData d;
        d.nType = nType;
        d.text = text;
        return d;
    }

    std::string m_sOldConfig, m_sOldHome;
    bool m_bHadConfig = false, m_bHadHome = false;
};

// Writes the whole list before reading it back, so a later write that dropped or changed an
// earlier value would show.
TEST_F(RegistryStoreTest, ValuesRoundTripThroughTheFile)
{
    SRegistryData dword;
    dword.nType = kRegDword;
    dword.nDword = 0xDEADBEEF;
    // The awkward cases carry characters with a meaning in the file: quotes, backslashes, line
    // breaks, brackets and an equals sign, in a value and in a key. The kRegExpandSz text must
    // come back as $HOME/x, not expanded.
    struct SCase
    {
        const char* pszKey;
        const char* pszName;
        SRegistryData data;
    } cases[] = {
        {"CLSID\\{2670D4BC-17B6-492C-8772-EDA47BA4486D}", "", Text("Sylvaform Thumbnail Provider")},
        {"CLSID\\{2670D4BC-17B6-492C-8772-EDA47BA4486D}\\InprocServer32", "ThreadingModel", Text("Apartment")},
        {"Some\\Key", "escapes", Text("back\\slash \"quote\" new\nline\r\ttab \x01\x7f [x]=y")},
        {"Some\\Key", "utf-8", Text("B\xc3\xa4ume \xe6\xa8\xb9")},
        {"Some\\Key", "empty", Text("")},
        {"Some\\Key", "expand", Text("$HOME/x", kRegExpandSz)},
        {"Some\\Key", "number", dword},
        {"Some\\[odd] key=", "", Text("brackets in the key")},
    };
    for (const SCase& c : cases)
        ASSERT_EQ(RegistrySetValue(ERegistryRoot::ClassesRoot, c.pszKey, c.pszName, c.data), kRegOk) << c.pszName;
    EXPECT_EQ(RegistryFilePath(), (m_dir / "Sylvaform" / "registry.reg").string());
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        SRegistryData got;
        ASSERT_EQ(RegistryGetValue(ERegistryRoot::ClassesRoot, c.pszKey, c.pszName, got), kRegOk);
        EXPECT_EQ(got.nType, c.data.nType);
        EXPECT_EQ(got.text, c.data.text);
        EXPECT_EQ(got.nDword, c.data.nDword);
    }
    // Replaced through a temporary file, which is gone.
    EXPECT_EQ(std::vector<std::string>(1, "registry.reg"), [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_dir / "Sylvaform"))
            names.push_back(e.path().filename().string());
        return names;
    }());
}

TEST_F(RegistryStoreTest, KeysAndNamesIgnoreCase)
{
    ASSERT_EQ(RegistrySetValue(ERegistryRoot::ClassesRoot, ".VPM\\ShellEx", "Name", Text("one")), kRegOk);
    ASSERT_EQ(RegistrySetValue(ERegistryRoot::ClassesRoot, ".vpm\\shellex", "NAME", Text("two")), kRegOk);
    SRegistryData got;
    ASSERT_EQ(RegistryGetValue(ERegistryRoot::ClassesRoot, ".Vpm\\SHELLEX", "name", got), kRegOk);
    EXPECT_EQ(got.text, "two");
    const std::string file = ReadFileBytes(RegistryFilePath());
    // Equal first and last positions mean one occurrence: the second write replaced the value
    // instead of adding another under the other spelling.
    EXPECT_EQ(file.find("two"), file.rfind("two"));
    EXPECT_EQ(file.find("one"), std::string::npos);
    EXPECT_NE(file.find("[HKEY_CLASSES_ROOT\\.VPM\\ShellEx]"), std::string::npos) << "the first spelling stays";
}

TEST_F(RegistryStoreTest, DeletesWholeTreesOnly)
{
    // {A}x begins with the same characters as {A} but is a sibling, so a delete that compared
    // plain prefixes would take it as well.
    for (const char* pszKey : {"CLSID\\{A}", "CLSID\\{A}\\InprocServer32", "CLSID\\{A}x", "CLSID\\{B}"})
        ASSERT_EQ(RegistrySetValue(ERegistryRoot::ClassesRoot, pszKey, "", Text(pszKey)), kRegOk);
    EXPECT_EQ(RegistryDeleteTree(ERegistryRoot::ClassesRoot, "clsid\\{a}"), kRegOk);
    EXPECT_FALSE(RegistryKeyExists(ERegistryRoot::ClassesRoot, "CLSID\\{A}"));
    EXPECT_FALSE(RegistryKeyExists(ERegistryRoot::ClassesRoot, "CLSID\\{A}\\InprocServer32"));
    EXPECT_TRUE(RegistryKeyExists(ERegistryRoot::ClassesRoot, "CLSID\\{A}x"));
    EXPECT_TRUE(RegistryKeyExists(ERegistryRoot::ClassesRoot, "CLSID\\{B}"));
    EXPECT_TRUE(RegistryKeyExists(ERegistryRoot::ClassesRoot, "CLSID")) << "a key holding keys exists";
    // The tree is gone by now, so a repeated delete reports that nothing was found rather than
    // success.
    EXPECT_EQ(RegistryDeleteTree(ERegistryRoot::ClassesRoot, "CLSID\\{A}"), kRegFileNotFound);
    SRegistryData got;
    EXPECT_EQ(RegistryGetValue(ERegistryRoot::ClassesRoot, "CLSID\\{B}", "missing", got), kRegFileNotFound);
}

TEST_F(RegistryStoreTest, RefusesBadInputAndUnreadableFiles)
{
    SRegistryData badType = Text("x");
    badType.nType = 3;
    EXPECT_EQ(RegistrySetValue(ERegistryRoot::ClassesRoot, "A", "", badType), kRegInvalidParameter);
    // An empty key, a separator at either end, an empty part between two separators, and a line
    // break, which would split the key's header line in the file.
    for (const char* pszKey : {"", "\\A", "A\\", "A\\\\B", "A\nB"})
        EXPECT_EQ(RegistrySetValue(ERegistryRoot::ClassesRoot, pszKey, "", Text("x")), kRegInvalidParameter) << pszKey;

    // A file that is not in the store's format stays as it is.
    std::filesystem::create_directories(m_dir / "Sylvaform");
    // Broken in four ways: a line that is neither header nor value, a value with no key above it,
    // a missing closing quote, and a dword of two digits.
    for (const char* pszFile : {"[HKEY_CLASSES_ROOT\\A]\nnot a value line\n", "@=\"a value before any key\"\n",
                                "[HKEY_CLASSES_ROOT\\A]\n@=\"unterminated\n", "[HKEY_CLASSES_ROOT\\A]\n\"n\"=dword:12\n"})
    {
        SCOPED_TRACE(pszFile);
        WriteFileBytes(RegistryFilePath(), pszFile);
        EXPECT_EQ(RegistrySetValue(ERegistryRoot::ClassesRoot, "B", "", Text("x")), kRegInvalidData);
        // This also holds for the second text, which has no key A: the file is judged before the
        // key is looked up.
        EXPECT_EQ(RegistryDeleteTree(ERegistryRoot::ClassesRoot, "A"), kRegInvalidData);
        EXPECT_EQ(ReadFileBytes(RegistryFilePath()), pszFile);
    }

    // With neither variable set there is no place for the file, so the path is empty and a write
    // fails. TearDown puts both back.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    EXPECT_EQ(RegistryFilePath(), "");
    EXPECT_EQ(RegistrySetValue(ERegistryRoot::ClassesRoot, "A", "", Text("x")), kRegPathNotFound);
}

}  // namespace
