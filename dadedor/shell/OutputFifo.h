#pragma once
// The program's side of the console launcher's FIFO. SylvaformConsole makes a FIFO named
// "<pid>cout" after this process's id, in $XDG_RUNTIME_DIR (an absolute path), else in
// /tmp/sylvaform-<uid>, and reads it while this process runs.

// Makes that FIFO this process's standard output when it is there: a FIFO owned by this user
// (not a symlink, nothing else) that a reader holds open. The open is non-blocking, so it
// never waits for a reader; the descriptor is then switched back to blocking writes, standard
// output becomes line-buffered (messages show as they come) and SIGPIPE is ignored, so that a
// launcher closed with its terminal makes writes fail instead of ending the program. Otherwise
// standard output stays as it was. Call it first in main, before anything is printed.
// Returns true when standard output is the FIFO now.
bool OpenOutputFifo();
