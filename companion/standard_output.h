// Standard output, where every result of pzk goes, checked in one place: a
// result that did not reach it must not pass for one. stdio keeps the error
// flag of every failed write through it, looked at here where the stream is
// finished; bytes written past stdio (cat's, which go to the descriptor or
// the handle) return their failure to the command line
// (kOutputNotWritten).
#ifndef PZK_COMPANION_STANDARD_OUTPUT_H
#define PZK_COMPANION_STANDARD_OUTPUT_H

// Flushes and closes standard output, after the last write to it; false
// when that or any write through stdio before failed.
bool FinishOutput();

#endif
