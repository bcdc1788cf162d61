#include "model/system/name_text.h"

#include <errno.h>
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cstdio>

namespace {

// One converter each way, kept for the code page last asked for: a check
// asks for one code page for every name of an archive.
struct Converter {
  unsigned codePage;
  iconv_t descriptor;
};

Converter g_reader = {kSystemCodePage, reinterpret_cast<iconv_t>(-1)};
Converter g_speller = {kSystemCodePage, reinterpret_cast<iconv_t>(-1)};

iconv_t ConverterFor(Converter* converter, unsigned codePage, bool toText) {
  if (converter->codePage == codePage) return converter->descriptor;
  if (converter->descriptor != reinterpret_cast<iconv_t>(-1)) iconv_close(converter->descriptor);
  char name[16];
  std::snprintf(name, sizeof name, "CP%u", codePage);
  converter->codePage = codePage;
  converter->descriptor = toText ? iconv_open("UTF-16LE", name) : iconv_open(name, "UTF-8");
  return converter->descriptor;
}

// Windows' own reading of bytes that iconv's tables lack: the bytes
// 1252 and 1251 define no character for are the C1 controls of their
// value; 932 reads 80 and A0 alone, FD to FF as private-use characters,
// and a lead byte with no character after it, the next byte taken with it,
// as U+30FB. Sets `*unit` and the bytes read, `*used`; false for none.
bool ReadAsWindowsDoes(unsigned codePage, const unsigned char* bytes, std::size_t left, char16_t* unit,
                       std::size_t* used) {
  const unsigned char byte = bytes[0];
  *used = 1;
  switch (codePage) {
    case 1252:
      *unit = byte;
      return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
    case 1251:
      *unit = byte;
      return byte == 0x98;
    case 932:
      if (byte == 0x80) {
        *unit = 0x80;
      } else if (byte == 0xA0) {
        *unit = 0xF8F0;
      } else if (byte >= 0xFD) {
        *unit = static_cast<char16_t>(0xF8F1 + (byte - 0xFD));
      } else if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) {
        *unit = 0x30FB;
        *used = left > 1 ? 2 : 1;
      } else {
        return false;
      }
      return true;
    default: return false;
  }
}

// Converts `length` bytes of `in` into the UTF-16LE `out`, which has room
// for all; its size is cut to what was made. Bytes that iconv does not
// convert are read as Windows reads them; false when Windows has no
// reading for them either.
bool Convert(iconv_t converter, unsigned codePage, const char* in, std::size_t length, std::string* out) {
  (void)iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char* from = const_cast<char*>(in);
  std::size_t inLeft = length;
  char* to = &(*out)[0];
  std::size_t outLeft = out->size();
  while (inLeft > 0 && iconv(converter, &from, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1)) {
    char16_t unit = 0;
    std::size_t used = 0;
    if ((errno != EILSEQ && errno != EINVAL) || outLeft < 2 ||
        !ReadAsWindowsDoes(codePage, reinterpret_cast<const unsigned char*>(from), inLeft, &unit, &used)) {
      return false;
    }
    *to++ = static_cast<char>(unit & 0xFF);
    *to++ = static_cast<char>(unit >> 8);
    outLeft -= 2;
    from += used;
    inLeft -= used;
    (void)iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  if (iconv(converter, nullptr, nullptr, &to, &outLeft) == static_cast<std::size_t>(-1)) return false;
  out->resize(out->size() - outLeft);
  return true;
}

// The same for text to bytes, which takes no readings of its own.
bool ConvertText(iconv_t converter, const char* in, std::size_t length, std::string* out) {
  (void)iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char* from = const_cast<char*>(in);
  std::size_t inLeft = length;
  char* to = &(*out)[0];
  std::size_t outLeft = out->size();
  if (length > 0 && iconv(converter, &from, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1)) return false;
  if (iconv(converter, nullptr, nullptr, &to, &outLeft) == static_cast<std::size_t>(-1)) return false;
  out->resize(out->size() - outLeft);
  return true;
}

}  // namespace

bool ReadNameText(unsigned codePage, const char* name, std::size_t length, std::u16string* text) {
  text->clear();
  if (!KnowsCodePage(codePage)) return false;
  const iconv_t converter = ConverterFor(&g_reader, codePage, true);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  // No code page of these makes more than two UTF-16 units of a byte.
  std::string units(4 * length, '\0');
  if (!Convert(converter, codePage, name, length, &units)) return false;
  text->resize(units.size() / 2);
  for (std::size_t i = 0; i < units.size() / 2; ++i) {
    (*text)[i] = static_cast<char16_t>(static_cast<unsigned char>(units[2 * i]) |
                                       static_cast<unsigned char>(units[2 * i + 1]) << 8);
  }
  return true;
}

bool SpellNameText(unsigned codePage, const char* text, std::size_t length, std::string* name) {
  if (codePage == kSystemCodePage) {
    name->assign(text, length);
    return true;
  }
  name->clear();
  if (!KnowsCodePage(codePage)) return false;
  const iconv_t converter = ConverterFor(&g_speller, codePage, false);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  // No character takes more bytes in these code pages than in UTF-8.
  name->resize(length);
  return ConvertText(converter, text, length, name);
}

void UpperCaseNameText(std::u16string* text) {
  // Unicode's own mapping, whatever the user's locale says.
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  for (char16_t& unit : *text) {
    if (unit >= 0xD800 && unit < 0xE000) continue;  // a half of a pair has no case
    if (unicode == static_cast<locale_t>(nullptr)) {
      if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
      continue;
    }
    const wint_t upper = towupper_l(unit, unicode);
    // Windows maps only the pairs that map back: the dotless i, the long
    // s and the micro sign keep their form, where Unicode makes I, S and mu.
    if (upper < 0x10000 && towlower_l(upper, unicode) == unit) unit = static_cast<char16_t>(upper);
  }
}
