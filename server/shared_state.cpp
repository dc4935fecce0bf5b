#include "server/shared_state.h"

#include <stdexcept>

namespace ui {

bool verdict_id_is_set(const nlohmann::ordered_json& verdict) {
  if (!verdict.is_object() || !verdict.contains("id"))
    throw std::out_of_range("duplicate verdict has no \"id\"");
  const auto& id = verdict.at("id");
  if (id.is_null()) return false;
  if (id.is_boolean()) return id.get<bool>();
  if (id.is_number_integer() || id.is_number_unsigned()) return id.get<long long>() != 0;
  if (id.is_number_float()) return id.get<double>() != 0.0;
  // json::empty() is false for every string, the empty one included.
  if (id.is_string()) return !id.get_ref<const std::string&>().empty();
  if (id.is_array() || id.is_object()) return !id.empty();
  return true;
}

}  // namespace ui
