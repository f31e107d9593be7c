// How the process ends, and the outputs the user asked for (pictures, the
// input recording, the sound file). An output that could not be written, or
// a device that did not open, turns a clean end into a failing one.
// How the files themselves are written: coutput.h.
// Callers: the device back ends and the sound library (ycExitFailed, from
// any thread), the host's button-loop service (ycExitHasFailed: it ends the
// run at once), main (ycExitReset before the run, ycExitStatus after it).
#pragma once

void ycExitFailed();
bool ycExitHasFailed();
void ycExitReset();
// The status main returns: the application's, or 1 when that is 0 and
// something failed.
int ycExitStatus(int status);

// SIGXFSZ and SIGPIPE ignored (true) for the run, so that a write past the
// file size limit (ulimit -f) fails with EFBIG, and one to a pipe or FIFO
// whose reader has gone (stderr piped into `head`, a sound FIFO) with EPIPE,
// and is told like any failed write (or, on stderr, dropped), instead of
// ending the process at once with its files cut short, its game unsaved and
// nothing said; false gives back the dispositions the process started with,
// before main hands the process over to another program or returns.
void ycExitIgnoreWriteSignals(bool ignore);
