// What the hive reader promises for any bytes: it does not crash, and the file it writes back
// reads as the same tree, with every line it could not read still there.
#pragma once

#include <string>
#include <string_view>

namespace hivecheck {

// Empty when text passes; else what went wrong.
std::string CheckHiveText(std::string_view text);

}  // namespace hivecheck
