#pragma once
// A map that keeps its entries in insertion order (the order of a folder
// scan, of a server's answer), with constant-time lookup by key.
#include <cstddef>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ui {

template <typename Key, typename Value, typename Hash = std::hash<Key>>
class OrderedMap {
 public:
  using value_type = std::pair<Key, Value>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  bool contains(const Key& key) const { return index_.count(key) != 0; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // Inserts or replaces; a replaced entry keeps its place.
  Value& set(const Key& key, Value value) {
    auto it = index_.find(key);
    if (it != index_.end()) return entries_[it->second].second = std::move(value);
    index_.emplace(key, entries_.size());
    entries_.emplace_back(key, std::move(value));
    return entries_.back().second;
  }

  Value& at(const Key& key) { return entries_[position(key)].second; }
  const Value& at(const Key& key) const { return entries_[position(key)].second; }
  const Value* find(const Key& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }

  // Removes an entry; an absent key is an error.
  void erase(const Key& key) {
    const std::size_t pos = position(key);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos));
    index_.erase(key);
    for (auto& [k, p] : index_)
      if (p > pos) --p;
  }

  void clear() {
    entries_.clear();
    index_.clear();
  }

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

 private:
  std::size_t position(const Key& key) const {
    auto it = index_.find(key);
    if (it == index_.end()) throw std::out_of_range("key not in map");
    return it->second;
  }
  std::vector<value_type> entries_;
  std::unordered_map<Key, std::size_t, Hash> index_;
};

}  // namespace ui
