#include "model/platform/name_text.h"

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

// Converts `length` bytes of `in` into `out`, which has room for all; its
// size is cut to what was made. False when a byte does not convert, or the
// input ends inside a character.
bool Convert(iconv_t converter, const char* in, std::size_t length, std::string* out) {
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
  if (!Convert(converter, name, length, &units)) return false;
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
  return Convert(converter, text, length, name);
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
