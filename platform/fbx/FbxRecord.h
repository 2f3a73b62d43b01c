#pragma once
// The record tree of a binary FBX file and its encoding (versions 7.1 to 7.4, 32-bit offsets).
// A record has a name, typed properties and child records. Properties are encoded when they
// are added: scalars Y (int16), C (bool byte), I (int32), F (float), D (double), L (int64);
// strings S and raw bytes R (uint32 length, bytes); arrays f d l i b (uint32 count, uint32
// encoding, uint32 byte length, data), zlib-compressed (encoding 1) when the raw data is longer
// than 128 bytes. All numbers little-endian.
//
// Encoding: "Kaydara FBX Binary", two blanks, NUL, 0x1A 0x00, the uint32 version; then every
// record as uint32 absolute end offset, uint32 property count, uint32 property bytes, uint8
// name length, name, properties, children. A zero record of 13 bytes ends every child list,
// the top level, and a record with neither properties nor children unless it is the last of
// its list (records marked m_bAlwaysBlock get one as if they had no properties). The footer
// is fixed (no time-dependent bytes), so equal trees give equal files.
//
// Plain values; no shared state, safe on any thread for distinct records.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fbx
{

struct Record
{
    Record() = default;
    explicit Record(std::string name) : m_sName(std::move(name)) {}

    std::string m_sName;              // at most 255 bytes
    std::string m_sProperties;        // the encoded properties
    uint32_t m_uiPropertyCount = 0;
    std::vector<Record> m_vecChildren;
    bool m_bAlwaysBlock = false;

    // A new child record, returned for filling (valid until the next child is added).
    Record& AddChild(const std::string& name);

    Record& AddInt16(int16_t n);
    Record& AddBool(bool b);
    Record& AddInt32(int32_t n);
    Record& AddFloat(float f);
    Record& AddDouble(double d);
    Record& AddInt64(int64_t n);
    // Bytes as they stand (NUL bytes included, as in the "Name\x00\x01Class" form).
    Record& AddString(const std::string& text);
    Record& AddRaw(const std::string& bytes);
    Record& AddArray(const std::vector<double>& values);
    Record& AddArray(const std::vector<float>& values);
    Record& AddArray(const std::vector<int32_t>& values);
    Record& AddArray(const std::vector<int64_t>& values);
    Record& AddArray(const double* pValues, size_t uiCount);
    Record& AddArray(const int32_t* pValues, size_t uiCount);
    // An array of uiCount values that fill(uiFirst, uiValues, pOut) writes, values uiFirst to
    // uiFirst + uiValues - 1, a piece of a few thousand at a time and in order (asked again
    // from 0 should compression fail): the bytes AddArray gives for the whole list, which is
    // never held.
    Record& AddDoubleArray(size_t uiCount, const std::function<void(size_t, size_t, double*)>& fill);
    Record& AddInt32Array(size_t uiCount, const std::function<void(size_t, size_t, int32_t*)>& fill);
    Record& AddBoolArray(const std::vector<bool>& values);
};

// The first version whose offsets are 64 bits wide; EncodeBinary refuses it and later ones.
constexpr int kFirstWideVersion = 7500;

// Receives an encoded file piece by piece, in order; false when the bytes could not be taken.
using ByteSink = std::function<bool(const char* pData, size_t uiBytes)>;

// Encodes the top-level records as a complete binary file of the version (7100 to 7499).
// False, with out empty, for another version or when the file would reach 4 GiB.
bool EncodeBinary(const std::vector<Record>& topLevel, int nVersion, std::string& out);
// The same bytes handed to the sink in pieces, so that the file is never held whole. False,
// before any byte reached the sink, for another version or a file that would reach 4 GiB;
// false too when the sink refused a piece (no piece is offered after that one).
bool EncodeBinary(const std::vector<Record>& topLevel, int nVersion, const ByteSink& sink);

} // namespace fbx
