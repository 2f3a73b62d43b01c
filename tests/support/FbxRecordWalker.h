/*
 * Parses the bytes of a binary FBX file in one forward pass and builds a tree of records from
 * them. WalkFbx resets the result and runs a CWalker, whose Walk checks the header, reads
 * top-level records up to a zero record and then checks the footer. ReadRecord calls itself for
 * nested records and hands each property to ReadProperty, which passes arrays on to ReadArray.
 * These readers share one cursor, the reference at, and move it past what they have consumed. The
 * first failed check records its message and byte position through Fail, and the false result
 * travels straight up to the caller.
 */
#pragma once
// A reader of binary FBX files (versions below 7.5) for the tests, written apart from the
// program's writer so that it checks the layout instead of restating it. WalkFbx walks every
// record and rejects a file whose end offsets, property byte counts, string lengths, array
// lengths (compressed arrays inflated and measured), zero records or footer are not as the
// layout asks; on success it returns the record tree for the tests to look into.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// One property value. The type code decides which member is filled; the others keep their
// defaults, so check m_cType before trusting a 0 or an empty text.
struct SFbxProperty
{
    char m_cType = 0;
    int64_t m_nInt = 0;                 // Y C I L
    double m_dReal = 0.0;               // F D
    std::string m_sText;                // S R
    std::vector<double> m_vecReals;     // f d
    std::vector<int64_t> m_vecInts;     // i l b
};

struct SFbxRecord
{
    std::string m_sName;
    std::vector<SFbxProperty> m_vecProperties;
    std::vector<SFbxRecord> m_vecChildren;

    // First direct child of that name in file order, or nullptr; deeper levels are not searched.
    // The pointer goes into m_vecChildren, so it lasts only while this record lives and its
    // children stay unchanged.
    const SFbxRecord* Find(const std::string& name) const
    {
        for (const SFbxRecord& child : m_vecChildren)
            if (child.m_sName == name)
                return &child;
        return nullptr;
    }
    // The direct children of that name in file order, empty when there are none. The pointers have
    // the same lifetime as those from Find.
    std::vector<const SFbxRecord*> FindAll(const std::string& name) const
    {
        std::vector<const SFbxRecord*> out;
        for (const SFbxRecord& child : m_vecChildren)
            if (child.m_sName == name)
                out.push_back(&child);
        return out;
    }
    // The text of property i ("" when it is not a string).
    std::string Text(size_t i) const { return i < m_vecProperties.size() ? m_vecProperties[i].m_sText : std::string(); }
};

struct SFbxFile
{
    uint32_t m_uiVersion = 0;
    SFbxRecord m_Top;  // the top-level records as children of a nameless record
};

namespace fbx_walker
{
class CWalker
{
public:
    // Keeps references only, so both strings must outlive the walker.
    CWalker(const std::string& bytes, std::string& error) : m_s(bytes), m_sError(error) {}

    // Appends to out without clearing it. After a failure, out still holds the top-level records
    // completed before the fault.
    bool Walk(SFbxFile& out)
    {
        static const char kMagic[] = "Kaydara FBX Binary  \0\x1a\0";
        // The magic has zero bytes inside, hence memcmp with an explicit 23 rather than a string
        // compare. The version takes bytes 23 to 26, so the first record starts at 27.
        if (m_s.size() < 27 || std::memcmp(m_s.data(), kMagic, 23) != 0)
            return Fail(0, "bad header");
        out.m_uiVersion = U32(23);
        if (out.m_uiVersion >= 7500)
            return Fail(23, "64-bit offsets are not checked here");
        size_t at = 27;
        while (true)
        {
            if (at + 13 > m_s.size())
                return Fail(at, "the top level has no zero record");
            // Has to come before ReadRecord, which would reject the zero record because its end
            // offset of 0 is not past its start.
            if (IsZero(at, 13))
                break;
            SFbxRecord record;
            if (!ReadRecord(at, m_s.size(), record))
                return false;
            out.m_Top.m_vecChildren.push_back(std::move(record));
        }
        at += 13;
        return CheckFooter(at, out.m_uiVersion);
    }

private:
    bool Fail(size_t at, const std::string& what)
    {
        m_sError = what + " at byte " + std::to_string(at);
        return false;
    }
    // Copies with memcpy because the fields may start at unaligned offsets. There is no bounds
    // check here or in IsZero: callers test the range first.
    uint32_t U32(size_t at) const
    {
        uint32_t v = 0;
        std::memcpy(&v, m_s.data() + at, 4);
        return v;
    }
    bool IsZero(size_t at, size_t n) const
    {
        for (size_t i = 0; i < n; ++i)
            if (m_s[at + i] != '\0')
                return false;
        return true;
    }

