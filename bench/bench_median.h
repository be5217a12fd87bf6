#pragma once
// The median the benchmarks report: the middle sample once sorted (the upper of the two middle
// ones for an even count).

#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

template <class T, class Less = std::less<>>
T median(std::vector<T> samples, Less less = {}) {
  std::sort(samples.begin(), samples.end(), less);
  return samples[samples.size() / 2];
}

}  // namespace bench
