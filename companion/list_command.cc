#include "companion/list_command.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "companion/command_words.h"
#include "companion/entry_survey.h"
#include "companion/exit_status.h"
#include "companion/finding_report.h"
#include "companion/json_text.h"
#include "companion/problem_texts.h"
#include "companion/progress_line.h"
#include "companion/standard_error.h"
#include "model/format/archive_reading.h"
#include "model/platform/console_platform.h"

namespace {

const char kUsage[] =
    "Usage: pzk list [--json] ARCHIVE...\n"
    "Lists the entries of each archive, one line per entry:\n"
    "  INDEX TYPE OFFSET SIZE KIND NAME\n"
    "INDEX counts from 0; TYPE and OFFSET are eight hex digits, SIZE is in bytes;\n"
    "KIND is \"nested\" for an entry that is itself an archive, else \"-\"; NAME is\n"
    "the file name that the extractor gives the entry, written as the order list\n"
    "writes it. An entry at which the extractor would stop ends in \" ! \" and the\n"
    "problem, and has the NAME \"?\" when it has none. With several archives, each\n"
    "one's lines follow a line \"ARCHIVE:\".\n"
    "  --json  one JSON document instead: an array with one object per archive,\n"
    "          {\"archive\", \"problem\", \"entries\"}, each entry {\"index\", \"type\",\n"
    "          \"offset\", \"size\", \"nested\", \"name\", \"problem\"}. Names and paths are\n"
    "          byte strings: every byte of 0x80 or above is written as \\u00XX of\n"
    "          that byte, as are control bytes; \"name\" and \"problem\" are null\n"
    "          when there is none.\n"
    "Exit status: 0 when every entry can be extracted, 1 when the extractor would\n"
    "stop at some entry, 2 when an archive cannot be read at all.\n";

void WriteJsonText(const char* text) {
  if (text == nullptr) {
    std::fputs("null", stdout);
  } else {
    WriteJsonString(stdout, text, std::strlen(text));
  }
}

void PrintEntryLine(const EntrySurvey& survey) {
  const EntryRecord& entry = survey.record;
  const std::string name = survey.nameKnown ? ShowName(survey.name, survey.nameLength) : "?";
  std::printf("%d %08" PRIX32 " %08" PRIX32 " %d %s %s", entry.index, entry.type, entry.dataOffset, entry.dataSize,
              survey.nested ? "nested" : "-", name.c_str());
  if (survey.stop != nullptr) std::printf(" ! %s", survey.stop);
  std::putchar('\n');
}

void PrintEntryJson(const EntrySurvey& survey, bool first) {
  const EntryRecord& entry = survey.record;
  std::printf("%s\n    {\"index\": %d, \"type\": %" PRIu32 ", \"offset\": %" PRIu32
              ", \"size\": %d, \"nested\": %s, \"name\": ",
              first ? "" : ",", entry.index, entry.type, entry.dataOffset, entry.dataSize,
              survey.nested ? "true" : "false");
  if (survey.nameKnown) {
    WriteJsonString(stdout, survey.name, survey.nameLength);
  } else {
    std::fputs("null", stdout);
  }
  std::fputs(", \"problem\": ", stdout);
  WriteJsonText(survey.stop);
  std::putchar('}');
}

// Lists one archive; returns its exit status.
int ListArchive(const char* path, bool json, bool headed) {
  TurnReportTo(path);
  ArchiveReader reader;
  const ReadProblem opened = OpenArchive(path, &reader);
  if (json) {
    std::fputs("  {\"archive\": ", stdout);
    WriteJsonString(stdout, path, std::strlen(path));
    std::fputs(", \"problem\": ", stdout);
    WriteJsonText(opened == ReadProblem::kNone ? nullptr : DescribeArchiveProblem(opened));
    std::fputs(", \"entries\": [", stdout);
  }
  if (opened != ReadProblem::kNone) {
    PrintError(path, "pzk: %s: %s\n", path, DescribeArchiveProblem(opened));
    if (json) std::fputs("]}", stdout);
    return kExitFailed;
  }
  if (headed && !json) std::printf("%s:\n", path);
  int status = kExitClean;
  ProgressLine progress;
  StartProgress(&progress, "listing", path);
  EntrySurvey survey;
  const int32_t entryCount = reader.entryCount;
  for (int32_t index = 0; index < entryCount; ++index) {
    ShowProgress(&progress, index, entryCount);
    SurveyEntry(&reader, index, &survey);
    if (survey.stop != nullptr) status = kExitFound;
    if (json) {
      PrintEntryJson(survey, index == 0);
    } else {
      PrintEntryLine(survey);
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
  if (!ReadCommandWords(count, words, "list", kUsage, {"--json"}, &parsed)) return parsed.status;
  if (parsed.operands.empty()) return ReportUsageError("list", "no archive given");
  const bool json = HasOption(parsed, "--json");
  const bool headed = parsed.operands.size() > 1;
  // JSON is UTF-8, which the console's own rendering would spoil.
  if (!json) StartConsoleReport();
  int status = kExitClean;
  if (json) std::fputs("[", stdout);
  for (std::size_t i = 0; i < parsed.operands.size(); ++i) {
    if (json) std::fputs(i == 0 ? "\n" : ",\n", stdout);
    if (headed && !json && i > 0) std::putchar('\n');
    status = WorseStatus(status, ListArchive(parsed.operands[i], json, headed));
  }
  if (json) std::fputs("\n]\n", stdout);
  return status;
}
