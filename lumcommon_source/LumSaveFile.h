#pragma once
// Safe replacement of a file: the data goes to a new temporary file beside the target, which
// is renamed over the target only after every write, the flush to disk and the close
// succeeded. Until Commit succeeds the target stays as it was; a writer discarded or destroyed
// without Commit removes its temporary file. A symbolic link is followed: the file it points
// to is replaced. An existing target keeps its permission bits.
// One owner, one thread; independent objects may run on different threads.
#include <cstddef>
#include <cstdio>
#include <string>

class LumSaveFile
{
public:
    LumSaveFile() = default;
    LumSaveFile(const LumSaveFile&) = delete;
    LumSaveFile& operator=(const LumSaveFile&) = delete;
    // Discards an uncommitted file.
    ~LumSaveFile();

    // Creates the temporary file for path (a byte string, as the C library takes it). Discards
    // an earlier uncommitted file first. False, with GetError set, when the target is not a
    // regular file or the temporary file cannot be created.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_pFile != nullptr; }

    // Appends bytes (buffered). False when the file is not open or any write so far failed;
    // a failure is sticky and makes Commit fail.
    bool Write(const void* pData, size_t nBytes);

    // Flushes, syncs and closes the temporary file and renames it over the target. False, with
    // GetError set, when anything failed; the target is then unchanged and the temporary file
    // removed. Not open: false.
    bool Commit();
    // Closes and removes the temporary file; the target is untouched.
    void Discard();

    // Why the last Open, Write or Commit failed ("" when nothing failed).
    const std::string& GetError() const { return m_sError; }
    // The path being replaced (after following a symbolic link).
    const std::string& GetTarget() const { return m_sTarget; }
    // The temporary file while open (for writers that open the file by name themselves and
    // leave this object's stream unwritten); empty otherwise.
    const std::string& GetTempPath() const { return m_sTemp; }

private:
    void Fail(const char* pszWhat, int nErrno);

    std::string m_sTarget;
    std::string m_sTemp;
    std::string m_sError;
    FILE* m_pFile = nullptr;
    bool m_bFailed = false;
};

// Why a new file at path could not be written, as far as its folder tells: "the folder \"d\"
// does not exist", "... is not a folder", "... is not writable", "the disk holding \"d\" is
// full"; "" when none of these holds.
std::string LumDescribeWriteProblem(const std::string& path);
