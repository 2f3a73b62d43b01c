#pragma once
// 128-bit content digests of the archive writer: sample keys and the object and property hashes
// stored beside the headers. MurmurHash3 x64 128 (Austin Appleby's public-domain design) with
// seed 0 over the bytes as given; results are the same on every little-endian machine.
#include <cstddef>
#include <cstdint>

struct SAbcDigest
{
    uint64_t m_auWords[2] = {0, 0};

    bool operator==(const SAbcDigest& other) const
    {
        return m_auWords[0] == other.m_auWords[0] && m_auWords[1] == other.m_auWords[1];
    }
    bool operator!=(const SAbcDigest& other) const { return !(*this == other); }
    bool operator<(const SAbcDigest& other) const
    {
        return m_auWords[0] != other.m_auWords[0] ? m_auWords[0] < other.m_auWords[0]
                                                  : m_auWords[1] < other.m_auWords[1];
    }
};

// The digest of nBytes bytes (pData may be null when nBytes is 0).
SAbcDigest AbcDigest(const void* pData, size_t nBytes);
