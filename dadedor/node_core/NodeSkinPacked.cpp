// The packed form of CNodeSkin: a finished skin's vertex block kept as words. One block of
// 32-bit words: the column count, then per word of vertex and side record its source (a column,
// an earlier word, or its constant), the 61 constants, then the columns of the vertex count each.
#include <cstring>
#include <new>

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinMemory.h"

namespace {

constexpr int kVertexWords = CSkinVertex::kWordCount;
// Words are numbered through both records: 0 to kVertexWords - 1 lie in the vertex, the rest in
// its side record. Every w or k in this code uses this numbering.
constexpr int kWords = CSkinVertex::kWordCount + CSkinSideRecord::kWordCount;
constexpr uint32_t kConstant = 0xFFFFFFFFu;  // the word's constant
constexpr uint32_t kAlias = 0x80000000u;     // | k: always equals word k
// One word for the column count, then kWords sources and kWords constants. With 61 words that
// makes 123, so column 0 starts at word 123 of the block.
constexpr size_t kHeaderWords = 1 + 2 * kWords;

static_assert(sizeof(CSkinVertex) == 4 * kVertexWords && sizeof(CSkinSideRecord) == 4 * CSkinSideRecord::kWordCount,
              "the packed form reads vertices and side records as whole words");

// The product is taken in size_t, so a large skin does not wrap at 32 bits. The header costs 123
// words against 61 per unpacked vertex: three vertices take 492 bytes plus 12 per column against
// 732, so Pack accepts them with at most 19 columns.
size_t PackedBytes(uint32_t uiColumns, uint32_t uiVertices)
{
    return (kHeaderWords + size_t(uiColumns) * uiVertices) * sizeof(uint32_t);
}

uint32_t ReadWord(const CSkinVertex* pVertices, const CSkinSideRecord* pSide, uint32_t i, int w)
{
    uint32_t u;
    const unsigned char* p = w < kVertexWords ? reinterpret_cast<const unsigned char*>(pVertices + i) + 4 * w
                                              : reinterpret_cast<const unsigned char*>(pSide + i) + 4 * (w - kVertexWords);
    // Copying the bytes reads float and integer members alike as raw bits. Comparisons of the
    // result are therefore bitwise: 0.0 and -0.0 differ, while two NaNs with the same bits are
    // equal.
    std::memcpy(&u, p, sizeof(u));
    return u;
}

// The word of vertex i of a packed block of n vertices.
uint32_t PackedWord(const uint32_t* pBlock, uint32_t n, uint32_t i, int w)
{
    uint32_t uiSource = pBlock[1 + w];
    // Must be tested before the alias bit, because kConstant has that bit set as well.
    if (uiSource == kConstant)
        return pBlock[1 + kWords + w];
    // One step is enough: Pack points an alias at a word that owns a column, never at another
    // alias or a constant.
    if ((uiSource & kAlias) != 0)
        uiSource = pBlock[1 + (uiSource & ~kAlias)];
    return pBlock[kHeaderWords + size_t(uiSource) * n + i];
}

}  // namespace

void CNodeSkin::DropPacked()
{
    if (m_pPackedWords == nullptr)
        return;
    // The size is worked out again from the block's own column count and the vertex count, so both
    // must still be intact here; they are cleared afterwards.
    GiveLastingSkinMemory(m_pPackedWords, PackedBytes(m_pPackedWords[0], m_uiPackedVertices));
    m_pPackedWords = nullptr;
    m_uiPackedVertices = 0;
}

// The other skin must hold a packed block, since its column count is read without a check. The old
// block is dropped and its pointer cleared before the new one is taken, so if taking memory
// throws, this skin is left without a packed form, not with a dangling one.
void CNodeSkin::CopyPackedWords(const CNodeSkin& other)
{
    DropPacked();
    const size_t nBytes = PackedBytes(other.m_pPackedWords[0], other.m_uiPackedVertices);
    m_pPackedWords = static_cast<uint32_t*>(TakeLastingSkinMemory(nBytes));
    std::memcpy(m_pPackedWords, other.m_pPackedWords, nBytes);
    m_uiPackedVertices = other.m_uiPackedVertices;
}

