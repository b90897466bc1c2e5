// Process entry of the desktop window. The arguments go to Qt alone.
#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include "quenmoor_app.hpp"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString icon = QStringLiteral("icon.ico");
    if (QFileInfo::exists(icon)) {
        app.setWindowIcon(QIcon(icon));
    }
    // Destroyed after the loop returns, which waits for a batch still running.
    QuenmoorApp window;
    window.show();
    return app.exec();
}
