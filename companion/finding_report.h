// The lines in which check and diff tell what they found: each begins with
// the archive or folder it is about. After a limit, further findings are
// only counted, and one line says how many were left out.
#ifndef PZK_COMPANION_FINDING_REPORT_H
#define PZK_COMPANION_FINDING_REPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

struct ProgressLine;

struct FindingReport {
  const char* subject;     // printed before every line
  int64_t count;           // findings so far, printed or not
  int64_t limit;           // findings printed at most
  ProgressLine* progress;  // cleared before a line is printed, or nullptr
};

// A report about `subject` that prints up to `limit` findings, with no
// progress line to clear.
FindingReport StartFindingReport(const char* subject, int64_t limit);

// Counts one finding and prints it as "SUBJECT: TEXT" on standard output
// while the limit allows.
void ReportFinding(FindingReport* report, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Prints a line that counts as no finding ("SUBJECT: TEXT").
void ReportNote(const FindingReport& report, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Says how many findings were left out, if any.
void FinishFindingReport(const FindingReport& report);

// A file name as the order list writes it: quoted when it holds a space,
// CR or LF or starts with '"'.
std::string ShowName(const char* name, std::size_t length);

// How a finding names an entry: "entry INDEX (NAME)", NAME as ShowName
// shows it.
std::string EntrySubject(std::size_t index, const std::string& name);

#endif
