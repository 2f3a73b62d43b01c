#include "lumcommon_source/LumMasterXMLInterface.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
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
#include "lumcommon_source/LumSaveFile.h"

namespace {

// A model file may carry a compiled real-time block after its XML; the block begins here.
constexpr char kTailMarker[] = "VRT 06.0.0";
constexpr size_t kTailMarkerLength = sizeof(kTailMarker) - 1;
constexpr unsigned kReadBlock = 0x20000;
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

// Whether the text holds the tail marker anywhere. A large text is searched in blocks on
// several threads, each block reaching into the next by the marker's length less one.
bool HasTailMarker(const char* p, size_t n)
{
    constexpr size_t kBlock = size_t(1) << 20;
    if (n < 2 * kBlock)
        return memmem(p, n, kTailMarker, kTailMarkerLength) != nullptr;
    const long nBlocks = static_cast<long>((n + kBlock - 1) / kBlock);
    bool bFound = false;
#if defined(_OPENMP)  // the thumbnail extension builds this file without threads
#pragma omp parallel for schedule(static) reduction(|| : bFound)
#endif
    for (long b = 0; b < nBlocks; ++b)
    {
        const size_t nFrom = static_cast<size_t>(b) * kBlock;
        const size_t nTo = std::min(n, nFrom + kBlock + kTailMarkerLength - 1);
        bFound = bFound || memmem(p + nFrom, nTo - nFrom, kTailMarker, kTailMarkerLength) != nullptr;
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

// Passes serialised text to a gzip worker.
class WorkerXmlWriter : public pugi::xml_writer
{
public:
    explicit WorkerXmlWriter(LumGzipWorker& worker) : m_worker(worker) {}
    void write(const void* pData, size_t nBytes) override { m_worker.Put(pData, nBytes); }

private:
    LumGzipWorker& m_worker;
};

constexpr unsigned kSaveFlags = pugi::format_indent;
constexpr const char* kSaveIndent = "\t";

// Elements appended between two hand-overs of finished text to the printer.
constexpr size_t kAheadInterval = 2048;
// Elements appended before the first hand-over, which starts the threads. A smaller document
// (a new model has about 4,000) saves in half the time when SaveFile compresses it alone.
constexpr size_t kAheadStart = 6144;

// The document's text produced ahead of SaveFile, while the document is still being built.
// Once kAheadStart new elements are in, and every kAheadInterval new ones after, whatever lies
// before the element receiving the next one is taken as finished. That element and its
// ancestors become the open elements: their start tags are written, and the children each one
// has so far (for an ancestor, those before its open child) are queued for printing. A printer
// thread prints the queued subtrees in pugixml's own layout into a gzip worker, which deflates
// on a third thread.
//
// pugixml prints an element with element children as: indentation, start tag, a line break,
// each child printed one level deeper (indentation, child, line break), then indentation and
// end tag. Printing the pieces in that order gives the same bytes as one save of the document.
//
// The building thread never changes a queued subtree: a write that would (an attribute on an
// open element, a child under an element already queued) stops both threads before it is made,
// and SaveFile then writes the whole document as usual. Appending after a queued subtree links
// the new node from that subtree's top node, which printing the subtree does not read.
class CWriteAhead
{
public:
    explicit CWriteAhead(pugi::xml_document& doc) : m_doc(doc), m_writer(m_worker) {}
    CWriteAhead(const CWriteAhead&) = delete;
    CWriteAhead& operator=(const CWriteAhead&) = delete;
    ~CWriteAhead() { Break(); }

    bool Broken() const { return m_bBroken; }

    // Before target receives a child (bAttribute false) or an attribute.
    void BeforeWrite(pugi::xml_node target, bool bAttribute)
    {
        if (m_bBroken)
            return;
        if (!(target == m_checked && (!bAttribute || m_bCheckedAttribute)) &&
            !(!bAttribute && target == m_receiver) && !Check(target, bAttribute))
        {
            Break();
            return;
        }
        if (!bAttribute)
            m_receiver = target;
        if (!bAttribute && ++m_nAppends >= (m_bStarted ? kAheadInterval : kAheadStart))
            HandOver(target);
    }
    // A child just appended at a checked place: it is new, so anything may be written to it.
    void Appended(pugi::xml_node child)
    {
        m_checked = child;
        m_bCheckedAttribute = true;
    }

    // Queues the rest, waits for both threads and moves the gzip bytes into out; false (out
    // empty) when the stream broke or failed, or was never started.
    bool Finish(std::string& out)
    {
        out.clear();
        // A started stream has had a hand-over, so the root is open.
        if (m_bBroken || !m_bStarted || m_vecOpen.empty())
            return false;
        const pugi::xml_node root = m_vecOpen[0].element;
        while (!m_vecOpen.empty() && !m_bBroken)
            Close();
        for (pugi::xml_node x = root.next_sibling(); x; x = x.next_sibling())
            Queue(x, 0);
        if (m_bBroken)
            return false;
        Submit(true);
        m_printer.join();
        const bool bOk = m_worker.Finish(out);
        m_bBroken = true;  // used up
        return bOk;
    }

private:
    // A subtree to print at a depth, or a piece of text.
    struct SPrint
    {
        pugi::xml_node node;
        unsigned uiDepth;
        std::string text;
    };
    // An element whose start tag is written, with its last child queued (null: none) and the
    // latest child known to come after that one.
    struct SOpen
    {
        pugi::xml_node element;
        pugi::xml_node done;
        pugi::xml_node after;
    };

    // Starts the gzip worker and the printer; false (nothing running) when either fails.
    bool Start()
    {
        if (!m_worker.Start())
            return false;
        try
        {
            m_printer = std::thread(&CWriteAhead::RunPrinter, this);
        }
        catch (const std::exception&)
        {
            m_worker.Stop();
            return false;
        }
        m_bStarted = true;
        return true;
    }

    // Stops both threads; nothing more is printed.
    void Break()
    {
        m_bBroken = true;
        if (m_printer.joinable())
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_bStop = true;
            }
            m_cvWork.notify_one();
            m_printer.join();
        }
        m_worker.Stop();
    }

    void RunPrinter()
    {
        for (;;)
        {
            std::vector<SPrint> batch;
            bool bEnd = false;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_cvWork.wait(lock, [this] { return m_bStop || m_bEnd || !m_queue.empty(); });
                if (m_bStop)
                    return;
                if (!m_queue.empty())
                {
                    batch = std::move(m_queue.front());
                    m_queue.pop_front();
                }
                bEnd = m_bEnd && m_queue.empty();
            }
            for (const SPrint& print : batch)
            {
                if (print.node)
                    print.node.print(m_writer, kSaveIndent, kSaveFlags, pugi::encoding_utf8, print.uiDepth);
                else
                    m_worker.Put(print.text.data(), print.text.size());
            }
            if (bEnd)
                return;
        }
    }

