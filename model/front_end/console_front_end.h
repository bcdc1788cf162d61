// The loop that both tools run: banner, one worker call per dropped path,
// and the wait for Enter that keeps a console window open.
#ifndef PZK_MODEL_FRONT_END_CONSOLE_FRONT_END_H
#define PZK_MODEL_FRONT_END_CONSOLE_FRONT_END_H

// Handles every argument in turn with `worker`, which gets a writable
// 1024-byte path buffer holding the argument as the system gives it (on
// Windows, in UTF-8), and returns true when it reported an error for it.
// Returns the exit status: 0 when every argument was handled without an
// error line, 1 when any failed, so that a script can tell.
int RunConsoleFrontEnd(int argc, char** argv, const char* banner, const char* hint,
                       bool (*worker)(char* path));

#endif
