#pragma once

#include <vector>

#include "platform/random/random.h"

namespace tovik {

// The pool draw of the prompt games: takes the entry at an index drawn from 0 to count - 2 (the
// integer draw excludes its upper bound count - 1), so the entry that stands last is taken only
// when it is the only one left. False, and `out` untouched, for an empty pool.
template <class T>
bool TakeFromPool(std::vector<T>& pool, Random& random, T& out) {
  if (pool.empty()) return false;
  const int a = random.Range(0, static_cast<int>(pool.size()) - 1);
  out = pool[a];
  pool.erase(pool.begin() + a);
  return true;
}

}  // namespace tovik
