/*
 * Works out which file of the output folder each archive entry becomes, and at which entry the
 * writing ends. ReadExtractedFolder makes room with HoldEntries, fills each entry through
 * NameEntry and then runs LinkEntryFiles, which needs the names and stops already set.
 * LinkEntryFiles groups the entries by the key that FindFileOfName gives; FindEntriesOfName later
 * looks a name up by the same key, made by the rules kept in the folder. FindFileRefusal is the
 * name test beneath these, and its order of checks decides which refusal a name with several
 * faults gets.
 */
#include "model/archive/extracted_folder.h"

#include <algorithm>
#include <cstring>

#include "model/format/name_rules.h"
#include "model/format/order_list_format.h"
#include "model/format/order_list_reading.h"
#include "model/buffers/byte_buffer.h"
#include "model/buffers/path_buffer.h"
#include "model/buffers/vector_room.h"
#include "model/system/name_text.h"

namespace {

EntryStop StopOf(ReadProblem problem) {
  switch (problem) {
    case ReadProblem::kNone: return EntryStop::kNone;
    case ReadProblem::kNamePastEnd: return EntryStop::kNamePastEnd;
    case ReadProblem::kNameTooLong: return EntryStop::kNameTooLong;
    case ReadProblem::kDataPastEnd: return EntryStop::kDataPastEnd;
    // An entry's reads fail only as the system's reads do.
    case ReadProblem::kNotOpened:
    case ReadProblem::kInUse:
    case ReadProblem::kNotAnArchive:
    case ReadProblem::kReadError:
    case ReadProblem::kTooLarge:
    case ReadProblem::kNoMemory:
    case ReadProblem::kShortHeader:
    case ReadProblem::kShortTable: return EntryStop::kNotRead;
  }
  return EntryStop::kNotRead;
}

EntryStop StopOf(FileRefusal refusal) {
  switch (refusal) {
    case FileRefusal::kLeavesFolder: return EntryStop::kNameLeavesFolder;
    case FileRefusal::kReserved: return EntryStop::kNameReserved;
    // The folder refuses these files, but the extraction tries them.
    case FileRefusal::kNone:
    case FileRefusal::kInSubfolder:
    case FileRefusal::kStepTooLong:
    case FileRefusal::kRefusedCharacter: return EntryStop::kNone;
  }
  return EntryStop::kNone;
}

// The text's last step, where a Windows folder's file name is.
std::u16string LastTextStep(const std::u16string& text) {
  // Ends one past the last separator: "./a.bin" gives 2 and so "a.bin", while a text that ends in
  // a separator gives an empty step.
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'/' || text[i] == u'\\') start = i + 1;
  }
  return text.substr(start);
}

}  // namespace

// Both fields are needed: StopOf turns a refusal such as kInSubfolder into kNone, so the stop
// alone would pass an entry whose file cannot be created.
bool IsWritten(const ExtractedEntry& entry) {
  return entry.stop == EntryStop::kNone && entry.refusal == FileRefusal::kNone;
}

FileRefusal FindFileRefusal(const char* name, std::size_t length, const FolderNameRules& rules) {
  if (NameLeavesFolder(name, length)) return FileRefusal::kLeavesFolder;
  // Counted in bytes of the name, not in characters of the text, and used by both kinds of
  // matching below. In each of them a subfolder is reported before a step that is too long.
  const bool stepTooLong = length - FindLastStep(name, length, rules) > kLongestStepName;
  if (rules.matching == NameMatching::kExactBytes) {
    if (!BytesStayInTopFolder(name, length)) return FileRefusal::kInSubfolder;
    return stepTooLong ? FileRefusal::kStepTooLong : FileRefusal::kNone;
  }
  // A name that the system cannot read names no file of the folder.
  std::u16string text;
  // The read has to come first, as the two tests after it look at the text it fills. A name that
  // leaves the folder only once it is read as text gets kReserved, not kLeavesFolder; StopOf makes
  // a stop of either.
  if (!ReadNameText(rules.codePage, name, length, &text) || TextLeavesFolder(text) || TextIsWindowsDevice(text)) {
    return FileRefusal::kReserved;
  }
  if (!TextStaysInTopFolder(text)) return FileRefusal::kInSubfolder;
  if (stepTooLong) return FileRefusal::kStepTooLong;
  // The steps before the last are "." or empty, which hold no character.
  if (TextHasWindowsRefusedCharacter(LastTextStep(text))) return FileRefusal::kRefusedCharacter;
  return FileRefusal::kNone;
}

