/*
 * Parses and formats a hive text twice and compares the two outputs with each other, not with the
 * input, whose layout the first rewrite may change.
 */
#include "hive_check.h"

#include "registry/store.h"

namespace hivecheck {

using namespace win32::detail::registry;

std::string CheckHiveText(std::string_view text)
{
    Key first;
    HiveReport firstReport;
    ParseHive(text, first, firstReport);
    const std::string written = FormatHive(first, Hive::CurrentUser);

    Key second;
    HiveReport secondReport;
    ParseHive(written, second, secondReport);
    // A different count means the rewrite lost an unreadable line or made a good one unreadable.
    if (secondReport.badLines != firstReport.badLines)
        return "the rewritten file has " + std::to_string(secondReport.badLines) + " unreadable lines, the original " +
               std::to_string(firstReport.badLines);
    const std::string again = FormatHive(second, Hive::CurrentUser);
    if (again != written) {
        size_t at = 0;
        while (at < again.size() && at < written.size() && again[at] == written[at])
            ++at;
        return "writing the file back changes it at byte " + std::to_string(at);
    }
    return {};
}

}  // namespace hivecheck
