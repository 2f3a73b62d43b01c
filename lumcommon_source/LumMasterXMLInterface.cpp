#include "lumcommon_source/LumMasterXMLInterface.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>
#include <zlib.h>

#include <QtCore/QByteArray>

#include "lumcommon_source/LumGzipWorker.h"
#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumRegularFile.h"
#include "lumcommon_source/LumSaveFile.h"

namespace {

// The library's node handle holds the node's address and nothing else. The walks and the
// cursor's steps read it and make handles from addresses without the library's out-of-line
// calls (several per node otherwise: a test for null, a handle made, its address read back).
struct SNodeAddress : pugi::xml_node
{
    static constexpr pugi::xml_node_struct* pugi::xml_node::*kAddress = &SNodeAddress::_root;
};
const pugi::xml_node kNoNode;

pugi::xml_node_struct* AddressOf(const pugi::xml_node& node)
{
    return node.*SNodeAddress::kAddress;
}

pugi::xml_node NodeOf(void* pNode)
{
    pugi::xml_node node = kNoNode;
    node.*SNodeAddress::kAddress = static_cast<pugi::xml_node_struct*>(pNode);
    return node;
}

// A model file may carry a compiled real-time block after its XML; the block begins here.
constexpr char kTailMarker[] = "VRT 06.0.0";
constexpr size_t kTailMarkerLength = sizeof(kTailMarker) - 1;
constexpr unsigned kReadBlock = 0x20000;
// The most one gzread is asked for (its count is an int).
constexpr size_t kLargestGzipRead = size_t(1) << 30;
// pugixml's defaults, and a text value made of blanks only survives a save and load (text
// that only indents between elements is still dropped).
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

std::string ErrnoText(int nErrno)
{
    return std::error_code(nErrno, std::generic_category()).message();
}

bool EqualsTrueIgnoringCase(const char* psz)
{
    return psz != nullptr && strcasecmp(psz, "true") == 0;
}

// The loaded text: a byte buffer whose new room is left uninitialised (the text is written
// into it once) and whose allocation failure is an answer, not an exception.
class CTextBuffer
{
public:
    char* data() { return m_p.get(); }
    size_t size() const { return m_nSize; }
    size_t capacity() const { return m_nCapacity; }
    bool empty() const { return m_nSize == 0; }
    void clear()
    {
        m_p.reset();
        m_nSize = m_nCapacity = 0;
    }
    // Room for at least nCapacity bytes, the first size() bytes kept; false when memory runs out.
    bool reserve(size_t nCapacity)
    {
        if (nCapacity <= m_nCapacity)
            return true;
        std::unique_ptr<char[]> p(new (std::nothrow) char[nCapacity]);
        if (!p)
            return false;
        if (m_nSize > 0)
            std::memcpy(p.get(), m_p.get(), m_nSize);
        m_p = std::move(p);
        m_nCapacity = nCapacity;
        return true;
    }
    // Within the capacity only.
    void set_size(size_t nSize) { m_nSize = nSize < m_nCapacity ? nSize : m_nCapacity; }
    bool assign(const char* p, size_t n)
    {
        clear();
        if (!reserve(n))
            return false;
        if (n > 0)
            std::memcpy(m_p.get(), p, n);
        m_nSize = n;
        return true;
    }

private:
    std::unique_ptr<char[]> m_p;
    size_t m_nSize = 0;
    size_t m_nCapacity = 0;
};

// Whether p[0, n) holds the marker. Its second byte is rare in model files: the search steps
// from one of those to the next and compares the marker there.
bool HoldsTailMarker(const char* p, size_t n)
{
    if (n < kTailMarkerLength)
        return false;
    const char* const pLast = p + n - kTailMarkerLength + 1;  // the marker's second byte at most
    for (const char* q = p + 1; q <= pLast;)
    {
        const void* pHit = std::memchr(q, kTailMarker[1], static_cast<size_t>(pLast - q) + 1);
        if (pHit == nullptr)
            return false;
        q = static_cast<const char*>(pHit);
        if (std::memcmp(q - 1, kTailMarker, kTailMarkerLength) == 0)
            return true;
        ++q;
    }
    return false;
}

// Whether the text holds the tail marker anywhere. A large text is searched in blocks on
// several threads, each block reaching into the next by the marker's length less one.
bool HasTailMarker(const char* p, size_t n)
{
    constexpr size_t kBlock = size_t(1) << 20;
    if (n < 2 * kBlock)
        return HoldsTailMarker(p, n);
    const long nBlocks = static_cast<long>((n + kBlock - 1) / kBlock);
    bool bFound = false;
#if defined(_OPENMP)  // the thumbnail extension builds this file without threads
#pragma omp parallel for schedule(static) reduction(|| : bFound)
#endif
    for (long b = 0; b < nBlocks; ++b)
    {
        const size_t nFrom = static_cast<size_t>(b) * kBlock;
        const size_t nTo = std::min(n, nFrom + kBlock + kTailMarkerLength - 1);
        bFound = bFound || HoldsTailMarker(p + nFrom, nTo - nFrom);
    }
    return bFound;
}

// Where a model file's binary tail begins: the first "VRT 06.0.0" in the text outside all
// markup, before the root element or after its end. Comments, processing instructions, CDATA
// sections, declarations, quoted attribute values and the root's content are stepped over, so
// a marker inside a value never cuts the model. When the text holds no complete root element,
// the first marker anywhere counts, as older readers did (the text is broken or all tail then).
// npos when there is no tail.
size_t FindTail(const char* p, size_t n)
{
    constexpr size_t npos = std::string_view::npos;
    auto markerIn = [&](size_t nFrom, size_t nTo) -> size_t {
        if (nFrom >= nTo)
            return npos;
        const void* pHit = memmem(p + nFrom, nTo - nFrom, kTailMarker, kTailMarkerLength);
        return pHit ? static_cast<size_t>(static_cast<const char*>(pHit) - p) : npos;
    };
    auto endOf = [&](size_t i, const char* pszWhat) -> size_t {
        const size_t nWhat = std::strlen(pszWhat);
        const void* pHit = i <= n ? memmem(p + i, n - i, pszWhat, nWhat) : nullptr;
        return pHit ? static_cast<size_t>(static_cast<const char*>(pHit) - p) + nWhat : npos;
    };
    auto startsAt = [&](size_t i, const char* pszWhat) {
        const size_t nWhat = std::strlen(pszWhat);
        return i + nWhat <= n && std::memcmp(p + i, pszWhat, nWhat) == 0;
    };
    // One past the '>' that closes the tag beginning at i, skipping quoted values and, for
    // declarations, an [internal subset]; npos when the text ends first.
    auto tagEnd = [&](size_t i) -> size_t {
        char cQuote = 0;
        int nBracket = 0;
        for (size_t j = i + 1; j < n; ++j)
        {
            const char c = p[j];
            if (cQuote != 0)
                cQuote = c == cQuote ? 0 : cQuote;
            else if (c == '"' || c == '\'')
                cQuote = c;
            else if (c == '[' && p[i + 1] == '!')
                ++nBracket;
            else if (c == ']' && p[i + 1] == '!')
                --nBracket;
            else if (c == '>' && nBracket <= 0)
                return j + 1;
        }
        return npos;
    };

    // Every answer below is a marker position: without one anywhere, no markup needs walking.
    if (!HasTailMarker(p, n))
        return npos;

    size_t i = 0;
    long nDepth = 0;
    while (i < n)
    {
        const void* pLess = std::memchr(p + i, '<', n - i);
        const size_t nLess = pLess ? static_cast<size_t>(static_cast<const char*>(pLess) - p) : n;
        if (nDepth == 0)
        {
            const size_t nHit = markerIn(i, nLess);
            if (nHit != npos)
                return nHit;
        }
        if (nLess == n)
            break;
        i = nLess;
        if (startsAt(i, "<!--"))
            i = endOf(i + 4, "-->");
        else if (startsAt(i, "<![CDATA["))
            i = endOf(i + 9, "]]>");
        else if (startsAt(i, "<?"))
            i = endOf(i + 2, "?>");
        else if (startsAt(i, "<!"))
            i = tagEnd(i);
        else if (startsAt(i, "</"))
        {
            i = tagEnd(i);
            if (i != npos && --nDepth <= 0)
                return nDepth == 0 ? markerIn(i, n) : markerIn(0, n);
        }
        else
        {
            i = tagEnd(i);
            if (i == npos)
                break;
            if (p[i - 2] != '/')
                ++nDepth;
            else if (nDepth == 0)
                return markerIn(i, n);
        }
        if (i == npos)
            break;
    }
    return markerIn(0, n);
}

// Drops a model file's binary tail.
void CutTail(CTextBuffer& text)
{
    const size_t nTail = FindTail(text.data(), text.size());
    if (nTail != std::string_view::npos)
        text.set_size(nTail);
}

// Passes serialised text to a file, gzip-compressed or as it is.
class FileXmlWriter : public pugi::xml_writer
{
public:
    explicit FileXmlWriter(LumSaveFile& file) : m_file(file) {}
    void write(const void* pData, size_t nBytes) override { m_file.Write(pData, nBytes); }

private:
    LumSaveFile& m_file;
};

// Deflates serialised text into a gzip stream (zlib's default level and plain header, as its
// gzip writer makes) and passes the compressed blocks to a file.
class GzipXmlWriter : public pugi::xml_writer
{
public:
    explicit GzipXmlWriter(LumSaveFile& file) : m_file(file), m_vecOut(kReadBlock)
    {
        std::memset(&m_stream, 0, sizeof(m_stream));
        m_bOk = deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        m_bInit = m_bOk;
    }
    ~GzipXmlWriter() override
    {
        if (m_bInit)
            deflateEnd(&m_stream);
    }
    void write(const void* pData, size_t nBytes) override
    {
        const auto* p = static_cast<const Bytef*>(pData);
        while (m_bOk && nBytes > 0)
        {
            const uInt nChunk = nBytes > 0x40000000u ? 0x40000000u : static_cast<uInt>(nBytes);
            m_stream.next_in = const_cast<Bytef*>(p);
            m_stream.avail_in = nChunk;
            Pump(Z_NO_FLUSH);
            p += nChunk;
            nBytes -= nChunk;
        }
    }
    // Ends the gzip stream; false when compressing or writing failed at any point.
    bool Finish()
    {
        if (m_bOk)
        {
            m_stream.next_in = nullptr;
            m_stream.avail_in = 0;
            Pump(Z_FINISH);
        }
        return m_bOk;
    }

private:
    void Pump(int nFlush)
    {
        if (!LumDeflatePump(m_stream, m_vecOut, nFlush, [this](const unsigned char* p, size_t n) { return m_file.Write(p, n); }))
            m_bOk = false;
    }

