/*
 * Prints the entries of archives as text rows or as one JSON document, written piece by piece
 * while the entries are walked. RunListCommand checks the words and hands each archive to
 * ListArchive, which takes the entries in order or, with -r, lets ListNestedLevel descend into
 * nested archives. Both walks end in PrintEntryLine or PrintEntryJson. The JSON brackets and
 * commas are spread over these functions, so a new return path must close what is already open.
 * The exit status is gathered on the way and combined through WorseStatus.
 */
#include "companion/list_command.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "companion/command_words.h"
#include "companion/entry_problems.h"
#include "companion/exit_status.h"
#include "companion/finding_report.h"
#include "companion/json_text.h"
#include "companion/problem_texts.h"
#include "companion/progress_line.h"
#include "companion/standard_error.h"
#include "model/archive/archive_reading.h"
#include "model/archive/nested_path.h"
#include "model/format/order_list_lines.h"
#include "model/system/console_platform.h"
#include "model/system/name_text.h"
#include "model/system/utf8_text.h"

namespace {

const char kUsage[] =
    "Usage: pzk list [-r] [--json] [--codepage N] ARCHIVE...\n"
    "Lists the entries of each archive, one line per entry:\n"
    "  INDEX TYPE OFFSET SIZE KIND NAME\n"
    "INDEX counts from 0; TYPE and OFFSET are eight hex digits, SIZE is in bytes;\n"
    "KIND is \"nested\" for an entry that is itself an archive, else \"-\"; NAME is\n"
    "the file name that the extractor gives the entry, written as the order list\n"
    "writes it: its bytes as they are, or, when it holds a space, CR or LF or\n"
    "starts with '\"', between double quotes with \" % CR LF as %22 %25 %0D %0A.\n"
    "An entry at which the extractor would stop ends in \" ! \" and the problem,\n"
    "and has the NAME \"?\" when it has none. With several archives, each one's\n"
    "lines follow a line \"ARCHIVE:\".\n"
    "  -r            lists the entries of nested archives too, each after the\n"
    "                line of the entry whose file holds it: NAME is then the path\n"
    "                through the archives (inner.pzk/x.bin, as 'pzk cat' takes\n"
    "                it), INDEX and OFFSET those in the archive that holds the\n"
    "                entry. A nested archive that cannot be read is told on\n"
    "                standard error, and counts as an entry that would stop.\n"
    "  --json        one JSON document, in UTF-8, instead: an array with one\n"
    "                object per archive, {\"archive\", \"archive_bytes\",\n"
    "                \"problem\", \"entries\"}, each entry {\"index\", \"type\",\n"
    "                \"creation_type\", \"offset\", \"size\", \"nested\", \"name\",\n"
    "                \"name_bytes\", \"problem\"}. \"archive\" is the path as text\n"
    "                when it is UTF-8, else null; \"archive_bytes\" has its exact\n"
    "                bytes in hex. \"creation_type\" is that of the order list\n"
    "                line, 0 for a named entry. \"name\" is text: the name's bytes\n"
    "                when they are UTF-8, else read in code page N; \"name_bytes\"\n"
    "                has its exact bytes in hex. \"name\", \"name_bytes\" and\n"
    "                \"problem\" are null when there is none. With -r each entry\n"
    "                also has \"path\", an array of {\"name\", \"name_bytes\"} from\n"
    "                the top archive's file to its own, and \"nested_problem\":\n"
    "                why the archive its file holds cannot be read, or null.\n"
    "  --codepage N  the code page of the names that are no UTF-8: 932, 936,\n"
    "                949, 950 or 1250 to 1258 (by default 1252, and on Windows\n"
    "                the system's own)\n"
    "Exit status: 0 when every entry can be extracted, 1 when the extractor would\n"
    "stop at some entry (or, with -r, a nested archive cannot be read), 2 when an\n"
    "archive cannot be read at all.\n";

// A null pointer becomes the bare word null, which a script can tell from an empty string.
void WriteJsonText(const char* text) {
  if (text == nullptr) {
    std::fputs("null", stdout);
  } else {
    WriteJsonString(stdout, text, std::strlen(text));
  }
}

// The entry's file name as text: its bytes when they are UTF-8, else read
// in the code page. Bytes that are no text there either stay as they are,
// for the JSON to write one by one.
std::string ReadNameAsText(const char* name, std::size_t length, unsigned codePage) {
  std::u16string units;
  if (IsUtf8Text(name, length) || !ReadNameText(codePage, name, length, &units)) return std::string(name, length);
  // EncodeUtf8 runs twice: without a buffer it only gives the length, then it fills the string of
  // that size. The single byte E9, read in code page 1252, becomes the two bytes C3 A9.
  std::string text(EncodeUtf8(units.data(), units.size(), nullptr), '\0');
  EncodeUtf8(units.data(), units.size(), &text[0]);
  return text;
}

// The entry's name as a row shows it: after the files of the archives
// that hold it, when there are any.
std::string ShowEntryName(const ExtractedEntry& extracted, const std::vector<std::string>& holders) {
  // An entry without a name still shows where it lies. The "/?" is added after quoting, so it
  // stands behind the closing quote when the path of the holders needs quotes.
  if (!extracted.known) {
    if (holders.empty()) return "?";
    const std::string path = JoinNestedPath(holders);
    return ShowName(path.data(), path.size()) + "/?";
  }
  std::vector<std::string> steps = holders;
  steps.push_back(extracted.name);
  const std::string path = JoinNestedPath(steps);
  return ShowName(path.data(), path.size());
}

void PrintEntryLine(const ExtractedEntry& extracted, const char* stop, const std::vector<std::string>& holders) {
  const EntryRecord& entry = extracted.record;
  const std::string name = ShowEntryName(extracted, holders);
  // The size is printed signed, so a negative size in the record shows as such, while type and
  // offset are shown as unsigned hex.
  std::printf("%d %08" PRIX32 " %08" PRIX32 " %d %s %s", entry.index, entry.type, entry.dataOffset, entry.dataSize,
              extracted.nested ? "nested" : "-", name.c_str());
  if (stop != nullptr) std::printf(" ! %s", stop);
  std::putchar('\n');
}

// Writes the value of a "name" key that the caller has already begun, then the whole "name_bytes"
// pair. The caller adds the braces and whatever follows.
void WriteJsonName(const std::string& name, unsigned codePage) {
  const std::string text = ReadNameAsText(name.data(), name.size(), codePage);
  WriteJsonString(stdout, text.data(), text.size());
  std::fputs(", \"name_bytes\": ", stdout);
  WriteJsonHex(stdout, name.data(), name.size());
}

// What -r adds to an entry's object: its path, and why the archive that
// its file holds cannot be read.
struct NestedColumns {
  const std::vector<std::string>* holders;
  const char* nestedProblem;
};

void PrintEntryJson(const ExtractedEntry& extracted, const char* stop, bool first, unsigned codePage,
                    const NestedColumns* nested) {
  const EntryRecord& entry = extracted.record;
  // The creation type as the order list line says it.
  const uint32_t creationType = ListedCreationType(extracted.named, entry.nameWord);
  // The comma goes before an object rather than after it, so the last entry needs no special case.
  // The type is decimal here, though the text row has it in hex.
  std::printf("%s\n    {\"index\": %d, \"type\": %" PRIu32 ", \"creation_type\": %" PRIu32 ", \"offset\": %" PRIu32
              ", \"size\": %d, \"nested\": %s, \"name\": ",
              first ? "" : ",", entry.index, entry.type, creationType, entry.dataOffset, entry.dataSize,
              extracted.nested ? "true" : "false");
  if (extracted.known) {
    WriteJsonName(extracted.name, codePage);
  } else {
    std::fputs("null, \"name_bytes\": null", stdout);
  }
  std::fputs(", \"problem\": ", stdout);
  WriteJsonText(stop);
  if (nested != nullptr) {
    std::fputs(", \"path\": [", stdout);
    // A comma can follow every holder because the entry's own step always comes after them, with
    // nulls when it has no name.
    for (const std::string& holder : *nested->holders) {
      std::fputs("{\"name\": ", stdout);
      WriteJsonName(holder, codePage);
      std::fputs("}, ", stdout);
    }
    if (extracted.known) {
      std::fputs("{\"name\": ", stdout);
      WriteJsonName(extracted.name, codePage);
      std::fputs("}", stdout);
    } else {
      std::fputs("{\"name\": null, \"name_bytes\": null}", stdout);
    }
    std::fputs("], \"nested_problem\": ", stdout);
    WriteJsonText(nested->nestedProblem);
  }
  std::putchar('}');
}

// A walk of -r through the archives below one top archive.
struct NestedListing {
  const char* path;  // the top archive's, as given
  bool json;
  unsigned codePage;
  NestedBudget budget;
  bool first;  // no entry object written yet
  int status;
};

// Lists the entries of the open archive `level`, `holders` the files that
// hold it, each followed by those of the archive its file holds.
void ListNestedLevel(NestedLevel* level, std::vector<std::string>* holders, NestedListing* listing,
                     ProgressLine* progress) {
  EntryProblems problems;
  const int64_t count = static_cast<int64_t>(level->folder.entries.size());
  for (const ExtractedEntry& entry : level->folder.entries) {
    // Only the top level moves the progress line, since `count` belongs to this level and would
    // make the line jump about further down.
    if (holders->empty()) ShowProgress(progress, entry.record.index, count);
    DescribeEntryProblems(level->reader, entry, &problems);
    if (StopsExtraction(problems)) listing->status = WorseStatus(listing->status, kExitFound);
    NestedLevel inner{};
    // This value stands for entries that are not tried at all: they skip the refusal below and
    // leave the loop round at the `continue`.
    NestedProblem opened = NestedProblem::kNotAnArchive;
    std::string refused;
    if (IsNestedFileKeeper(level->folder, entry)) {
      ReadProblem read = ReadProblem::kNone;
      // The depth passed is 1 for an archive held directly by the top one, whose `holders` is
      // empty, and 2 for one inside that.
      opened = OpenNestedLevel(level->reader, entry, holders->size() + 1, &listing->budget, &inner, &read);
      // Data that run past the end are the entry's own problem, told on its line.
      if (opened != NestedProblem::kNone && opened != NestedProblem::kDataPastEnd) {
        // The entry's own name is on the stack only while the problem is described, so that the
        // text can name the full path. It must be off again before the row is printed, because the
        // printing functions add the name themselves.
        holders->push_back(entry.name);
        refused = DescribeNestedProblem(opened, *holders, holders->size() - 1, read);
        holders->pop_back();
      }
    }
    if (listing->json) {
      const NestedColumns columns{holders, refused.empty() ? nullptr : refused.c_str()};
      PrintEntryJson(entry, DescribeStop(problems), listing->first, listing->codePage, &columns);
      listing->first = false;
    } else {
      PrintEntryLine(entry, DescribeStop(problems), *holders);
    }
    // The message comes after the entry's row and goes to standard error in both forms; the JSON
    // also has it as "nested_problem".
    if (!refused.empty()) {
      ClearProgress(progress);
      PrintError(listing->path, "pzk: %s: %s\n", listing->path, refused.c_str());
      listing->status = WorseStatus(listing->status, kExitFound);
    }
    // Only a level opened with kNone goes on to be listed and closed.
    if (opened != NestedProblem::kNone) continue;
    holders->push_back(entry.name);
    // The inner level is closed after the recursion, which reads through it. Its rows thus follow
    // directly on the row of the entry that holds it.
    ListNestedLevel(&inner, holders, listing, progress);
    holders->pop_back();
    CloseNestedLevel(&inner);
  }
}

// Lists one archive; returns its exit status.
int ListArchive(const char* path, bool json, unsigned codePage, bool headed, bool nested) {
  TurnReportTo(path);
  ArchiveReader reader;
  // The archive is opened before anything is written, since the JSON object states the problem
  // ahead of its entries.
  const ReadProblem opened = OpenArchive(path, &reader);
  if (json) {
    // A path that is no UTF-8 has no text that a script could open again:
    // its bytes are the path.
    const std::size_t length = std::strlen(path);
    std::fputs("  {\"archive\": ", stdout);
    if (IsUtf8Text(path, length)) {
      WriteJsonString(stdout, path, length);
    } else {
      std::fputs("null", stdout);
    }
    std::fputs(", \"archive_bytes\": ", stdout);
    WriteJsonHex(stdout, path, length);
    std::fputs(", \"problem\": ", stdout);
    WriteJsonText(opened == ReadProblem::kNone ? nullptr : DescribeArchiveProblem(opened));
    std::fputs(", \"entries\": [", stdout);
  }
  // The JSON object has been started by now even for an archive that failed to open, so it is
  // closed with an empty array and the document stays well formed.
  if (opened != ReadProblem::kNone) {
    PrintError(path, "pzk: %s: %s\n", path, DescribeArchiveProblem(opened));
    if (json) std::fputs("]}", stdout);
    return kExitFailed;
  }
  if (headed && !json) std::printf("%s:\n", path);
  int status = kExitClean;
  ProgressLine progress;
  StartProgress(&progress, "listing", path);
  const int32_t entryCount = reader.entryCount;
  if (nested) {
    // The open reader is copied into `top`, and from here on only that copy is used and closed.
    // Closing `reader` as well would close the same archive twice.
    NestedLevel top{reader, ExtractedFolder{}, kNoEntry};
    // The object's "problem" has already been written as null by this point, so this failure is
    // told only on standard error and by the exit status.
    if (!ReadExtractedFolder(&top.reader, &top.folder)) {
      ClearProgress(&progress);
      CloseArchive(&top.reader);
      PrintError(path, "pzk: %s: %s\n", path, DescribeArchiveProblem(ReadProblem::kNoMemory));
      if (json) std::fputs("]}", stdout);
      return kExitFailed;
    }
    NestedListing listing{path, json, codePage, StartNestedBudget(top.reader), true, kExitClean};
    std::vector<std::string> holders;
    ListNestedLevel(&top, &holders, &listing, &progress);
    EndProgress(&progress);
    CloseArchive(&top.reader);
    // `first` is still true when no entry was written, and the brackets then close on the same
    // line.
    if (json) std::fputs(listing.first ? "]}" : "\n  ]}", stdout);
    return listing.status;
  }
  // The plain listing reuses one entry and one set of problems, so it never holds the whole folder
  // in memory as the -r walk does.
  ExtractedEntry entry;
  EntryProblems problems;
  for (int32_t index = 0; index < entryCount; ++index) {
    ShowProgress(&progress, index, entryCount);
    NameEntry(&reader, RecordAt(reader, index), &entry);
    DescribeEntryProblems(reader, entry, &problems);
    // Plain assignment is enough, because the failing paths of this function have returned before
    // the loop.
    if (StopsExtraction(problems)) status = kExitFound;
    if (json) {
      PrintEntryJson(entry, DescribeStop(problems), index == 0, codePage, nullptr);
    } else {
      // The empty list of holders makes the row show the bare name instead of a path.
      PrintEntryLine(entry, DescribeStop(problems), {});
    }
  }
  EndProgress(&progress);
  CloseArchive(&reader);
  if (json) std::fputs(entryCount > 0 ? "\n  ]}" : "]}", stdout);
  return status;
}

}  // namespace

