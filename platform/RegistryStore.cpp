/*
 * Keeps the registry as one text file, which each call that takes a key loads whole into a list of
 * keys with their values. Such a call checks the key path, opens a CStore on the stack and works
 * on its m_keys; a change then goes back through Write, which formats the whole list again. The
 * lock taken in Open is held until the CStore is destroyed, so loading, changing and writing form
 * one step against other processes. Nothing is cached between calls, and an error in Open ends the
 * call before anything is written.
 */
#include "platform/RegistryStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// 16 MiB. Read stops with kRegInvalidData once the content would pass this, so a huge file is not
// loaded whole.
constexpr size_t kMaxFileBytes = size_t(16) << 20;
constexpr char kHeader[] = "; Sylvaform registry";

// An empty name stands for the key's default value, which the file shows as @.
struct SValue
{
    std::string name;
    SRegistryData data;
};

// One section of the file. Keys and values keep the order in which they were read, so a rewrite
// does not shuffle them.
struct SKey
{
    std::string path;  // with the root's name in front
    std::vector<SValue> values;
};

const char* RootName(ERegistryRoot root)
{
    switch (root)
    {
    case ERegistryRoot::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    }
    return "HKEY_CLASSES_ROOT";
}

// Changes only A to Z, whatever the locale; bytes of multi-byte characters stay as they are and so
// must match exactly.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// path is key or a key below it.
bool IsAtOrBelow(const std::string& path, const std::string& key)
{
    if (path.size() < key.size() || !EqualNoCase(path.substr(0, key.size()), key))
        return false;
    // The character after the prefix must be a separator: for the key A\B, the path A\B\C matches
    // but A\Bc does not.
    return path.size() == key.size() || path[key.size()] == '\\';
}