    LumSaveFile& m_file;
    std::vector<Bytef> m_vecOut;
    z_stream m_stream;
    bool m_bOk = false;
    bool m_bInit = false;
};

// Appends serialised text to a byte string.
class StringXmlWriter : public pugi::xml_writer
{
public:
    void write(const void* pData, size_t nBytes) override
    {
        m_sText.append(static_cast<const char*>(pData), nBytes);
    }
    std::string m_sText;
};

constexpr unsigned kSaveFlags = pugi::format_indent;
constexpr const char* kSaveIndent = "\t";

// A compressed save hands its text to the deflate worker in pieces of this size, once the text
// has reached the second size: a smaller document is compressed faster by SaveFile alone.
constexpr size_t kFeedBytes = 0x10000;
constexpr size_t kWorkerStartBytes = 0x40000;

// Options that parse a text written here back into exactly the document it stands for: its
// line ends and attribute blanks are its own, and its comments stay.
constexpr unsigned kOwnTextParseOptions =
    (kParseOptions | pugi::parse_comments) & ~(pugi::parse_eol | pugi::parse_wconv_attribute);

// A growing text written through a pointer, its new room left uninitialised. Running out of
// memory throws std::bad_alloc (caught where the interface writes the text).
class CTextBytes
{
public:
    CTextBytes() = default;
    CTextBytes(const CTextBytes&) = delete;
    CTextBytes& operator=(const CTextBytes&) = delete;
    ~CTextBytes() { std::free(m_p); }

    const char* data() const { return m_p; }
    size_t size() const { return m_nSize; }
    // Room for n more bytes at the end: where they go.
    char* Extend(size_t n)
    {
        if (n > m_nCapacity - m_nSize)
            Grow(m_nSize + n);
        char* p = m_p + m_nSize;
        m_nSize += n;
        return p;
    }
    void Append(const char* p, size_t n)
    {
        if (n > 0)
            std::memcpy(Extend(n), p, n);
    }
    void Append(const std::string& text) { Append(text.data(), text.size()); }
    void Append(char c) { *Extend(1) = c; }
    void Reserve(size_t n)
    {
        if (n > m_nCapacity)
            Grow(n);
    }

private:
    void Grow(size_t nNeed)
    {
        const size_t nCapacity = std::max({nNeed, m_nCapacity * 2, size_t(4096)});
        void* p = std::realloc(m_p, nCapacity);
        if (p == nullptr)
            throw std::bad_alloc();
        m_p = static_cast<char*>(p);
        m_nCapacity = nCapacity;
    }

    char* m_p = nullptr;
    size_t m_nSize = 0;
    size_t m_nCapacity = 0;
};

// The text size of the latest compressed save: the next one reserves about as much.
std::atomic<size_t> g_nLastSaveText{0};

// The bytes pugixml's save may write otherwise in a text or an attribute value.
struct SEscapeTable
{
    bool ab[256] = {};
    constexpr SEscapeTable()
    {
        for (int c = 0; c < 0x20; ++c)
            ab[c] = true;
        ab[static_cast<unsigned char>('&')] = ab[static_cast<unsigned char>('<')] = ab[static_cast<unsigned char>('>')] = true;
        ab[static_cast<unsigned char>('"')] = ab[static_cast<unsigned char>('\'')] = true;
    }
};
constexpr SEscapeTable kEscape;

bool NeedsEscape(unsigned char c)
{
    return kEscape.ab[c];
}

// A text or attribute value as pugixml's save escapes it. A value without any byte it might
// change is copied; the others are printed alone by pugixml, so the bytes are its own.
void AppendEscaped(CTextBytes& out, const char* p, size_t n, bool bAttribute)
{
    size_t i = 0;
    while (i < n && !NeedsEscape(static_cast<unsigned char>(p[i])))
        ++i;
    if (i == n)
    {
        out.Append(p, n);
        return;
    }
    pugi::xml_document scratch;
    pugi::xml_node element = scratch.append_child("a");
    StringXmlWriter writer;
    if (bAttribute)
    {
        element.append_attribute("a").set_value(std::string(p, n).c_str());
        element.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
        out.Append(writer.m_sText.data() + 6, writer.m_sText.size() - 9);  // <a a="..."/>
    }
    else
    {
        element.append_child(pugi::node_pcdata).set_value(p, n);
        element.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
        out.Append(writer.m_sText.data() + 3, writer.m_sText.size() - 7);  // <a>...</a>
    }
}

// A quick hash of a name (its length, first, middle and last bytes), never 0. A child name
// whose hash an element has not seen is certainly not among its children; a hash seen is
// checked against the text.
uint64_t NameHash(const char* pszName, size_t nLength)
{
    const auto byte = [pszName](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(pszName[i])); };
    const uint64_t uiKey = byte(0) | byte(nLength / 2) << 8 | byte(nLength - 1) << 16 | static_cast<uint64_t>(nLength) << 24;
    return (uiKey * 0x9e3779b97f4a7c15ull) | 1u;
}

// A document written as its saved text while it is made, without building it: the text
// pugixml's save gives (declaration, tab indentation, a text element on one line, " />" for an
// element without content), deflated on a worker thread as it grows. Every byte written is
// final: an element's start tag stays open at the end of the text until its first child, so
// attributes are appended there.
//
// The elements on the way from the root to the latest one entered are open; the cursor is one
// of them. Each is the latest child of the one before: a child appended to an open element ends
// the open elements below it. Whatever needs an element that has ended (a read, an attribute on
// an element with children, a child of an ended element) is answered by the document, made
// from the text by the caller (MakeDocument).
class CTextSave
{
public:
    struct SOpen
    {
        std::string name;
        size_t nStart = 0;         // where its line begins
        size_t nContent = 0;       // where its content begins, after "<name"
        std::vector<uint64_t> vecNames;  // the distinct name hashes of its children
        uint64_t uiLatest = 0;           // name hash of its latest child (0: none)
        bool bLatestRepeats = false;     // an earlier child has the latest one's hash
        bool bLatestFirst = false;       // the text shows no earlier child of the latest one's name
        bool bStartOpen = true;          // no child yet: the start tag may still take attributes

