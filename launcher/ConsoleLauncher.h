#pragma once
// The console launcher: started from a terminal with the program's arguments, it starts
// SylvaformDadedor from its own folder with the same arguments, copies everything the program
// writes to its standard output into the terminal and ends with the program's exit code.
//
// The two processes meet through the argument vector, the exit code and one FIFO named after
// the program's process id ("<folder>/<pid>cout"); the program opens that FIFO at start-up and
// makes it its standard output. The launcher makes the FIFO before the program runs and removes
// it after the program has ended. Plain C++ and POSIX; nothing here is shared with the program.
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

// The program the launcher starts, found in the launcher's own folder.
inline constexpr char kLauncherChildName[] = "SylvaformDadedor";
inline constexpr char kErrorNoProcess[] = "ERROR: Could not create process.";
inline constexpr char kErrorNoPipe[] = "ERROR: Could not create named pipes.";

// The folder that holds the FIFO: pszRuntimeDir when it is set to an absolute path (the
// caller passes $XDG_RUNTIME_DIR), else fallback, which is made with mode 0700 when missing
// and must be a directory of this user (not a symlink) that others cannot enter; a fallback
// of ours with a wider mode is narrowed to 0700. Empty when no folder can be used.
std::string FifoFolder(const char* pszRuntimeDir, const std::string& fallback);
// "/tmp/sylvaform-<uid>".
std::string DefaultFifoFallback();
// "<folder>/<pid>cout".
std::string FormatPipeName(const std::string& folder, pid_t pid);
// The Calling line's text: the path and the arguments separated by blanks, a word that holds a
// blank or a tab (or is empty) in double quotes. For display only; the program gets the
// arguments as a vector.
std::string FormatCommandLine(const std::string& path, const std::vector<std::string>& args);
// The exit code for a waitpid status: the program's own code, 128 + the signal number when a
// signal ended it.
int ExitCodeOfStatus(int status);

// One run's FIFO and relay thread. Not copyable; the destructor stops the relay and removes a
// FIFO this object made.
class CConsoleRelay
{
public:
    explicit CConsoleRelay(std::string folder);
    ~CConsoleRelay();
    CConsoleRelay(const CConsoleRelay&) = delete;
    CConsoleRelay& operator=(const CConsoleRelay&) = delete;

    // Makes the FIFO for that process id (mode 0600) and opens its read end, so that the
    // program's non-blocking open for writing finds a reader. False when the folder is empty,
    // the path already exists (whatever it is: it is never reused or removed) or the system
    // refuses.
    bool CreateOutputPipe(pid_t pid);
    // Starts PipeReaderThread; the FIFO must be open.
    bool StartPipeReader();
    // Tells the relay that the program has ended: it copies what the FIFO still holds and
    // ends. Returns when the relay has written everything (joins it).
    void StopPipeReader();
    // Closes and removes the FIFO (only one this object made).
    void ClosePipe();
    // The FIFO's path once made, else empty.
    const std::string& GetPipePath() const { return m_sPipePath; }

private:
    // Copies the FIFO to standard output in chunks as they come. When standard output fails
    // (a closed pipe, a full disk) it goes on reading and drops the bytes, so that the program
    // never stalls on a full FIFO.
    void PipeReaderThread();
    // Writes all bytes unless standard output fails; false then.
    static bool WriteAll(const char* p, size_t n);

    std::string m_sFolder;
    std::string m_sPipePath;
    int m_nPipe = -1;
    int m_aWake[2] = {-1, -1};
    std::thread m_relay;
};

// The launcher's whole run, from its own argument vector: prints "Calling <command line>",
// starts the program suspended (it waits for one byte on a pipe before it execs), makes the
// FIFO for its process id, starts the relay, releases the program, waits for it, lets the relay
// drain the FIFO, removes the FIFO and returns the program's exit code. 1 with kErrorNoProcess
// or kErrorNoPipe on standard error when the launcher itself fails.
int LauncherMain(int argc, char** argv);
