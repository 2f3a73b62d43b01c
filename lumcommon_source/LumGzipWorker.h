#pragma once
// A gzip stream deflated on a worker thread: the owner hands text over in pieces of any size,
// the worker compresses it into memory, and Finish returns the gzip bytes. zlib's default
// level, window and plain header, as its gzip writer makes: the bytes are the same as one
// deflate of the whole text, whatever the pieces and whatever the thread timing.
//
// The owner's pieces go through a small bounded queue of blocks, so Put waits when the worker
// falls behind and memory stays bounded by the queue plus the compressed output.
// One thread at a time hands text over (it may pass to another thread between calls, with a
// join or a lock between them); the worker thread lives from Start to Finish or Stop (or
// destruction) and is always joined before they return.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct z_stream_s;

// Runs deflate with nFlush until it wants more input (with Z_FINISH: until the stream ends),
// passing each piece of output through scratch to sink. False when deflate or sink fails.
bool LumDeflatePump(z_stream_s& stream, std::vector<unsigned char>& scratch, int nFlush,
                    const std::function<bool(const unsigned char*, size_t)>& sink);

class LumGzipWorker
{
public:
    LumGzipWorker();
    LumGzipWorker(const LumGzipWorker&) = delete;
    LumGzipWorker& operator=(const LumGzipWorker&) = delete;
    // Stop.
    ~LumGzipWorker();

    // Sets up the stream and starts the worker; false (nothing running) when zlib or the
    // thread cannot be started.
    bool Start();
    // Appends text to the stream. Nothing once the stream failed or was stopped.
    void Put(const void* pData, size_t nBytes);
    // Ends the stream, waits for the worker and moves the gzip bytes into out. False (out
    // empty) when compressing failed or memory ran out at any point, or after Stop.
    bool Finish(std::string& out);
    // Abandons the stream and waits for the worker; the output is dropped.
    void Stop();

private:
    void Run();
    void Hand(bool bEnd);
    bool Deflate(const std::string& block, bool bEnd);

    struct SZStream;
    std::unique_ptr<SZStream> m_pZ;
    std::mutex m_mutex;
    std::condition_variable m_cvWork;
    std::condition_variable m_cvRoom;
    std::deque<std::string> m_queue;     // full blocks, oldest first
    std::vector<std::string> m_vecFree;  // emptied blocks for reuse
    std::string m_sBlock;                // the block being filled (owner thread)
    std::string m_sOut;                  // the gzip bytes (worker thread until joined)
    std::vector<unsigned char> m_vecScratch;
    std::thread m_thread;
    bool m_bEnd = false;     // no more blocks will come
    bool m_bStop = false;    // drop everything
    bool m_bFailed = false;  // sticky, either side
    bool m_bRunning = false;
};