        bool Has(uint64_t uiHash) const
        {
            return std::find(vecNames.begin(), vecNames.end(), uiHash) != vecNames.end();
        }
        // Whether a child before the latest has this hash.
        bool Earlier(uint64_t uiHash) const { return uiHash == uiLatest ? bLatestRepeats : Has(uiHash); }
        void Add(uint64_t uiHash)
        {
            bLatestFirst = false;
            if (uiHash == uiLatest)
                bLatestRepeats = true;
            else
            {
                bLatestRepeats = Has(uiHash);
                if (!bLatestRepeats)
                    vecNames.push_back(uiHash);
                uiLatest = uiHash;
            }
        }
        void Reset(const char* pszName, size_t nName, size_t nStartAt, size_t nContentAt)
        {
            name.assign(pszName, nName);
            nStart = nStartAt;
            nContent = nContentAt;
            vecNames.clear();
            uiLatest = 0;
            bLatestRepeats = false;
            bLatestFirst = false;
            bStartOpen = true;
        }
    };
    enum class EAnswer
    {
        No,
        Yes,
        AskDocument,
    };
    static constexpr size_t npos = std::string::npos;

    CTextSave() = default;
    CTextSave(const CTextSave&) = delete;
    CTextSave& operator=(const CTextSave&) = delete;
    ~CTextSave() { m_worker.Stop(); }

    // From a document that holds comments and then the root with attributes only: their
    // text, as pugixml prints them. False (nothing begun) for any other document.
    bool Begin(const pugi::xml_document& doc, pugi::xml_node root)
    {
        if (root.first_child() || root.value()[0] != 0 || root.next_sibling())
            return false;
        for (pugi::xml_node x = doc.first_child(); x != root; x = x.next_sibling())
            if (x.type() != pugi::node_comment)
                return false;
        StringXmlWriter writer;
        writer.m_sText = "<?xml version=\"1.0\"?>\n";
        for (pugi::xml_node x = doc.first_child(); x != root; x = x.next_sibling())
        {
            x.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
            writer.m_sText += '\n';
        }
        const size_t nStart = writer.m_sText.size();
        root.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
        std::string& text = writer.m_sText;
        if (text.size() < nStart + 2 || text.compare(text.size() - 2, 2, "/>") != 0)
            return false;
        text.resize(text.size() - 2);
        m_text.Reserve(std::max(g_nLastSaveText.load(std::memory_order_relaxed) / 16 * 17, text.size()));
        m_text.Append(text);
        const std::string name = root.name();
        m_vecOpen.resize(1);
        m_vecOpen[0].Reset(name.data(), name.size(), nStart, nStart + 1 + name.size());
        m_nOpen = 1;
        m_nCursor = 0;
        return true;
    }

    size_t Top() const { return m_nBookmark != npos ? m_nBookmark : 0; }
    const std::string& CursorName() const { return m_vecOpen[m_nCursor].name; }
    const std::string& TopName() const { return m_vecOpen[Top()].name; }
    size_t Cursor() const { return m_nCursor; }
    size_t Bookmark() const { return m_nBookmark; }
    size_t OpenCount() const { return m_nOpen; }
    bool CursorHasChildren() const { return !m_vecOpen[m_nCursor].bStartOpen; }

    void GoToTop() { m_nCursor = Top(); }
    bool GoToParent()
    {
        if (m_nCursor == Top())
            return false;
        --m_nCursor;
        return true;
    }
    void SetBookmark()
    {
        if (m_nBookmark == npos)
            m_nBookmark = m_nCursor;
    }
    void ReturnToBookmark()
    {
        if (m_nBookmark != npos)
        {
            m_nCursor = m_nBookmark;
            m_nBookmark = npos;
        }
    }

    // Whether the cursor has a child of this name (Yes: entered, when it is open).
    EAnswer GoToChild(const char* pszName)
    {
        const size_t nName = std::strlen(pszName);
        if (nName == 0)
            return EAnswer::No;
        SOpen& cursor = m_vecOpen[m_nCursor];
        const uint64_t uiHash = NameHash(pszName, nName);
        if (m_nCursor + 1 < m_nOpen && m_vecOpen[m_nCursor + 1].name == pszName)
        {
            // The latest child, unless an earlier one has the name (the text is searched once).
            if (!cursor.bLatestFirst && cursor.Earlier(uiHash))
            {
                if (HasChild(cursor.nContent, m_vecOpen[m_nCursor + 1].nStart, m_nCursor, pszName, nName))
                    return EAnswer::AskDocument;
                cursor.bLatestFirst = true;
            }
            ++m_nCursor;
            return EAnswer::Yes;
        }
        if (!cursor.Has(uiHash) ||
            !HasChild(cursor.nContent, m_text.size(), m_nCursor, pszName, nName))
            return EAnswer::No;
        return EAnswer::AskDocument;
    }
    // Whether the cursor may have a child of this name; No is certain.
    bool MayHaveChild(const char* pszName) const
    {
        const size_t nName = std::strlen(pszName);
        const SOpen& cursor = m_vecOpen[m_nCursor];
        if (nName == 0)
            return false;
        return cursor.Has(NameHash(pszName, nName));
    }

    void AddChild(const char* pszName, size_t nName)
    {
        const size_t nStart = StartChild(pszName, nName);
        // The entries past the open ones are kept for their memory.
        if (m_nOpen == m_vecOpen.size())
            m_vecOpen.emplace_back();
        m_vecOpen[m_nOpen].Reset(pszName, nName, nStart, m_text.size());
        m_nCursor = m_nOpen++;
        Feed();
    }
    // A child with this text (none when empty), ended.
    void WriteChild(const char* pszName, size_t nName, const char* pszText, size_t nText)
    {
        StartChild(pszName, nName);
        if (nText == 0)
            std::memcpy(m_text.Extend(3), " />", 3);
        else
        {
            m_text.Append('>');
            AppendEscaped(m_text, pszText, nText, false);
            char* p = m_text.Extend(nName + 3);
            p[0] = '<';
            p[1] = '/';
            std::memcpy(p + 2, pszName, nName);
            p[nName + 2] = '>';
        }
        Feed();
    }
    // A child with a number's text as LumFormatRealExact gives it. Values repeat a lot in a
    // model (curve ends, tangents, defaults), so recent texts are kept by value.
    void WriteChildNumber(const char* pszName, size_t nName, double dValue)
    {
        uint64_t uiBits = 0;
        std::memcpy(&uiBits, &dValue, sizeof(uiBits));
        SNumberText& cached = m_aNumbers[(uiBits * 0x9e3779b97f4a7c15ull) >> (64 - kNumberCacheBits)];
        if (!cached.bValid || cached.uiBits != uiBits)
        {
            char buffer[kExactTextBytes];
            const size_t nText = LumFormatRealExact(dValue, buffer);
            if (nText > sizeof(cached.acText))
            {
                WriteChild(pszName, nName, buffer, nText);
                return;
            }
            std::memcpy(cached.acText, buffer, nText);
            cached.nText = static_cast<unsigned char>(nText);
            cached.uiBits = uiBits;
            cached.bValid = true;
        }
        WriteChild(pszName, nName, cached.acText, cached.nText);
    }
    // False (nothing written) when the cursor's start tag is closed.
    bool WriteAttribute(const char* pszName, const char* pszValue)
    {
        if (m_nCursor + 1 != m_nOpen || !m_vecOpen[m_nCursor].bStartOpen)
            return false;
        m_text.Append(' ');
        m_text.Append(pszName, std::strlen(pszName));
        m_text.Append("=\"", 2);
        AppendEscaped(m_text, pszValue, std::strlen(pszValue), true);
        m_text.Append('"');
        return true;
    }

    // What ends the text: the end tags of the open elements and the last line end.
    std::string Tail() const
    {
        std::string tail;
        for (size_t i = m_nOpen; i-- > 0;)
            AppendEnd(tail, i);
        tail += '\n';
        return tail;
    }
    const char* TextData() const { return m_text.data(); }
    size_t TextSize() const { return m_text.size(); }

