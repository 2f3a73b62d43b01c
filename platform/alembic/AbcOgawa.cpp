// The Ogawa encoder. Layout (all numbers little-endian):
//   header: "Ogawa", a frozen byte (0 while writing, 0xFF once finished), version 0x00 0x01,
//   uint64 offset of the root group. A group is uint64 n and n uint64 child offsets, the top
//   bit marking a data child; 0 is an empty group, the top bit alone empty data. A data block
//   is uint64 size and the bytes. Children are written before their group, so only the header
//   is patched at the end.
//   root group: [int32 file version 0, int32 library version, top object group, archive
//   metadata text, time samplings, indexed metadata].
//   object group: [properties compound group, child object groups..., child headers + 32 hash
//   bytes]; compound group: [property groups..., property headers]; array property group:
//   [sample data, dimensions] per stored sample; scalar property group: [sample data] per
//   stored sample. Sample data is the 16-byte key followed by the values.
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/alembic/AbcArchive.h"

namespace
{
constexpr uint64_t kDataBit = 0x8000000000000000ULL;
constexpr uint64_t kEmptyGroup = 0;
constexpr uint64_t kEmptyData = kDataBit;
// Byte positions inside the 16-byte header that Finish patches; they must agree with the array
// written by the constructor.
constexpr uint64_t kFrozenOffset = 5;
constexpr uint64_t kRootOffset = 8;
constexpr int32_t kFileVersion = 0;

// Appends the low uBytes bytes of v, lowest first; higher bytes are dropped, so the caller picks a
// width that fits. 300 in two bytes gives 0x2C 0x01.
void PushUint(std::string& out, uint32_t v, uint32_t uBytes)
{
    for (uint32_t i = 0; i < uBytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PushDouble(std::string& out, double d)
{
    char bytes[8];
    std::memcpy(bytes, &d, 8);
    out.append(bytes, 8);
}

void PushDigest(std::string& out, const SAbcDigest& digest)
{
    char bytes[16];
    std::memcpy(bytes, digest.m_auWords, 16);
    out.append(bytes, 16);
}

// Indices of the small metadata texts shared by the headers: 0 empty, 1..254 the table, 255 inline.
class CMetaDataIndex
{
public:
    // Answers the index to store in a header and adds a new text while there is room. On 255 the
    // caller must write the text itself into the header.
    uint32_t Get(const std::string& text)
    {
        if (text.empty())
            return 0;
        // Encode stores each length in one byte, so a text of 256 bytes or more cannot enter the
        // table.
        if (text.size() < 256)
        {
            const auto it = m_mapIndex.find(text);
            if (it != m_mapIndex.end())
                return it->second + 1;
            // Positions 0 to 253 give indices 1 to 254, which leaves 255 free as the inline mark.
            // The lookup comes first, so a full table still serves the texts it holds.
            if (m_vecTexts.size() < 254)
            {
                const uint32_t uIndex = static_cast<uint32_t>(m_vecTexts.size());
                m_mapIndex.emplace(text, uIndex);
                m_vecTexts.push_back(text);
                return uIndex + 1;
            }
        }
        return 255;
    }
    std::string Encode() const
    {
        std::string out;
        for (const std::string& text : m_vecTexts)
        {
            out += static_cast<char>(text.size());
            out += text;
        }
        return out;
    }

private:
    std::map<std::string, uint32_t> m_mapIndex;
    std::vector<std::string> m_vecTexts;
};

// Writes samples as they arrive and keeps their offsets in each property's m_vecOgawaChildren; the
// groups wait for Finish. Offsets are taken from m_uEnd, so appended bytes must go through Write.
class COgawaBackend : public CAbcBackend
{
public:
    // Creates the file at once, with the root offset still 0. The file version block starts at 16
    // and takes 8 + 4 bytes, so the library version block starts at 28.
    explicit COgawaBackend(const std::string& path) : m_sPath(path)
    {
        m_pFile = std::fopen(path.c_str(), "wb");
        if (m_pFile == nullptr)
            throw CAbcError("cannot create " + path);
        const char header[16] = {'O', 'g', 'a', 'w', 'a', 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
        Write(header, sizeof header);
        m_vecRoot.push_back(AddData(&kFileVersion, 4));
        m_vecRoot.push_back(AddData(&CAbcArchive::kLibraryVersion, 4));
    }
    ~COgawaBackend() override { Abandon(); }

    // Appends one sample's offsets to the property: one entry for a scalar, two for an array
    // (data, dimensions). CopySample and the group layout count on this fixed stride.
    void WriteSample(CAbcProperty& property, uint32_t uIndex, const std::string& bytes, uint64_t uElements,
                     const SAbcDigest& key) override
    {
        uint64_t uData = kEmptyData;
        if (!bytes.empty())
        {
            // Equal data of any property is stored once.
            const SSampleKey sampleKey{key, bytes.size(), property.GetDataType().m_ePod == EAbcPod::String};
            const auto it = m_mapWritten.find(sampleKey);
            if (it != m_mapWritten.end())
            {
                uData = it->second;
            }
            else
            {
                std::string block;
                block.reserve(16 + bytes.size());
                PushDigest(block, key);
                block += bytes;
                uData = AddData(block.data(), block.size());
                // Later samples with the same key, size and string flag reuse this offset, so a
                // block must not be changed after it is written.
                m_mapWritten.emplace(sampleKey, uData);
            }
        }
        property.m_vecOgawaChildren.push_back(uData);
        if (property.GetKind() == EAbcPropertyKind::Array)
            property.m_vecOgawaChildren.push_back(DimensionsData(property, uElements));
    }

    // Repeats the last sample by pushing its offsets again; nothing is written to the file. With
    // array children {a, b, c, d} the pair c, d is appended. Throws if there is no sample yet.
    void CopySample(CAbcProperty& property, uint32_t uIndex) override
    {
        const size_t nPer = property.GetKind() == EAbcPropertyKind::Array ? 2 : 1;
        std::vector<uint64_t>& children = property.m_vecOgawaChildren;
        if (children.size() < nPer)
            throw CAbcError("property \"" + property.GetName() + "\" has no sample to repeat");
        const size_t nFirst = children.size() - nPer;
        for (size_t i = 0; i < nPer; ++i)
            children.push_back(children[nFirst + i]);
    }

    // Writes what had to wait for the full tree, in the fixed order of the root children, then
    // closes the file. The constructor pushed entries 0 and 1, so the top object becomes 2 and the
    // indexed metadata 5.
    void Finish(CAbcArchive& archive) override
    {
        try
        {
            CMetaDataIndex metaIndex;
            SAbcDigest hash;
            m_vecRoot.push_back(WriteObject(archive.GetTop(), metaIndex, hash));
            const std::string metaData = archive.GetMetaData().Serialize();
            m_vecRoot.push_back(AddData(metaData.data(), metaData.size()));

            std::string samplings;
            const std::vector<uint32_t> maxSamples = archive.ComputeMaxSamples();
            for (uint32_t i = 0; i < archive.GetTimeSamplingCount(); ++i)
            {
                const SAbcTimeSampling& sampling = archive.GetTimeSampling(i);
                PushUint(samplings, maxSamples[i], 4);
                PushDouble(samplings, sampling.m_dTimePerCycle);
                PushUint(samplings, 1, 4);
                PushDouble(samplings, sampling.m_dStartTime);
            }
            m_vecRoot.push_back(AddData(samplings.data(), samplings.size()));
            // Encoded only now because WriteObject fills the table while it walks the tree; taken
            // earlier, indices in the headers would point at missing texts.
            const std::string indexed = metaIndex.Encode();
            m_vecRoot.push_back(AddData(indexed.data(), indexed.size()));

            const uint64_t uRoot = AddGroup(m_vecRoot);
            // The root offset goes in first and the frozen byte last, so a failure on the way
            // leaves the file marked as unfinished.
            Patch(kRootOffset, &uRoot, 8);
            const unsigned char frozen = 0xFF;
            Patch(kFrozenOffset, &frozen, 1);
            if (std::fflush(m_pFile) != 0 || std::ferror(m_pFile))
                throw CAbcError("write error on " + m_sPath);
            // fclose may still report a late write error. The pointer is cleared before the check
            // because the stream is gone either way, and Abandon in the catch block must not close
            // it twice.
            const int nClose = std::fclose(m_pFile);
            m_pFile = nullptr;
            if (nClose != 0)
                throw CAbcError("write error on " + m_sPath);
        }
        catch (...)
        {
            Abandon();
            throw;
        }
    }

    // Closes the file without patching the header. Does nothing when it is already closed, which
    // lets the destructor call it after Finish.
    void Abandon() override
    {
        if (m_pFile != nullptr)
        {
            std::fclose(m_pFile);
            m_pFile = nullptr;
        }
    }

private:
    // Identifies a stored block. Size and string flag are compared besides the digest, so text and
    // numbers do not share a block even when their digests agree.
    struct SSampleKey
    {
        SAbcDigest m_Digest;
        size_t m_nBytes;
        bool m_bString;
        bool operator<(const SSampleKey& o) const
        {
            if (m_Digest != o.m_Digest)
                return m_Digest < o.m_Digest;
            if (m_nBytes != o.m_nBytes)
                return m_nBytes < o.m_nBytes;
            return m_bString < o.m_bString;
        }
    };

    void Write(const void* pData, size_t nBytes)
    {
        if (m_pFile == nullptr)
            throw CAbcError("the archive file is closed");
        if (nBytes > 0 && std::fwrite(pData, 1, nBytes, m_pFile) != nBytes)
            throw CAbcError("write error on " + m_sPath);
        m_uEnd += nBytes;
    }

    // Overwrites bytes already in the file without touching m_uEnd, then seeks back to the end so
    // a following Write appends again.
    void Patch(uint64_t uOffset, const void* pData, size_t nBytes)
    {
        if (std::fflush(m_pFile) != 0 || fseeko(m_pFile, static_cast<off_t>(uOffset), SEEK_SET) != 0 ||
            std::fwrite(pData, 1, nBytes, m_pFile) != nBytes || fseeko(m_pFile, 0, SEEK_END) != 0)
            throw CAbcError("write error on " + m_sPath);
    }

    uint64_t AddData(const void* pData, size_t nBytes)
    {
        if (nBytes == 0)
            return kEmptyData;
        // The offset is that of the size field, taken before Write moves m_uEnd. A block at 16 is
        // returned as 0x8000000000000010.
        const uint64_t uPos = m_uEnd;
        const uint64_t uSize = nBytes;
        Write(&uSize, 8);
        Write(pData, nBytes);
        return uPos | kDataBit;
    }

    // Children must be written already, since their offsets are the content. The returned offset
    // lacks the top bit; an empty list writes nothing.
    uint64_t AddGroup(const std::vector<uint64_t>& children)
    {
        if (children.empty())
            return kEmptyGroup;
        const uint64_t uPos = m_uEnd;
        const uint64_t uCount = children.size();
        Write(&uCount, 8);
        Write(children.data(), children.size() * 8);
        return uPos;
    }

    uint64_t DimensionsData(const CAbcProperty& property, uint64_t uElements)
    {
        // Rank-1 numbers need no dimensions (the size tells); strings always carry them.
        if (property.GetDataType().m_ePod != EAbcPod::String)
            return kEmptyData;
        return AddData(&uElements, 8);
    }

    // The property header as readers expect it (see the file comment).
    void EncodeHeader(const CAbcProperty& property, CMetaDataIndex& metaIndex, std::string& out)
    {
        const std::string metaData = property.GetMetaData().Serialize();
        const uint32_t uNameSize = static_cast<uint32_t>(property.GetName().size());
        const uint32_t uSamples = property.GetSampleCount();
        const uint32_t uTimeSampling = property.GetTimeSampling();
        // One hint sets the width of the size and count fields, so the largest decides. A 5-byte
        // name with 300 samples gives hint 1, and the name size too takes two bytes.
        uint32_t uMax = std::max<uint32_t>(static_cast<uint32_t>(metaData.size()), uNameSize);
        if (property.GetKind() != EAbcPropertyKind::Compound)
            uMax = std::max(uMax, std::max(uSamples, uTimeSampling));
        const uint32_t uHint = uMax > 255 && uMax < 65536 ? 1 : (uMax >= 65536 ? 2 : 0);
        const uint32_t uHintBytes = uHint == 0 ? 1 : (uHint == 1 ? 2 : 4);
        const uint32_t uMetaIndex = metaIndex.Get(metaData);
        // Info word: bits 0-1 kind, 2-3 hint, 4-7 value type, 8 time sampling present, 9 first and
        // last written, 10 homogenous, 11 constant, 12-19 extent, 20-27 metadata index. A compound
        // has just hint and metadata index.
        uint32_t uInfo = (uHint << 2) | ((uMetaIndex & 0xFF) << 20);

        if (property.GetKind() == EAbcPropertyKind::Compound)
        {
            PushUint(out, uInfo, 4);
        }
        else
        {
            uInfo |= property.GetKind() == EAbcPropertyKind::Scalar ? 1u : 2u;
            if (property.GetKind() == EAbcPropertyKind::Array && property.m_bScalarLike)
                uInfo |= 1u;
            uInfo |= (static_cast<uint32_t>(property.GetDataType().m_ePod) & 0xF) << 4;
            if (uTimeSampling != 0)
                uInfo |= 0x100;
            const uint32_t uFirst = property.m_uFirstChanged;
            const uint32_t uLast = property.m_uLastChanged;
            bool bFirstLast = false;
            // Three cases: 0 and 0 sets a flag alone, 1 to uSamples - 1 is the unflagged default,
            // and other ranges are written out. With 10 samples, 1 and 9 add nothing, while 3 and
            // 7 are stored after the sample count.
            if (uFirst == 0 && uLast == 0)
                uInfo |= 0x800;
            else if (uFirst != 1 || uLast != uSamples - 1)
            {
                uInfo |= 0x200;
                bFirstLast = true;
            }
            uInfo |= (static_cast<uint32_t>(property.GetDataType().m_uExtent) & 0xFF) << 12;
            if (property.m_bHomogenous)
                uInfo |= 0x400;
            PushUint(out, uInfo, 4);
            PushUint(out, uSamples, uHintBytes);
            if (bFirstLast)
            {
                PushUint(out, uFirst, uHintBytes);
                PushUint(out, uLast, uHintBytes);
            }
            if (uTimeSampling != 0)
                PushUint(out, uTimeSampling, uHintBytes);
        }
        PushUint(out, uNameSize, uHintBytes);
        out += property.GetName();
        if (uMetaIndex == 255)
        {
            PushUint(out, static_cast<uint32_t>(metaData.size()), uHintBytes);
            out += metaData;
        }
    }

    // Writes the property's group (children first) and answers its offset and digest.
    uint64_t WriteProperty(CAbcProperty& property, CMetaDataIndex& metaIndex, SAbcDigest& hash)
    {
        if (property.GetKind() != EAbcPropertyKind::Compound)
        {
            // The digest covers name, metadata, type, extent and the digest of the samples; the
            // zero byte keeps name and metadata apart, so "ab" + "c" differs from "a" + "bc".
            std::string text = property.GetName() + '\0' + property.GetMetaData().Serialize();
            text += static_cast<char>(property.GetDataType().m_ePod);
            text += static_cast<char>(property.GetDataType().m_uExtent);
            const uint64_t auHash[2] = {property.m_Hash.m_auWords[0], property.m_Hash.m_auWords[1]};
            text.append(reinterpret_cast<const char*>(auHash), 16);
            hash = AbcDigest(text.data(), text.size());
            return AddGroup(property.m_vecOgawaChildren);
        }
        std::vector<uint64_t> children;
        std::vector<uint64_t> hashes;
        std::string headers;
        for (size_t i = 0; i < property.GetChildCount(); ++i)
        {
            SAbcDigest childHash;
            children.push_back(WriteProperty(property.GetChild(i), metaIndex, childHash));
            hashes.push_back(childHash.m_auWords[0]);
            hashes.push_back(childHash.m_auWords[1]);
        }
        // Headers follow the order of the groups pushed above, so header i describes child i. An
        // empty compound gets no header block and ends up as the empty group.
        for (size_t i = 0; i < property.GetChildCount(); ++i)
            EncodeHeader(property.GetChild(i), metaIndex, headers);
        if (!headers.empty())
            children.push_back(AddData(headers.data(), headers.size()));
        hash = AbcDigest(hashes.data(), hashes.size() * 8);
        return AddGroup(children);
    }

    // Works depth first and hands the object's digest up for the parent's own. The property group
    // must stay first in the list and the header block last.
    uint64_t WriteObject(CAbcObject& object, CMetaDataIndex& metaIndex, SAbcDigest& hash)
    {
        std::vector<uint64_t> children;
        SAbcDigest propertiesHash;
        children.push_back(WriteProperty(object.GetProperties(), metaIndex, propertiesHash));
        std::vector<uint64_t> childHashes;
        for (size_t i = 0; i < object.GetChildCount(); ++i)
        {
            SAbcDigest childHash;
            children.push_back(WriteObject(object.GetChild(i), metaIndex, childHash));
            childHashes.push_back(childHash.m_auWords[0]);
            childHashes.push_back(childHash.m_auWords[1]);
        }
        std::string headers;
        for (size_t i = 0; i < object.GetChildCount(); ++i)
        {
            const CAbcObject& child = object.GetChild(i);
            const std::string metaData = child.GetMetaData().Serialize();
            PushUint(headers, static_cast<uint32_t>(child.GetName().size()), 4);
            headers += child.GetName();
            const uint32_t uMetaIndex = metaIndex.Get(metaData);
            PushUint(headers, uMetaIndex, 1);
            if (uMetaIndex == 255)
            {
                PushUint(headers, static_cast<uint32_t>(metaData.size()), 4);
                headers += metaData;
            }
        }
        // Both digests are appended even without child objects, so this block is at least 32 bytes
        // and the object group has at least two entries.
        const SAbcDigest childrenHash =
            childHashes.empty() ? SAbcDigest{} : AbcDigest(childHashes.data(), childHashes.size() * 8);
        PushDigest(headers, propertiesHash);
        PushDigest(headers, childrenHash);
        children.push_back(AddData(headers.data(), headers.size()));
        const uint64_t auWords[4] = {propertiesHash.m_auWords[0], propertiesHash.m_auWords[1],
                                     childrenHash.m_auWords[0], childrenHash.m_auWords[1]};
        hash = AbcDigest(auWords, sizeof auWords);
        return AddGroup(children);
    }

    std::string m_sPath;
    FILE* m_pFile = nullptr;
    uint64_t m_uEnd = 0;
    std::vector<uint64_t> m_vecRoot;
    std::map<SSampleKey, uint64_t> m_mapWritten;
};
}  // namespace

// The file is created here already, so a path that cannot be opened throws CAbcError from this
// call.
std::unique_ptr<CAbcBackend> MakeAbcOgawaBackend(const std::string& path)
{
    return std::make_unique<COgawaBackend>(path);
}
