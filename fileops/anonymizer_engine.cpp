// The run's one de-identification engine.
#include "fileops/anonymize.h"

#include "deid/engine.h"

#include <stdexcept>

namespace fileops {
namespace {
std::unique_ptr<deid::Engine>& current_engine() {
  static std::unique_ptr<deid::Engine> engine;
  return engine;
}
}  // namespace

void create_anonymizer() { current_engine() = std::make_unique<deid::Engine>(); }

void replace_anonymizer() {
  // The old engine stays in place if the new one cannot be made.
  auto fresh = std::make_unique<deid::Engine>();
  current_engine() = std::move(fresh);
}

const deid::Engine& anonymizer() {
  if (!current_engine()) throw std::logic_error("the de-identification engine was not created");
  return *current_engine();
}

}  // namespace fileops
