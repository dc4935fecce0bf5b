#ifndef __linux__
#include "platform/removal_watch.h"

namespace platform {

// Without a watch every listing is read afresh.
struct RemovalWatch::State {};

RemovalWatch::RemovalWatch(const std::filesystem::path&, IgnoredName) : state_(std::make_unique<State>()) {}
RemovalWatch::~RemovalWatch() = default;
bool RemovalWatch::reliable() const { return false; }
bool RemovalWatch::may_have_lost_entries(const std::filesystem::path&) { return true; }

}  // namespace platform
#endif
