#include "model/platform/name_text.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cstdio>

namespace {

// One converter, kept for the code page last asked for: a check asks for
// one code page for every name of an archive.
struct Converter {
  unsigned codePage;
  iconv_t descriptor;
};

Converter g_converter = {kSystemCodePage, reinterpret_cast<iconv_t>(-1)};

iconv_t ConverterFor(unsigned codePage) {
  if (g_converter.codePage == codePage) return g_converter.descriptor;
  if (g_converter.descriptor != reinterpret_cast<iconv_t>(-1)) iconv_close(g_converter.descriptor);
  char name[16];
  std::snprintf(name, sizeof name, "CP%u", codePage);
  g_converter.codePage = codePage;
  g_converter.descriptor = iconv_open("UTF-16LE", name);
  return g_converter.descriptor;
}

}  // namespace

bool ReadNameText(unsigned codePage, const char* name, std::size_t length, std::u16string* text) {
  text->clear();
  if (!KnowsCodePage(codePage)) return false;
  const iconv_t converter = ConverterFor(codePage);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  (void)iconv(converter, nullptr, nullptr, nullptr, nullptr);
  // No code page of these makes more than two UTF-16 units of a byte.
  std::string units(4 * length, '\0');
  char* in = const_cast<char*>(name);
  std::size_t inLeft = length;
  char* out = &units[0];
  std::size_t outLeft = units.size();
  if (length > 0 && iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) return false;
  // A name that ends inside a character is no text either.
  if (iconv(converter, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) return false;
  const std::size_t made = units.size() - outLeft;
  text->resize(made / 2);
  for (std::size_t i = 0; i < made / 2; ++i) {
    (*text)[i] = static_cast<char16_t>(static_cast<unsigned char>(units[2 * i]) |
                                       static_cast<unsigned char>(units[2 * i + 1]) << 8);
  }
  return true;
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