EntryStop FindNameStop(const char* name, std::size_t length) {
  return StopOf(FindFileRefusal(name, length, kThisSystemsNameRules));
}

bool PacksListedFile(const char* name, std::size_t length) {
  // Names refused for a long step or a character pass as well as those in a subfolder: apart from
  // a NUL, only the refusals that stop an extraction keep a file out.
  const FileRefusal refusal = FindFileRefusal(name, length, kThisSystemsNameRules);
  return std::memchr(name, '\0', length) == nullptr && refusal != FileRefusal::kLeavesFolder &&
         refusal != FileRefusal::kReserved;
}

bool FindFileOfName(const char* name, std::size_t length, const FolderNameRules& rules, std::string* file) {
  // Cleared first because the early returns leave it as it is, and NameEntry and LinkEntryFiles go
  // by the string, not by the result.
  file->clear();
  if (std::memchr(name, '\0', length) != nullptr) return false;
  // A step that is too long or holds a refused character still gets a key, so such an entry can be
  // found by name although the folder would not hold its file.
  switch (FindFileRefusal(name, length, rules)) {
    case FileRefusal::kLeavesFolder:
    case FileRefusal::kReserved:
    case FileRefusal::kInSubfolder: return false;
    case FileRefusal::kNone:
    case FileRefusal::kStepTooLong:
    case FileRefusal::kRefusedCharacter: break;
  }
  if (rules.matching == NameMatching::kExactBytes) {
    // Dropping the steps before the last makes "./x.bin" and "x.bin" the same key.
    const std::size_t start = FindLastStep(name, length, rules);
    file->assign(name + start, length - start);
    return !file->empty();
  }
  // The last step of the text, without case: "T" alone for an empty one.
  return MakeWindowsFileKey(name, length, rules.codePage, file) && file->size() > 1;
}

int64_t MeasureEntryFile(const EntryRecord& record) { return record.dataSize > 0 ? record.dataSize : 0; }

void NameEntry(ArchiveReader* reader, const EntryRecord& record, ExtractedEntry* named) {
  // The fields that a return before the name is known would leave unset get neutral values first;
  // until the entries are linked, each is its own keeper.
  named->record = record;
  named->known = false;
  named->name.clear();
  named->refusal = FileRefusal::kNone;
  named->file.clear();
  named->sharesFileWith = kNoEntry;
  named->keeper = record.index;
  const ReadProblem tested = TestNested(reader, record, &named->nested);
  int32_t position = 0;
  named->named = IsNamedEntry(*reader, record, &position);
  char text[kPathBufferSize];
  std::size_t length = 0;
  ReadProblem problem = ReadProblem::kNone;
  if (named->named) {
    problem = ReadStoredName(reader, position, text, &length);
  } else {
    MakeFallbackName(record.index, text, &length);
  }
  // The name's problem wins over that of the nested test, which ran earlier only because its
  // answer also picks the extension.
  if (problem == ReadProblem::kNone) problem = tested;
  named->stop = StopOf(problem);
  // An entry that returns here has an empty name and file and is not known, so LinkEntryFiles
  // lists it under no file but still counts it as unwritten.
  if (named->stop != EntryStop::kNone) return;
  named->name.assign(text, length);
  // One length serves both extensions, so they must stay equally long.
  named->name.append(named->nested ? kArchiveFileExtension : kDataFileExtension, kEntryExtensionLength);
  named->known = true;
  named->refusal = FindFileRefusal(named->name.data(), named->name.size(), kThisSystemsNameRules);
  named->stop = DataLieInFile(*reader, record) ? StopOf(named->refusal) : EntryStop::kDataPastEnd;
  (void)FindFileOfName(named->name.data(), named->name.size(), kThisSystemsNameRules, &named->file);
}

