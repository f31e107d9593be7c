// How the process ends. An output the user asked for (a picture, the input
// recording, the sound file) that could not be written, or a device that did
// not open, turns a clean end into a failing one. Callers: the device back
// ends and the sound library's file driver (ycExitFailed, from any thread),
// the host's button-loop service (ycExitHasFailed: it ends the run at once),
// main (ycExitReset before the run, ycExitStatus after it).
#pragma once

void ycExitFailed();
bool ycExitHasFailed();
void ycExitReset();
// The status main returns: the application's, or 1 when that is 0 and
// something failed.
int ycExitStatus(int status);
