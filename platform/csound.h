// Sound device: which output the sound library opens for a speaker that was
// given no driver of its own. Called by yssCreateDefaultDriver only.
#pragma once

// The output as a choice of the form the host reads from VOSTREL_SOUND:
// "oss[:<device>]", "wav:<file>", "null" or "fail". The console answers "oss"
// (its OSS device "/dev/dsp"); the host answers VOSTREL_SOUND, or null when it
// is unset (the library then uses "/dev/dsp" when it opens, else no output).
const char* ycSndDefaultOutput();
