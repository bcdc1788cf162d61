/*
 * Formats the text twice, first to measure it and then into a buffer of that size, so that no
 * length is cut.
 */
#include "companion/standard_error.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "model/system/console_platform.h"

int PrintError(const char* path, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list measured;
  // The measuring pass uses up its argument list, so it gets a copy and the second pass the
  // original.
  va_copy(measured, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measured);
  va_end(measured);
  if (length < 0) {
    va_end(arguments);
    return 0;
  }
  std::vector<char> text(static_cast<std::size_t>(length) + 1);
  std::vsnprintf(text.data(), text.size(), format, arguments);
  va_end(arguments);
  WriteErrorText(text.data(), path);
  return length;
}
