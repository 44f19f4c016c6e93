#include "ui/IconResources.h"

#include "res/resource.h"

#include <initializer_list>

namespace {

void AddSizes(QIcon& icon, const char* name, std::initializer_list<int> sides) {
    for (const int side : sides) {
        icon.addFile(QStringLiteral(":/icons/%1-%2.png").arg(QLatin1String(name)).arg(side),
                     QSize(side, side));
    }
}

} // namespace

QIcon LoadIconResource(int id) {
    QIcon icon;
    if (id == IDI_MAIN) {
        AddSizes(icon, "main", {16, 32, 48});
    } else if (id == IDI_TRAY) {
        // Panels are 16 to 48 pixels high, and HiDPI screens double that: each gets a drawn size.
        AddSizes(icon, "tray", {16, 22, 24, 32, 48});
    }
    return icon;
}
