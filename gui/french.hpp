// The window speaks French throughout: Qt's own texts (standard buttons, file dialogs,
// command-line help) and, where the system has them, its error texts too.
#pragma once

class QCoreApplication;

// False when Qt's French translation is not installed; the window then works with Qt's
// English texts.
bool speak_french(QCoreApplication& app);