    void Queue(pugi::xml_node node, size_t nDepth)
    {
        m_vecBatch.push_back(SPrint{node, static_cast<unsigned>(nDepth), std::string()});
    }
    void QueueText(std::string text) { m_vecBatch.push_back(SPrint{pugi::xml_node(), 0, std::move(text)}); }

    // Passes the queued batch to the printer.
    void Submit(bool bEnd)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_vecBatch.empty())
                m_queue.push_back(std::move(m_vecBatch));
            m_bEnd = bEnd;
        }
        m_vecBatch.clear();
        m_cvWork.notify_one();
    }

    // Root .. node into m_vecChain.
    void Chain(pugi::xml_node node)
    {
        m_vecChain.clear();
        for (; node && node.type() != pugi::node_document; node = node.parent())
            m_vecChain.push_back(node);
        std::reverse(m_vecChain.begin(), m_vecChain.end());
    }
    // How many elements from the root m_vecChain and the open elements share.
    size_t CommonDepth() const
    {
        size_t n = 0;
        while (n < m_vecChain.size() && n < m_vecOpen.size() && m_vecChain[n] == m_vecOpen[n].element)
            ++n;
        return n;
    }

    // Whether target may receive a child without touching queued text; the answer for an
    // attribute is kept beside it.
    bool Check(pugi::xml_node target, bool bAttribute)
    {
        bool bAppend = true;
        bool bAttr = true;
        if (!m_vecOpen.empty())
        {
            Chain(target);
            const size_t n = CommonDepth();
            if (n == 0)
                bAppend = bAttr = false;
            else if (n == m_vecChain.size())
                bAttr = false;  // open: its start tag is written
            else if (m_vecOpen[n - 1].done)
            {
                // Under an open element: fine after its last queued child. Children only
                // grow at the end, so the search starts at the latest one found after it.
                const pugi::xml_node child = m_vecChain[n];
                pugi::xml_node& after = m_vecOpen[n - 1].after;
                if (after && (child == after || Follows(after, child)))
                    after = child;
                else if (Follows(m_vecOpen[n - 1].done, child))
                    after = after ? after : child;
                else
                    bAppend = false;
                bAttr = bAppend;
            }
        }
        m_checked = target;
        m_bCheckedAttribute = bAttr;
        return bAppend && (!bAttribute || bAttr);
    }

    // Whether node comes after from among their siblings.
    static bool Follows(pugi::xml_node from, pugi::xml_node node)
    {
        for (pugi::xml_node x = from.next_sibling(); x; x = x.next_sibling())
            if (x == node)
                return true;
        return false;
    }

    // Queues all text before target's next child: target and its ancestors become open.
    void HandOver(pugi::xml_node target)
    {
        m_nAppends = 0;
        m_checked = m_receiver = pugi::xml_node();
        Chain(target);
        if (m_vecChain.empty() || (!m_vecOpen.empty() && m_vecChain[0] != m_vecOpen[0].element) ||
            (!m_bStarted && !Start()))
        {
            Break();
            return;
        }
        const size_t nCommon = CommonDepth();
        while (m_vecOpen.size() > nCommon && !m_bBroken)
            Close();
        while (m_vecOpen.size() < m_vecChain.size() && !m_bBroken)
            Open(m_vecChain[m_vecOpen.size()]);
        if (!m_bBroken)
            QueueUntil(m_vecOpen.size() - 1, pugi::xml_node());
        if (!m_bBroken)
            Submit(false);
    }

    // Queues the children of open element i after those done, up to stop (all when null);
    // false when stop is not among them.
    bool QueueUntil(size_t i, pugi::xml_node stop)
    {
        SOpen& open = m_vecOpen[i];
        pugi::xml_node x = open.done ? open.done.next_sibling() : open.element.first_child();
        for (; x && x != stop; x = x.next_sibling())
        {
            // Text beside elements is laid out differently.
            if (x.type() == pugi::node_pcdata || x.type() == pugi::node_cdata)
            {
                Break();
                return false;
            }
            Queue(x, i + 1);
            open.done = x;
            open.after = pugi::xml_node();
        }
        if (x != stop)
            Break();
        return x == stop;
    }

    // Opens element, a child of the innermost open element (the root when none is open):
    // queues the siblings before it and its start tag.
    void Open(pugi::xml_node element)
    {
        const size_t i = m_vecOpen.size();
        if (i == 0)
        {
            // The declaration and what precedes the root, as a save writes them.
            for (pugi::xml_node x = m_doc.first_child(); x != element; x = x.next_sibling())
                if (!x || x.type() != pugi::node_comment)
                {
                    Break();
                    return;
                }
            QueueText("<?xml version=\"1.0\"?>\n");
            for (pugi::xml_node x = m_doc.first_child(); x != element; x = x.next_sibling())
                Queue(x, 0);
        }
        else if (!QueueUntil(i - 1, element))
            return;
        // The start tag as pugixml prints the element alone: a childless copy, " />" made ">".
        m_scratch.reset();
        pugi::xml_node copy = m_scratch.append_child(element.name());
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
            copy.append_attribute(a.name()).set_value(a.value());
        StringXmlWriter tag;
        copy.print(tag, kSaveIndent, kSaveFlags, pugi::encoding_utf8, static_cast<unsigned>(i));
        std::string& text = tag.m_sText;
        if (text.size() < 4 || text.compare(text.size() - 4, 4, " />\n") != 0 || element.value()[0] != 0)
        {
            Break();
            return;
        }
        text.replace(text.size() - 4, 4, ">\n");
        QueueText(std::move(text));
        m_vecOpen.push_back(SOpen{element, pugi::xml_node(), pugi::xml_node()});
    }

    // Queues the rest of the innermost open element and its end tag.
    void Close()
    {
        const size_t i = m_vecOpen.size() - 1;
        const pugi::xml_node element = m_vecOpen[i].element;
        if (!element.first_child())
            Break();  // printed as an empty-element tag
        else if (QueueUntil(i, pugi::xml_node()))
            QueueText(std::string(i, '\t') + "</" + element.name() + ">\n");
        m_vecOpen.pop_back();
        if (i > 0)
        {
            m_vecOpen[i - 1].done = element;
            m_vecOpen[i - 1].after = pugi::xml_node();
        }
    }

    pugi::xml_document& m_doc;
    LumGzipWorker m_worker;
    WorkerXmlWriter m_writer;  // the printer's
    pugi::xml_document m_scratch;
    std::vector<SOpen> m_vecOpen;            // root .. the latest receiver at the last hand-over
    std::vector<pugi::xml_node> m_vecChain;  // scratch
    pugi::xml_node m_checked;                // known fine to receive children
    bool m_bCheckedAttribute = false;        // ... and attributes
    // The latest element found fine to receive a child since the last hand-over: it stays
    // so until the next one, which alone queues text (the receiver and its ancestors open).
    pugi::xml_node m_receiver;
    size_t m_nAppends = 0;
    bool m_bStarted = false;  // the threads run from the first hand-over
    bool m_bBroken = false;

    std::vector<SPrint> m_vecBatch;  // being queued
    std::thread m_printer;
    std::mutex m_mutex;
    std::condition_variable m_cvWork;
    std::deque<std::vector<SPrint>> m_queue;
    bool m_bEnd = false;
    bool m_bStop = false;
};

} // namespace

