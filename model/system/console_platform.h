// Where the console front end meets the system: the arguments, which the
// workers get as the UTF-8 text of paths, and the console window that
// shows the report. One implementation per system.
#ifndef PZK_MODEL_SYSTEM_CONSOLE_PLATFORM_H
#define PZK_MODEL_SYSTEM_CONSOLE_PLATFORM_H

// The program's arguments, its own name first, from main's `argc` and
// `argv`; `*count` gets their number. POSIX systems give them as they are.
// Windows gives them in UTF-16 (argv has them only in the ANSI code page,
// which cannot spell every name) and they come back in UTF-8. They last as
// long as the program.
char** ReadArguments(int argc, char** argv, int* count);

// Readies standard output for the report, before anything is printed;
// standard output closed by its reader ends nothing.
void StartConsoleReport();

// The report turns to the argument `path` (UTF-8): where its lines repeat
// that path, a console window shows it as the user's text.
void TurnReportTo(const char* path);

// Everything printed so far has been shown. Called after the last line.
void FinishConsoleReport();

// Writes `text` to standard error at once. In a console window it shows as
// the report's lines do: `path` (UTF-8, nullptr for none), wherever the
// text repeats it, as the user's text, the rest from the ANSI code page.
// Anywhere else its bytes go as they are. While the report runs in that
// window, the text takes its place among the report's lines, and the report
// turns to `path`.
void WriteErrorText(const char* text, const char* path);

#endif
