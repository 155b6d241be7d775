#pragma once
// Node's own WHATWG URL parser as the reference for ours, in tests: one field of `new URL(s)`
// for each input, null where Node refuses it.
#include <array>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "support/json.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket::testing {

inline bool node_available() { return std::system("node --version >/dev/null 2>&1") == 0; }

// The field ("href", "pathname", ...) for every input, or nullopt when node could not run.
inline std::optional<Json> node_url_field(const std::vector<std::string>& inputs, const std::string& field) {
  TempDir dir;
  const auto in_path = dir / "in.json";
  std::ofstream(in_path) << to_json_text(Json(inputs));
  const std::string script =
      "const fs=require('fs');const a=JSON.parse(fs.readFileSync(process.argv[1],'utf8'));"
      "console.log(JSON.stringify(a.map(s=>{try{return new URL(s)." + field + "}catch(e){return null}})))";
  FILE* p = ::popen(("node -e \"" + script + "\" " + in_path.string()).c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  std::array<char, 4096> buf{};
  while (auto n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  if (WEXITSTATUS(::pclose(p)) != 0) return std::nullopt;
  auto parsed = parse_json(out);
  if (!parsed || !parsed->is_array() || parsed->size() != inputs.size()) return std::nullopt;
  return *parsed;
}

}  // namespace tamsket::testing
