#include "modules/duzivev_labs/scheme.hpp"

#include "modules/duzivev_labs/store.hpp"

namespace tamsket::duzivev_labs {

std::string lab_request_path(std::string_view uri) {
  std::string_view rest = uri;
  if (auto scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
    rest.remove_prefix(scheme_end + 3);
    auto path_start = rest.find_first_of("/?#");
    rest = path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);
  }
  if (auto end = rest.find_first_of("?#"); end != std::string_view::npos) rest = rest.substr(0, end);
  return rest.empty() ? std::string("/") : std::string(rest);
}

LabResponse answer_lab_request(const std::shared_ptr<DuzivevLabs>& store, std::string_view method,
                               std::string_view uri) {
  if (!store) return LabResponse{503, {}, {}};
  return store->serve(method, lab_request_path(uri));
}

}  // namespace tamsket::duzivev_labs