// Sorts each word into constant, alias or own column, and swaps the vertex block for the packed
// one if that is smaller. Up to the release of the vertex block nothing in the skin has changed,
// so each early return leaves it as it was.
void CNodeSkin::Pack()
{
    if (m_pPackedWords != nullptr || m_pVertices == nullptr || m_uiNumVertices == 0)
        return;
    const uint32_t n = m_uiNumVertices;
    const CSkinVertex* pVertices = m_pVertices;
    const CSkinSideRecord* pSide = m_pSideRecords;

    uint32_t auiSource[kWords];
    uint32_t auiConstant[kWords];
    int anColumnWord[kWords];  // the word of each column
    uint32_t uiColumns = 0;
    for (int w = 0; w < kWords; ++w)
    {
        const uint32_t uiFirst = ReadWord(pVertices, pSide, 0, w);
        auiConstant[w] = uiFirst;
        // Every vertex is compared with vertex 0. The scan stops at the first difference, so
        // reaching n means that the word is constant; with a single vertex that holds at once.
        uint32_t i = 1;
        while (i < n && ReadWord(pVertices, pSide, i, w) == uiFirst)
            ++i;
        if (i == n)
        {
            auiSource[w] = kConstant;
            continue;
        }
        // Provisionally the next free column; the search below replaces this with an alias if an
        // earlier column holds the same values.
        auiSource[w] = uiColumns;
        for (uint32_t c = 0; c < uiColumns; ++c)
        {
            // Constant words and aliases own no column and are not compared. Columns are filled in
            // word order, so k is smaller than w.
            const int k = anColumnWord[c];
            uint32_t j = 0;
            while (j < n && ReadWord(pVertices, pSide, j, w) == ReadWord(pVertices, pSide, j, k))
                ++j;
            if (j == n)
            {
                auiSource[w] = kAlias | uint32_t(k);
                break;
            }
        }
        // Still unchanged means that no alias was found: an alias carries the top bit, which a
        // column number below kWords cannot have. Only now does the word claim its column.
        if (auiSource[w] == uiColumns)
            anColumnWord[uiColumns++] = w;
    }

    // A few vertices, or words that all differ, are smaller as they are.
    if (PackedBytes(uiColumns, n) >= size_t(n) * (sizeof(CSkinVertex) + sizeof(CSkinSideRecord)))
        return;
    uint32_t* pBlock = nullptr;
    try
    {
        pBlock = static_cast<uint32_t*>(TakeLastingSkinMemory(PackedBytes(uiColumns, n)));
    }
    catch (const std::bad_alloc&)
    {
        return;  // the skin stays as it is
    }
    pBlock[0] = uiColumns;
    std::memcpy(pBlock + 1, auiSource, sizeof(auiSource));
    std::memcpy(pBlock + 1 + kWords, auiConstant, sizeof(auiConstant));
    for (uint32_t c = 0; c < uiColumns; ++c)
    {
        // Each column holds n consecutive words, one per vertex, which is the layout PackedWord
        // indexes.
        uint32_t* pColumn = pBlock + kHeaderWords + size_t(c) * n;
        for (uint32_t i = 0; i < n; ++i)
            pColumn[i] = ReadWord(pVertices, pSide, i, anColumnWord[c]);
    }
    // Must follow the column copy, because pVertices and pSide point into the block that is
    // released here.
    FreeVertexBlock();
    m_pPackedWords = pBlock;
    m_uiPackedVertices = n;
}

void CNodeSkin::Unpack()
{
    if (m_pPackedWords == nullptr)
        return;
    uint32_t* pBlock = m_pPackedWords;
    const uint32_t n = m_uiPackedVertices;
    // Detached first: the growth drops a packed form.
    m_pPackedWords = nullptr;
    m_uiPackedVertices = 0;
    try
    {
        GrowVertexBlock(n, false);
    }
    catch (...)
    {
        // Puts the packed form back before rethrowing, so that a failed allocation loses no vertex
        // data.
        m_pPackedWords = pBlock;
        m_uiPackedVertices = n;
        throw;
    }
    unsigned char* pVertexBytes = reinterpret_cast<unsigned char*>(m_pVertices);
    unsigned char* pSideBytes = reinterpret_cast<unsigned char*>(m_pSideRecords);
    for (int w = 0; w < kWords; ++w)
    {
        // The same word numbering as in ReadWord, here as a start address and a stride, so one
        // loop fills both record arrays a word at a time.
        unsigned char* pBase = w < kVertexWords ? pVertexBytes + 4 * w : pSideBytes + 4 * (w - kVertexWords);
        const size_t uStride = w < kVertexWords ? sizeof(CSkinVertex) : sizeof(CSkinSideRecord);
        for (uint32_t i = 0; i < n; ++i)
        {
            const uint32_t u = PackedWord(pBlock, n, i, w);
            std::memcpy(pBase + uStride * i, &u, sizeof(u));
        }
    }
    // Given back last, since PackedWord reads from it for every word, and with the size Pack took
    // for it.
    GiveLastingSkinMemory(pBlock, PackedBytes(pBlock[0], n));
}

// Reads one word in either form without unpacking; i must be below the vertex count and nWord
// below kWords. The bits are copied, not converted, so an integer word comes back as the float
// with the same bit pattern.
float CNodeSkin::GetVertexWord(uint32_t i, int nWord) const
{
    const uint32_t u = m_pPackedWords != nullptr ? PackedWord(m_pPackedWords, m_uiPackedVertices, i, nWord)
                                                 : ReadWord(m_pVertices, m_pSideRecords, i, nWord);
    float f;
    std::memcpy(&f, &u, sizeof(f));
    return f;
}