// Key paths are written without escapes, unlike value names and texts, so a line feed in one would
// split its section line. A closing bracket inside is fine, as Parse takes only the last character
// of the line as the end.
bool ValidKey(const std::string& key)
{
    if (key.empty() || key.front() == '\\' || key.back() == '\\' || key.find("\\\\") != std::string::npos)
        return false;
    for (unsigned char c : key)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

// Codes without a case of their own become kRegWriteFault, even when they come from opening or
// reading.
long ErrorOfErrno(int nErrno)
{
    switch (nErrno)
    {
    case EACCES:
    case EPERM:
    case EROFS:
        return kRegAccessDenied;
    case ENOSPC:
    case EDQUOT:
        return kRegDiskFull;
    case ENOENT:
    case ENOTDIR:
        return kRegPathNotFound;
    default:
        return kRegWriteFault;
    }
}

// Escapes line breaks, so that a value stays on one line for Parse. Byte 0x1b becomes \x1b. Bytes
// from 0x80 up pass unchanged; c is unsigned because as negative numbers they would fall under the
// test for control bytes.
std::string Quote(const std::string& s)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : s)
    {
        switch (c)
        {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7f)
            {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
            else
                out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Accepts both letter cases and gives -1 for anything that is not a hex digit.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = LowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Reads a quoted string at line[i]; i ends after the closing quote.
bool Unquote(const std::string& line, size_t& i, std::string& out)
{
    out.clear();
    if (i >= line.size() || line[i] != '"')
        return false;
    for (++i; i < line.size(); ++i)
    {
        const char c = line[i];
        if (c == '"')
        {
            ++i;
            return true;
        }
        if (c != '\\')
        {
            out += c;
            continue;
        }
        if (++i >= line.size())
            return false;
        switch (line[i])
        {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x':
        {
            // With the x at i, the digits are at i + 1 and i + 2, and both must lie within the
            // line. For \x1b the result is 1 * 16 + 11 = 27.
            if (i + 2 >= line.size())
                return false;
            const int hi = HexDigit(line[i + 1]);
            const int lo = HexDigit(line[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    // The line ended before a closing quote.
    return false;
}

// Refuses anything left over after the data, so that a rewrite cannot silently drop text that was
// not understood. An empty quoted name is refused too, since the default value has the form @.
bool ParseValueLine(const std::string& line, SValue& value)
{
    size_t i = 0;
    if (line.compare(0, 2, "@=") == 0)
    {
        value.name.clear();
        // Leaves i on the equals sign, which is also where Unquote leaves it after a quoted name.
        i = 1;
    }
    else if (!Unquote(line, i, value.name) || value.name.empty())
        return false;
    if (i >= line.size() || line[i] != '=')
        return false;
    ++i;
    SRegistryData& d = value.data;
    d = SRegistryData();
    if (line.compare(i, 6, "dword:") == 0)
    {
        const std::string hex = line.substr(i + 6);
        // Exactly eight digits fill 32 bits, so n cannot overflow; 0000002a gives 2 * 16 + 10 =
        // 42.
        if (hex.size() != 8)
            return false;
        uint32_t n = 0;
        for (char c : hex)
        {
            const int digit = HexDigit(c);
            if (digit < 0)
                return false;
            n = n * 16 + static_cast<uint32_t>(digit);
        }
        d.nType = kRegDword;
        d.nDword = n;
        return true;
    }
    d.nType = kRegSz;
    if (line.compare(i, 7, "expand:") == 0)
    {
        d.nType = kRegExpandSz;
        i += 7;
    }
    return Unquote(line, i, d.text) && i == line.size();
}

// Splits at line feeds only, so a carriage return stays in its line and makes a section or value
// line invalid. The first bad line ends the parse with keys filled up to that point; a caller must
// not use or write back such a partial list.
long Parse(const std::string& text, std::vector<SKey>& keys)
{
    keys.clear();
    size_t nStart = 0;
    while (nStart < text.size())
    {
        size_t nEnd = text.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = text.size();
        const std::string line = text.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[')
        {
            if (line.size() < 3 || line.back() != ']' || !ValidKey(line.substr(1, line.size() - 2)))
                return kRegInvalidData;
            keys.push_back(SKey{line.substr(1, line.size() - 2), {}});
            continue;
        }
        SValue value;
        // A value line ahead of the first section has no key to belong to.
        if (keys.empty() || !ParseValueLine(line, value))
            return kRegInvalidData;
        keys.back().values.push_back(std::move(value));
    }
    return kRegOk;
}

// Writes the header, the keys and the values and nothing else, so other comment lines in a file
// edited by hand are gone after the next change.
std::string Format(const std::vector<SKey>& keys)
{
    std::string out = std::string(kHeader) + "\n";
    for (const SKey& key : keys)
    {
        out += "\n[" + key.path + "]\n";
        for (const SValue& v : key.values)
        {
            out += v.name.empty() ? std::string("@") : Quote(v.name);
            out += "=";
            if (v.data.nType == kRegDword)
            {
                char sz[16];
                std::snprintf(sz, sizeof(sz), "%08x", v.data.nDword);
                out += std::string("dword:") + sz;
            }
            else
                out += (v.data.nType == kRegExpandSz ? "expand:" : "") + Quote(v.data.text);
            out += "\n";
        }
    }
    return out;
}

// A relative path counts as not set; otherwise the store's place would depend on the current
// directory.
std::string ConfigFolder()
{
    const char* pszConfig = std::getenv("XDG_CONFIG_HOME");
    if (pszConfig != nullptr && pszConfig[0] == '/')
        return pszConfig;
    const char* pszHome = std::getenv("HOME");
    if (pszHome != nullptr && pszHome[0] == '/')
        return std::string(pszHome) + "/.config";
    return std::string();
}

// mkdir -p with mode 0700 for the parts it makes.
long MakeFolders(const std::string& folder)
{
    for (size_t i = 1; i <= folder.size(); ++i)
    {
        // A part ends before each slash and at the end of the path: /a/b makes /a, then /a/b.
        // Starting at 1 passes over the root.
        if (i < folder.size() && folder[i] != '/')
            continue;
        const std::string part = folder.substr(0, i);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return ErrorOfErrno(errno);
    }
    // mkdir reports EEXIST for a plain file of that name as well, so the result still has to be
    // checked for being a folder.
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return ErrorOfErrno(errno);
    return S_ISDIR(st.st_mode) ? kRegOk : kRegPathNotFound;
}

// An open store: the folder locked, the file read.
class CStore
{
public:
    ~CStore()
    {
        if (m_nLock >= 0)
            close(m_nLock);  // also drops the lock
    }

    // Locks the folder (exclusive for a writer) and reads the file. bCreate makes the folder
    // when it is missing; otherwise a missing folder is an empty store.
    long Open(bool bWrite, bool bCreate)
    {
        const std::string config = ConfigFolder();
        if (config.empty())
            return kRegPathNotFound;
        m_sFolder = config + "/Sylvaform";
        m_sPath = m_sFolder + "/registry.reg";
        if (bCreate)
        {
            const long nError = MakeFolders(m_sFolder);
            if (nError != kRegOk)
                return nError;
        }
        // The folder is locked rather than the file, because Write replaces the file by a rename:
        // a lock on the old file would not hold back a process that opens the new one.
        m_nLock = open(m_sFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A missing folder leaves the store empty and without a lock. RegistryDeleteTree then
        // finds nothing to remove and returns before Write.
        if (m_nLock < 0)
            return errno == ENOENT && !bCreate ? kRegOk : ErrorOfErrno(errno);
        while (flock(m_nLock, bWrite ? LOCK_EX : LOCK_SH) != 0)
            if (errno != EINTR)
                return ErrorOfErrno(errno);
        return Read();
    }

    // Needs the exclusive lock from Open. The rename comes only after the text is written, synced
    // and closed without error, so a reader finds either the old file or the complete new one, and
    // a failure before it leaves the old one in place.
    long Write()
    {
        const std::string text = Format(m_keys);
        const std::string temp = m_sPath + "." + std::to_string(static_cast<long>(getpid())) + ".tmp";
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return ErrorOfErrno(errno);
        size_t nDone = 0;
        int nErrno = 0;
        // write may take fewer bytes than asked, so the loop goes on from nDone. A result of 0 is
        // treated as EIO, since retrying it could loop forever.
        while (nDone < text.size())
        {
            const ssize_t n = write(fd, text.data() + nDone, text.size() - nDone);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                nErrno = n < 0 ? errno : EIO;
                break;
            }
            nDone += static_cast<size_t>(n);
        }
        if (nErrno == 0 && fsync(fd) != 0)
            nErrno = errno;
        // The file is closed even after an error, and the first error is the one reported.
        if (close(fd) != 0 && nErrno == 0)
            nErrno = errno;
        if (nErrno == 0 && rename(temp.c_str(), m_sPath.c_str()) != 0)
            nErrno = errno;
        if (nErrno != 0)
        {
            unlink(temp.c_str());
            return ErrorOfErrno(nErrno);
        }
        return kRegOk;
    }

    std::vector<SKey> m_keys;

private:
    // A missing file is an empty store, as before the first value is set.
    long Read()
    {
        const int fd = open(m_sPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT ? kRegOk : ErrorOfErrno(errno);
        std::string text;
        char buffer[65536];
        for (;;)
        {
            const ssize_t n = read(fd, buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                // close may change errno, so the cause is saved first.
                const int nErrno = errno;
                close(fd);
                return ErrorOfErrno(nErrno);
            }
            if (n == 0)
                break;
            if (text.size() + static_cast<size_t>(n) > kMaxFileBytes)
            {
                close(fd);
                return kRegInvalidData;
            }
            text.append(buffer, static_cast<size_t>(n));
        }
        close(fd);
        return Parse(text, m_keys);
    }

    std::string m_sFolder;
    std::string m_sPath;
    int m_nLock = -1;
};

// The first match wins if the file holds a section twice. The pointer is valid only until keys
// grows or is replaced.
SKey* FindKey(std::vector<SKey>& keys, const std::string& path)
{
    for (SKey& key : keys)
        if (EqualNoCase(key.path, path))
            return &key;
    return nullptr;
}

}  // namespace

// Must stay the same path as the one that CStore::Open builds.
std::string RegistryFilePath()
{
    const std::string config = ConfigFolder();
    return config.empty() ? config : config + "/Sylvaform/registry.reg";
}

long RegistrySetValue(ERegistryRoot root, const std::string& key, const std::string& name, const SRegistryData& data)
{
    if (!ValidKey(key) || (data.nType != kRegSz && data.nType != kRegExpandSz && data.nType != kRegDword))
        return kRegInvalidParameter;
    CStore store;
    const long nError = store.Open(true, true);
    if (nError != kRegOk)
        return nError;
    const std::string path = std::string(RootName(root)) + "\\" + key;
    SKey* pKey = FindKey(store.m_keys, path);
    if (pKey == nullptr)
    {
        store.m_keys.push_back(SKey{path, {}});
        pKey = &store.m_keys.back();
    }
    // Clears the field that the type does not use, as Format does not write it and a later read
    // would not return it.
    SRegistryData stored = data;
    if (stored.nType == kRegDword)
        stored.text.clear();
    else
        stored.nDword = 0;
    // An existing value keeps the spelling of its name, while type and data are replaced together.
    for (SValue& v : pKey->values)
        if (EqualNoCase(v.name, name))
        {
            v.data = stored;
            return store.Write();
        }
    pKey->values.push_back(SValue{name, stored});
    return store.Write();
}

// On any error out is left as it was.
long RegistryGetValue(ERegistryRoot root, const std::string& key, const std::string& name, SRegistryData& out)
{
    if (!ValidKey(key))
        return kRegInvalidParameter;
    CStore store;
    const long nError = store.Open(false, false);
    if (nError != kRegOk)
        return nError;
    const SKey* pKey = FindKey(store.m_keys, std::string(RootName(root)) + "\\" + key);
    if (pKey == nullptr)
        return kRegFileNotFound;
    for (const SValue& v : pKey->values)
        if (EqualNoCase(v.name, name))
        {
            out = v.data;
            return kRegOk;
        }
    return kRegFileNotFound;
}

long RegistryDeleteTree(ERegistryRoot root, const std::string& key)
{
    if (!ValidKey(key))
        return kRegInvalidParameter;
    CStore store;
    const long nError = store.Open(true, false);
    if (nError != kRegOk)
        return nError;
    const std::string path = std::string(RootName(root)) + "\\" + key;
    std::vector<SKey> kept;
    for (SKey& k : store.m_keys)
        if (!IsAtOrBelow(k.path, path))
            kept.push_back(std::move(k));
    // The moves emptied entries of m_keys but did not change its size, so equal sizes mean that
    // nothing was removed and the file can stay as it is.
    if (kept.size() == store.m_keys.size())
        return kRegFileNotFound;
    store.m_keys = std::move(kept);
    return store.Write();
}

// Gives false on an error too, so false does not prove that the key is absent.
bool RegistryKeyExists(ERegistryRoot root, const std::string& key)
{
    if (!ValidKey(key))
        return false;
    CStore store;
    if (store.Open(false, false) != kRegOk)
        return false;
    const std::string path = std::string(RootName(root)) + "\\" + key;
    for (const SKey& k : store.m_keys)
        if (IsAtOrBelow(k.path, path))
            return true;
    return false;
}

}  // namespace platform
