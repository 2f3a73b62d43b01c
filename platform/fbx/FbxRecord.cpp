/*
 * Builds a record tree and turns it into the bytes of a binary file. The Add methods encode each
 * property at once into the record's byte string and count it, so a record's size is known before
 * anything is written. EncodeBinary first walks the whole tree to check and measure it, then walks
 * it again, writing through COutput to the caller's sink. RecordSize and WriteRecord both rely on
 * NeedsSentinel and must agree byte for byte, because each record's end offset is written before
 * its body.
 */
#include "platform/fbx/FbxRecord.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace fbx
{
namespace
{
// The fixed start of a record is three uint32 fields and one length byte, 4 + 4 + 4 + 1 = 13; a
// terminator is that start with every field zero.
constexpr size_t kSentinelBytes = 13;
// The test is strict: 16 doubles (128 bytes) stay raw, 17 (136 bytes) are compressed.
constexpr size_t kCompressAbove = 128;
constexpr char kHeader[] = "Kaydara FBX Binary  \0\x1a\0";  // 23 bytes before the version
constexpr unsigned char kFooterId[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                         0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
constexpr unsigned char kFooterMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                            0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};

// Copies the value's bytes through memcpy, so integers and floating-point values take the same
// path, and reverses them only on a big-endian machine.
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

// Values taken into an array at a time: the raw bytes of a piece are held, never of the whole.
constexpr size_t kPieceBytes = 64 * 1024;

void PutLittle(unsigned char* pOut, uint32_t uiValue)
{
    for (int i = 0; i < 4; ++i)
        pOut[i] = static_cast<unsigned char>(uiValue >> (8 * i));
}

// Appends an array of uiCount values of type T, taken piece by piece from fill(uiFirst, uiCount,
// pOut), to the record: zlib-compressed (level 1, the bytes compress2 gives, as deflate's output
// does not depend on how its input is split) when the raw data is longer than kCompressAbove,
// else raw; raw too should compression fail.
template <class T>
void AppendArray(Record& record, char cType, size_t uiCount, const std::function<void(size_t, size_t, T*)>& fill)
{
    std::string& out = record.m_sProperties;
    // Kept as an index, not a pointer, since the string may reallocate while the payload grows.
    const size_t uiHeader = out.size();
    out += cType;
    AppendLittle(out, static_cast<uint32_t>(uiCount));
    out.append(8, '\0');  // encoding and byte length, set below
    ++record.m_uiPropertyCount;

    const size_t uiPieceValues = kPieceBytes / sizeof(T);
    // The buffer is no larger than the array itself. 20000 doubles go through it as pieces of
    // 8192, 8192 and 3616.
    std::vector<T> vecPiece(std::min(uiCount, uiPieceValues));
    // The piece from uiFirst as little-endian bytes.
    const auto piece = [&](size_t uiFirst, size_t uiValues) {
        // Refills the whole piece each time, so the in-place byte swap below never meets values
        // that were already swapped.
        fill(uiFirst, uiValues, vecPiece.data());
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        for (size_t i = 0; i < uiValues; ++i)
        {
            unsigned char* p = reinterpret_cast<unsigned char*>(&vecPiece[i]);
            std::reverse(p, p + sizeof(T));
        }
#endif
        return reinterpret_cast<const Bytef*>(vecPiece.data());
    };
    const size_t uiRawBytes = uiCount * sizeof(T);
    const size_t uiPayload = out.size();

    uint32_t uiEncoding = 0;
    // Value-initialised so that the allocator fields are null, which makes zlib use its own
    // allocation functions.
    z_stream stream{};
    if (uiRawBytes > kCompressAbove && deflateInit(&stream, 1) == Z_OK)
    {
        int nResult = Z_OK;
        bool bFailed = false;
        // The loop ends at the break after the Z_FINISH piece, or on failure. It never starts with
        // an empty array, as that is below the compression threshold.
        for (size_t uiFirst = 0; !bFailed;)
        {
            const size_t uiValues = std::min(uiPieceValues, uiCount - uiFirst);
            stream.next_in = const_cast<Bytef*>(piece(uiFirst, uiValues));
            stream.avail_in = static_cast<uInt>(uiValues * sizeof(T));
            uiFirst += uiValues;
            // Only the last piece may finish the stream; finishing earlier would end the
            // compressed data before the remaining values.
            const int nFlush = uiFirst == uiCount ? Z_FINISH : Z_NO_FLUSH;
            // The compressed bytes go straight behind the header, a piece of room at a time.
            do
            {
                const size_t uiAt = out.size();
                out.resize(uiAt + kPieceBytes);
                stream.next_out = reinterpret_cast<Bytef*>(&out[uiAt]);
                stream.avail_out = static_cast<uInt>(kPieceBytes);
                nResult = deflate(&stream, nFlush);
                // Cuts off the room deflate left unused, so the string again ends at the last
                // compressed byte.
                out.resize(uiAt + kPieceBytes - stream.avail_out);
                // Z_BUF_ERROR is not a failure here: when the output was filled exactly, the next
                // call may find nothing left to do and report it.
                bFailed = nResult == Z_STREAM_ERROR;
            } while (!bFailed && stream.avail_out == 0);
            if (nFlush == Z_FINISH)
                break;
        }
        deflateEnd(&stream);
        // Z_STREAM_END alone proves that the stream is complete. Otherwise the partial output is
        // removed and the raw branch below starts again from value 0.
        if (!bFailed && nResult == Z_STREAM_END)
            uiEncoding = 1;
        else
            out.resize(uiPayload);
    }
    if (uiEncoding == 0)
        for (size_t uiFirst = 0; uiFirst < uiCount;)
        {
            const size_t uiValues = std::min(uiPieceValues, uiCount - uiFirst);
            out.append(reinterpret_cast<const char*>(piece(uiFirst, uiValues)), uiValues * sizeof(T));
            uiFirst += uiValues;
        }
    // Skips the type code (1 byte) and the count (4 bytes) to reach the encoding, with the byte
    // length 4 bytes further. The pointer is taken only now that the string has stopped growing.
    unsigned char* pHeader = reinterpret_cast<unsigned char*>(&out[uiHeader + 5]);
    PutLittle(pHeader, uiEncoding);
    PutLittle(pHeader + 4, static_cast<uint32_t>(out.size() - uiPayload));
}

// An array held in memory, as pieces.
template <class T>
void AppendArray(Record& record, char cType, const T* pValues, size_t uiCount)
{
    // T is named because it cannot be deduced from a lambda passed as a std::function.
    AppendArray<T>(record, cType, uiCount, [pValues](size_t uiFirst, size_t uiValues, T* pOut) {
        std::copy(pValues + uiFirst, pValues + uiFirst + uiValues, pOut);
    });
}

void AppendScalarCode(Record& record, char cType)
{
    record.m_sProperties += cType;
    ++record.m_uiPropertyCount;
}

// Decides whether the zero record follows. Children always need one to end their list, even in the
// last record; without children it depends on the position, so callers must pass the same bLast
// when measuring and when writing.
bool NeedsSentinel(const Record& record, bool bLast)
{
    if (!record.m_vecChildren.empty())
        return true;
    return (record.m_uiPropertyCount == 0 || record.m_bAlwaysBlock) && !bLast;
}

// Bytes the record takes in the file, with its whole subtree. A record named "Objects" with no
// properties or children takes 13 + 7 = 20 bytes as the last of its list and 33 elsewhere. The sum
// is 64 bits wide so that a tree too large for the format is noticed instead of wrapping.
uint64_t RecordSize(const Record& record, bool bLast)
{
    uint64_t uiSize = 13 + record.m_sName.size() + record.m_sProperties.size();
    for (size_t i = 0; i < record.m_vecChildren.size(); ++i)
        uiSize += RecordSize(record.m_vecChildren[i], i + 1 == record.m_vecChildren.size());
    if (NeedsSentinel(record, bLast))
        uiSize += kSentinelBytes;
    return uiSize;
}

// The file's bytes on their way to the sink: small pieces gathered, large ones passed through;
// the offset counts every byte so far.
class COutput
{
public:
    // Only a reference to the sink is kept, so the sink must outlive this object.
    explicit COutput(const ByteSink& sink) : m_sink(sink) { m_sBuffer.reserve(kBufferBytes); }

    uint64_t Offset() const { return m_uiOffset; }
    bool IsGood() const { return m_bGood; }
    void Append(const char* pData, size_t uiBytes)
    {
        m_uiOffset += uiBytes;
        if (uiBytes >= kBufferBytes)
        {
            // The gathered bytes go first, or the large piece would overtake them.
            Flush();
            // Once m_bGood is false the && keeps the sink from being called again.
            m_bGood = m_bGood && m_sink(pData, uiBytes);
            return;
        }
        m_sBuffer.append(pData, uiBytes);
        if (m_sBuffer.size() >= kBufferBytes)
            Flush();
    }
    void Append(const std::string& text) { Append(text.data(), text.size()); }
    void AppendZeros(size_t uiBytes)
    {
        static const char kZeros[128] = {};
        // The step is capped at what remains, so the unsigned count ends at exactly 0: 300 goes
        // out as 128, 128 and 44.
        for (; uiBytes > 0; uiBytes -= std::min(uiBytes, sizeof kZeros))
            Append(kZeros, std::min(uiBytes, sizeof kZeros));
    }
    template <class T>
    void AppendValue(T value)
    {
        std::string bytes;
        AppendLittle(bytes, value);
        Append(bytes);
    }
    // Hands the gathered bytes to the sink; false once any write failed.
    bool Flush()
    {
        if (!m_sBuffer.empty())
            m_bGood = m_bGood && m_sink(m_sBuffer.data(), m_sBuffer.size());
        // Cleared after a failure too, so later appends do not pile up in memory.
        m_sBuffer.clear();
        return m_bGood;
    }

private:
    static constexpr size_t kBufferBytes = 256 * 1024;
    const ByteSink& m_sink;
    std::string m_sBuffer;
    uint64_t m_uiOffset = 0;
    bool m_bGood = true;
};

// Writes a record and its subtree depth first. The end offset is absolute: with a first record of
// 33 bytes behind the 27-byte file header, it is 60. The narrowing casts hold because EncodeBinary
// has already checked the total size and the name lengths.
void WriteRecord(COutput& out, const Record& record, bool bLast)
{
    const uint64_t uiEnd = out.Offset() + RecordSize(record, bLast);
    out.AppendValue(static_cast<uint32_t>(uiEnd));
    out.AppendValue(record.m_uiPropertyCount);
    out.AppendValue(static_cast<uint32_t>(record.m_sProperties.size()));
    const char cNameLength = static_cast<char>(static_cast<unsigned char>(record.m_sName.size()));
    out.Append(&cNameLength, 1);
    out.Append(record.m_sName);
    out.Append(record.m_sProperties);
    for (size_t i = 0; i < record.m_vecChildren.size() && out.IsGood(); ++i)
        WriteRecord(out, record.m_vecChildren[i], i + 1 == record.m_vecChildren.size());
    if (NeedsSentinel(record, bLast))
        out.AppendZeros(kSentinelBytes);
}

// Checks the whole subtree against the field widths: one byte for the name length, a uint32 for
// the property bytes.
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
    // Growing the vector may move the siblings, which is why references returned earlier stop
    // being valid.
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
    // The length prefix marks the end of the text, so embedded NUL bytes survive.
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
    AppendArray(*this, 'd', pValues, uiCount);
    return *this;
}

Record& Record::AddArray(const int32_t* pValues, size_t uiCount)
{
    AppendArray(*this, 'i', pValues, uiCount);
    return *this;
}

Record& Record::AddDoubleArray(size_t uiCount, const std::function<void(size_t, size_t, double*)>& fill)
{
    AppendArray<double>(*this, 'd', uiCount, fill);
    return *this;
}

Record& Record::AddInt32Array(size_t uiCount, const std::function<void(size_t, size_t, int32_t*)>& fill)
{
    AppendArray<int32_t>(*this, 'i', uiCount, fill);
    return *this;
}

Record& Record::AddArray(const std::vector<double>& values)
{
    return AddArray(values.data(), values.size());
}

Record& Record::AddArray(const std::vector<float>& values)
{
    AppendArray(*this, 'f', values.data(), values.size());
    return *this;
}

Record& Record::AddArray(const std::vector<int32_t>& values)
{
    return AddArray(values.data(), values.size());
}

Record& Record::AddArray(const std::vector<int64_t>& values)
{
    AppendArray(*this, 'l', values.data(), values.size());
    return *this;
}

Record& Record::AddBoolArray(const std::vector<bool>& values)
{
    // std::vector<bool> offers no pointer to plain elements, so each value is expanded to a byte
    // of 0 or 1.
    AppendArray<unsigned char>(*this, 'b', values.size(), [&values](size_t uiFirst, size_t uiValues, unsigned char* pOut) {
        for (size_t i = 0; i < uiValues; ++i)
            pOut[i] = values[uiFirst + i] ? 1 : 0;
    });
    return *this;
}

bool EncodeBinary(const std::vector<Record>& topLevel, int nVersion, const ByteSink& sink)
{
    if (nVersion < 7100 || nVersion >= kFirstWideVersion)
        return false;
    // An upper bound for everything but the records, 216 bytes, with the padding counted at its
    // maximum of 16. An empty tree really takes 204, as its padding is 4.
    uint64_t uiTotal = sizeof kHeader - 1 + 4 + kSentinelBytes + 16 + 4 + 16 + 4 + 120 + 16;
    for (size_t i = 0; i < topLevel.size(); ++i)
    {
        if (!NamesFit(topLevel[i]))
            return false;
        uiTotal += RecordSize(topLevel[i], i + 1 == topLevel.size());
    }
    // Every check comes before COutput exists, so a refused tree leaves the sink untouched, and
    // all offsets below fit 32 bits.
    if (uiTotal >= std::numeric_limits<uint32_t>::max())
        return false;

    COutput out(sink);
    // The header contains NUL bytes, so its length comes from sizeof, less the terminating NUL of
    // the literal.
    out.Append(kHeader, sizeof kHeader - 1);
    out.AppendValue(static_cast<uint32_t>(nVersion));
    // The top level is a child list like any other, ended by its zero record.
    for (size_t i = 0; i < topLevel.size() && out.IsGood(); ++i)
        WriteRecord(out, topLevel[i], i + 1 == topLevel.size());
    out.AppendZeros(kSentinelBytes);

    out.Append(reinterpret_cast<const char*>(kFooterId), sizeof kFooterId);
    out.AppendZeros(4);
    // Pads to the next multiple of 16, with a full 16 when already aligned: offset 60 gets 4
    // bytes, offset 64 gets 16.
    size_t uiPad = ((out.Offset() + 15) & ~static_cast<uint64_t>(15)) - out.Offset();
    if (uiPad == 0)
        uiPad = 16;
    out.AppendZeros(uiPad);
    out.AppendValue(static_cast<uint32_t>(nVersion));
    out.AppendZeros(120);
    out.Append(reinterpret_cast<const char*>(kFooterMagic), sizeof kFooterMagic);
    // Hands over the remainder and also reports any earlier refusal, since m_bGood never returns
    // to true.
    return out.Flush();
}

bool EncodeBinary(const std::vector<Record>& topLevel, int nVersion, std::string& out)
{
    // Emptied first, so a refusal leaves no old content behind. The sink below always accepts,
    // which leaves refusal by the checks as the only false result.
    out.clear();
    const ByteSink append = [&out](const char* pData, size_t uiBytes) {
        out.append(pData, uiBytes);
        return true;
    };
    return EncodeBinary(topLevel, nVersion, append);
}

} // namespace fbx
