// Stored names as text. A Windows system turns the bytes of a name into
// UTF-16 by a code page before any file call sees them; these procedures
// make that text, spell a user's text back in those bytes, and upper-case it as the system does when it compares
// file names. The rules that then apply to it are in name_rules.h.
#ifndef PZK_MODEL_SYSTEM_NAME_TEXT_H
#define PZK_MODEL_SYSTEM_NAME_TEXT_H

#include <cstddef>
#include <string>

// The ANSI code page of the running Windows system, by which its file calls
// read names. Elsewhere there is none: names stay bytes.
constexpr unsigned kSystemCodePage = 0;

// How the folders of a system tell the names of their files apart.
enum class NameMatching {
  kExactBytes,  // a name is its bytes, with '/' between its steps
  kCaseBlind,   // a name is the text that a code page reads, as Windows
                // reads it: '/' and '\' between its steps, devices among
                // them, and names compared without case
};

// The name rules of a system's folders: how they match names, and for
// kCaseBlind the code page by which they read them.
struct FolderNameRules {
  NameMatching matching;
  unsigned codePage;
};

// This system's own rules: exact bytes on POSIX systems, case-blind text
// by the system's code page on Windows.
#ifdef _WIN32
constexpr FolderNameRules kThisSystemsNameRules{NameMatching::kCaseBlind, kSystemCodePage};
#else
constexpr FolderNameRules kThisSystemsNameRules{NameMatching::kExactBytes, kSystemCodePage};
#endif

// The rules of a Windows system whose file calls read names by `codePage`.
constexpr FolderNameRules WindowsNameRules(unsigned codePage) { return {NameMatching::kCaseBlind, codePage}; }

// True for the code pages that ReadNameText knows by number: 932, 936,
// 949, 950 and 1250 to 1258.
inline bool KnowsCodePage(unsigned codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 ||
         (codePage >= 1250 && codePage <= 1258);
}

// Sets `text` to the UTF-16 form of `length` bytes of `name` in the code
// page. False when the bytes are no text in it, or the code page is not
// known here. On Windows the conversion is the file calls' own, which
// replaces what does not convert, so that the text is what the system
// makes of the name; elsewhere the bytes of 932, 1251 and 1252 that the
// system's tables lack are read as Windows' own tables read them.
bool ReadNameText(unsigned codePage, const char* name, std::size_t length, std::u16string* text);

// Sets `name` to the bytes that stand for the UTF-8 `text` in the code
// page: those that ReadNameText reads as that text. False when the text is
// no UTF-8, holds a character that the code page has no bytes for, or the
// code page is not known here. For kSystemCodePage, on Windows the ANSI
// code page; elsewhere, where names stay bytes, the text's bytes as they are.
bool SpellNameText(unsigned codePage, const char* text, std::size_t length, std::string* name);

// Upper-cases `text` one unit for one, whatever the language, as Windows
// does when it compares file names.
void UpperCaseNameText(std::u16string* text);

#endif
