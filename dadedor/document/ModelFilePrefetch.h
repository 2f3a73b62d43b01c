#pragma once
// A model file read and parsed on a thread of its own while the program starts, so that the
// first load of that file (CTreeDocument::Load) starts from the parsed text. The load takes
// it only when the file is still the one that was read; otherwise it reads the file itself.
#include <memory>
#include <string>

class LumMasterXMLInterface;

class CModelFilePrefetch
{
public:
    // Starts reading path (an empty path reads nothing). One prefetch at a time: a second one
    // reads nothing.
    explicit CModelFilePrefetch(const std::string& path);
    // Waits for the reading thread and drops what no load took.
    ~CModelFilePrefetch();
    CModelFilePrefetch(const CModelFilePrefetch&) = delete;
    CModelFilePrefetch& operator=(const CModelFilePrefetch&) = delete;

    // For a load of path: the file as LumMasterXMLInterface::LoadFile read it, or null when
    // nothing was read ahead for path, the read failed, or the file changed since. The first
    // call of any path ends the prefetch (what it holds is freed). Waits for the reading
    // thread. Call from the thread that made the prefetch.
    static std::unique_ptr<LumMasterXMLInterface> Take(const std::string& path);

private:
    struct SState;
    std::unique_ptr<SState> m_pState;
};
