/*
 * Checks asset file names and converts paths between the form stored with a model and the form
 * used to open files. ResolveStoredAssetPath goes from stored to absolute, StoreAssetFilePath goes
 * the other way and can copy the file as well. The copy map passed to it carries state from call
 * to call: it links source paths to what was stored for them, so that a file used by several
 * assets is copied once and different files get different names.
 */
#include "dadedor/assets/AssetPaths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include "lumcommon_source/LumSysApp.h"

namespace {

// Can be null when no application object exists; the callers below test for that and fall back to
// the path as given.
LumSysApp* App() { return LumSysApp::GetInstance(); }

// Length of the valid UTF-8 sequence at p (1 to 4), or 0.
size_t Utf8SequenceLength(const unsigned char* p, size_t nLeft)
{
    const unsigned char c = p[0];
    size_t n;
    uint32_t code;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0)
    {
        n = 2;
        code = c & 0x1F;
    }
    else if ((c & 0xF0) == 0xE0)
    {
        n = 3;
        code = c & 0x0F;
    }
    else if ((c & 0xF8) == 0xF0)
    {
        n = 4;
        code = c & 0x07;
    }
    else
        return 0;
    // The lead byte promises more bytes than the string has left.
    if (n > nLeft)
        return 0;
    for (size_t i = 1; i < n; ++i)
    {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 gives 3 * 64 + 41 = 233.
        code = (code << 6) | (p[i] & 0x3F);
    }
    // The smallest code that needs each length. A lower one is an overlong form, such as C0 80 for
    // code 0, and is rejected like surrogates and codes past 10FFFF.
    static const uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

// True for two paths to one file and for separate files with equal bytes. Sizes are compared
// first, so most differing files are never read, and the block loop can rely on both files ending
// together.
bool SameFile(const std::string& a, const std::string& b)
{
    const QFileInfo fa(QString::fromStdString(a)), fb(QString::fromStdString(b));
    if (!fa.isFile() || !fb.isFile())
        return false;
    if (fa.canonicalFilePath() == fb.canonicalFilePath())
        return true;
    if (fa.size() != fb.size())
        return false;
    QFile qa(fa.filePath()), qb(fb.filePath());
    if (!qa.open(QIODevice::ReadOnly) || !qb.open(QIODevice::ReadOnly))
        return false;
    while (!qa.atEnd())
    {
        if (qa.read(1 << 16) != qb.read(1 << 16))
            return false;
    }
    return true;
}

} // namespace

bool IsValidAssetFilename(const std::string& fileName)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(fileName.data());
    for (size_t i = 0; i < fileName.size();)
    {
        // Control characters and DEL are valid UTF-8 but are refused here by giving them length 0.
        // An empty name passes, as the loop never runs.
        const size_t n = (p[i] < 32 || p[i] == 127) ? 0 : Utf8SequenceLength(p + i, fileName.size() - i);
        if (n == 0)
        {
            LumSysApp::PrintMessage("<error>Filename [%s] contains invalid characters\n", fileName.c_str());
            return false;
        }
        i += n;
    }
    return true;
}

std::string NormalizeSlashes(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// A colon in second place counts as a drive on every platform, so paths made on Windows are
// recognized elsewhere too.
bool IsAbsoluteAssetPath(const std::string& path)
{
    return (!path.empty() && path[0] == '/') || (path.size() >= 2 && path[1] == ':');
}

std::string MakePathAbsolute(const std::string& path, const std::string& folder)
{
    // A leading '*' marks a path to be used as it stands, without the mark and without the folder.
    if (!path.empty() && path[0] == '*')
        return path.substr(1);
    if (path.empty() || IsAbsoluteAssetPath(path) || folder.empty())
        return path;
    // The folder is joined without a separator and so must end with one. QDir also resolves dot
    // segments: "/m/sub/" and "../x.png" give "/m/x.png".
    return QDir(QString::fromStdString(folder + path)).absolutePath().toStdString();
}

std::string MakePathRelative(const std::string& path, const std::string& folder)
{
    if (path.empty())
        return path;
    // Paths made on Windows ("X:..." or "//server/...") stay as they were stored.
    const bool bWindowsMade = (path.size() >= 2 && path[1] == ':') || path.compare(0, 2, "//") == 0;
    if (bWindowsMade || folder.empty())
        return path;
    // With folder "/m", "/m/tex/a.png" becomes "tex/a.png" and "/x/a.png" becomes "../x/a.png".
    return QDir(QString::fromStdString(folder)).relativeFilePath(QString::fromStdString(path)).toStdString();
}

// An absolute path wins, then the given folder, then the application's own base. If none applies
// or the last gives nothing, the path comes back with only its slashes changed.
std::string ResolveStoredAssetPath(const std::string& stored, const std::string& folder)
{
    if (stored.empty())
        return stored;
    const std::string path = NormalizeSlashes(stored);
    if (IsAbsoluteAssetPath(path))
        return path;
    if (!folder.empty())
        return MakePathAbsolute(path, folder);
    if (!App())
        return path;
    const std::string absolute = App()->MakeAbsolutePath(path);
    return absolute.empty() ? path : absolute;
}

// Returns the text to store. path is also an output: after a copy it names the copied file, so
// that the asset goes on with that one.
std::string StoreAssetFilePath(std::string& path, bool bCopy, AssetCopyMap& copies)
{
    if (path.empty())
        return std::string();
    LumSysApp* pApp = App();
    auto relative = [&]() {
        const std::string r = pApp ? pApp->MakeRelativePath(path) : std::string();
        return r.empty() ? path : r;
    };
    if (!bCopy || !pApp)
        return relative();

    const auto found = copies.find(path);
    if (found != copies.end())
    {
        // A copy's name never holds a '/'; a path kept after a failed copy stays as it is.
        if (found->second.find('/') == std::string::npos)
            path = pApp->MakeAbsolutePath(found->second);
        // The same source was handled before, so its earlier result is reused without another
        // copy.
        return found->second;
    }

    const size_t nSlash = path.find_last_of("/\\");
    const std::string fileName = nSlash == std::string::npos ? path : path.substr(nSlash + 1);
    const size_t nDot = fileName.rfind('.');
    const std::string stem = nDot == std::string::npos ? fileName : fileName.substr(0, nDot);
    const size_t nPathDot = path.rfind('.');
    const std::string extension = nPathDot == std::string::npos ? std::string() : path.substr(nPathDot + 1);
    std::string name = fileName;
    // Looks for a name no other source has taken. After "/a/bark.png", "/b/bark.png" is stored as
    // "bark_2.png" and a third one as "bark_3.png".
    for (int nCounter = 2;; ++nCounter)
    {
        bool bTaken = false;
        for (const auto& entry : copies)
            bTaken = bTaken || entry.second == name;
        if (!bTaken)
            break;
        name = stem + "_" + std::to_string(nCounter) + "." + extension;
    }

    const std::string destination = pApp->MakeAbsolutePath(name);
    // A failed copy is still accepted when the destination already has the same content, for
    // instance when the source is the destination itself.
    if (destination.empty() || (!pApp->CopyFile(path, destination) && !SameFile(path, destination)))
    {
        LumSysApp::PrintMessage("<warning>Could not copy [%s] to [%s]; the model keeps the original path.\n",
                                path.c_str(), destination.c_str());
        const std::string stored = relative();
        // Remembering the failure keeps later assets with this file from trying and warning again.
        copies[path] = stored;
        return stored;
    }
    // The entry must be made before path changes, because the original path is the key.
    copies[path] = name;
    path = destination;
    return name;
}
