// Stack traces of thrown exceptions. On GCC/Linux every throw passes through
// __cxa_throw, so a wrapper of it records the stack of the throw site.
#include "platform/error_trace.h"

#include <boost/core/demangle.hpp>

#if defined(__GLIBCXX__) && defined(__linux__)
#include <cxxabi.h>
#include <dlfcn.h>

namespace {

// Each throw on a thread overwrites this record, so it describes that thread's latest recorded
// throw. The object pointer serves only as an identity to compare, and null means there is no
// usable trace.
struct LastThrow {
  const void* object = nullptr;
  const std::type_info* type = nullptr;
  boost::stacktrace::stacktrace trace{0, 0};
};

thread_local LastThrow last_throw;
thread_local bool recording = false;

using ThrowFunction = void (*)(void*, std::type_info*, void (*)(void*));

ThrowFunction real_throw() {
  // RTLD_NEXT looks past this definition to the next one in the library search order, the
  // runtime's own. The static keeps the result, so the lookup runs once.
  static const auto function = reinterpret_cast<ThrowFunction>(dlsym(RTLD_NEXT, "__cxa_throw"));
  return function;
}

}  // namespace

namespace __cxxabiv1 {
extern "C" void __cxa_throw(void* object, std::type_info* type,
                            void(_GLIBCXX_CDTOR_CALLABI* destroy)(void*)) {
  if (!recording) {  // an error while recording must not recurse
    recording = true;
    try {
      // Skips one frame, this wrapper's own, and sets no depth limit. If the capture throws, the
      // handler below clears the object so that no older trace is matched to this throw.
      last_throw.trace = boost::stacktrace::stacktrace(1, static_cast<std::size_t>(-1));
      last_throw.object = object;
      last_throw.type = type;
    } catch (...) {
      last_throw.object = nullptr;
    }
    recording = false;
  }
  real_throw()(object, type, destroy);
  __builtin_unreachable();
}
}  // namespace __cxxabiv1

namespace platform {

std::optional<boost::stacktrace::stacktrace> throw_site_trace(const void* object,
                                                              const std::type_info& type) {
  // The address alone is not enough, since a later exception can occupy the same memory, so the
  // type must match too.
  if (object == nullptr || last_throw.object != object || last_throw.type == nullptr ||
      *last_throw.type != type)
    return std::nullopt;
  return last_throw.trace;
}

std::string current_exception_type_name() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  return type ? boost::core::demangle(type->name()) : "unknown exception";
}

}  // namespace platform

#else

namespace platform {

std::optional<boost::stacktrace::stacktrace> throw_site_trace(const void*, const std::type_info&) {
  return std::nullopt;
}

std::string current_exception_type_name() {
  try {
    // Rethrowing is how the portable branch reaches the current exception. It must run inside a
    // handler, because a bare throw with no active exception calls std::terminate.
    throw;
  } catch (const std::exception& error) {
    return boost::core::demangle(typeid(error).name());
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace platform

#endif
