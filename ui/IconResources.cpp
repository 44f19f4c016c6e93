#include "ui/IconResources.h"

#include "res/resource.h"

#include <span>

namespace {

constexpr int kMainIconSides[] = {16, 32, 48};

void AddSizes(QIcon& icon, const char* name, std::span<const int> sides) {
    for (const int side : sides) {
        icon.addFile(QStringLiteral(":/icons/%1-%2.png").arg(QLatin1String(name)).arg(side),
                     QSize(side, side));
    }
}

} // namespace

QIcon LoadIconResource(int id) {
    QIcon icon;
    if (id == IDI_MAIN) {
        AddSizes(icon, "main", kMainIconSides);
    } else if (id == IDI_TRAY) {
        // Panels are 16 to 48 pixels high, and HiDPI screens double that: each gets a drawn size.
        AddSizes(icon, "tray", kTrayIconSides);
    }
    return icon;
}
