// Standard output, where every result of pzk goes, checked in one place: a
// result that did not reach it must not pass for one. stdio keeps the error
// flag of every failed write through it; bytes written past stdio (cat's,
// which go to the descriptor or the handle) tell their failure here.
#ifndef PZK_COMPANION_STANDARD_OUTPUT_H
#define PZK_COMPANION_STANDARD_OUTPUT_H

// A write to standard output past stdio failed.
void NoteOutputFailed();

// Flushes and closes standard output, after the last write to it; false
// when that or any write before failed.
bool FinishOutput();

#endif