    // One record starting at 'at'; its end must not pass 'limit'.
    bool ReadRecord(size_t& at, size_t limit, SFbxRecord& out)
    {
        const size_t start = at;
        if (at + 13 > limit)
            return Fail(at, "record header cut off");
        // The end offset counts from the start of the file, not from the record.
        const size_t end = U32(at);
        const uint32_t uiCount = U32(at + 4);
        const size_t uiPropertyBytes = U32(at + 8);
        const size_t uiNameLength = static_cast<unsigned char>(m_s[at + 12]);
        at += 13;
        // Requiring end to lie past start means that every record read moves the cursor forward,
        // so the loops over records finish. For a start of 27, a 4-byte name and 5 property bytes,
        // end must be at least 27 + 13 + 4 + 5 = 49.
        if (end <= start || end > limit || at + uiNameLength + uiPropertyBytes > end)
            return Fail(start, "end offset out of range");
        out.m_sName = m_s.substr(at, uiNameLength);
        at += uiNameLength;
        const size_t propertiesEnd = at + uiPropertyBytes;
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            SFbxProperty property;
            if (!ReadProperty(at, propertiesEnd, property))
                return false;
            out.m_vecProperties.push_back(std::move(property));
        }
        // The properties read must use exactly the announced bytes; fewer would leave the cursor
        // short of the first child.
        if (at != propertiesEnd)
            return Fail(at, "property bytes of " + out.m_sName + " do not add up");
        // Bytes left after the properties mean a nested list, closed by its own 13 zero bytes.
        // With properties ending at 49 and end at 62, the list is empty and the zero record fills
        // 49 to 61.
        if (at < end)
        {
            if (end - at < 13)
                return Fail(at, "no room for the zero record of " + out.m_sName);
            while (at < end - 13)
            {
                SFbxRecord child;
                // The limit stops short of the closing zero record, so no child can claim those
                // bytes.
                if (!ReadRecord(at, end - 13, child))
                    return false;
                out.m_vecChildren.push_back(std::move(child));
            }
            if (at != end - 13 || !IsZero(at, 13))
                return Fail(at, "missing zero record at the end of " + out.m_sName);
            at += 13;
        }
        else if (out.m_vecProperties.empty() && !IsLastAt(at, limit))
        {
            return Fail(start, "record " + out.m_sName + " without properties or children has no zero record");
        }
        return true;
    }

    // A record ends its list when the next bytes are the list's zero record.
    bool IsLastAt(size_t at, size_t limit) const { return at == limit || (at + 13 <= m_s.size() && IsZero(at, 13)); }

    bool ReadProperty(size_t& at, size_t end, SFbxProperty& out)
    {
        if (at >= end)
            return Fail(at, "property cut off");
        out.m_cType = m_s[at++];
        // Captures the cursor by reference, so each call measures from its current position, after
        // the type byte or length already read.
        auto need = [&](size_t n) { return at + n <= end; };
        switch (out.m_cType)
        {
        case 'Y':
            if (!need(2))
                return Fail(at, "short Y");
            {
                int16_t v;
                std::memcpy(&v, m_s.data() + at, 2);
                out.m_nInt = v;
            }
            at += 2;
            return true;
        case 'C':
            if (!need(1))
                return Fail(at, "short C");
            out.m_nInt = static_cast<unsigned char>(m_s[at++]);
            return true;
        case 'I':
            if (!need(4))
                return Fail(at, "short I");
            {
                int32_t v;
                std::memcpy(&v, m_s.data() + at, 4);
                out.m_nInt = v;
            }
            at += 4;
            return true;
        case 'F':
            if (!need(4))
                return Fail(at, "short F");
            {
                float v;
                std::memcpy(&v, m_s.data() + at, 4);
                out.m_dReal = v;
            }
            at += 4;
            return true;
        case 'D':
            if (!need(8))
                return Fail(at, "short D");
            std::memcpy(&out.m_dReal, m_s.data() + at, 8);
            at += 8;
            return true;
        case 'L':
            if (!need(8))
                return Fail(at, "short L");
            std::memcpy(&out.m_nInt, m_s.data() + at, 8);
            at += 8;
            return true;
        case 'S':
        case 'R':
        {
            if (!need(4))
                return Fail(at, "short string length");
            const size_t n = U32(at);
            at += 4;
            if (!need(n))
                return Fail(at, "string runs past its record");
            // Taken by length, so zero bytes inside the text or raw data are kept.
            out.m_sText = m_s.substr(at, n);
            at += n;
            return true;
        }
        case 'f':
        case 'd':
        case 'l':
        case 'i':
        case 'b':
            return ReadArray(at, end, out);
        default:
            // The cursor has already passed the type byte, so one is subtracted to report its
            // position.
            return Fail(at - 1, std::string("unknown property type ") + out.m_cType);
        }
    }

