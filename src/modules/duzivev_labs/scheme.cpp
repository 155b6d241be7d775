/*
 * Passes a request's method and raw path to the store; the path stays percent-encoded here because
 * serve decodes it itself.
 */
#include "modules/duzivev_labs/scheme.hpp"

#include "modules/duzivev_labs/store.hpp"
#include "support/url.hpp"

namespace tamsket::duzivev_labs {

LabResponse answer_lab_request(const std::shared_ptr<DuzivevLabs>& store, std::string_view method,
                               std::string_view uri) {
  if (!store) return LabResponse{503, {}, {}};
  return store->serve(method, raw_uri_path(uri));
}

}  // namespace tamsket::duzivev_labs
