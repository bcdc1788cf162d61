/*
 * Edits an order list as plain text, with one function spelling a file name the way the list does.
 * Adding and removing lines both go through that spelling, so a line added for a name is found
 * again by the same name. The disk is touched only when a caller's edit is applied to a folder's
 * list.
 */
#include "tests/support/order_list_edits.h"

#include "tests/support/test_files.h"

std::string ListedForm(const std::string& name) {
  bool quoted = !name.empty() && name[0] == '"';
  for (char c : name) quoted = quoted || c == ' ' || c == '\r' || c == '\n';
  if (!quoted) return name;
  // Escapes apply only inside quotes: `a b%.txt` becomes `"a b%25.txt"`, while `a%.txt` was
  // returned unchanged above.
  std::string form = "\"";
  for (char c : name) {
    if (c == '"') form += "%22";
    else if (c == '%') form += "%25";
    else if (c == '\r') form += "%0D";
    else if (c == '\n') form += "%0A";
    else form += c;
  }
  return form + "\"";
}

std::string WithEntryLineAdded(const std::string& list, const std::string& type, const std::string& name) {
  return list + type + " 0 " + ListedForm(name) + " \r\n";
}

std::string WithoutEntryLinesOf(const std::string& list, const std::vector<std::string>& names) {
  std::string kept;
  for (std::size_t start = 0; start < list.size();) {
    std::size_t end = list.find('\n', start);
    // The line feed stays with its line, and a last line without one runs to the list's end, so
    // kept lines are copied byte for byte.
    end = end == std::string::npos ? list.size() : end + 1;
    const std::string line = list.substr(start, end - start);
    bool listsOne = false;
    for (const std::string& name : names) {
      // The extractor ends every entry line with the file name, a space and CR LF.
      const std::string ending = " " + ListedForm(name) + " \r\n";
      // The leading space keeps `b.txt` from matching `ab.txt`; a line for `a b.txt` ends in a
      // quote before its last space, so it does not match either.
      listsOne = listsOne ||
                 (line.size() > ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0);
    }
    if (!listsOne) kept += line;
    start = end;
  }
  return kept;
}

bool EditList(const std::string& folder, const std::function<std::string(std::string)>& edit) {
  const std::string path = folder + "/00_OrderList.txt";
  bool exists = false;
  const std::string list = ReadFileBytes(path, &exists);
  // When the read fails, `edit` is not called and nothing is written.
  return exists && WriteFileBytes(path, edit(list));
}
