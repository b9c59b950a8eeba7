// The resource compiler: JSON sources to a classic resource file.
#pragma once

#include <ResourceMap.h>

#include <string>
#include <vector>

namespace rescomp {

// Compiles one source text into `out`, which may already hold resources of earlier
// sources; `origin` names the source in messages. False with `error` on the first fault.
bool compileSource(const std::string& text, const std::string& origin, resmap::ResourceFile& out,
                   std::string& error);

// Reads and compiles the files in order.
bool compileFiles(const std::vector<std::string>& paths, resmap::ResourceFile& out,
                  std::string& error);

} // namespace rescomp
