// Process entry of the desktop window. Qt takes its own arguments; a preset or a folder
// among the rest fills the source field.
#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include "quenmoor_app.hpp"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Lets desktops match the window to its installed entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUENMOOR_APP_ID));
    // icon.ico in the working folder comes first; otherwise the icon installed with the program.
    const QString icon = QStringLiteral("icon.ico");
    app.setWindowIcon(QFileInfo::exists(icon)
                          ? QIcon(icon)
                          : QIcon::fromTheme(QStringLiteral(QUENMOOR_APP_ID),
                                             QIcon(QStringLiteral(QUENMOOR_ICON_FILE))));
    // Destroyed after the loop returns, which waits for a batch still running.
    QuenmoorApp window;
    window.open_arguments(QApplication::arguments().mid(1));
    window.show();
    return app.exec();
}
