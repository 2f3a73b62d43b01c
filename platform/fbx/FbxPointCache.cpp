/*
 * Writes animated point positions to disk, either as one PC2 file or as a Maya cache of binary
 * data files with an XML description. Both writers expect Open, then WriteSample for each sample,
 * then Close, which fills in what is known only at the end: the PC2 sample count or the Maya end
 * time and description. A failed write is kept in m_bFailed, which makes later samples and Close
 * return false. Numbers are turned into bytes by shifting, little-endian for PC2 and big-endian
 * for Maya, whatever the host's order.
 */
#include "platform/fbx/FbxPointCache.h"

#include <cmath>
#include <cstring>

namespace fbx
{

namespace
{
// Time unit of the Maya cache files, not the FBX unit that has the same name in FbxMath.h. At 24
// frames per second a frame lasts 250 ticks.
constexpr int32_t kTicksPerSecond = 6000;

void PutLittle32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}

void PutBig32(std::string& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}

void PutBig64(std::string& out, uint64_t v)
{
    for (int i = 7; i >= 0; --i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}

// memcpy reads the bits without breaking the aliasing rules, as a pointer cast would.
uint32_t FloatBits(float f)
{
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// With element size 1 fwrite returns a byte count, so a short write shows as a failure; an empty
// string counts as written.
bool WriteAll(std::FILE* pFile, const std::string& bytes)
{
    return pFile != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
}

// Negative values keep their two's complement bits: -250 becomes FF FF FF 06.
std::string Big32(int32_t v)
{
    std::string s;
    PutBig32(s, static_cast<uint32_t>(v));
    return s;
}

// Escapes the five XML specials; control bytes other than tab and line ends are dropped.
std::string XmlAttribute(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // The cast keeps bytes from 0x80 up, such as UTF-8 sequences, which a signed char
            // would make negative and drop.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
                out.push_back(c);
        }
    }
    return out;
}
}  // namespace

// ---- PC2 ----

Pc2Writer::~Pc2Writer()
{
    Close();
}

// The header takes 32 bytes: 12 for the signature with its closing zero, then five 4-byte fields,
// the last being the sample count at offset 28. nSamples is provisional, as Close overwrites it.
bool Pc2Writer::Open(const std::string& path, int32_t nPoints, int32_t nSamples)
{
    Close();
    m_pFile = std::fopen(path.c_str(), "wb");
    m_nPoints = nPoints;
    m_nWritten = 0;
    m_bFailed = false;
    if (m_pFile == nullptr)
        return false;
    std::string header("POINTCACHE2", 11);
    header.push_back('\0');
    PutLittle32(header, 1);
    PutLittle32(header, static_cast<uint32_t>(nPoints));
    PutLittle32(header, FloatBits(0.0f));
    PutLittle32(header, FloatBits(1.0f));
    PutLittle32(header, static_cast<uint32_t>(nSamples));
    m_bFailed = !WriteAll(m_pFile, header);
    return !m_bFailed;
}

// Each sample must have the point count given to Open, since the header states it once for the
// whole file. A refused call writes nothing and leaves the writer usable, while a failed write
// ends it.
bool Pc2Writer::WriteSample(const float* pXyz, size_t nPoints)
{
    if (m_pFile == nullptr || m_bFailed || nPoints != static_cast<size_t>(m_nPoints) || (nPoints != 0 && pXyz == nullptr))
        return false;
    std::string bytes;
    bytes.reserve(nPoints * 12);
    for (size_t i = 0; i < 3 * nPoints; ++i)
        PutLittle32(bytes, FloatBits(pXyz[i]));
    if (!WriteAll(m_pFile, bytes))
    {
        m_bFailed = true;
        return false;
    }
    ++m_nWritten;
    return true;
}

bool Pc2Writer::Close()
{
    if (m_pFile == nullptr)
        return false;
    bool bOk = !m_bFailed;
    std::string count;
    PutLittle32(count, static_cast<uint32_t>(m_nWritten));
    // Stores the samples really written: if 10 were announced and 7 came, the header says 7.
    bOk = bOk && std::fseek(m_pFile, 28, SEEK_SET) == 0 && WriteAll(m_pFile, count);
    // fclose stands first so that it runs after a failure too; it can also report buffered bytes
    // that did not reach the file.
    bOk = (std::fclose(m_pFile) == 0) && bOk;
    m_pFile = nullptr;
    return bOk;
}

// ---- Maya cache ----