class LumXMLInterfaceDef
{
public:
    explicit LumXMLInterfaceDef(LumMasterXMLInterface* pOwner) : m_pOwner(pOwner) {}

    void Clear()
    {
        m_pAhead.reset();
        m_doc.reset();
        m_text.clear();
        m_cursor = m_root = m_bookmark = pugi::xml_node();
        m_bView = false;
    }

    pugi::xml_node Top() const { return m_bookmark ? m_bookmark : m_root; }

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
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
        {
            m_sError = "cannot open " + path + ": " + ErrnoText(errno);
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
            const unsigned nWant = static_cast<unsigned>(std::min<size_t>(kReadBlock, m_text.capacity() - nHave));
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

    pugi::xml_node NewChild(LumXMLName name)
    {
        if (!m_root || m_bView || IsEmpty(name) || m_cursor.type() != pugi::node_element)
            return pugi::xml_node();
        if (m_pAhead)
            m_pAhead->BeforeWrite(m_cursor, false);
        return m_cursor.append_child(name.c_str());
    }

    bool WriteChildText(LumXMLName name, const char* pszText, size_t nLength)
    {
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
        if (!m_root || m_bView || IsEmpty(name) || m_cursor.type() != pugi::node_element)
            return false;
        if (m_pAhead)
            m_pAhead->BeforeWrite(m_cursor, true);
        return m_cursor.append_attribute(name.c_str()).set_value(pszValue);
    }

    // The child element, or null; pszText its text ("" when it has none).
    pugi::xml_node Child(LumXMLName name) const
    {
        return m_root ? m_cursor.child(name.c_str()) : pugi::xml_node();
    }
    pugi::xml_attribute Attribute(LumXMLName name) const
    {
        return m_root ? m_cursor.attribute(name.c_str()) : pugi::xml_attribute();
    }

    LumMasterXMLInterface* m_pOwner;
    pugi::xml_document m_doc;
    CTextBuffer m_text;  // the loaded text the document points into
    pugi::xml_node m_cursor;
    pugi::xml_node m_root;
    pugi::xml_node m_bookmark;
    std::string m_sError;
    size_t m_nMaxTextBytes = LumMasterXMLInterface::kDefaultMaxTextBytes;
    // The text compressed ahead of SaveFile, if any; declared after m_doc, so it ends first.
    std::unique_ptr<CWriteAhead> m_pAhead;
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
    d.m_pAhead.reset();
    if (!d.m_root || d.m_bView)
        return;
    d.m_pAhead = std::make_unique<CWriteAhead>(d.m_doc);
}

bool LumMasterXMLInterface::IsCompressingAhead() const
{
    return Def().m_pAhead && !Def().m_pAhead->Broken();
}

bool LumMasterXMLInterface::SaveFile(const std::string& path, bool bCompress)
{
    LumXMLInterfaceDef& d = Def();
    d.m_sError.clear();
    // Ends the worker on every way out.
    const std::unique_ptr<CWriteAhead> pAhead = std::move(d.m_pAhead);
    // A view holds a node of another object's document, not a document of its own.
    if (!d.m_root || d.m_bView)
    {
        d.m_sError = "there is no document to save";
        return false;
    }
    LumSaveFile file;
    if (!file.Open(path))
    {
        d.m_sError = file.GetError();
        return false;
    }
    bool bOk = true;
    std::string compressed;
    if (bCompress && pAhead && pAhead->Finish(compressed))
        bOk = file.Write(compressed.data(), compressed.size());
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
    return static_cast<bool>(Def().m_root);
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
    if (!Def().m_root)
        return false;
    Def().m_cursor = Def().Top();
    return true;
}

bool LumMasterXMLInterface::GoToParent()
{
    LumXMLInterfaceDef& d = Def();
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
    const pugi::xml_node child = d.m_root ? d.m_cursor.first_child() : pugi::xml_node();
    if (!child)
        return false;
    d.m_cursor = child;
    return true;
}

bool LumMasterXMLInterface::GoToNextSibling()
{
    LumXMLInterfaceDef& d = Def();
    const pugi::xml_node next =
        d.m_root && !(d.m_bView && d.m_cursor == d.m_root) ? d.m_cursor.next_sibling() : pugi::xml_node();
    if (!next)
        return false;
    d.m_cursor = next;
    return true;
}

bool LumMasterXMLInterface::GoToChild(LumXMLName name)
{
    LumXMLInterfaceDef& d = Def();
    const pugi::xml_node child = d.Child(name);
    if (!child)
        return false;
    d.m_cursor = child;
    return true;
}

bool LumMasterXMLInterface::AddChild(LumXMLName name)
{
    LumXMLInterfaceDef& d = Def();
    const pugi::xml_node child = d.NewChild(name);
    if (!child)
        return false;
    d.m_cursor = child;
    if (d.m_pAhead)
        d.m_pAhead->Appended(child);
    return true;
}

void LumMasterXMLInterface::SetBookmark()
{
    if (!Def().m_bookmark)
        Def().m_bookmark = Def().m_cursor;
}

void LumMasterXMLInterface::ReturnToBookmark()
{
    if (Def().m_bookmark)
    {
        Def().m_cursor = Def().m_bookmark;
        Def().m_bookmark = pugi::xml_node();
    }
}

std::string LumMasterXMLInterface::GetTopName() const
{
    return Def().m_root ? Def().Top().name() : "";
}

std::string LumMasterXMLInterface::GetElementName() const
{
    return Def().m_root ? Def().m_cursor.name() : "";
}

const void* LumMasterXMLInterface::GetCursorNode() const
{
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
    return Def().m_root && std::strcmp(Def().m_cursor.name(), pszName) == 0;
}

std::string LumMasterXMLInterface::GetElementText() const
{
    return Def().m_root ? Def().m_cursor.text().get() : "";
}

bool LumMasterXMLInterface::TextBool(const char* pszText, bool bDefault)
{
    return pszText != nullptr ? EqualsTrueIgnoringCase(pszText) : bDefault;
}

int LumMasterXMLInterface::TextInt(const char* pszText, int nDefault)
{
    return pszText != nullptr ? LumToInt(pszText) : nDefault;
}

float LumMasterXMLInterface::TextFloat(const char* pszText, float fDefault)
{
    float f = 0.0f;
    return pszText != nullptr ? (LumParseFloat(pszText, f) ? f : 0.0f) : fDefault;
}

double LumMasterXMLInterface::TextDouble(const char* pszText, double dDefault)
{
    return pszText != nullptr ? LumToDouble(pszText) : dDefault;
}

void LumMasterXMLInterface::FindChildTexts(const char* const* apszNames, size_t nCount, const char** apszTexts) const
{
    std::fill(apszTexts, apszTexts + nCount, nullptr);
    if (!Def().m_root)
        return;
    size_t nLeft = nCount;
    for (pugi::xml_node x = Def().m_cursor.first_child(); x && nLeft > 0; x = x.next_sibling())
    {
        const char* pszName = x.name();
        if (*pszName == 0)
            continue;
        for (size_t k = 0; k < nCount; ++k)
            if (apszTexts[k] == nullptr && *pszName == *apszNames[k] && std::strcmp(pszName, apszNames[k]) == 0)
            {
                apszTexts[k] = x.text().get();
                --nLeft;
            }
    }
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
    return Def().WriteChildText(name, LumPrintFloatExact(fValue));
}

bool LumMasterXMLInterface::WriteChildDouble(LumXMLName name, double dValue)
{
    return Def().WriteChildText(name, LumPrintRealExact(dValue));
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
