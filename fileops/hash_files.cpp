// Whole-file hashes of many files at once, handed over in list order.
#include "fileops/hashing.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>

namespace fs = std::filesystem;

namespace fileops {
namespace {

struct Slot {
  std::optional<std::string> hash;
  std::exception_ptr error;
  bool done = false;
};

// The workers take files in list order from a shared counter; the caller
// waits for each slot in turn. Entries marked `inline_only` (a path seen
// earlier in the list) are left to the caller.
class OrderedHashing {
 public:
  OrderedHashing(const std::vector<fs::path>& files, std::vector<bool> inline_only)
      : files_(files), inline_only_(std::move(inline_only)), slots_(files.size()) {}

  ~OrderedHashing() { stop(); }

  void start(unsigned threads) {
    try {
      for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked for: those that started do the work.
    }
    if (workers_.empty()) std::fill(inline_only_.begin(), inline_only_.end(), true);
  }

  void run(const FileHashHandler& on_hash) {
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (inline_only_[i]) {
        on_hash(files_[i], get_file_hash(files_[i]));
        continue;
      }
      Slot slot = take(i);
      if (slot.error) std::rethrow_exception(slot.error);
      on_hash(files_[i], *slot.hash);
    }
  }

  void stop() {
    stopping_ = true;
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
  }

 private:
  void work() {
    while (!stopping_) {
      const std::size_t i = next_++;
      if (i >= files_.size()) return;
      if (inline_only_[i]) continue;
      Slot result;
      try {
        result.hash = get_file_hash(files_[i]);
      } catch (...) {
        result.error = std::current_exception();
      }
      result.done = true;
      {
        const std::lock_guard lock(mutex_);
        slots_[i] = std::move(result);
      }
      ready_.notify_all();
    }
  }

  Slot take(std::size_t i) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return slots_[i].done; });
    return std::move(slots_[i]);
  }

  const std::vector<fs::path>& files_;
  std::vector<bool> inline_only_;
  std::vector<Slot> slots_;
  std::vector<std::thread> workers_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable ready_;
};

}  // namespace

unsigned default_hash_threads() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

void hash_files(const std::vector<fs::path>& files, const FileHashHandler& on_hash,
                unsigned threads) {
  if (threads <= 1 || files.size() <= 1) {
    for (const fs::path& file : files) on_hash(file, get_file_hash(file));
    return;
  }
  std::vector<bool> inline_only(files.size(), false);
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < files.size(); ++i)
    inline_only[i] = !seen.insert(files[i].native()).second;

  OrderedHashing hashing(files, std::move(inline_only));
  hashing.start(static_cast<unsigned>(std::min<std::size_t>(threads, files.size())));
  hashing.run(on_hash);
}

}  // namespace fileops