    // The gzip stream of the whole text, when the worker has been compressing it; false (out
    // empty) when it has not or failed. The worker ends either way.
    bool FinishWorker(const std::string& tail, std::string& out)
    {
        out.clear();
        if (!m_bWorker)
            return false;
        m_bWorker = false;
        m_worker.Put(m_text.data() + m_nFed, m_text.size() - m_nFed);
        m_nFed = m_text.size();
        m_worker.Put(tail.data(), tail.size());
        return m_worker.Finish(out);
    }
    void StopWorker()
    {
        m_bWorker = false;
        m_worker.Stop();
    }

private:
    // Ends the open elements below the cursor and begins a child's start tag: the position of
    // its line.
    size_t StartChild(const char* pszName, size_t nName)
    {
        while (m_nOpen > m_nCursor + 1)
        {
            --m_nOpen;
            if (m_vecOpen[m_nOpen].bStartOpen)
                std::memcpy(m_text.Extend(3), " />", 3);
            else
            {
                const std::string& name = m_vecOpen[m_nOpen].name;
                char* p = m_text.Extend(m_nOpen + name.size() + 4);
                *p++ = '\n';
                std::memset(p, '\t', m_nOpen);
                p += m_nOpen;
                *p++ = '<';
                *p++ = '/';
                std::memcpy(p, name.data(), name.size());
                p[name.size()] = '>';
            }
        }
        SOpen& parent = m_vecOpen[m_nCursor];
        if (parent.bStartOpen)
        {
            m_text.Append('>');
            parent.bStartOpen = false;
        }
        parent.Add(NameHash(pszName, nName));
        const size_t nStart = m_text.size();
        char* p = m_text.Extend(m_nCursor + nName + 3);
        *p++ = '\n';
        std::memset(p, '\t', m_nCursor + 1);
        p += m_nCursor + 1;
        *p++ = '<';
        std::memcpy(p, pszName, nName);
        return nStart;
    }
    void AppendEnd(std::string& out, size_t i) const
    {
        const SOpen& open = m_vecOpen[i];
        if (open.bStartOpen)
        {
            out += " />";
            return;
        }
        out += '\n';
        out.append(i, '\t');
        out += "</";
        out += open.name;
        out += '>';
    }
    // Whether the text from nFrom to nTo holds a start tag of a child of the open element at
    // depth i named pszName: its line has i + 1 tabs. Texts and values hold no '<' (it is
    // escaped), so only tags match.
    bool HasChild(size_t nFrom, size_t nTo, size_t i, const char* pszName, size_t nName) const
    {
        std::string pattern = "\n";
        pattern.append(i + 1, '\t');
        pattern += '<';
        pattern.append(pszName, nName);
        const char* p = m_text.data();
        while (nFrom < nTo)
        {
            const void* pHit = memmem(p + nFrom, nTo - nFrom, pattern.data(), pattern.size());
            if (pHit == nullptr)
                return false;
            const size_t nAfter = static_cast<size_t>(static_cast<const char*>(pHit) - p) + pattern.size();
            if (nAfter >= m_text.size() || p[nAfter] == ' ' || p[nAfter] == '>' || p[nAfter] == '/')
                return true;
            nFrom = nAfter - pattern.size() + 1;
        }
        return false;
    }
    // Hands the finished text to the worker in large pieces, starting it once the text is large.
    void Feed()
    {
        if (m_text.size() - m_nFed < kFeedBytes)
            return;
        if (!m_bWorkerTried && m_text.size() >= kWorkerStartBytes)
        {
            m_bWorkerTried = true;
            m_bWorker = m_worker.Start();
        }
        if (m_bWorker)
        {
            m_worker.Put(m_text.data() + m_nFed, m_text.size() - m_nFed);
            m_nFed = m_text.size();
        }
    }

    struct SNumberText
    {
        uint64_t uiBits = 0;
        bool bValid = false;
        unsigned char nText = 0;
        char acText[22] = {};
    };
    static constexpr unsigned kNumberCacheBits = 10;

    CTextBytes m_text;
    std::vector<SNumberText> m_aNumbers = std::vector<SNumberText>(size_t(1) << kNumberCacheBits);
    std::vector<SOpen> m_vecOpen;  // root .. the latest element entered, then unused entries
    size_t m_nOpen = 0;
    size_t m_nCursor = 0;
    size_t m_nBookmark = npos;
    LumGzipWorker m_worker;
    size_t m_nFed = 0;  // text handed to the worker
    bool m_bWorker = false;
    bool m_bWorkerTried = false;
};
} // namespace

class LumXMLInterfaceDef
{
public:
    explicit LumXMLInterfaceDef(LumMasterXMLInterface* pOwner) : m_pOwner(pOwner) {}

    void Clear()
    {
        m_pText.reset();
        m_bTextFailed = false;
        m_doc.reset();
        m_text.clear();
        m_cursor = m_root = m_bookmark = pugi::xml_node();
        m_bView = false;
    }

    pugi::xml_node Top() const { return m_bookmark ? m_bookmark : m_root; }

    // A document written as text (BeginCompressedSave) becomes a document again, for what
    // the text cannot answer: the text so far with its open elements ended is parsed, and the
    // cursor and bookmark go to their elements. True at once without such a text; false, and
    // no document, when that fails (out of memory). Asked before most reads: the test for a
    // text is inline, the parse of one is not.
    bool MakeDocument() { return !m_pText || MakeDocumentFromText(); }
    [[gnu::noinline]] bool MakeDocumentFromText()
    {
        if (m_bTextFailed)
            return false;
        const std::unique_ptr<CTextSave> pText = std::move(m_pText);
        const std::string tail = pText->Tail();
        const size_t nText = pText->TextSize();
        m_text.clear();
        if (!m_text.reserve(nText + tail.size()))
        {
            m_sError = "not enough memory for the document";
            Clear();
            return false;
        }
        std::memcpy(m_text.data(), pText->TextData(), nText);
        std::memcpy(m_text.data() + nText, tail.data(), tail.size());
        m_text.set_size(nText + tail.size());
        const pugi::xml_parse_result result =
            m_doc.load_buffer_inplace(m_text.data(), m_text.size(), kOwnTextParseOptions, pugi::encoding_utf8);
        m_root = result ? m_doc.document_element() : pugi::xml_node();
        std::vector<pugi::xml_node> vecOpen;
        for (pugi::xml_node x = m_root; x && vecOpen.size() < pText->OpenCount(); x = x.last_child())
            vecOpen.push_back(x);
        if (vecOpen.size() != pText->OpenCount())
        {
            m_sError = "the document's text does not parse";
            Clear();
            return false;
        }
        m_cursor = vecOpen[pText->Cursor()];
        m_bookmark = pText->Bookmark() != CTextSave::npos ? vecOpen[pText->Bookmark()] : pugi::xml_node();
        return true;
    }

    // Parses m_text in place (the document's strings point into it). bNeedElement: a text
    // without any element is a failure rather than an empty load.
    bool Parse(bool bNeedElement)
    {
        if (m_text.empty())
        {
            if (!bNeedElement)
                return true;
            m_sError = "the text is empty";
            return false;
        }
        const pugi::xml_parse_result result =
            m_doc.load_buffer_inplace(m_text.data(), m_text.size(), kParseOptions, pugi::encoding_utf8);
        if (result.status == pugi::status_no_document_element && !bNeedElement)
        {
            Clear();
            return true;
        }
        if (!result)
        {
            m_sError = std::string("XML error at byte ") + LumPrintInt(static_cast<long long>(result.offset)) +
                       ": " + result.description();
            Clear();
            return false;
        }
        m_root = m_cursor = m_doc.first_child();
        if (!m_root && bNeedElement)
        {
            m_sError = "the text holds no element";
            Clear();
            return false;
        }
        return true;
    }

    // The size of the text a file will give, as far as it tells: a plain file's size, a gzip
    // file's stored length (its last four bytes; only a hint for very large or multi-member
    // files). Bounded by the size limit and by what deflate can expand to.
    size_t TextSizeHint(int fd) const
    {
        struct stat st{};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
            return kReadBlock;
        const size_t nFile = static_cast<size_t>(st.st_size);
        size_t nHint = nFile;
        unsigned char magic[2] = {0, 0};
        unsigned char tail[4] = {0, 0, 0, 0};
        if (nFile >= 18 && pread(fd, magic, 2, 0) == 2 && magic[0] == 0x1F && magic[1] == 0x8B &&
            pread(fd, tail, 4, static_cast<off_t>(nFile - 4)) == 4)
        {
            const size_t nStored = size_t(tail[0]) | (size_t(tail[1]) << 8) | (size_t(tail[2]) << 16) |
                                   (size_t(tail[3]) << 24);
            nHint = std::min(std::max(nStored, nFile), nFile * 1032);
        }
        return std::min(nHint, m_nMaxTextBytes) + 1;  // + 1: room to see the end of the data
    }

