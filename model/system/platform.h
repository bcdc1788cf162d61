// What differs between the systems the tools run on. One implementation
// file per system; everything else is shared.
#ifndef PZK_MODEL_SYSTEM_PLATFORM_H
#define PZK_MODEL_SYSTEM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "model/buffers/path_buffer.h"

// --- Console ---------------------------------------------------------------

// True when standard input and standard output are both a terminal or
// console: only then does a user see the prompt and can press Enter. A
// script's pipe or file is left unread, and output sent to a file or a
// pipe is never followed by a wait that nobody sees.
bool ConsoleCanAnswer();

// Drops keys typed before the prompt, so that only a fresh Enter ends the wait.
void DiscardPendingInput();

// --- The process -------------------------------------------------------------

// Readies the process before anything is opened: a standard stream that was
// closed at the start is opened on the null device, so that no file of the
// tool can take its number (and the console text land in it); a file-size
// limit makes a write fail instead of ending the program.
void PrepareProcess();

// From here until ReleaseInterrupts, an interrupt (Ctrl+C, a termination
// request, a closed terminal) waits: a write in place is never cut by one.
// Released, a signal that came meanwhile ends the program as it asks.
void HoldInterrupts();
void ReleaseInterrupts();

// --- Folders that a tool works in --------------------------------------------

// A folder held open while a tool reads or writes the files in it. On POSIX
// systems every file below it is reached through its descriptor, so that a
// rename or a swap of the folder, or of any folder on the way, while the
// tool runs changes nothing of what is read or written; on Windows it is
// held without delete sharing, so that it cannot be renamed or replaced.
//
// A file of the folder is named to the calls below by its name inside the
// folder, NUL-terminated. A file that an archive or an order list names
// has its name in the bytes that the archive holds (on Windows, the ANSI
// code page's); the archive that a tool replaces has the user's (UTF-8 on
// Windows).
constexpr intptr_t kNoFolder = -1;
struct HeldFolder {
  intptr_t handle = kNoFolder;
#ifdef _WIN32
  // The folder's path with its separator, "" for a name given without a
  // folder: Windows reaches a file of the folder by this path joined with
  // the file's name.
  char path[kPathBufferSize] = {};
#endif
};

// Holds the folder path[0, folderEnd); a link there is followed, once,
// here. False when it is no folder (an empty path names none).
bool HoldFolder(const char* path, std::size_t folderEnd, HeldFolder* folder);

void ReleaseFolder(HeldFolder* folder);

// --- Files that are read ---------------------------------------------------

// Opens the regular file at `path` for reading as bytes. Anything else (no
// file, a folder, a FIFO, a device) gives nullptr, and opening never waits.
std::FILE* OpenForReading(const char* path);

// Opens the regular file `name` of the held `folder` for reading. A name
// that is a link, or is reached through one, is followed only while it
// stays inside the folder; anything else gives nullptr, as a missing file.
// The file's length at the open goes to `*size` when `size` is given.
std::FILE* OpenInFolder(const HeldFolder& folder, const char* name, int64_t* size);

// Length of the regular file that OpenInFolder would open, or -1.
int64_t MeasureInFolder(const HeldFolder& folder, const char* name);

// The same length, as cheaply as the system tells it, for a look at every
// file before the work: a plain name that is no link is not opened, so a
// file that OpenInFolder cannot open for want of permission may give its
// length. -1 for none, or for what is no regular file.
int64_t SizeInFolder(const HeldFolder& folder, const char* name);

// Reads up to `size` bytes at `offset` of the file open as `stream`,
// without using or moving the stream's position. Interrupted and partial
// reads are carried on. Returns the count read, fewer than `size` only at
// the end of the file, or -1 on a read error.
int64_t ReadAt(std::FILE* stream, int64_t offset, char* bytes, std::size_t size);

// Copies of up to this many bytes cost fewer calls through a buffer than
// inside the system; CopyBytes gets the larger ones.
constexpr int64_t kBufferedCopyLimit = 64 * 1024;

// How a copy ended.
enum class CopyResult { kCopied, kSourceFailed, kTargetFailed };

// Copies `size` bytes at `offset` of `source` to the current end of what
// has been written to `target` (what the target buffers is written first).
// Large copies go inside the system where it can (no byte enters the
// process); otherwise, and for small ones, through `buffer` (`bufferSize`
// bytes). kSourceFailed when a read fails or the source ends first,
// kTargetFailed when a write fails.
CopyResult CopyBytes(std::FILE* source, int64_t offset, std::FILE* target, int64_t size, char* buffer,
                     std::size_t bufferSize);

// Length in bytes of the file open as `stream`, or -1 when it cannot be told.
int64_t MeasureStream(std::FILE* stream);

// --- Files that are written ------------------------------------------------

// Creates one folder level. True when it was made or something stands at
// `path` already, which holding it as a folder then tells; false when no
// folder can be made there.
bool MakeFolder(const char* path);

// Creates, or truncates when it is a regular file, the file `name` of the
// held `folder` for writing as bytes. A link standing at that name is
// replaced by the new file, never written through, and a link on the way
// to it is not followed; anything else that stands there (a folder, a
// FIFO) gives nullptr. Opening never waits.
std::FILE* CreateInFolder(const HeldFolder& folder, const char* name);

// Opens the existing regular file `name` of the held `folder` for writing
// in place, without truncating it; a link there is not followed. nullptr
// when it cannot be.
std::FILE* OpenInFolderForRewriting(const HeldFolder& folder, const char* name);

