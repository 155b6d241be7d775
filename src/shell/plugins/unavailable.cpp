/*
 * Builds plug-ins that answer every call with an error, either "not available" or the access
 * table's refusal.
 */
#include "shell/plugins/unavailable.hpp"

#include "context/acl.hpp"

namespace tamsket::shell {

Plugin unavailable_plugin(std::string name) {
  Plugin p;
  p.name = name;
  // The name is captured by copy, because the handler outlives the parameter.
  p.handle = [name](Shell&, PluginCall call) {
    call.resolve(err_text(fmt::format("plugin:{}|{} is not available in this application", name, call.command)));
  };
  return p;
}

Plugin refused_plugin(std::string name) {
  Plugin p;
  p.name = name;
  p.handle = [name](Shell&, PluginCall call) {
    call.resolve(err_text(acl::refusal_text(fmt::format("plugin:{}|{}", name, call.command))));
  };
  return p;
}

}  // namespace tamsket::shell
