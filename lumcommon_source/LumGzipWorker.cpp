/*
 * Compresses text to gzip on a second thread, with the owner filling blocks and the worker
 * deflating them in queue order. Put fills a block and passes it to Hand, which queues it for Run;
 * Run calls Deflate and gives the emptied block back for reuse. The mutex guards the queue, the
 * free list and the end, stop and failed flags, while the block being filled belongs to the owner
 * and the output to the worker until the join. An object carries one stream: Start, any number of
 * Put calls, then Finish or Stop.
 */
#include "lumcommon_source/LumGzipWorker.h"

#include <cstring>
#include <new>
#include <system_error>

#include <zlib.h>

namespace {

constexpr size_t kBlockBytes = 0x10000;
constexpr size_t kQueueBlocks = 8;

} // namespace

// The caller sets next_in and avail_in first, and scratch must not be empty, since its size is the
// room offered to deflate.
bool LumDeflatePump(z_stream_s& stream, std::vector<unsigned char>& scratch, int nFlush,
                    const std::function<bool(const unsigned char*, size_t)>& sink)
{
    for (;;)
    {
        stream.next_out = scratch.data();
        stream.avail_out = static_cast<uInt>(scratch.size());
        const int nResult = deflate(&stream, nFlush);
        if (nResult == Z_STREAM_ERROR)
            return false;
        const size_t nHave = scratch.size() - stream.avail_out;
        if (nHave > 0 && !sink(scratch.data(), nHave))
            return false;
        // A completely filled scratch may mean more output is pending, so deflate runs again; if
        // nothing was left, that extra call yields no bytes and ends the loop.
        if (nFlush == Z_FINISH ? nResult == Z_STREAM_END : stream.avail_out != 0)
            return true;
    }
}

struct LumGzipWorker::SZStream
{
    z_stream stream;
    bool bInit = false;
};

LumGzipWorker::LumGzipWorker() : m_pZ(new SZStream) {}

LumGzipWorker::~LumGzipWorker()
{
    Stop();
    if (m_pZ->bInit)
        deflateEnd(&m_pZ->stream);
}

bool LumGzipWorker::Start()
{
    // bInit stays set after Finish, Stop or a failed thread start, so a second Start answers
    // false.
    if (m_bRunning || m_pZ->bInit)
        return false;
    // Zeroed allocator fields make zlib use its own allocation functions.
    std::memset(&m_pZ->stream, 0, sizeof(m_pZ->stream));
    // 15 is the largest window; adding 16 asks zlib for a gzip header and trailer instead of its
    // own.
    if (deflateInit2(&m_pZ->stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    m_pZ->bInit = true;
    try
    {
        m_sBlock.reserve(kBlockBytes);
        m_vecScratch.resize(kBlockBytes);
        m_thread = std::thread(&LumGzipWorker::Run, this);
    }
    catch (const std::exception&)
    {
        return false;
    }
    m_bRunning = true;
    return true;
}

void LumGzipWorker::Put(const void* pData, size_t nBytes)
{
    if (!m_bRunning)
        return;
    const char* p = static_cast<const char*>(pData);
    // From an empty block, 100000 bytes hand over one block of 65536 and leave 34464 waiting for
    // the next Put or Finish.
    while (nBytes > 0)
    {
        const size_t nRoom = kBlockBytes - m_sBlock.size();
        const size_t nTake = nBytes < nRoom ? nBytes : nRoom;
        m_sBlock.append(p, nTake);
        p += nTake;
        nBytes -= nTake;
        if (m_sBlock.size() == kBlockBytes)
            Hand(false);
    }
}

// Queues the block being filled (waiting for room) and takes an empty one.
void LumGzipWorker::Hand(bool bEnd)
{
    std::string next;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Failure and stop also end the wait, because a full queue might otherwise never gain
        // room.
        m_cvRoom.wait(lock, [this] { return m_queue.size() < kQueueBlocks || m_bFailed || m_bStop; });
        if (m_bFailed || m_bStop)
            m_sBlock.clear();
        else
            m_queue.push_back(std::move(m_sBlock));
        if (bEnd)
            m_bEnd = true;
        if (!m_vecFree.empty())
        {
            next = std::move(m_vecFree.back());
            m_vecFree.pop_back();
        }
    }
    m_cvWork.notify_one();
    if (bEnd)
        return;
    try
    {
        next.reserve(kBlockBytes);
    }
    catch (const std::bad_alloc&)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bFailed = true;
    }
    m_sBlock = std::move(next);
    m_sBlock.clear();
}

void LumGzipWorker::Run()
{
    for (;;)
    {
        std::string block;
        bool bEnd = false;
        bool bFailed = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cvWork.wait(lock, [this] { return m_bStop || m_bEnd || !m_queue.empty(); });
            if (m_bStop)
                return;
            if (!m_queue.empty())
            {
                block = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // Only the block that empties the queue after the end mark finishes the stream: with
            // three blocks left, the first two are deflated without it.
            bEnd = m_bEnd && m_queue.empty();
            bFailed = m_bFailed;
        }
        // Runs outside the lock, so the owner can queue blocks meanwhile. After a failure blocks
        // are still taken but no longer deflated.
        const bool bOk = !bFailed && Deflate(block, bEnd);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!bOk)
                m_bFailed = true;
            block.clear();
            m_vecFree.push_back(std::move(block));
        }
        m_cvRoom.notify_one();
        if (bEnd)
            return;
    }
}

// Feeds one block to deflate (and ends the stream when bEnd), appending what comes out.
bool LumGzipWorker::Deflate(const std::string& block, bool bEnd)
{
    z_stream& s = m_pZ->stream;
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
    s.avail_in = static_cast<uInt>(block.size());
    const auto append = [this](const unsigned char* p, size_t n) {
        try
        {
            m_sOut.append(reinterpret_cast<const char*>(p), n);
            return true;
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
    };
    if (!block.empty() && !LumDeflatePump(s, m_vecScratch, Z_NO_FLUSH, append))
        return false;
    return !bEnd || LumDeflatePump(s, m_vecScratch, Z_FINISH, append);
}

bool LumGzipWorker::Finish(std::string& out)
{
    out.clear();
    if (!m_bRunning)
        return false;
    Hand(true);
    // After the join the flags and the output can be read without the lock.
    m_thread.join();
    m_bRunning = false;
    if (m_bFailed || m_bStop)
        return false;
    out = std::move(m_sOut);
    m_sOut.clear();
    return true;
}

void LumGzipWorker::Stop()
{
    if (!m_bRunning)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The worker sees this before taking another block; one already being deflated is
        // completed first.
        m_bStop = true;
    }
    m_cvWork.notify_one();
    m_cvRoom.notify_one();
    m_thread.join();
    m_bRunning = false;
    m_sOut.clear();
}