    bool ReadGzipFile(const std::string& path)
    {
        const int fd = LumOpenRegularFd(path);
        if (fd < 0)
        {
            m_sError = errno == EINVAL ? path + " is not a regular file" : "cannot open " + path + ": " + ErrnoText(errno);
            return false;
        }
        const size_t nHint = TextSizeHint(fd);
        gzFile file = gzdopen(fd, "rb");
        if (file == nullptr)
        {
            close(fd);
            m_sError = "cannot open " + path + ": out of memory";
            return false;
        }
        gzbuffer(file, kReadBlock);
        size_t nHave = 0;
        bool bOk = m_text.reserve(nHint);
        if (!bOk)
            m_sError = "not enough memory to read " + path;
        while (bOk)
        {
            if (nHave > m_nMaxTextBytes)
            {
                m_sError = path + " is larger than " + LumPrintInt(static_cast<long long>(m_nMaxTextBytes)) +
                           " bytes";
                bOk = false;
                break;
            }
            m_text.set_size(nHave);  // kept when the buffer grows
            if (nHave == m_text.capacity() &&
                !m_text.reserve(std::min(std::max<size_t>(m_text.capacity() * 2, nHave + kReadBlock),
                                         m_nMaxTextBytes + 1)))
            {
                m_sError = "not enough memory to read " + path;
                bOk = false;
                break;
            }
            // All the room there is in one read: zlib inflates a read of at least twice its
            // buffer straight into the text instead of into its buffer and then copying.
            const unsigned nWant = static_cast<unsigned>(std::min<size_t>(kLargestGzipRead, m_text.capacity() - nHave));
            const int nRead = gzread(file, m_text.data() + nHave, nWant);
            if (nRead > 0)
                nHave += static_cast<size_t>(nRead);
            if (nRead < static_cast<int>(nWant))
            {
                // The end of the data, or an error: a read error, or gzip data that is
                // truncated or fails its check.
                int nError = Z_OK;
                const char* pszError = gzerror(file, &nError);
                if (nRead < 0 || nError != Z_OK)
                {
                    m_sError = "cannot read " + path + ": " +
                               (nError == Z_ERRNO ? ErrnoText(errno)
                                                  : "gzip data truncated or corrupt (" + std::string(pszError) + ")");
                    bOk = false;
                }
                else if (nHave > m_nMaxTextBytes)
                    continue;  // reported at the top
                break;
            }
        }
        const int nClose = gzclose_r(file);
        if (bOk && nClose != Z_OK)
        {
            m_sError = "cannot read " + path;
            bOk = false;
        }
        if (!bOk)
        {
            Clear();
            return false;
        }
        m_text.set_size(nHave);
        return true;
    }

    // qCompress format: 4-byte big-endian length, then a zlib stream. Inflated here with the
    // size cap (the stored length is only a hint, as qUncompress takes it).
    bool Uncompress(const unsigned char* p, size_t n)
    {
        if (p == nullptr || n <= 4)
        {
            m_sError = "the snapshot is empty";
            return false;
        }
        const size_t nStored = (size_t(p[0]) << 24) | (size_t(p[1]) << 16) | (size_t(p[2]) << 8) | p[3];
        if (nStored > m_nMaxTextBytes)
        {
            m_sError = "the snapshot claims " + LumPrintInt(static_cast<long long>(nStored)) +
                       " bytes, more than the limit";
            return false;
        }
        z_stream stream;
        std::memset(&stream, 0, sizeof(stream));
        if (inflateInit(&stream) != Z_OK)
        {
            m_sError = "cannot start decompression";
            return false;
        }
        if (!m_text.reserve(std::max<size_t>(std::min(nStored, (n - 4) * 1032 + 64), 64) + 1))
        {
            inflateEnd(&stream);
            m_sError = "not enough memory for the snapshot";
            return false;
        }
        stream.next_in = const_cast<Bytef*>(p + 4);
        size_t nInLeft = n - 4;
        size_t nHave = 0;
        int nResult = Z_OK;
        while (nResult == Z_OK)
        {
            m_text.set_size(nHave);  // kept when the buffer grows
            if (nHave == m_text.capacity())
            {
                if (nHave > m_nMaxTextBytes || !m_text.reserve(std::min(nHave * 2, m_nMaxTextBytes + 1)))
                {
                    nResult = Z_MEM_ERROR;
                    break;
                }
            }
            if (stream.avail_in == 0 && nInLeft > 0)
            {
                stream.avail_in = nInLeft > 0x40000000u ? 0x40000000u : static_cast<uInt>(nInLeft);
                nInLeft -= stream.avail_in;
            }
            const size_t nRoom = m_text.capacity() - nHave;
            stream.next_out = reinterpret_cast<Bytef*>(m_text.data() + nHave);
            stream.avail_out = nRoom > 0x40000000u ? 0x40000000u : static_cast<uInt>(nRoom);
            const uInt nOutBefore = stream.avail_out;
            nResult = inflate(&stream, Z_NO_FLUSH);
            nHave += nOutBefore - stream.avail_out;
            if (nResult == Z_BUF_ERROR && stream.avail_out == 0)
                nResult = Z_OK;  // only the room was short: grow and go on
        }
        inflateEnd(&stream);
        if (nHave > m_nMaxTextBytes || nResult == Z_MEM_ERROR)
        {
            m_sError = nHave > m_nMaxTextBytes ? "the snapshot is larger than the limit when uncompressed"
                                               : "not enough memory for the snapshot";
            m_text.clear();
            return false;
        }
        if (nResult != Z_STREAM_END)
        {
            m_sError = nResult == Z_BUF_ERROR ? "the snapshot is truncated" : "the snapshot is corrupt";
            m_text.clear();
            return false;
        }
        m_text.set_size(nHave);
        if (m_text.empty())
        {
            m_sError = "the snapshot is empty";
            return false;
        }
        return true;
    }

    static bool IsEmpty(LumXMLName name) { return name.c_str() == nullptr || *name.c_str() == 0; }

    // A write into the document's text: false when fn says so, or when memory runs out (then
    // every later write fails too, and so does the save).
    template <typename Fn>
    bool WriteText(Fn&& fn)
    {
        if (m_bTextFailed)
            return false;
        try
        {
            return fn(*m_pText);
        }
        catch (const std::bad_alloc&)
        {
            m_bTextFailed = true;
            m_sError = "not enough memory for the document's text";
            return false;
        }
    }

    pugi::xml_node NewChild(LumXMLName name)
    {
        if (!m_root || m_bView || IsEmpty(name) || m_cursor.type() != pugi::node_element)
            return pugi::xml_node();
        return m_cursor.append_child(name.c_str());
    }

    bool WriteChildText(LumXMLName name, const char* pszText, size_t nLength)
    {
        if (m_pText)
        {
            if (IsEmpty(name))
                return false;
            return WriteText([&](CTextSave& text) {
                text.WriteChild(name.c_str(), std::strlen(name.c_str()), pszText, pszText != nullptr ? nLength : 0);
                return true;
            });
        }
        pugi::xml_node child = NewChild(name);
        if (!child)
            return false;
        if (pszText != nullptr && nLength != 0)
            child.append_child(pugi::node_pcdata).set_value(pszText, nLength);
        return true;
    }
    bool WriteChildText(LumXMLName name, const std::string& text)
    {
        return WriteChildText(name, text.c_str(), std::strlen(text.c_str()));
    }

    bool WriteAttribute(LumXMLName name, const char* pszValue)
    {
        if (m_pText && !IsEmpty(name) &&
            WriteText([&](CTextSave& text) { return text.WriteAttribute(name.c_str(), pszValue); }))
            return true;
        if (!MakeDocument() || !m_root || m_bView || IsEmpty(name) || m_cursor.type() != pugi::node_element)
            return false;
        return m_cursor.append_attribute(name.c_str()).set_value(pszValue);
    }

    // The child element, or null. A document written as text becomes a document when it
    // may have the child.
    pugi::xml_node Child(LumXMLName name)
    {
        if (m_pText && (IsEmpty(name) || !m_pText->MayHaveChild(name.c_str())))
            return pugi::xml_node();
        return MakeDocument() && m_root ? m_cursor.child(name.c_str()) : pugi::xml_node();
    }
    pugi::xml_attribute Attribute(LumXMLName name)
    {
        return MakeDocument() && m_root ? m_cursor.attribute(name.c_str()) : pugi::xml_attribute();
    }

    LumMasterXMLInterface* m_pOwner;
    pugi::xml_document m_doc;
    CTextBuffer m_text;  // the loaded text the document points into
    pugi::xml_node m_cursor;
    pugi::xml_node m_root;
    pugi::xml_node m_bookmark;
    std::string m_sError;
    size_t m_nMaxTextBytes = LumMasterXMLInterface::kDefaultMaxTextBytes;
    // The document written as text (BeginCompressedSave), in place of m_doc.
    std::unique_ptr<CTextSave> m_pText;
    bool m_bTextFailed = false;  // memory ran out while it was written
    bool m_bView = false;  // reads a node of another object's document (ViewNode)
};

