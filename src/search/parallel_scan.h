#pragma once
// Project search on several threads with the answer of a sequential one: the walk stays on the
// caller's thread and in its order and hands its files over in batches, worker threads read
// the folders ahead of the walk and read and scan the files, and the results join the answer
// in walk order.

#include <cstddef>
#include <string>

#include "search/search_answer.h"
#include "search/text_search.h"

namespace korvane {

// Walks `root` and adds each searchable file's scan to `answer` in walk order, scanning on
// `threads` worker threads (at least one) with at most `read_ahead` files (at least one) handed
// to them but not yet added, besides the batch the walk is gathering (at most half as many).
// Once `answer` is decided the walk stops, files not yet started are dropped and the call
// returns after the workers have ended. A worker's failure (out of memory) is thrown here once
// every worker has ended.
void scan_in_parallel(const std::string& root, const TextSearch& search, SearchAnswer& answer, unsigned threads,
                      std::size_t read_ahead);

}  // namespace korvane
