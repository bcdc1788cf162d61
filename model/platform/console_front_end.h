// The loop that both tools run: banner, one worker call per dropped path,
// and the wait for Enter that keeps a console window open.
#ifndef PZK_MODEL_PLATFORM_CONSOLE_FRONT_END_H
#define PZK_MODEL_PLATFORM_CONSOLE_FRONT_END_H

// Handles every argument in turn with `worker`, which gets a writable
// 1024-byte path buffer holding the argument as the system gives it (on
// Windows, in UTF-8). Always returns 0.
int RunConsoleFrontEnd(int argc, char** argv, const char* banner, const char* hint,
                       void (*worker)(char* path));

#endif