LumXMLInterface::LumXMLInterface(LumXMLInterfaceDef* pDef) : m_pDef(pDef) {}

LumXMLInterface::~LumXMLInterface()
{
    delete m_pDef;
}

LumMasterXMLInterface::LumMasterXMLInterface() : LumXMLInterface(new LumXMLInterfaceDef(this)) {}

void LumMasterXMLInterface::NewDocument(const std::string& rootName, const std::string& comment)
{
    Def().Clear();
    Def().m_sError.clear();
    if (!comment.empty())
        Def().m_doc.append_child(pugi::node_comment).set_value(comment.c_str());
    Def().m_root = Def().m_cursor = Def().m_doc.append_child(rootName.c_str());
}

bool LumMasterXMLInterface::LoadFile(const std::string& path)
{
    LumXMLInterfaceDef& d = Def();
    d.Clear();
    d.m_sError.clear();
    if (!d.ReadGzipFile(path))
        return false;
    CutTail(d.m_text);
    if (d.m_text.empty())
    {
        d.m_sError = path + " holds no XML";
        return false;
    }
    if (!d.Parse(true))
    {
        d.m_sError = path + ": " + d.m_sError;
        return false;
    }
    return true;
}

bool LumMasterXMLInterface::LoadFromString(const std::string& text)
{
    LumXMLInterfaceDef& d = Def();
    d.Clear();
    d.m_sError.clear();
    const size_t nLength = std::strlen(text.c_str());
    if (nLength > d.m_nMaxTextBytes)
    {
        d.m_sError = "the text is larger than the limit";
        return false;
    }
    if (!d.m_text.assign(text.data(), nLength))
    {
        d.m_sError = "not enough memory for the text";
        return false;
    }
    return d.Parse(false);
}

bool LumMasterXMLInterface::LoadFromCompressedBuffer(const void* pData, size_t nBytes)
{
    LumXMLInterfaceDef& d = Def();
    d.Clear();
    d.m_sError.clear();
    if (!d.Uncompress(static_cast<const unsigned char*>(pData), nBytes))
        return false;
    return d.Parse(true);
}

void LumMasterXMLInterface::BeginCompressedSave()
{
    LumXMLInterfaceDef& d = Def();
    if (d.m_pText || !d.m_root || d.m_bView || d.m_cursor != d.m_root || (d.m_bookmark && d.m_bookmark != d.m_root))
        return;
    auto pText = std::make_unique<CTextSave>();
    if (!pText->Begin(d.m_doc, d.m_root))
        return;
    if (d.m_bookmark)
        pText->SetBookmark();
    d.m_doc.reset();
    d.m_text.clear();
    d.m_cursor = d.m_root = d.m_bookmark = pugi::xml_node();
    d.m_pText = std::move(pText);
}

bool LumMasterXMLInterface::IsCompressingAhead() const
{
    return static_cast<bool>(Def().m_pText);
}

bool LumMasterXMLInterface::SaveFile(const std::string& path, bool bCompress)
{
    LumXMLInterfaceDef& d = Def();
    d.m_sError.clear();
    // A view holds a node of another object's document, not a document of its own.
    if ((!d.m_root && !d.m_pText) || d.m_bView)
    {
        d.m_sError = "there is no document to save";
        return false;
    }
    if (d.m_bTextFailed)
    {
        d.m_pText->StopWorker();
        d.m_sError = "not enough memory for the document's text";
        return false;
    }
    LumSaveFile file;
    if (!file.Open(path))
    {
        d.m_sError = file.GetError();
        if (d.m_pText)
            d.m_pText->StopWorker();
        return false;
    }
    bool bOk = true;
    std::string compressed;
    if (d.m_pText)
    {
        std::string tail;
        if (!d.WriteText([&](CTextSave& text) {
                tail = text.Tail();
                return true;
            }))
        {
            d.m_pText->StopWorker();
            file.Discard();
            return false;
        }
        const char* pText = d.m_pText->TextData();
        const size_t nText = d.m_pText->TextSize();
        g_nLastSaveText.store(nText + tail.size(), std::memory_order_relaxed);
        if (bCompress && d.m_pText->FinishWorker(tail, compressed))
            bOk = file.Write(compressed.data(), compressed.size());
        else if (bCompress)
        {
            GzipXmlWriter writer(file);
            writer.write(pText, nText);
            writer.write(tail.data(), tail.size());
            bOk = writer.Finish();
        }
        else
            bOk = file.Write(pText, nText) && file.Write(tail.data(), tail.size());
    }
    else if (bCompress)
    {
        GzipXmlWriter writer(file);
        d.m_doc.save(writer, kSaveIndent, kSaveFlags, pugi::encoding_utf8);
        bOk = writer.Finish();
    }
    else
    {
        FileXmlWriter writer(file);
        d.m_doc.save(writer, kSaveIndent, kSaveFlags, pugi::encoding_utf8);
    }
    if (!bOk)
    {
        d.m_sError = file.GetError().empty() ? "cannot compress " + path : file.GetError();
        file.Discard();
        return false;
    }
    if (!file.Commit())
    {
        d.m_sError = file.GetError();
        return false;
    }
    return true;
}

unsigned char* LumMasterXMLInterface::SaveToCompressedBuffer(size_t& nBytesOut)
{
    LumXMLInterfaceDef& d = Def();
    nBytesOut = 0;
    d.m_sError.clear();
    if (d.m_bView)
    {
        d.m_sError = "there is no document to save";
        return nullptr;
    }
    StringXmlWriter writer;
    if (d.m_bTextFailed)
    {
        d.m_sError = "not enough memory for the document's text";
        return nullptr;
    }
    if (d.m_pText)
        writer.m_sText = std::string(d.m_pText->TextData(), d.m_pText->TextSize()) + d.m_pText->Tail();
    else
        d.m_doc.save(writer, kSaveIndent, kSaveFlags, pugi::encoding_utf8);
    if (writer.m_sText.size() > 0x7FFFFFFFu)
    {
        d.m_sError = "the document is too large for a snapshot";
        return nullptr;
    }
    const QByteArray compressed = qCompress(reinterpret_cast<const uchar*>(writer.m_sText.data()),
                                            static_cast<int>(writer.m_sText.size()), -1);
    if (compressed.isEmpty())
    {
        d.m_sError = "cannot compress the document";
        return nullptr;
    }
    auto* pBuffer = new unsigned char[static_cast<size_t>(compressed.size())];
    std::memcpy(pBuffer, compressed.constData(), static_cast<size_t>(compressed.size()));
    nBytesOut = static_cast<size_t>(compressed.size());
    return pBuffer;
}

void LumMasterXMLInterface::Clear()
{
    Def().Clear();
}

bool LumMasterXMLInterface::IsValid() const
{
    return Def().m_root || Def().m_pText;
}

const std::string& LumMasterXMLInterface::GetLastError() const
{
    return Def().m_sError;
}

void LumMasterXMLInterface::SetMaxTextBytes(size_t nBytes)
{
    Def().m_nMaxTextBytes = nBytes;
}

bool LumMasterXMLInterface::GoToTop()
{
    if (Def().m_pText)
    {
        Def().m_pText->GoToTop();
        return true;
    }
    if (!Def().m_root)
        return false;
    Def().m_cursor = Def().Top();
    return true;
}

bool LumMasterXMLInterface::GoToParent()
{
    LumXMLInterfaceDef& d = Def();
    if (d.m_pText)
        return d.m_pText->GoToParent();
    if (!d.m_root || d.m_cursor == d.Top())
        return false;
    const pugi::xml_node parent = d.m_cursor.parent();
    if (!parent || parent.type() == pugi::node_document)
        return false;
    d.m_cursor = parent;
    return true;
}

bool LumMasterXMLInterface::GoToFirstChild()
{
    LumXMLInterfaceDef& d = Def();
    if (d.m_pText && !d.m_pText->CursorHasChildren())
        return false;
    if (!d.MakeDocument())
        return false;
    const pugi::xml_node child = d.m_root ? d.m_cursor.first_child() : pugi::xml_node();
    if (!child)
        return false;
    d.m_cursor = child;
    return true;
}

bool LumMasterXMLInterface::GoToNextSibling()
{
    LumXMLInterfaceDef& d = Def();
    // An open element is the latest child of its parent, and the root has no sibling after it.
    if (d.m_pText)
        return false;
    // Addresses compared, not handles: each of the library's handle tests is a call.
    const pugi::xml_node_struct* pRoot = AddressOf(d.m_root);
    if (pRoot == nullptr || (d.m_bView && AddressOf(d.m_cursor) == pRoot))
        return false;
    const pugi::xml_node next = d.m_cursor.next_sibling();
    if (AddressOf(next) == nullptr)
        return false;
    d.m_cursor = next;
    return true;
}

