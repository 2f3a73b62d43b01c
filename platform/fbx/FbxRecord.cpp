#include "platform/fbx/FbxRecord.h"

#include <zlib.h>

#include <cstring>
#include <limits>
#include <utility>

namespace fbx
{
namespace
{
constexpr size_t kSentinelBytes = 13;
constexpr size_t kCompressAbove = 128;
constexpr char kHeader[] = "Kaydara FBX Binary  \0\x1a\0";  // 23 bytes before the version
constexpr unsigned char kFooterId[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                         0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
constexpr unsigned char kFooterMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                            0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};

template <class T>
void AppendLittle(std::string& out, T value)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (size_t i = 0; i < sizeof(T) / 2; ++i)
        std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
#endif
    out.append(reinterpret_cast<const char*>(bytes), sizeof(T));
}

// Raw little-endian bytes of an array.
template <class T>
std::string ArrayBytes(const T* pValues, size_t uiCount)
{
    std::string raw;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    raw.reserve(uiCount * sizeof(T));
    for (size_t i = 0; i < uiCount; ++i)
        AppendLittle(raw, pValues[i]);
#else
    if (uiCount > 0)
        raw.assign(reinterpret_cast<const char*>(pValues), uiCount * sizeof(T));
#endif
    return raw;
}

void AppendArray(Record& record, char cType, size_t uiCount, const std::string& raw)
{
    std::string data;
    uint32_t uiEncoding = 0;
    if (raw.size() > kCompressAbove)
    {
        uLongf uiLength = compressBound(static_cast<uLong>(raw.size()));
        data.resize(uiLength);
        if (compress2(reinterpret_cast<Bytef*>(&data[0]), &uiLength, reinterpret_cast<const Bytef*>(raw.data()),
                      static_cast<uLong>(raw.size()), 1) == Z_OK)
        {
            data.resize(uiLength);
            uiEncoding = 1;
        }
    }
    const std::string& payload = uiEncoding == 1 ? data : raw;
    record.m_sProperties += cType;
    AppendLittle(record.m_sProperties, static_cast<uint32_t>(uiCount));
    AppendLittle(record.m_sProperties, uiEncoding);
    AppendLittle(record.m_sProperties, static_cast<uint32_t>(payload.size()));
    record.m_sProperties += payload;
    ++record.m_uiPropertyCount;
}

void AppendScalarCode(Record& record, char cType)
{
    record.m_sProperties += cType;
    ++record.m_uiPropertyCount;
}

bool NeedsSentinel(const Record& record, bool bLast)
{
    if (!record.m_vecChildren.empty())
        return true;
    return (record.m_uiPropertyCount == 0 || record.m_bAlwaysBlock) && !bLast;
}

uint64_t RecordSize(const Record& record, bool bLast)
{
    uint64_t uiSize = 13 + record.m_sName.size() + record.m_sProperties.size();
    for (size_t i = 0; i < record.m_vecChildren.size(); ++i)
        uiSize += RecordSize(record.m_vecChildren[i], i + 1 == record.m_vecChildren.size());
    if (NeedsSentinel(record, bLast))
        uiSize += kSentinelBytes;
    return uiSize;
}

void WriteRecord(std::string& out, const Record& record, bool bLast)
{
    const uint64_t uiEnd = out.size() + RecordSize(record, bLast);
    AppendLittle(out, static_cast<uint32_t>(uiEnd));
    AppendLittle(out, record.m_uiPropertyCount);
    AppendLittle(out, static_cast<uint32_t>(record.m_sProperties.size()));
    out += static_cast<char>(static_cast<unsigned char>(record.m_sName.size()));
    out += record.m_sName;
    out += record.m_sProperties;
    for (size_t i = 0; i < record.m_vecChildren.size(); ++i)
        WriteRecord(out, record.m_vecChildren[i], i + 1 == record.m_vecChildren.size());
    if (NeedsSentinel(record, bLast))
        out.append(kSentinelBytes, '\0');
}

bool NamesFit(const Record& record)
{
    if (record.m_sName.size() > 255 || record.m_sProperties.size() > std::numeric_limits<uint32_t>::max())
        return false;
    for (const Record& child : record.m_vecChildren)
        if (!NamesFit(child))
            return false;
    return true;
}
}  // namespace

Record& Record::AddChild(const std::string& name)
{
    m_vecChildren.emplace_back(name);
    return m_vecChildren.back();
}

