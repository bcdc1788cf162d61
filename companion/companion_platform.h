// What differs between the systems for pzk alone (the tools' own platform
// interface is model/system/platform.h). One implementation file per system.
#ifndef PZK_COMPANION_COMPANION_PLATFORM_H
#define PZK_COMPANION_COMPANION_PLATFORM_H

#include <string>
#include <vector>

// Standard output takes bytes as they are, with no line-end translation.
void SetOutputToBytes();

// A reader of standard output that goes away (a closed pipe) makes the
// writes fail, as any other failed write does, instead of ending pzk
// before it can tell.
void LetClosedOutputFail();

// True when standard error is a terminal or console, where a progress
// line can be redrawn.
bool ErrorIsTerminal();

// True when standard output is a terminal or console.
bool OutputIsTerminal();

// The number of the system's ANSI code page, in which stored names are
// read; 0 where names stay bytes.
unsigned ReadSystemCodePage();

// The names in the folder `path`, without "." and "..", as the extractor's
// names are spelled (on Windows in the ANSI code page). False when the
// folder cannot be read.
bool ListFolderNames(const char* path, std::vector<std::string>* names);

#endif
