#pragma once
// The asset store packed into the program at build time. Defined by the generated table
// (tools/asset_packer), linked only into the program and the tests that need a real store.
#include "context/asset_store.hpp"

namespace tamsket {

const AssetStoreData& embedded_asset_data();

}  // namespace tamsket
