// The resource compiler: JSON sources to a classic resource file.
#pragma once

#include <ResourceMap.h>

#include <map>
#include <string>
#include <vector>

namespace rescomp {

// Names that texts of a source refer to as ${NAME}, with what each stands for.
using Definitions = std::map<std::string, std::string>;

// Compiles one source text into `out`, which may already hold resources of earlier
// sources; `origin` names the source in messages. Every ${NAME} in a text is replaced by
// its definition; a name without one is a fault. False with `error` on the first fault.
bool compileSource(const std::string& text, const std::string& origin, resmap::ResourceFile& out,
                   std::string& error, const Definitions& definitions = {});

// Reads and compiles the files in order.
bool compileFiles(const std::vector<std::string>& paths, resmap::ResourceFile& out,
                  std::string& error, const Definitions& definitions = {});

} // namespace rescomp
