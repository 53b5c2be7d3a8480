/*
 * Finds version numbers in the text of a page and tells whether the highest is newer than the
 * program's own. scanPageVersions slides over the page and collects each match; evaluatePage
 * compares them.
 */
#include "shell/UpdatePageScan.h"

#include "core/SoftwareVersion.h"

#include <QStringList>

namespace {
// The length of a match such as <span>V1.2.3</span>: 6 for the opening tag, 1 character that is
// skipped, 5 for the version, 7 for the closing tag.
constexpr int kWindow = 19;
const QString kOpen = QStringLiteral("<span>");
const QString kClose = QStringLiteral("</span>");

bool versionFrom(const QString& candidate, uint32_t& version)
{
    const QStringList parts = candidate.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 3)
        return false;
    uint32_t numbers[3];
    for (int k = 0; k < 3; ++k) {
        bool ok = false;
        const int n = parts[k].toInt(&ok);
        // A part that is no number counts as 0, so 1.2.x gives 1.2.0; a number outside 0 to 255
        // rejects the whole candidate.
        if (!ok) {
            numbers[k] = 0;
            continue;
        }
        if (n < 0 || n > 255)
            return false;
        numbers[k] = uint32_t(n);
    }
    version = makeVersion(numbers[0], numbers[1], numbers[2]);
    return true;
}
}  // namespace

std::vector<uint32_t> scanPageVersions(const QString& page)
{
    std::vector<uint32_t> versions;
    int i = 0;
    while (i < page.size()) {
        if (i + kWindow <= page.size() && page.midRef(i, 6) == kOpen && page.midRef(i + 12, 7) == kClose) {
            uint32_t version = 0;
            if (versionFrom(page.mid(i + 7, 5), version))
                versions.push_back(version);
            i += kWindow;
        } else {
            ++i;
        }
    }
    return versions;
}

UpdateScanResult evaluatePage(const QString& page, uint32_t own)
{
    const std::vector<uint32_t> versions = scanPageVersions(page);
    if (versions.empty())
        return {false, 0};
    uint32_t highest = versions.front();
    for (std::size_t k = 1; k < versions.size(); ++k)
        if (compareVersion(highest, versions[k]) == -1)
            highest = versions[k];
    if (compareVersion(highest, own) == 1)
        return {true, highest};
    // The second value is 1 when versions were found but none is newer, and 0 when the page held
    // none.
    return {false, 1};
}