    bool ReadArray(size_t& at, size_t end, SFbxProperty& out)
    {
        if (at + 12 > end)
            return Fail(at, "short array header");
        const size_t uiCount = U32(at);
        const uint32_t uiEncoding = U32(at + 4);
        const size_t uiBytes = U32(at + 8);
        at += 12;
        if (at + uiBytes > end)
            return Fail(at, "array data runs past its record");
        // Bytes per element: 8 for d and l, 1 for b, 4 for f and i. Three d values must therefore
        // give 24 raw bytes.
        const size_t uiElement = out.m_cType == 'd' || out.m_cType == 'l' ? 8 : (out.m_cType == 'b' ? 1 : 4);
        std::string raw;
        if (uiEncoding == 0)
        {
            if (uiBytes != uiCount * uiElement)
                return Fail(at, "raw array length does not match its count");
            raw = m_s.substr(at, uiBytes);
        }
        else if (uiEncoding == 1)
        {
            raw.resize(uiCount * uiElement);
            uLongf uiInflated = static_cast<uLongf>(raw.size());
            uLong uiSource = static_cast<uLong>(uiBytes);
            // Both lengths go in as capacities and come back as bytes written and bytes consumed.
            // Comparing both catches data that inflates to too little as well as spare bytes after
            // the compressed stream.
            const int nResult = uncompress2(reinterpret_cast<Bytef*>(raw.empty() ? nullptr : &raw[0]), &uiInflated,
                                            reinterpret_cast<const Bytef*>(m_s.data() + at), &uiSource);
            if (nResult != Z_OK || uiInflated != raw.size() || uiSource != uiBytes)
                return Fail(at, "compressed array does not inflate to its count");
        }
        else
        {
            return Fail(at, "unknown array encoding");
        }
        at += uiBytes;
        for (size_t i = 0; i < uiCount; ++i)
        {
            const char* p = raw.data() + i * uiElement;
            switch (out.m_cType)
            {
            case 'f': { float v; std::memcpy(&v, p, 4); out.m_vecReals.push_back(v); break; }
            case 'd': { double v; std::memcpy(&v, p, 8); out.m_vecReals.push_back(v); break; }
            case 'i': { int32_t v; std::memcpy(&v, p, 4); out.m_vecInts.push_back(v); break; }
            case 'l': { int64_t v; std::memcpy(&v, p, 8); out.m_vecInts.push_back(v); break; }
            // Only b arrives here, since ReadProperty passes on just the five array codes.
            default: out.m_vecInts.push_back(static_cast<unsigned char>(*p)); break;
            }
        }
        return true;
    }

    bool CheckFooter(size_t at, uint32_t uiVersion)
    {
        static const unsigned char kMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                                 0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
        // Sixteen id bytes, whose values are not compared, then four zeros.
        if (at + 20 > m_s.size() || !IsZero(at + 16, 4))
            return Fail(at, "footer id cut off");
        at += 20;
        // Padding up to the next multiple of 16, and a full 16 when already on one. A footer
        // starting at 1000 gives 1020 and a pad of 4; one starting at 1004 gives 1024 and a pad of
        // 16.
        size_t pad = ((at + 15) & ~static_cast<size_t>(15)) - at;
        if (pad == 0)
            pad = 16;
        // Demands the exact file size, so trailing bytes are rejected and the reads below stay in
        // range.
        if (at + pad + 4 + 120 + 16 != m_s.size())
            return Fail(at, "footer has the wrong length");
        if (!IsZero(at, pad) || U32(at + pad) != uiVersion || !IsZero(at + pad + 4, 120) ||
            std::memcmp(m_s.data() + at + pad + 124, kMagic, 16) != 0)
            return Fail(at, "footer bytes are not as laid out");
        return true;
    }

    const std::string& m_s;
    std::string& m_sError;
};
}  // namespace fbx_walker

// Parses and checks the bytes of a binary FBX file; false with the first fault in error.
inline bool WalkFbx(const std::string& bytes, SFbxFile& out, std::string& error)
{
    // Walk appends, so records from an earlier call are dropped first. The error string is written
    // only on failure and keeps its old text on success.
    out = SFbxFile();
    return fbx_walker::CWalker(bytes, error).Walk(out);
}
