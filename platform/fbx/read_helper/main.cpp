// SylvaformFbxRead: the program's trial read of an untrusted FBX file. assimp may abort the
// process (its assertions) or overflow the stack on a damaged file; run here, that ends only
// this helper. Standard input: the file's bytes; the argument: the format hint. Exit code 0
// when assimp reads the bytes, 2 with one line on standard output when it refuses them; any
// other end (a signal, a failed allocation) means the file must not be read in the program.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/fbx/FbxImport.h"

namespace
{
struct SJob
{
    std::string m_sBytes;
    std::string m_sHint;
    std::string m_sError;
    bool m_bRead = false;
};

void* Run(void* pArgument)
{
    SJob& job = *static_cast<SJob*>(pArgument);
    Assimp::Importer importer;
    job.m_bRead = fbx::ImportBytes(importer, job.m_sBytes, job.m_sHint) != nullptr;
    if (!job.m_bRead)
        job.m_sError = importer.GetErrorString();
    return nullptr;
}

// Without the sanitizers' reserved shadow memory, the address space is bounded so that a file
// that asks assimp for a huge allocation fails here.
void LimitAddressSpace()
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return;
#endif
#endif
    const rlim_t uiLimit = static_cast<rlim_t>(8) << 30;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > uiLimit))
    {
        limit.rlim_cur = uiLimit;
        setrlimit(RLIMIT_AS, &limit);
    }
#endif
}
}  // namespace

int main(int argc, char** argv)
{
    SJob job;
    job.m_sHint = argc > 1 ? argv[1] : "fbx";
    char buffer[1 << 16];
    ssize_t n;
    while ((n = read(0, buffer, sizeof buffer)) > 0)
        job.m_sBytes.append(buffer, static_cast<size_t>(n));
    if (n < 0)
        _exit(3);
    LimitAddressSpace();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, fbx::kHelperStackBytes);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, &Run, &job) != 0)
        _exit(3);
    pthread_join(thread, nullptr);
    if (!job.m_bRead)
    {
        for (char& c : job.m_sError)
            if (c == '\n' || c == '\r')
                c = ' ';
        std::printf("%s\n", job.m_sError.empty() ? "the file could not be read" : job.m_sError.c_str());
        std::fflush(stdout);
        _exit(2);
    }
    // _exit: the importer's scene is not torn down, and a leak checker's exit report cannot
    // change the answer.
    _exit(0);
}