int RunListCommand(int count, char** words) {
  CommandWords parsed;
  // All checks of the words come before the first "[", so a usage error never leaves half a JSON
  // document on standard output.
  if (!ReadCommandWords(count, words, "list", kUsage, {"--json", "-r"}, &parsed, {"--codepage"})) {
    return parsed.status;
  }
  unsigned codePage = kDefaultCodePage;
  if (!ReadCodePageOption(&parsed, "list", &codePage)) return parsed.status;
  if (parsed.operands.empty()) return ReportUsageError("list", "no archive given");
  const bool json = HasOption(parsed, "--json");
  const bool headed = parsed.operands.size() > 1;
  // JSON is UTF-8, which the console's own rendering would spoil.
  if (!json) StartConsoleReport();
  int status = kExitClean;
  if (json) std::fputs("[", stdout);
  for (std::size_t i = 0; i < parsed.operands.size(); ++i) {
    // The separator is written before the archive's object, so a comma stands only between two of
    // them.
    if (json) std::fputs(i == 0 ? "\n" : ",\n", stdout);
    if (headed && !json && i > 0) std::putchar('\n');
    // An archive that fails does not end the loop: the rest are still listed, and its status is
    // kept to the end.
    status = WorseStatus(status, ListArchive(parsed.operands[i], json, codePage, headed, HasOption(parsed, "-r")));
  }
  if (json) std::fputs("\n]\n", stdout);
  return status;
}