std::string MayaChunk(MayaCacheEncoding eEncoding, const char* pszTag, const std::string& data)
{
    std::string out(pszTag, 4);
    const size_t nAlign = eEncoding == MayaCacheEncoding::Mcx ? 8 : 4;
    if (eEncoding == MayaCacheEncoding::Mcx)
    {
        PutBig32(out, 0);
        PutBig64(out, data.size());
    }
    else
    {
        PutBig32(out, static_cast<uint32_t>(data.size()));
    }
    out += data;
    // The size field leaves this padding out. Four bytes of data take 8 + 4 = 12 bytes in mcc and
    // 16 + 4 + 4 = 24 in mcx.
    out.append((nAlign - data.size() % nAlign) % nAlign, '\0');
    return out;
}

// Returns only the head of the group; the caller appends the content, and nContentBytes has to
// include the padding of its chunks. The 4 added here is the type tag.
std::string MayaGroup(MayaCacheEncoding eEncoding, const char* pszType, uint64_t nContentBytes)
{
    std::string out;
    if (eEncoding == MayaCacheEncoding::Mcx)
    {
        out = "FOR8";
        PutBig32(out, 0);
        PutBig64(out, nContentBytes + 4);
    }
    else
    {
        out = "FOR4";
        PutBig32(out, static_cast<uint32_t>(nContentBytes + 4));
    }
    out.append(pszType, 4);
    return out;
}

MayaCacheWriter::~MayaCacheWriter()
{
    Close();
}

// Rounds to whole ticks and clamps to 1..1000000000, which keeps the cast in range: rate 24 gives
// 250, 29.97 gives 200, and 20000 gives 1 instead of 0. Zero, negative and NaN rates give 1.
int32_t MayaCacheWriter::TicksPerFrame(double dRate)
{
    if (!(dRate > 0.0))
        return 1;
    const double dTicks = std::floor(kTicksPerSecond / dRate + 0.5);
    return dTicks < 1.0 ? 1 : (dTicks > 1e9 ? 1000000000 : static_cast<int32_t>(dTicks));
}

bool MayaCacheWriter::Open(const std::string& descriptionPath, MayaCacheFiles eFiles, double dRate,
                           const std::string& channel, MayaCacheEncoding eEncoding)
{
    Close();
    m_vecFiles.clear();
    m_bFailed = false;
    if (!(dRate > 0.0))
        return false;
    m_eFiles = eFiles;
    m_eEncoding = eEncoding;
    m_sDescription = descriptionPath;
    const size_t slash = descriptionPath.find_last_of("/\\");
    const size_t dot = descriptionPath.rfind('.');
    // A dot counts only after the last separator: "dir/walk.xml" becomes "dir/walk", while
    // "dir.v/walk" stays whole.
    m_sBase = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? descriptionPath.substr(0, dot)
                                                                                      : descriptionPath;
    m_sChannel = channel;
    m_nTicksPerFrame = TicksPerFrame(dRate);
    m_nSamples = 0;
    m_nFirstTime = m_nLastTime = 0;
    // The single file is started here with end time 0, which EndFile patches; with a file per
    // frame, WriteSample starts each one.
    if (m_eFiles == MayaCacheFiles::OneFile && !BeginFile(DataPath(0), 0, 0))
        return false;
    m_bOpen = true;
    return true;
}

std::string MayaCacheWriter::DataPath(int32_t nFrame) const
{
    const char* pszExtension = m_eEncoding == MayaCacheEncoding::Mcx ? ".mcx" : ".mcc";
    if (m_eFiles == MayaCacheFiles::OneFile)
        return m_sBase + pszExtension;
    return m_sBase + "Frame" + std::to_string(nFrame) + pszExtension;
}

bool MayaCacheWriter::BeginFile(const std::string& path, int32_t nStart, int32_t nEnd)
{
    m_pFile = std::fopen(path.c_str(), "wb");
    if (m_pFile == nullptr)
    {
        m_bFailed = true;
        return false;
    }
    m_vecFiles.push_back(path);
    const std::string version = MayaChunk(m_eEncoding, "VRSN", std::string("0.1\0", 4));
    const std::string start = MayaChunk(m_eEncoding, "STIM", Big32(nStart));
    const std::string end = MayaChunk(m_eEncoding, "ETIM", Big32(nEnd));
    const std::string group = MayaGroup(m_eEncoding, "CACH", version.size() + start.size() + end.size());
    // Position of the end time's value, past its chunk head: 12 + 12 + 12 + 8 = 44 in mcc, 20 + 24
    // + 24 + 16 = 84 in mcx.
    m_nEndTimeOffset =
        static_cast<long>(group.size() + version.size() + start.size() + (m_eEncoding == MayaCacheEncoding::Mcx ? 16 : 8));
    if (!WriteAll(m_pFile, group + version + start + end))
    {
        m_bFailed = true;
        return false;
    }
    return true;
}