bool LumMasterXMLInterface::GoToChild(LumXMLName name)
{
    LumXMLInterfaceDef& d = Def();
    if (d.m_pText)
    {
        if (LumXMLInterfaceDef::IsEmpty(name))
            return false;
        const CTextSave::EAnswer answer = d.m_pText->GoToChild(name.c_str());
        if (answer != CTextSave::EAnswer::AskDocument)
            return answer == CTextSave::EAnswer::Yes;
        if (!d.MakeDocument())
            return false;
    }
    const pugi::xml_node child = d.Child(name);
    if (!child)
        return false;
    d.m_cursor = child;
    return true;
}

bool LumMasterXMLInterface::AddChild(LumXMLName name)
{
    LumXMLInterfaceDef& d = Def();
    if (d.m_pText)
    {
        if (LumXMLInterfaceDef::IsEmpty(name))
            return false;
        return d.WriteText([&](CTextSave& text) {
            text.AddChild(name.c_str(), std::strlen(name.c_str()));
            return true;
        });
    }
    const pugi::xml_node child = d.NewChild(name);
    if (!child)
        return false;
    d.m_cursor = child;
    return true;
}

void LumMasterXMLInterface::SetBookmark()
{
    if (Def().m_pText)
        Def().m_pText->SetBookmark();
    else if (!Def().m_bookmark)
        Def().m_bookmark = Def().m_cursor;
}

void LumMasterXMLInterface::ReturnToBookmark()
{
    if (Def().m_pText)
        Def().m_pText->ReturnToBookmark();
    else if (Def().m_bookmark)
    {
        Def().m_cursor = Def().m_bookmark;
        Def().m_bookmark = pugi::xml_node();
    }
}

std::string LumMasterXMLInterface::GetTopName() const
{
    if (Def().m_pText)
        return Def().m_pText->TopName();
    return Def().m_root ? Def().Top().name() : "";
}

std::string LumMasterXMLInterface::GetElementName() const
{
    if (Def().m_pText)
        return Def().m_pText->CursorName();
    return Def().m_root ? Def().m_cursor.name() : "";
}

const void* LumMasterXMLInterface::GetCursorNode() const
{
    if (!Def().MakeDocument())
        return nullptr;
    return Def().m_root ? Def().m_cursor.internal_object() : nullptr;
}

void LumMasterXMLInterface::ViewNode(const void* pNode)
{
    LumXMLInterfaceDef& d = Def();
    d.Clear();
    // The key came from a const reader; a view never writes through it.
    d.m_root = d.m_cursor = pugi::xml_node(static_cast<pugi::xml_node_struct*>(const_cast<void*>(pNode)));
    d.m_bView = static_cast<bool>(d.m_root);
}

bool LumMasterXMLInterface::IsElementNamed(const char* pszName) const
{
    if (Def().m_pText)
        return Def().m_pText->CursorName() == pszName;
    return Def().m_root && std::strcmp(Def().m_cursor.name(), pszName) == 0;
}

std::string LumMasterXMLInterface::GetElementText() const
{
    // An open element holds elements only.
    if (Def().m_pText)
        return std::string();
    return Def().m_root ? Def().m_cursor.text().get() : "";
}

namespace {

// Most numbers of a model file are small whole numbers ("0", "1", "25"): a text of one to seven
// digits and nothing else is read here (exactly, as the general readers read it); false for
// any other text.
bool ReadSmallWholeNumber(const char* pszText, int& nOut)
{
    // One test a character: a byte less '0' is a digit when it is at most 9 (as unsigned), and
    // the text's end when the byte is 0. A byte is read only after a digit before it.
    unsigned n = static_cast<unsigned char>(pszText[0]) - unsigned('0');
    if (n > 9)
        return false;
    for (int i = 1;; ++i)
    {
        const unsigned d = static_cast<unsigned char>(pszText[i]) - unsigned('0');
        if (d > 9)
        {
            if (pszText[i] != 0)
                return false;
            break;
        }
        if (i == 7)
            return false;
        n = 10 * n + d;
    }
    nOut = static_cast<int>(n);
    return true;
}

} // namespace

bool LumMasterXMLInterface::TextBool(const char* pszText, bool bDefault)
{
    if (pszText == nullptr)
        return bDefault;
    // Only "true" in any case is true.
    return (*pszText == 't' || *pszText == 'T') && EqualsTrueIgnoringCase(pszText);
}

int LumMasterXMLInterface::TextInt(const char* pszText, int nDefault)
{
    if (pszText == nullptr)
        return nDefault;
    int n = 0;
    return ReadSmallWholeNumber(pszText, n) ? n : LumToInt(pszText);
}

float LumMasterXMLInterface::TextFloat(const char* pszText, float fDefault)
{
    if (pszText == nullptr)
        return fDefault;
    int n = 0;
    if (ReadSmallWholeNumber(pszText, n))
        return static_cast<float>(n);
    float f = 0.0f;
    return LumParseFloat(pszText, f) ? f : 0.0f;
}

double LumMasterXMLInterface::TextDouble(const char* pszText, double dDefault)
{
    if (pszText == nullptr)
        return dDefault;
    int n = 0;
    return ReadSmallWholeNumber(pszText, n) ? static_cast<double>(n) : LumToDouble(pszText);
}

namespace {

// Names are short: a loop beats a call.
bool SameName(const char* pszA, const char* pszB)
{
    while (*pszA == *pszB && *pszA != 0)
    {
        ++pszA;
        ++pszB;
    }
    return *pszA == *pszB;
}

// A child's name against a listed name of nLength characters whose first letter it shares. The
// bytes are compared in order up to the listed name's end, four a step, so the child's name is
// not read past the first difference (its end at the latest).
__attribute__((always_inline)) inline bool SameRest(const char* pszName, const char* pszListed, size_t nLength)
{
    size_t i = 1;
    for (; i + 3 <= nLength; i += 4)
        if (pszName[i] != pszListed[i] || pszName[i + 1] != pszListed[i + 1] || pszName[i + 2] != pszListed[i + 2] ||
            pszName[i + 3] != pszListed[i + 3])
            return false;
    for (; i <= nLength; ++i)
        if (pszName[i] != pszListed[i])
            return false;
    return true;
}

// The first children of node with each name, out[k] = get(child) for the first child named
// names[k] and left empty when there is none. The names are tried from the one after the
// last one met, so children in the order of the names cost one comparison each. A child is
// kept under the first listing of its name, which makes the first child of a name count
// whichever of its listings it was met at; the other listings copy it at the end. The walk
// ends at the child that fills the last name.
template <typename T, typename Get>
void MatchChildren(const pugi::xml_node node, const LumXMLChildNames& names, T* out, Get get)
{
    const size_t nCount = names.size();
    std::fill(out, out + nCount, T());
    size_t nLeft = names.DistinctCount();
    if (nLeft == 0)
        return;
    const LumXMLChildNames::SListing* const pListings = &names[0];
    const bool bRepeats = nLeft < nCount;
    size_t k = 0;
    for (pugi::xml_node x = node.first_child(); AddressOf(x) != nullptr; x = x.next_sibling())
    {
        const char* pszName = x.name();
        const char c = *pszName;
        if (c == 0)
            continue;
        const size_t kFrom = k;
        bool bFound = true;
        while (pListings[k].m_cFirst != c || !SameRest(pszName, pListings[k].m_pszName, pListings[k].m_nLength))
        {
            k = k + 1 < nCount ? k + 1 : 0;
            if (k == kFrom)
            {
                bFound = false;
                break;
            }
        }
        if (!bFound)
            continue;
        T& first = out[bRepeats ? pListings[k].m_nFirst : k];
        k = k + 1 < nCount ? k + 1 : 0;
        if (!first)
        {
            first = get(x);
            if (--nLeft == 0)
                break;
        }
    }
    if (bRepeats)
        for (size_t i = 0; i < nCount; ++i)
            out[i] = out[pListings[i].m_nFirst];
}

// The texts of the first children of node with each name (null: no such child).
void FindTextsOfChildren(const pugi::xml_node node, const LumXMLChildNames& names, const char** apszTexts)
{
    // The first text child's value, as text().get() gives it, in one call.
    MatchChildren(node, names, apszTexts, [](const pugi::xml_node x) { return x.child_value(); });
}

} // namespace

