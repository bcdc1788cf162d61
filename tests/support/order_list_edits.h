// Hand edits of an extracted folder's order list, as a user makes them,
// written independently of the tools' own order list code: the tests and
// the fuzz targets hold pzk's one-step changes against them.
#ifndef PZK_TESTS_SUPPORT_ORDER_LIST_EDITS_H
#define PZK_TESTS_SUPPORT_ORDER_LIST_EDITS_H

#include <functional>
#include <string>
#include <vector>

// A file name as the order list writes it: as it is, or between double
// quotes with '"', '%', CR and LF as %22, %25, %0D and %0A when it holds a
// space, CR or LF or starts with '"'.
std::string ListedForm(const std::string& name);

// The list with the line "TYPE 0 NAME " added at its end.
std::string WithEntryLineAdded(const std::string& list, const std::string& type, const std::string& name);

// The list without the entry lines that list one of `names`.
std::string WithoutEntryLinesOf(const std::string& list, const std::vector<std::string>& names);

// Replaces the order list of the extracted folder `folder` by what `edit`
// makes of it. False when the list cannot be read or written.
bool EditList(const std::string& folder, const std::function<std::string(std::string)>& edit);

#endif
