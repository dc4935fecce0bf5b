// Temporary stand-in for the de-identification engine, until deid/engine.cpp lands.
#include "deid/engine.h"

namespace deid {

Engine::Engine() : secret_{}, date_shift_days_(0) {}
Engine::Engine(const std::array<std::uint8_t, 32>& secret, int date_shift_days)
    : secret_(secret), date_shift_days_(date_shift_days) {}
void Engine::deidentify(DcmFileFormat&) const {}

}  // namespace deid