Record& Record::AddInt16(int16_t n)
{
    AppendScalarCode(*this, 'Y');
    AppendLittle(m_sProperties, n);
    return *this;
}

Record& Record::AddBool(bool b)
{
    AppendScalarCode(*this, 'C');
    m_sProperties += b ? '\1' : '\0';
    return *this;
}

Record& Record::AddInt32(int32_t n)
{
    AppendScalarCode(*this, 'I');
    AppendLittle(m_sProperties, n);
    return *this;
}

Record& Record::AddFloat(float f)
{
    AppendScalarCode(*this, 'F');
    AppendLittle(m_sProperties, f);
    return *this;
}

Record& Record::AddDouble(double d)
{
    AppendScalarCode(*this, 'D');
    AppendLittle(m_sProperties, d);
    return *this;
}

Record& Record::AddInt64(int64_t n)
{
    AppendScalarCode(*this, 'L');
    AppendLittle(m_sProperties, n);
    return *this;
}

Record& Record::AddString(const std::string& text)
{
    AppendScalarCode(*this, 'S');
    AppendLittle(m_sProperties, static_cast<uint32_t>(text.size()));
    m_sProperties += text;
    return *this;
}

Record& Record::AddRaw(const std::string& bytes)
{
    AppendScalarCode(*this, 'R');
    AppendLittle(m_sProperties, static_cast<uint32_t>(bytes.size()));
    m_sProperties += bytes;
    return *this;
}

Record& Record::AddArray(const double* pValues, size_t uiCount)
{
    AppendArray(*this, 'd', uiCount, ArrayBytes(pValues, uiCount));
    return *this;
}

Record& Record::AddArray(const int32_t* pValues, size_t uiCount)
{
    AppendArray(*this, 'i', uiCount, ArrayBytes(pValues, uiCount));
    return *this;
}

Record& Record::AddArray(const std::vector<double>& values)
{
    return AddArray(values.data(), values.size());
}

Record& Record::AddArray(const std::vector<float>& values)
{
    AppendArray(*this, 'f', values.size(), ArrayBytes(values.data(), values.size()));
    return *this;
}

Record& Record::AddArray(const std::vector<int32_t>& values)
{
    return AddArray(values.data(), values.size());
}

Record& Record::AddArray(const std::vector<int64_t>& values)
{
    AppendArray(*this, 'l', values.size(), ArrayBytes(values.data(), values.size()));
    return *this;
}

Record& Record::AddBoolArray(const std::vector<bool>& values)
{
    std::string raw;
    raw.reserve(values.size());
    for (bool b : values)
        raw += b ? '\1' : '\0';
    AppendArray(*this, 'b', values.size(), raw);
    return *this;
}

bool EncodeBinary(const std::vector<Record>& topLevel, int nVersion, std::string& out)
{
    out.clear();
    if (nVersion < 7100 || nVersion >= kFirstWideVersion)
        return false;
    uint64_t uiTotal = sizeof kHeader - 1 + 4 + kSentinelBytes + 16 + 4 + 16 + 4 + 120 + 16;
    for (size_t i = 0; i < topLevel.size(); ++i)
    {
        if (!NamesFit(topLevel[i]))
            return false;
        uiTotal += RecordSize(topLevel[i], i + 1 == topLevel.size());
    }
    if (uiTotal >= std::numeric_limits<uint32_t>::max())
        return false;
    out.reserve(static_cast<size_t>(uiTotal));

    out.append(kHeader, sizeof kHeader - 1);
    AppendLittle(out, static_cast<uint32_t>(nVersion));
    // The top level is a child list like any other, ended by its zero record.
    for (size_t i = 0; i < topLevel.size(); ++i)
        WriteRecord(out, topLevel[i], i + 1 == topLevel.size());
    out.append(kSentinelBytes, '\0');

    out.append(reinterpret_cast<const char*>(kFooterId), sizeof kFooterId);
    out.append(4, '\0');
    size_t uiPad = ((out.size() + 15) & ~static_cast<size_t>(15)) - out.size();
    if (uiPad == 0)
        uiPad = 16;
    out.append(uiPad, '\0');
    AppendLittle(out, static_cast<uint32_t>(nVersion));
    out.append(120, '\0');
    out.append(reinterpret_cast<const char*>(kFooterMagic), sizeof kFooterMagic);
    return true;
}

} // namespace fbx
