#pragma once
// What the platform can tell about the exception being handled.
#include <boost/stacktrace/stacktrace.hpp>

#include <exception>
#include <optional>
#include <string>
#include <typeinfo>

namespace platform {

// The stack as it was where `object` was thrown, when this thread's last
// throw was that object (GCC/Linux records every throw); nothing otherwise.
std::optional<boost::stacktrace::stacktrace> throw_site_trace(const void* object,
                                                              const std::type_info& type);

// Readable (demangled) name of the type of the exception being handled,
// or "unknown exception".
std::string current_exception_type_name();

}  // namespace platform
