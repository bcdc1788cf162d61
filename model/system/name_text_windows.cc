/*
 * Converts names between a code page's bytes and UTF-16 with the Win32 calls, and upper-cases the
 * UTF-16 form. Both conversions call the system twice, first to measure and then to fill a buffer
 * of that size. Reading is lenient about bytes that do not convert, while spelling refuses the
 * whole text.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "model/system/name_text.h"

bool ReadNameText(unsigned codePage, const char* name, std::size_t length, std::u16string* text) {
  text->clear();
  // The system call fails on a size of zero, so an empty name is answered here.
  if (length == 0) return true;
  if ((codePage != kSystemCodePage && !KnowsCodePage(codePage)) || length > 0x7FFFFFFF) return false;
  const UINT page = codePage == kSystemCodePage ? CP_ACP : codePage;
  const int size = static_cast<int>(length);
  // Without MB_ERR_INVALID_CHARS, as the narrow file calls convert.
  const int units = MultiByteToWideChar(page, 0, name, size, nullptr, 0);
  if (units <= 0) return false;
  text->resize(static_cast<std::size_t>(units));
  return MultiByteToWideChar(page, 0, name, size, reinterpret_cast<wchar_t*>(&(*text)[0]), units) == units;
}

bool SpellNameText(unsigned codePage, const char* text, std::size_t length, std::string* name) {
  name->clear();
  if (length == 0) return true;
  if ((codePage != kSystemCodePage && !KnowsCodePage(codePage)) || length > 0x7FFFFFFF) return false;
  // GetACP gives the page's real number, where CP_ACP would hide a system whose ANSI code page is
  // UTF-8 from the test below.
  const UINT page = codePage == kSystemCodePage ? GetACP() : codePage;
  const int size = static_cast<int>(length);
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, size, nullptr, 0);
  if (units <= 0) return false;
  // WideCharToMultiByte rejects the no-best-fit flag and the `replaced` pointer for UTF-8; the
  // text has just been validated, so its bytes serve unchanged.
  if (page == CP_UTF8) {
    name->assign(text, length);
    return true;
  }
  // In 1252, the UTF-8 bytes C3 A9 become the one unit U+00E9, then the one byte E9.
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, size, &wide[0], units) != units) return false;
  // No best fit: a character that the code page lacks must not turn into
  // one that it has, which would name another entry.
  BOOL replaced = FALSE;
  const int bytes = WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr, 0, nullptr, &replaced);
  if (bytes <= 0 || replaced) return false;
  name->resize(static_cast<std::size_t>(bytes));
  return WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), units, &(*name)[0], bytes, nullptr, &replaced) ==
             bytes &&
         !replaced;
}

void UpperCaseNameText(std::u16string* text) {
  if (text->empty() || text->size() > 0x7FFFFFFF) return;
  const std::u16string given = *text;
  const int size = static_cast<int>(given.size());
  // The invariant mapping keeps the length: one unit for one.
  (void)LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, reinterpret_cast<const wchar_t*>(given.data()), size,
                      reinterpret_cast<wchar_t*>(&(*text)[0]), size, nullptr, nullptr, 0);
}
