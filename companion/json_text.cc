#include "companion/json_text.h"

void WriteJsonString(std::FILE* stream, const char* text, std::size_t length) {
  std::fputc('"', stream);
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte == '"' || byte == '\\') {
      std::fputc('\\', stream);
      std::fputc(byte, stream);
    } else if (byte < 0x20 || byte >= 0x7F) {
      std::fprintf(stream, "\\u%04X", static_cast<unsigned>(byte));
    } else {
      std::fputc(byte, stream);
    }
  }
  std::fputc('"', stream);
}