// Removes the file `name` of the held `folder`. False when it cannot be
// removed.
bool RemoveInFolder(const HeldFolder& folder, const char* name);

// Writes what the stream buffers, then `size` bytes from `bytes` straight
// to its file, past the stream's buffer (stdio cannot be trusted to report
// a failed write of a large block). Interrupted and partial writes are
// carried on. False on a write error.
bool WriteAllBytes(std::FILE* stream, const char* bytes, std::size_t size);

// Writes all `size` bytes at `offset` of the file open as `stream`, over
// what is there, and leaves the stream's position where it was. False on
// failure; `*written`, when given, counts the bytes that did reach the file.
bool WriteAllBytesAt(std::FILE* stream, int64_t offset, const char* bytes, std::size_t size,
                     std::size_t* written = nullptr);

// Writes what `stream` buffers and asks the system to put the file's bytes
// on the disk. False when either fails.
bool FlushToDisk(std::FILE* stream);

// --- Replacing an archive --------------------------------------------------

// The file that a write to `path` would change: links followed to their
// final target. False when `path` is a link that leads nowhere, or the
// result does not fit `capacity`.
bool ResolveTarget(const char* path, char* resolved, std::size_t capacity);

// What stands at a target path.
struct TargetState {
  bool known;       // false when the system could not tell (an I/O error)
  bool exists;
  bool isRegular;   // a regular file (false for folders, FIFOs, devices)
  bool hasOtherNames;  // more than one hard link: a rename would split them
};
TargetState InspectTarget(const char* path);

// The temporary file is gone or has its final name: interrupts no longer
// remove anything. Removes it first when `remove` is set.
void ReleaseTemporaryFile(bool remove);

// The folder of the file that a write to `path` would change (links
// followed), held: every later step reaches that file, and a temporary
// file beside it, by its name below the held folder, so that a swap of the
// folder or of one above it changes nothing. `resolved` gets the file's
// path, and resolved + `*nameStart` is its name in the folder; `*followed`
// tells whether a link was followed to it. False when `path` leads
// nowhere, does not fit `capacity`, or its folder cannot be held.
bool HoldTargetFolder(const char* path, char* resolved, std::size_t capacity, std::size_t* nameStart,
                      HeldFolder* folder, bool* followed);

// True when `name` in the held folder `parent` is the held `folder` (a
// link there followed), as when nothing above `folder` was swapped since
// it was held. Always on Windows, where a held folder cannot be moved.
bool HoldsFolderAt(const HeldFolder& parent, const char* name, const HeldFolder& folder);

// True when `name` in the held `folder` (a link there followed) is the
// file open as `stream`. Always on Windows, as above.
bool NamesFileAt(const HeldFolder& folder, const char* name, std::FILE* stream);

// InspectTarget for the target `name` in the held `folder`; a link there is
// what stands there, not followed.
TargetState InspectInFolder(const HeldFolder& folder, const char* name);

// Opens the existing regular file, the target `name` in the held `folder`,
// for writing in place, without truncating it; a link there is not
// followed. nullptr when it cannot be.
std::FILE* OpenTargetForRewriting(const HeldFolder& folder, const char* name);

// Creates and opens for writing, as bytes, a new file in the held
// `folder`, named as the target `baseName` there followed by ".packing."
// and a unique suffix; its name goes to `createdName` (`capacity` bytes).
// It takes the permissions, and where the process may set them owner and
// group, of the file `baseName` when there is one. Until ReleaseTemporaryFile, an interrupt (Ctrl+C, a termination
// request, a closed terminal) removes it, through the folder, before the
// program ends as the signal would have ended it. Returns nullptr when no
// such file can be created.
std::FILE* CreateTemporaryInFolder(const HeldFolder& folder, const char* baseName, char* createdName,
                                   std::size_t capacity);

// Moves `source` over `target`, two names in the held `folder`, replacing
// an existing file in one step, and makes the change of the folder durable
// where the system allows.
bool ReplaceInFolder(const HeldFolder& folder, const char* source, const char* target);

// Creates a file without a name in the system's folder for temporary
// files, open for reading and writing as bytes: it goes away when closed,
// and with the process however it ends. nullptr when none can be made, or
// when a name it needed on the way could not be removed again.
std::FILE* CreateScratchFile();

// Makes sure the file open as `stream` has room on the disk for `length`
// bytes, without changing any byte it holds.
bool ReserveSpace(std::FILE* stream, int64_t length);

// Cuts or extends the file open as `stream` to `length` bytes.
bool SetLength(std::FILE* stream, int64_t length);

// Asks the system to start putting `length` bytes at `offset` of the file
// open as `stream` on the disk now, while more is written, so that the
// flush at the end has less to wait for. A hint only: the flush still
// tells whether the bytes are there.
void StartWriteBack(std::FILE* stream, int64_t offset, int64_t length);

// --- Names -----------------------------------------------------------------

// Makes `path` (a folder given as ".", "..", or ending in such a step) into
// the absolute path of that folder, by which its own name is known. False
// when it cannot be resolved or does not fit `capacity`.
bool ResolveFolder(const char* path, char* resolved, std::size_t capacity);

// Bytes free to an unprivileged writer on the file system that holds
// `path`, or -1 when it cannot be told.
int64_t MeasureFreeSpace(const char* path);

#endif
