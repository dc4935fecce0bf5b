#pragma once
// DCMTK parses its text data dictionary at first use, which takes a good part
// of a short run's time. Loading it on a thread of its own lets that overlap
// the rest of start-up (in the window, the toolkit's start).
#include <thread>

namespace fileops {

class DictionaryPreload {
 public:
  // Starts loading; without a thread, the first use loads it as before.
  DictionaryPreload();
  // Waits until the load has finished.
  ~DictionaryPreload();
  DictionaryPreload(const DictionaryPreload&) = delete;
  DictionaryPreload& operator=(const DictionaryPreload&) = delete;

 private:
  std::jthread loader_;
};

}  // namespace fileops
