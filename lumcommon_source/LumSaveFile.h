#pragma once
// Safe replacement of a file: the data goes to a new temporary file beside the target, which
// is renamed over the target only after every write, the flush to disk and the close
// succeeded. Until Commit succeeds the target stays as it was; a writer discarded or destroyed
// without Commit removes its temporary file. A symbolic link is followed: the file it points
// to is replaced. An existing target keeps its permission bits.
// Temporary files are named "<target>.<8 letters or digits>.tmp" and locked while written;
// Open removes unlocked ones of the same target (left by a killed writer), and
// LumRemoveSaveFileTemporaries removes the live ones from a signal handler.
// One owner, one thread; independent objects may run on different threads.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

class LumSaveFileGroup;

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
    // Moves the write position (as fseeko: SEEK_SET, SEEK_CUR, SEEK_END; a gap past the end
    // reads as zeros), for writers that go back to fill in offsets. False when the file is not
    // open or any write so far failed; a failure is sticky, as a write's.
    bool Seek(long long nOffset, int nWhence);
    // The write position; -1 when the file is not open or it cannot be told.
    long long Tell() const;

    // Flushes, syncs and closes the temporary file and renames it over the target. False, with
    // GetError set, when anything failed; the target is then unchanged and the temporary file
    // removed. Not open: false.
    bool Commit();
    // Closes and removes the temporary file; the target is untouched.
    void Discard();

    // Makes the file a member of pGroup (null: none), before Open. A member's Commit finishes
    // the file (flush, sync, close) and hands it to the group, which puts it in place only
    // with all the others (LumSaveFileGroup::CommitAll); a member's failure is also noted in
    // the group. The group must outlive the file's Commit or Discard.
    void JoinGroup(LumSaveFileGroup* pGroup) { m_pGroup = pGroup; }

    // Why the last Open, Write or Commit failed ("" when nothing failed).
    const std::string& GetError() const { return m_sError; }
    // The path being replaced (after following a symbolic link).
    const std::string& GetTarget() const { return m_sTarget; }
    // The temporary file while open (for writers that open the file by name themselves and
    // leave this object's stream unwritten); empty otherwise.
    const std::string& GetTempPath() const { return m_sTemp; }

private:
    void Fail(const char* pszWhat, int nErrno);
    void ReleaseTemp(bool bRemove);

    std::string m_sTarget;
    std::string m_sTemp;
    std::string m_sError;
    FILE* m_pFile = nullptr;
    bool m_bFailed = false;
    LumSaveFileGroup* m_pGroup = nullptr;
    int m_nSlot = -1;  // the temporary file's entry for LumRemoveSaveFileTemporaries
};

// Files replaced together (the mesh, material and texture files of one export): each member's
// finished temporary file is renamed over its target only by CommitAll, once every member is
// complete. Destroyed or discarded without CommitAll, the group removes the finished files and
// every target stays as it was. One thread.
//
// The renames are several steps, so a set of two or more files is first written down in a
// journal beside its last member ("<target>.<8 letters or digits>.commit"), complete and on
// disk before the first rename and removed after the last. A process killed in between leaves
// the journal: the next LumSaveFile::Open in that folder (the next export or save there)
// finishes the renames it lists before anything else; a journal left incomplete is dropped
// with its temporary files, the targets untouched. So once the next writer has opened its
// first file, the folder holds the whole earlier set or the whole new one; between a kill and
// that, a reader can see new members beside old ones, with the journal. A signal handler
// calling LumRemoveSaveFileTemporaries finishes a set whose journal is complete.
class LumSaveFileGroup
{
public:
    LumSaveFileGroup() = default;
    LumSaveFileGroup(const LumSaveFileGroup&) = delete;
    LumSaveFileGroup& operator=(const LumSaveFileGroup&) = delete;
    ~LumSaveFileGroup();

    // Renames the finished files over their targets, in the order they were finished. False,
    // with GetError set, when a member failed before (nothing is replaced), the journal cannot
    // be written (nothing is replaced) or a rename fails (the others are still renamed and the
    // journal stays, so that the next writer in the folder tries the rest again).
    bool CommitAll();
    // Removes every finished file; the targets are untouched.
    void DiscardAll();
    // The first failure of a member or of CommitAll ("" when none).
    const std::string& GetError() const { return m_sError; }
    // Keeps the first failure; for members that write their files by other means.
    void NoteError(const std::string& text);
    // Targets of the files finished so far.
    std::vector<std::string> GetTargets() const;

private:
    friend class LumSaveFile;
    // Writes the set's journal beside the last member (see LumSaveFile.cpp); false, with the
    // error noted, when it cannot be written whole.
    bool WriteJournal(std::string& journal, int& nFd, int& nSlot);
    struct SFinished
    {
        std::string m_sTemp;
        std::string m_sTarget;
        int m_nFd = -1;   // kept open: the lock marks the file as live
        int m_nSlot = -1;
    };
    std::vector<SFinished> m_vFinished;
    std::string m_sError;
};

// Removes the temporary file of every LumSaveFile and LumSaveFileGroup of the process that is
// neither committed nor discarded, and finishes the renames of a group in CommitAll whose
// journal is complete. Async-signal-safe (for handlers of SIGINT and SIGTERM).
void LumRemoveSaveFileTemporaries();

// Why a new file at path could not be written, as far as its folder tells: "the folder \"d\"
// does not exist", "... is not a folder", "... is not writable", "the disk holding \"d\" is
// full"; "" when none of these holds.
std::string LumDescribeWriteProblem(const std::string& path);