LumXMLChildNames::LumXMLChildNames(const char* const* apszNames, size_t nCount)
{
    m_vListings.reserve(nCount);
    for (size_t k = 0; k < nCount; ++k)
    {
        const char* pszName = apszNames[k];
        size_t nFirst = 0;
        while (nFirst < k && !SameName(pszName, apszNames[nFirst]))
            ++nFirst;
        m_vListings.push_back(SListing{pszName, *pszName, static_cast<uint32_t>(std::strlen(pszName)), nFirst});
        if (nFirst == k)
            ++m_nDistinct;
    }
}

LumXMLNodeView LumXMLNodeView::FirstChild() const
{
    return m_pNode != nullptr ? LumXMLNodeView(AddressOf(NodeOf(m_pNode).first_child())) : LumXMLNodeView();
}

LumXMLNodeView LumXMLNodeView::NextSibling() const
{
    return m_pNode != nullptr ? LumXMLNodeView(AddressOf(NodeOf(m_pNode).next_sibling())) : LumXMLNodeView();
}

const char* LumXMLNodeView::Name() const
{
    return m_pNode != nullptr ? NodeOf(m_pNode).name() : "";
}

const char* LumXMLNodeView::Text() const
{
    return m_pNode != nullptr ? NodeOf(m_pNode).child_value() : "";
}

const char* LumXMLNodeView::Attribute(const char* pszName) const
{
    if (m_pNode == nullptr)
        return nullptr;
    const pugi::xml_attribute attribute = NodeOf(m_pNode).attribute(pszName);
    return attribute ? attribute.value() : nullptr;
}

void LumXMLNodeView::FindChildren(const LumXMLChildNames& names, LumXMLNodeView* aChildren) const
{
    if (m_pNode == nullptr)
        std::fill(aChildren, aChildren + names.size(), LumXMLNodeView());
    else
        MatchChildren(NodeOf(m_pNode), names, aChildren,
                      [](const pugi::xml_node x) { return LumXMLNodeView(AddressOf(x)); });
}

void LumXMLNodeView::FindChildTexts(const LumXMLChildNames& names, const char** apszTexts) const
{
    if (m_pNode == nullptr)
        std::fill(apszTexts, apszTexts + names.size(), nullptr);
    else
        FindTextsOfChildren(NodeOf(m_pNode), names, apszTexts);
}

bool LumMasterXMLInterface::GoToView(const LumXMLNodeView& node)
{
    LumXMLInterfaceDef& d = Def();
    if (!node || d.m_pText || !d.m_root)
        return false;
    d.m_cursor = NodeOf(node.m_pNode);
    return true;
}

LumXMLNodeView LumMasterXMLInterface::GetCursorView() const
{
    if (!Def().MakeDocument() || AddressOf(Def().m_root) == nullptr)
        return LumXMLNodeView();
    return LumXMLNodeView(AddressOf(Def().m_cursor));
}

void LumMasterXMLInterface::FindChildTexts(const LumXMLChildNames& names, const char** apszTexts) const
{
    if (!Def().MakeDocument() || !Def().m_root)
    {
        std::fill(apszTexts, apszTexts + names.size(), nullptr);
        return;
    }
    FindTextsOfChildren(Def().m_cursor, names, apszTexts);
}

bool LumMasterXMLInterface::ReadChildBool(LumXMLName name, bool bDefault) const
{
    const pugi::xml_node child = Def().Child(name);
    return TextBool(child ? child.text().get() : nullptr, bDefault);
}

int LumMasterXMLInterface::ReadChildInt(LumXMLName name, int nDefault) const
{
    const pugi::xml_node child = Def().Child(name);
    return TextInt(child ? child.text().get() : nullptr, nDefault);
}

float LumMasterXMLInterface::ReadChildFloat(LumXMLName name, float fDefault) const
{
    const pugi::xml_node child = Def().Child(name);
    return TextFloat(child ? child.text().get() : nullptr, fDefault);
}

double LumMasterXMLInterface::ReadChildDouble(LumXMLName name, double dDefault) const
{
    const pugi::xml_node child = Def().Child(name);
    return TextDouble(child ? child.text().get() : nullptr, dDefault);
}

std::string LumMasterXMLInterface::ReadChildString(LumXMLName name, const std::string& sDefault) const
{
    const pugi::xml_node child = Def().Child(name);
    return child ? std::string(child.text().get()) : sDefault;
}

bool LumMasterXMLInterface::ReadAttributeBool(LumXMLName name, bool bDefault) const
{
    const pugi::xml_attribute attribute = Def().Attribute(name);
    return attribute ? EqualsTrueIgnoringCase(attribute.value()) : bDefault;
}

int LumMasterXMLInterface::ReadAttributeInt(LumXMLName name, int nDefault) const
{
    const pugi::xml_attribute attribute = Def().Attribute(name);
    return attribute ? LumToInt(attribute.value()) : nDefault;
}

float LumMasterXMLInterface::ReadAttributeFloat(LumXMLName name, float fDefault) const
{
    const pugi::xml_attribute attribute = Def().Attribute(name);
    float f = 0.0f;
    return attribute ? (LumParseFloat(attribute.value(), f) ? f : 0.0f) : fDefault;
}

std::string LumMasterXMLInterface::ReadAttributeString(LumXMLName name, const std::string& sDefault) const
{
    const pugi::xml_attribute attribute = Def().Attribute(name);
    return attribute ? std::string(attribute.value()) : sDefault;
}

bool LumMasterXMLInterface::ReadChildBinary(const std::string& name, void* pBuffer, size_t nSize)
{
    LumXMLInterfaceDef& d = Def();
    const pugi::xml_node child = d.Child(name);
    if (!child)
        return false;
    const std::string_view text = child.text().get();
    if (text.empty())
        return false;
    if (text.size() * 6 / 8 < nSize)
    {
        d.m_sError = "Base64 text of \"" + name + "\" holds " + LumPrintInt(static_cast<long long>(text.size() * 6 / 8)) +
                     " bytes, " + LumPrintInt(static_cast<long long>(nSize)) + " expected";
        return false;
    }
    if (!DecodeBase64(text, pBuffer, nSize))
    {
        d.m_sError = "Base64 text of \"" + name + "\" holds a character outside the alphabet";
        return false;
    }
    return true;
}

bool LumMasterXMLInterface::WriteChildBool(LumXMLName name, bool bValue)
{
    return bValue ? Def().WriteChildText(name, "true", 4) : Def().WriteChildText(name, "false", 5);
}

bool LumMasterXMLInterface::WriteChildInt(LumXMLName name, int nValue)
{
    return Def().WriteChildText(name, LumPrintInt(nValue));
}

bool LumMasterXMLInterface::WriteChildFloat(LumXMLName name, float fValue)
{
    // A float's double is printed as the float.
    if (Def().m_pText && !LumXMLInterfaceDef::IsEmpty(name))
    {
        return Def().WriteText([&](CTextSave& text) {
            text.WriteChildNumber(name.c_str(), std::strlen(name.c_str()), static_cast<double>(fValue));
            return true;
        });
    }
    char buffer[kExactTextBytes];
    return Def().WriteChildText(name, buffer, LumFormatFloatExact(fValue, buffer));
}

bool LumMasterXMLInterface::WriteChildDouble(LumXMLName name, double dValue)
{
    if (Def().m_pText && !LumXMLInterfaceDef::IsEmpty(name))
    {
        return Def().WriteText([&](CTextSave& text) {
            text.WriteChildNumber(name.c_str(), std::strlen(name.c_str()), dValue);
            return true;
        });
    }
    char buffer[kExactTextBytes];
    return Def().WriteChildText(name, buffer, LumFormatRealExact(dValue, buffer));
}

bool LumMasterXMLInterface::WriteChildString(LumXMLName name, const std::string& value)
{
    return Def().WriteChildText(name, value);
}

bool LumMasterXMLInterface::WriteChildBinary(LumXMLName name, const void* pData, size_t nCount)
{
    std::string text;
    EncodeBase64(pData, nCount, text);
    return Def().WriteChildText(name, text);
}

bool LumMasterXMLInterface::WriteAttributeBool(LumXMLName name, bool bValue)
{
    return Def().WriteAttribute(name, bValue ? "true" : "false");
}

bool LumMasterXMLInterface::WriteAttributeInt(LumXMLName name, int nValue)
{
    return Def().WriteAttribute(name, LumPrintInt(nValue).c_str());
}

bool LumMasterXMLInterface::WriteAttributeFloat(LumXMLName name, float fValue)
{
    return Def().WriteAttribute(name, LumPrintFloatExact(fValue).c_str());
}

bool LumMasterXMLInterface::WriteAttributeString(LumXMLName name, const std::string& value)
{
    return Def().WriteAttribute(name, value.c_str());
}
