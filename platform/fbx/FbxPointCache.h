#pragma once
// Point cache files that an FBX scene's vertex cache deformers refer to: one position (three
// 32-bit floats) per point for every sample.
//
// Pc2Writer: the Point Cache 2 layout, little-endian: "POINTCACHE2\0", version 1, points per
// sample, start frame 0.0, sample rate 1.0, the sample count, then the samples. The count in
// the header is the number of samples actually written (patched when the file is closed).
//
// MayaCacheWriter: a Maya cache: an XML description (Autodesk_Cache_File) and its data files,
// IFF blocks with big-endian numbers. MCC uses "FOR4" groups, 32-bit sizes and 4-byte
// alignment; MCX "FOR8" groups, a tag followed by four zero bytes and a 64-bit size, and 8-byte
// alignment. A data file opens with a "CACH" group (VRSN "0.1", STIM and ETIM in ticks of
// 1/6000 s); each time is a "MYCH" group with CHNM (the channel's name), SIZE (the point count)
// and FVCA (the points), preceded by TIME in a file that holds every time. One file per frame
// names its files <base>Frame<n>.<ext> beside the description, otherwise <base>.<ext>.
//
// Plain file output ("wb"), whole blocks; no thread safety (one writer per thread). Nothing is
// printed; every failure answers false, and a writer that failed writes nothing more.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fbx
{

class Pc2Writer
{
public:
    Pc2Writer() = default;
    Pc2Writer(const Pc2Writer&) = delete;
    Pc2Writer& operator=(const Pc2Writer&) = delete;
    // Closes an open file (as Close).
    ~Pc2Writer();

    // Creates the file and writes the header announcing nSamples samples of nPoints points.
    bool Open(const std::string& path, int32_t nPoints, int32_t nSamples);
    bool IsOpen() const { return m_pFile != nullptr; }
    // One sample: nPoints float triples, x, y, z each. False when the count differs from the
    // header's or the write fails.
    bool WriteSample(const float* pXyz, size_t nPoints);
    int32_t GetSamplesWritten() const { return m_nWritten; }
    // Writes the number of samples written into the header and closes the file; false when
    // any write of the file failed.
    bool Close();

private:
    std::FILE* m_pFile = nullptr;
    int32_t m_nPoints = 0;
    int32_t m_nWritten = 0;
    bool m_bFailed = false;
};

enum class MayaCacheEncoding
{
    Mcc = 0,
    Mcx = 1,
};

enum class MayaCacheFiles
{
    OneFile = 0,
    OneFilePerFrame = 1,
};

class MayaCacheWriter
{
public:
    MayaCacheWriter() = default;
    MayaCacheWriter(const MayaCacheWriter&) = delete;
    MayaCacheWriter& operator=(const MayaCacheWriter&) = delete;
    // Closes an open cache (as Close).
    ~MayaCacheWriter();

    // Starts a cache whose description is written at descriptionPath (its data files beside
    // it, named after the description without its extension), dRate frames per second, one
    // channel of float triples. False for a rate that is not above 0 or a data file that
    // cannot be created.
    bool Open(const std::string& descriptionPath, MayaCacheFiles eFiles, double dRate, const std::string& channel,
              MayaCacheEncoding eEncoding);
    bool IsOpen() const { return m_bOpen; }
    // The sample of frame nFrame (frames ascend from the first one written).
    bool WriteSample(int32_t nFrame, const float* pXyz, size_t nPoints);
    // Finishes the data files and writes the description; false when any write failed.
    bool Close();
    // Every file made so far: the data files, then the description once written.
    const std::vector<std::string>& GetFiles() const { return m_vecFiles; }

    // Ticks (1/6000 s) of one frame at the rate, rounded; at least 1.
    static int32_t TicksPerFrame(double dRate);

private:
    bool BeginFile(const std::string& path, int32_t nStart, int32_t nEnd);
    bool EndFile();
    std::string DataPath(int32_t nFrame) const;

    bool m_bOpen = false;
    bool m_bFailed = false;
    MayaCacheFiles m_eFiles = MayaCacheFiles::OneFile;
    MayaCacheEncoding m_eEncoding = MayaCacheEncoding::Mcc;
    std::string m_sDescription;
    std::string m_sBase;      // the description's path without its extension
    std::string m_sChannel;
    int32_t m_nTicksPerFrame = 200;
    int32_t m_nFirstTime = 0;
    int32_t m_nLastTime = 0;
    int32_t m_nSamples = 0;
    std::FILE* m_pFile = nullptr;  // the data file being written
    long m_nEndTimeOffset = -1;    // where the open file's ETIM value lies
    std::vector<std::string> m_vecFiles;
};

// The bytes of one cache block as the writer lays them out (exposed for tests): a chunk
// (tag, size, data padded) or a group header (FOR4 / FOR8, size, type) whose size counts
// nContentBytes after the type.
std::string MayaChunk(MayaCacheEncoding eEncoding, const char* pszTag, const std::string& data);
std::string MayaGroup(MayaCacheEncoding eEncoding, const char* pszType, uint64_t nContentBytes);

} // namespace fbx
