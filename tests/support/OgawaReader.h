/*
 * Turns the bytes of an archive into a tree of plain structs that a test can query by name, path
 * and sample index. COgawaReader follows offsets from the root group: Group and Data fetch raw
 * blocks, while Object and Property decode the headers found in them and recurse into the
 * children. The metadata table is loaded before the object tree, because headers refer to its
 * texts by index. A failed check returns false up through the callers to ReadOgawaArchive, and the
 * first reason recorded is the one reported.
 */
#pragma once
// A small reader of Ogawa archives for the tests, written from the file layout alone (it shares
// no code with the writer): the header, groups and data blocks, the root group, object and
// property headers, indexed metadata, time samplings and the stored samples. Every offset,
// count and size is checked against the file; a malformed file gives false and a reason,
// never a crash. Header-only.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// One property's header fields together with its data. A compound fills m_vecChildren, a scalar or
// array fills m_vecStored, and the other vector stays empty.
struct SOgawaProperty
{
    std::string m_sName;
    int m_nType = 0;  // 0 compound, 1 scalar, 2 array
    int m_nPod = 0;
    int m_nExtent = 0;
    uint32_t m_uSamples = 0;
    uint32_t m_uFirstChanged = 0;
    uint32_t m_uLastChanged = 0;
    uint32_t m_uTimeSampling = 0;
    std::string m_sMetaData;
    std::vector<SOgawaProperty> m_vecChildren;
    std::vector<std::string> m_vecStored;  // the values of each stored sample (key removed)

    const SOgawaProperty* Find(const std::string& name) const
    {
        for (const SOgawaProperty& p : m_vecChildren)
            if (p.m_sName == name)
                return &p;
        return nullptr;
    }
    // The values of sample i, mapped onto the stored samples as the headers say.
    const std::string* Sample(uint32_t i) const
    {
        if (i >= m_uSamples || m_vecStored.empty())
            return nullptr;
        size_t k = 0;
        // Repeated samples before the first change and after the last one are stored once. With 10
        // samples, first changed 3 and last changed 6, samples 0 to 2 use stored entry 0, samples
        // 3 to 6 use entries 1 to 4, and samples 7 to 9 use entry 4 again. A first change of 0
        // means a constant property, so entry 0 serves every index.
        if (m_uFirstChanged == 0 || i < m_uFirstChanged)
            k = 0;
        else if (i > m_uLastChanged)
            k = m_uLastChanged - m_uFirstChanged + 1;
        else
            k = i - m_uFirstChanged + 1;
        return k < m_vecStored.size() ? &m_vecStored[k] : nullptr;
    }
    template <class T>
    std::vector<T> Values(uint32_t i) const
    {
        std::vector<T> out;
        if (const std::string* p = Sample(i))
        {
            // Bytes left over after the last whole T are dropped. The copy goes through memcpy
            // because the string's bytes need not be aligned for T, so T must be trivially
            // copyable.
            out.resize(p->size() / sizeof(T));
            if (!out.empty())
                std::memcpy(out.data(), p->data(), out.size() * sizeof(T));
        }
        return out;
    }
    std::vector<std::string> Strings(uint32_t i) const
    {
        std::vector<std::string> out;
        if (const std::string* p = Sample(i))
        {
            std::string current;
            for (char c : *p)
            {
                // A zero byte ends each string, so two in a row give an empty one: the bytes "a",
                // 0, 0 yield "a" and "".
                if (c == '\0')
                {
                    out.push_back(current);
                    current.clear();
                }
                else
                {
                    current += c;
                }
            }
        }
        return out;
    }
};

struct SOgawaObject
{
    std::string m_sName;
    std::string m_sMetaData;
    SOgawaProperty m_Properties;
    std::vector<SOgawaObject> m_vecChildren;

    // Walks the path one name at a time; a leading slash makes no difference, and an empty path or
    // "/" answers this object. For "/a/b" it looks for "a" among the children here, then "b" among
    // the children of "a". The pointer refers into the tree and is valid only while that tree is
    // unchanged.
    const SOgawaObject* Find(const std::string& path) const
    {
        const SOgawaObject* p = this;
        size_t start = path.empty() || path[0] != '/' ? 0 : 1;
        while (p != nullptr && start < path.size())
        {
            const size_t end = path.find('/', start);
            const std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const SOgawaObject* pNext = nullptr;
            for (const SOgawaObject& c : p->m_vecChildren)
                if (c.m_sName == name)
                    pNext = &c;
            p = pNext;
            start = end == std::string::npos ? path.size() : end + 1;
        }
        return p;
    }
    // Every object path below this one, parents first.
    void Paths(const std::string& prefix, std::vector<std::string>& out) const
    {
        for (const SOgawaObject& c : m_vecChildren)
        {
            out.push_back(prefix + "/" + c.m_sName);
            c.Paths(prefix + "/" + c.m_sName, out);
        }
    }
};