bool MayaCacheWriter::EndFile()
{
    // Close gets here in per-frame mode, where WriteSample has already ended each file.
    if (m_pFile == nullptr)
        return !m_bFailed;
    bool bOk = !m_bFailed;
    if (bOk && m_eFiles == MayaCacheFiles::OneFile)
        bOk = std::fseek(m_pFile, m_nEndTimeOffset, SEEK_SET) == 0 && WriteAll(m_pFile, Big32(m_nLastTime));
    bOk = (std::fclose(m_pFile) == 0) && bOk;
    m_pFile = nullptr;
    m_bFailed = !bOk;
    return bOk;
}

bool MayaCacheWriter::WriteSample(int32_t nFrame, const float* pXyz, size_t nPoints)
{
    if (!m_bOpen || m_bFailed || (nPoints != 0 && pXyz == nullptr) || nPoints > 0x7FFFFFFFu / 12)
        return false;
    // Multiplied in 64 bits so that the range check sees the true product. Times must rise
    // strictly: at 250 ticks per frame, frame 10 is 2500, and a repeated or earlier frame is
    // refused without failing the writer.
    const int64_t nTime64 = static_cast<int64_t>(nFrame) * m_nTicksPerFrame;
    if (nTime64 < INT32_MIN || nTime64 > INT32_MAX || (m_nSamples > 0 && nTime64 <= m_nLastTime))
        return false;
    const int32_t nTime = static_cast<int32_t>(nTime64);

    std::string values;
    values.reserve(nPoints * 12);
    for (size_t i = 0; i < 3 * nPoints; ++i)
        PutBig32(values, FloatBits(pXyz[i]));
    // Built in full before any output, because the group head states its size.
    std::string body;
    if (m_eFiles == MayaCacheFiles::OneFile)
        body += MayaChunk(m_eEncoding, "TIME", Big32(nTime));
    body += MayaChunk(m_eEncoding, "CHNM", m_sChannel + std::string(1, '\0'));
    body += MayaChunk(m_eEncoding, "SIZE", Big32(static_cast<int32_t>(nPoints)));
    body += MayaChunk(m_eEncoding, "FVCA", values);
    const std::string group = MayaGroup(m_eEncoding, "MYCH", body.size());

    if (m_eFiles == MayaCacheFiles::OneFilePerFrame && !BeginFile(DataPath(nFrame), nTime, nTime))
        return false;
    if (!WriteAll(m_pFile, group + body))
        m_bFailed = true;
    // Runs after a failed write as well, so the frame's file is closed either way.
    if (m_eFiles == MayaCacheFiles::OneFilePerFrame && !EndFile())
        m_bFailed = true;
    if (m_bFailed)
        return false;
    // Times advance only after a successful write, so the description covers just the samples on
    // disk.
    if (m_nSamples == 0)
        m_nFirstTime = nTime;
    m_nLastTime = nTime;
    ++m_nSamples;
    return true;
}

bool MayaCacheWriter::Close()
{
    if (!m_bOpen)
        return false;
    // Cleared first, so a second call, such as the destructor's, returns false and does not write
    // the description again.
    m_bOpen = false;
    bool bOk = EndFile() && !m_bFailed;
    if (!bOk)
        return false;

    // The XML gives times in ticks, not frames: frames 0 to 10 at rate 24 give the range 0-2500
    // with 250 per frame.
    const std::string start = std::to_string(m_nFirstTime);
    const std::string end = std::to_string(m_nLastTime);
    const std::string rate = std::to_string(m_nTicksPerFrame);
    std::string xml = "<?xml version=\"1.0\"?>\n<Autodesk_Cache_File>\n";
    xml += "  <cacheType Type=\"";
    xml += m_eFiles == MayaCacheFiles::OneFile ? "OneFile" : "OneFilePerFrame";
    xml += "\" Format=\"";
    xml += m_eEncoding == MayaCacheEncoding::Mcx ? "mcx" : "mcc";
    xml += "\"/>\n";
    xml += "  <time Range=\"" + start + "-" + end + "\"/>\n";
    xml += "  <cacheTimePerFrame TimePerFrame=\"" + rate + "\"/>\n";
    xml += "  <cacheVersion Version=\"2.0\"/>\n";
    xml += "  <Channels>\n";
    xml += "    <channel0 ChannelName=\"" + XmlAttribute(m_sChannel) +
           "\" ChannelType=\"FloatVectorArray\" ChannelInterpretation=\"positions\" SamplingType=\"Regular\" "
           "SamplingRate=\"" + rate + "\" StartTime=\"" + start + "\" EndTime=\"" + end + "\"/>\n";
    xml += "  </Channels>\n</Autodesk_Cache_File>\n";

    std::FILE* pFile = std::fopen(m_sDescription.c_str(), "wb");
    if (pFile == nullptr)
        return false;
    m_vecFiles.push_back(m_sDescription);
    bOk = WriteAll(pFile, xml);
    bOk = (std::fclose(pFile) == 0) && bOk;
    return bOk;
}

} // namespace fbx
