/*
 * Turns an entry record into the file name that extraction uses, or into the reason it stops.
 * NameEntry tests for nested data, takes the stored or fallback name, adds the extension, then
 * checks the data range and the folder rules.
 */
#include "model/format/entry_naming.h"

#include <cstring>

#include "model/format/name_rules.h"
#include "model/format/order_list_format.h"

namespace {

EntryStop StopOf(ReadProblem problem) {
  switch (problem) {
    case ReadProblem::kNone: return EntryStop::kNone;
    case ReadProblem::kNamePastEnd: return EntryStop::kNamePastEnd;
    case ReadProblem::kNameTooLong: return EntryStop::kNameTooLong;
    case ReadProblem::kDataPastEnd: return EntryStop::kDataPastEnd;
    default: return EntryStop::kNotRead;
  }
}

}  // namespace

EntryStop FindNameStop(const char* name, std::size_t length) {
  if (NameLeavesFolder(name, length)) return EntryStop::kNameLeavesFolder;
  // The parent step is ruled out above, so a failure here can only mean a reserved name.
  if (!NameStaysInFolder(name, length)) return EntryStop::kNameReserved;
  return EntryStop::kNone;
}

void NameEntry(ArchiveReader* reader, const EntryRecord& entry, EntryName* name) {
  name->known = false;
  name->length = 0;
  const ReadProblem tested = TestNested(reader, entry, &name->nested);
  int32_t position = 0;
  name->named = IsNamedEntry(*reader, entry, &position);
  ReadProblem problem = ReadProblem::kNone;
  if (name->named) {
    problem = ReadStoredName(reader, position, name->text, &name->length);
  } else {
    MakeFallbackName(entry.index, name->text, &name->length);
  }
  // A fault in the name outranks one from the nested test, although that test ran first.
  if (problem == ReadProblem::kNone) problem = tested;
  name->stop = StopOf(problem);
  if (name->stop != EntryStop::kNone) return;
  std::memcpy(name->text + name->length, name->nested ? kArchiveFileExtension : kDataFileExtension,
              kEntryExtensionLength);
  name->length += kEntryExtensionLength;
  name->text[name->length] = '\0';
  name->known = true;
  // The name is already known here, so callers can still show it beside this stop.
  name->stop = DataLieInFile(*reader, entry) ? FindNameStop(name->text, name->length) : EntryStop::kDataPastEnd;
}
