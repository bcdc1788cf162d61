// The words for why an order list cannot be packed, one sentence per
// problem, which the compactor prints after its indent and "Error: " and
// pzk after the folder's name.
#ifndef PZK_MODEL_FORMAT_LIST_PROBLEM_TEXT_H
#define PZK_MODEL_FORMAT_LIST_PROBLEM_TEXT_H

#include <string>

#include "model/format/order_list_reading.h"

// The sentence for `reading`, which holds a problem.
std::string DescribeListProblem(const ListReading& reading);

#endif