struct SOgawaTimeSampling
{
    uint32_t m_uMaxSamples = 0;
    double m_dTimePerCycle = 0.0;
    std::vector<double> m_vecTimes;
};

struct SOgawaArchive
{
    int32_t m_nFileVersion = -1;
    int32_t m_nLibraryVersion = 0;
    std::string m_sMetaData;
    SOgawaObject m_Top;
    std::vector<SOgawaTimeSampling> m_vecTimeSamplings;
};

class COgawaReader
{
public:
    // Keeps a reference to the bytes, not a copy, so the string must outlive the reader.
    explicit COgawaReader(const std::string& bytes) : m_b(bytes) {}

    // Expects a newly made archive and a reader used once: children and time samplings are
    // appended to what is there, and an earlier error is not cleared. On failure the archive may
    // be partly filled.
    bool Read(SOgawaArchive& out)
    {
        if (m_b.size() < 16 || m_b.compare(0, 5, "Ogawa") != 0)
            return Fail("not an Ogawa file");
        // The cast matters where char is signed: there a plain 0xFF byte would compare as -1 and
        // never match.
        if (static_cast<unsigned char>(m_b[5]) != 0xFF)
            return Fail("the archive was not finished");
        if (m_b[6] != 0 || m_b[7] != 1)
            return Fail("unknown version");
        std::vector<uint64_t> root;
        if (!Group(U64(8), root, 0) || root.size() < 6)
            return Fail("bad root group");
        std::string s;
        if (!Data(root[0], s) || s.size() != 4)
            return Fail("bad file version");
        std::memcpy(&out.m_nFileVersion, s.data(), 4);
        if (!Data(root[1], s) || s.size() != 4)
            return Fail("bad library version");
        std::memcpy(&out.m_nLibraryVersion, s.data(), 4);
        if (!Data(root[3], out.m_sMetaData))
            return Fail("bad archive metadata");
        // Must come before Object below, whose headers look up their metadata in the table filled
        // here.
        if (!Data(root[5], s) || !IndexedMetaData(s))
            return Fail("bad indexed metadata");
        if (!Data(root[4], s) || !TimeSamplings(s, out.m_vecTimeSamplings))
            return Fail("bad time samplings");
        // Names are stored in the parent's headers, and the top object has no parent to supply
        // one.
        out.m_Top.m_sName = "ABC";
        return Object(root[2], out.m_Top, 0);
    }
    const std::string& Error() const { return m_sError; }

private:
    // Keeps only the first reason, which comes from the deepest check. A bad offset inside a
    // compound is thus reported as "data past the end", not as the caller's "bad compound".
    bool Fail(const std::string& why)
    {
        if (m_sError.empty())
            m_sError = why;
        return false;
    }
    uint64_t U64(uint64_t at) const
    {
        uint64_t v = 0;
        if (at + 8 <= m_b.size())
            std::memcpy(&v, m_b.data() + at, 8);
        return v;
    }
    // Reads the child offsets of a group; offset 0 stands for an empty group. The depth limit ends
    // the recursion when a group's offsets lead back to itself.
    bool Group(uint64_t at, std::vector<uint64_t>& out, int nDepth)
    {
        out.clear();
        if ((at & kData) != 0 || nDepth > 64)
            return Fail("a group expected");
        if (at == 0)
            return true;
        if (at > m_b.size() || m_b.size() - at < 8)
            return Fail("group past the end");
        const uint64_t n = U64(at);
        // Dividing the room left avoids the overflow that 8 * n could have. In a 100-byte file a
        // group at 16 has 76 bytes after its count, so at most 9 children.
        if (n > (m_b.size() - at - 8) / 8)
            return Fail("group count past the end");
        for (uint64_t i = 0; i < n; ++i)
            out.push_back(U64(at + 8 + 8 * i));
        return true;
    }
    bool Data(uint64_t at, std::string& out)
    {
        out.clear();
        if ((at & kData) == 0)
            return Fail("data expected");
        // With the mark bit removed, the rest is the byte position: 0x8000000000000010 is data at
        // 16, and the mark alone is an empty block.
        at &= ~kData;
        if (at == 0)
            return true;
        if (at > m_b.size() || m_b.size() - at < 8)
            return Fail("data past the end");
        const uint64_t n = U64(at);
        if (n > m_b.size() - at - 8)
            return Fail("data size past the end");
        out.assign(m_b, at + 8, n);
        return true;
    }
    // Builds a little-endian number of 1 to 4 bytes and moves pos past it; when too few bytes are
    // left, pos and v stay as they were.
    static bool Uint(const std::string& s, size_t& pos, uint32_t nBytes, uint32_t& v)
    {
        if (pos + nBytes > s.size())
            return false;
        v = 0;
        for (uint32_t i = 0; i < nBytes; ++i)
            v |= static_cast<uint32_t>(static_cast<unsigned char>(s[pos + i])) << (8 * i);
        pos += nBytes;
        return true;
    }
    bool IndexedMetaData(const std::string& s)
    {
        // Index 0 is the empty text and is not stored in the file, so the first stored entry gets
        // index 1.
        m_vecMeta.assign(1, std::string());
        size_t pos = 0;
        while (pos < s.size())
        {
            const size_t n = static_cast<unsigned char>(s[pos++]);
            if (pos + n > s.size())
                return false;
            m_vecMeta.push_back(s.substr(pos, n));
            pos += n;
        }
        return true;
    }
    static bool TimeSamplings(const std::string& s, std::vector<SOgawaTimeSampling>& out)
    {
        size_t pos = 0;
        while (pos < s.size())
        {
            SOgawaTimeSampling ts;
            uint32_t n = 0;
            if (!Uint(s, pos, 4, ts.m_uMaxSamples) || pos + 8 > s.size())
                return false;
            std::memcpy(&ts.m_dTimePerCycle, s.data() + pos, 8);
            pos += 8;
            // Each entry is 16 fixed bytes followed by its times, 8 bytes each; one with two times
            // takes 32 bytes.
            if (!Uint(s, pos, 4, n) || n > (s.size() - pos) / 8)
                return false;
            for (uint32_t i = 0; i < n; ++i, pos += 8)
            {
                double d = 0.0;
                std::memcpy(&d, s.data() + pos, 8);
                ts.m_vecTimes.push_back(d);
            }
            out.push_back(ts);
        }
        return true;
    }
    bool MetaText(uint32_t uIndex, std::string& out)
    {
        if (uIndex >= m_vecMeta.size())
            return Fail("metadata index out of range");
        out = m_vecMeta[uIndex];
        return true;
    }
    bool PropertyHeaders(const std::string& s, std::vector<SOgawaProperty>& out)
    {
        size_t pos = 0;
        while (pos < s.size())
        {
            SOgawaProperty p;
            uint32_t info = 0;
            if (!Uint(s, pos, 4, info))
                return Fail("short property header");
            // The low bits of info choose the layout. For 0x2030A6 the type is 2 (array), hint 1
            // makes the counts and sizes two bytes wide, the POD is 10, the extent 3 and the
            // metadata index 2.
            const uint32_t hint = (info >> 2) & 3;
            const uint32_t nBytes = hint == 0 ? 1 : (hint == 1 ? 2 : 4);
            const uint32_t type = info & 3;
            p.m_nType = type == 0 ? 0 : (type == 1 ? 1 : 2);
            if (p.m_nType != 0)
            {
                p.m_nPod = static_cast<int>((info >> 4) & 0xF);
                p.m_nExtent = static_cast<int>((info >> 12) & 0xFF);
                if (p.m_nPod > 13)
                    return Fail("bad POD");
                if (!Uint(s, pos, nBytes, p.m_uSamples))
                    return Fail("short property header");
                if ((info & 0x200) != 0)
                {
                    if (!Uint(s, pos, nBytes, p.m_uFirstChanged) || !Uint(s, pos, nBytes, p.m_uLastChanged))
                        return Fail("short property header");
                }
                else if ((info & 0x800) != 0)
                {
                    p.m_uFirstChanged = p.m_uLastChanged = 0;
                }
                else
                {
                    // Without either flag every sample after the first counts as changed, so
                    // sample i maps to stored entry i. A single sample gives the range 1 to 0,
                    // which Sample still maps to entry 0.
                    p.m_uFirstChanged = 1;
                    p.m_uLastChanged = p.m_uSamples > 0 ? p.m_uSamples - 1 : 0;
                }
                if ((info & 0x100) != 0 && !Uint(s, pos, nBytes, p.m_uTimeSampling))
                    return Fail("short property header");
            }
            uint32_t nameSize = 0;
            if (!Uint(s, pos, nBytes, nameSize) || nameSize == 0 || pos + nameSize > s.size())
                return Fail("bad property name");
            p.m_sName = s.substr(pos, nameSize);
            pos += nameSize;
            // 0xFF is reserved to say that the text follows inline, with its own size; other
            // values index the shared table.
            const uint32_t meta = (info >> 20) & 0xFF;
            if (meta == 0xFF)
            {
                uint32_t n = 0;
                if (!Uint(s, pos, nBytes, n) || pos + n > s.size())
                    return Fail("bad property metadata");
                p.m_sMetaData = s.substr(pos, n);
                pos += n;
            }
            else if (!MetaText(meta, p.m_sMetaData))
            {
                return false;
            }
            out.push_back(p);
        }
        return true;
    }
    bool Property(uint64_t at, SOgawaProperty& p, int nDepth)
    {
        std::vector<uint64_t> children;
        if (!Group(at, children, nDepth))
            return false;
        if (p.m_nType == 0)
        {
            if (children.empty())
                return true;
            std::string headers;
            if (!Data(children.back(), headers) || !PropertyHeaders(headers, p.m_vecChildren))
                return Fail("bad compound");
            // The headers block is the group's last entry, and child i of the headers pairs with
            // entry i of the group. Three children therefore need four entries; the loop below
            // relies on this match.
            if (p.m_vecChildren.size() + 1 != children.size())
                return Fail("compound child count");
            for (size_t i = 0; i < p.m_vecChildren.size(); ++i)
                if (!Property(children[i], p.m_vecChildren[i], nDepth + 1))
                    return false;
            return true;
        }
        // An array has two entries per sample, of which only the first, the values, is read; a
        // scalar has one.
        const size_t nPer = p.m_nType == 2 ? 2 : 1;
        if (children.size() % nPer != 0)
            return Fail("property sample count");
        for (size_t i = 0; i < children.size(); i += nPer)
        {
            std::string s;
            if (!Data(children[i], s))
                return false;
            // A non-empty sample starts with a 16-byte key, which is cut off so that m_vecStored
            // holds values alone.
            if (!s.empty() && s.size() < 16)
                return Fail("sample without key");
            p.m_vecStored.push_back(s.empty() ? s : s.substr(16));
        }
        return true;
    }
    // An object's group holds its properties first, then one group per child object, then the
    // headers block that names those children. An object with two children has four entries.
    bool Object(uint64_t at, SOgawaObject& o, int nDepth)
    {
        std::vector<uint64_t> children;
        if (!Group(at, children, nDepth) || children.size() < 2)
            return Fail("bad object group");
        std::string headers;
        if (!Data(children.back(), headers) || headers.size() < 32)
            return Fail("bad object headers");
        size_t pos = 0;
        // The last 32 bytes of the block are not child headers, so parsing stops before them.
        const size_t end = headers.size() - 32;
        while (pos < end)
        {
            SOgawaObject child;
            uint32_t n = 0;
            if (!Uint(headers, pos, 4, n) || n == 0 || pos + n > end)
                return Fail("bad object name");
            child.m_sName = headers.substr(pos, n);
            pos += n;
            uint32_t meta = 0;
            if (!Uint(headers, pos, 1, meta))
                return Fail("bad object header");
            if (meta == 0xFF)
            {
                if (!Uint(headers, pos, 4, n) || pos + n > end)
                    return Fail("bad object metadata");
                child.m_sMetaData = headers.substr(pos, n);
                pos += n;
            }
            else if (!MetaText(meta, child.m_sMetaData))
            {
                return false;
            }
            o.m_vecChildren.push_back(child);
        }
        if (o.m_vecChildren.size() + 2 != children.size())
            return Fail("object child count");
        if (!Property(children[0], o.m_Properties, nDepth + 1))
            return false;
        for (size_t i = 0; i < o.m_vecChildren.size(); ++i)
            if (!Object(children[i + 1], o.m_vecChildren[i], nDepth + 1))
                return false;
        return true;
    }

    // The top bit of an offset tells a data block from a group; Group rejects offsets that have it
    // and Data those that lack it.
    static constexpr uint64_t kData = 0x8000000000000000ULL;
    const std::string& m_b;
    std::vector<std::string> m_vecMeta;
    std::string m_sError;
};

// Reads the archive; false with the reason in error for a malformed file.
inline bool ReadOgawaArchive(const std::string& bytes, SOgawaArchive& out, std::string& error)
{
    COgawaReader reader(bytes);
    const bool bOk = reader.Read(out);
    error = reader.Error();
    return bOk;
}