void LinkEntryFiles(ExtractedFolder* folder, const FolderNameRules& rules) {
  folder->rules = rules;
  folder->entriesOfFile.clear();
  std::vector<ExtractedEntry>& entries = folder->entries;
  // The count stands for "none found yet"; the loop compares with it, so that later unwritten
  // entries do not replace the first.
  folder->firstUnwritten = static_cast<int32_t>(entries.size());
  for (std::size_t index = 0; index < entries.size(); ++index) {
    ExtractedEntry& entry = entries[index];
    entry.sharesFileWith = kNoEntry;
    entry.keeper = static_cast<int32_t>(index);
    entry.file.clear();
    if (entry.known) {
      entry.refusal = FindFileRefusal(entry.name.data(), entry.name.size(), rules);
      (void)FindFileOfName(entry.name.data(), entry.name.size(), rules, &entry.file);
    }
    if (!IsWritten(entry) && folder->firstUnwritten == static_cast<int32_t>(entries.size())) {
      folder->firstUnwritten = static_cast<int32_t>(index);
    }
    if (entry.file.empty()) continue;
    std::vector<int32_t>& ofFile = folder->entriesOfFile[entry.file];
    // Indexes are added in rising order, so the back is the latest earlier entry, and the list is
    // sorted as the lower_bound below requires.
    if (!ofFile.empty()) entry.sharesFileWith = ofFile.back();
    ofFile.push_back(static_cast<int32_t>(index));
  }
  // The extraction writes up to the first entry that it does not write:
  // the last one of a file before that is the one whose data stay.
  for (const auto& file : folder->entriesOfFile) {
    const std::vector<int32_t>& ofFile = file.second;
    // With entries {1, 4, 7} and firstUnwritten 5 this finds 7, so lastReached is 4: entries 1 and
    // 4 get keeper 4, and entry 7 gets 7. When no entry lies before firstUnwritten, the step back
    // from begin() is avoided and the loop below uses ofFile.back() for all of them.
    const auto reached = std::lower_bound(ofFile.begin(), ofFile.end(), folder->firstUnwritten);
    const int32_t lastReached = reached == ofFile.begin() ? ofFile.back() : *(reached - 1);
    for (const int32_t index : ofFile) {
      entries[static_cast<std::size_t>(index)].keeper = index < folder->firstUnwritten ? lastReached : ofFile.back();
    }
  }
}

bool HoldEntries(ExtractedFolder* folder, int32_t count) {
  // A file's place in the index: its key, its entries and the map's node.
  constexpr std::size_t kIndexBytes = sizeof(std::string) + sizeof(std::vector<int32_t>) + 4 * sizeof(void*);
  // A count below zero is taken as zero, since the cast alone would make it a huge size.
  const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
  folder->entries.clear();
  folder->entriesOfFile.clear();
  // The division comes first so that the product in the last test cannot overflow. The lists are
  // already cleared, so a failure leaves none of an earlier archive's entries.
  if (wanted > SIZE_MAX / kIndexBytes || !MakeRoomFor(&folder->entries, wanted) ||
      !HeapHasRoom(wanted * kIndexBytes)) {
    return false;
  }
  folder->entries.assign(wanted, ExtractedEntry{});
  return true;
}

bool ReadExtractedFolder(ArchiveReader* reader, ExtractedFolder* folder) {
  if (!HoldEntries(folder, reader->entryCount)) return false;
  for (std::size_t index = 0; index < folder->entries.size(); ++index) {
    NameEntry(reader, RecordAt(*reader, static_cast<int32_t>(index)), &folder->entries[index]);
  }
  LinkEntryFiles(folder, kThisSystemsNameRules);
  return true;
}

std::vector<int32_t> FindEntriesOfName(const ExtractedFolder& folder, const std::string& name) {
  std::string file;
  if (!FindFileOfName(name.data(), name.size(), folder.rules, &file)) return {};
  const auto found = folder.entriesOfFile.find(file);
  return found == folder.entriesOfFile.end() ? std::vector<int32_t>() : found->second;
}

std::string MakeComingBackName(const std::string& name, bool nested) {
  // With `nested` true, "a.b.bin" becomes "a.b.pzk": only the last extension is exchanged.
  return name.substr(0, MeasureStoredName(name.data(), name.size())) +
         (nested ? kArchiveFileExtension : kDataFileExtension);
}
