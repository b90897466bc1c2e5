// The window driven as a user would: its widgets, its checks, real batches on small
// presets, drag and drop, and closing it while a batch runs.
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "quenmoor_app.hpp"
#include "sorvane/engine.hpp"
#include "theme.hpp"
#include "toggle_switch.hpp"
#include "worker.hpp"

namespace {

constexpr int kBatchTimeoutMs = 30000;

const QStringList kSwitchNames{QStringLiteral("sw_cube33"),  QStringLiteral("sw_cube65"),
                               QStringLiteral("sw_3dl"),     QStringLiteral("sw_csp"),
                               QStringLiteral("sw_costyle"), QStringLiteral("sw_costylepack")};

struct ShownBox {
    QuenmoorApp::BoxKind kind;
    QString title;
    QString text;
    bool button_enabled;  // the convert button's state when the box appeared
};

// The window with its boxes and dialogs recorded instead of shown.
class ObservedApp : public QuenmoorApp {
public:
    QList<ShownBox> boxes;
    QStringList dialogs;  // caption, and " | filter" for the file dialog
    QStringList answers;  // given to the dialogs in turn; an empty text cancels

protected:
    void show_box(BoxKind kind, const QString& title, const QString& text) override {
        boxes.append({kind, title, text, findChild<QPushButton*>("convert_btn")->isEnabled()});
    }
    QString choose_file(const QString& caption, const QString& filter) override {
        dialogs.append(caption + QStringLiteral(" | ") + filter);
        return answers.takeFirst();
    }
    QString choose_folder(const QString& caption) override {
        dialogs.append(caption);
        return answers.takeFirst();
    }
};

// Plain literals: moc misreads raw strings that hold "//".
const char* const kPresetTemplate =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\" xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n"
    "    crs:Exposure2012=\"+0.25\" crs:Contrast=\"%1\" crs:Saturation=\"-10\"\n"
    "    crs:ToneCurvePV2012=\"0, 10, 128, 135, 255, 245\"/>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n";

// Presets "preset 00.xmp", "preset 01.xmp"… whose contrast differs, so every output differs.
QString write_presets(const QString& folder, int count) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/preset %1.xmp").arg(i, 2, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly)) {
            qFatal("cannot write %s", qPrintable(file.fileName()));
        }
        file.write(QString::fromUtf8(kPresetTemplate).arg(i * 7 - 30).toUtf8());
    }
    return folder;
}

QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One layout item as text: a label or unnamed button by its text, a named widget by its
// name, a layout by its items (with their stretch factors), a spacer by its kind.
QString describe(QLayoutItem* item) {
    if (QWidget* widget = item->widget()) {
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            return QStringLiteral("label:") + label->text();
        }
        if (widget->objectName().isEmpty()) {
            return QStringLiteral("button:") + qobject_cast<QPushButton*>(widget)->text();
        }
        return widget->objectName();
    }
    if (auto* box = qobject_cast<QBoxLayout*>(item->layout())) {
        QStringList parts;
        for (int i = 0; i < box->count(); ++i) {
            QString part = describe(box->itemAt(i));
            if (box->stretch(i) != 0) {
                part += QStringLiteral("*%1").arg(box->stretch(i));
            }
            parts.append(part);
        }
        return QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    QSpacerItem* spacer = item->spacerItem();
    const QSize size = spacer->sizeHint();
    const QSizePolicy policy = spacer->sizePolicy();
    if (policy.horizontalPolicy() == QSizePolicy::Expanding) {
        return QStringLiteral("stretch");
    }
    const bool minimum = policy.horizontalPolicy() == QSizePolicy::Minimum &&
                         policy.verticalPolicy() == QSizePolicy::Minimum;
    return QStringLiteral("gap %1x%2%3")
        .arg(size.width())
        .arg(size.height())
        .arg(minimum ? QStringLiteral(" minimum") : QString());
}

const char* const kBaseQss = R"(QWidget {
    background-color: #101010;
    color: white;
    font-family: Inter, Arial, Helvetica, sans-serif;
    font-size: 14px;
}
QLineEdit, QComboBox {
    background-color: #181818;
    border: 1px solid #2d2d2d;
    border-radius: 10px;
    padding: 8px 10px;
    color: white;
}
QLineEdit:hover, QComboBox:hover {
    border: 1px solid #3a3a3a;
}
QLabel {
    color: #eaeaea;
    font-weight: 600;
}
QPushButton {
    background-color: #1e1e1e;
    border: 1px solid #2a2a2a;
    border-radius: 12px;
    padding: 10px 22px;
    color: white;
    font-weight: 700;
}
QPushButton:hover {
    background-color: #ff8a00;
    border: 1px solid #cc6d00;
}
QPushButton:pressed {
    background-color: #cc6d00;
    border: 1px solid #a75800;
}
QProgressBar {
    background-color: #181818;
    border: 1px solid #2a2a2a;
    border-radius: 12px;
    text-align: center;
    color: white;
    padding: 3px;
    height: 20px;
}
QProgressBar::chunk {
    border-radius: 10px;
    background: qlineargradient(
        x1:0, y1:0, x2:1, y2:0,
        stop:0 #ffb266,
        stop:0.5 #ff8a00,
        stop:1 #cc6d00
    );
}
QMenuBar {
    background-color: #101010;
    color: white;
    border: none;
}
QMenuBar::item:selected {
    background: #222;
}
QMenu {
    background-color: #161616;
    color: white;
    border: 1px solid #2a2a2a;
}
QMenu::item:selected {
    background: #222;
}
)";

const char* const kSwitchQss = R"(ToggleSwitch {
    color: white;
    font-weight: 600;
}
ToggleSwitch::indicator {
    width: 48px;
    height: 24px;
    border-radius: 12px;
    background-color: #3a3a3a;
    border: 1px solid #2a2a2a;
    margin: 2px 8px 2px 0;
}
ToggleSwitch::indicator:checked {
    background-color: #ff8a00;
    border: 1px solid #cc6d00;
}
)";

const QString kOnLabel = QStringLiteral("color: #ffb266; font-weight: 600;");
const QString kOffLabel = QStringLiteral("color: #bbbbbb; font-weight: 600;");

const QString kBadSource =
    QStringLiteral("Veuillez sélectionner un fichier ou dossier .xmp valide.");
const QString kNoOutput = QStringLiteral("Veuillez sélectionner un dossier de sortie.");
const QString kNoFormat = QStringLiteral("Veuillez activer au moins un format via les switchs.");

}  // namespace

class QuenmoorAppTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void builds_the_widget_tree_in_its_initial_state();
    void label_colour_follows_its_switch();
    void about_box_names_the_program();
    void browse_fills_the_fields_data();
    void browse_fills_the_fields();
    void failed_check_shows_its_box_and_starts_nothing_data();
    void failed_check_shows_its_box_and_starts_nothing();
    void batch_reports_progress_and_success();
    void batch_failure_shows_its_message_data();
    void batch_failure_shows_its_message();
    void worker_receives_the_switched_formats_in_fixed_order_data();
    void worker_receives_the_switched_formats_in_fixed_order();
    void worker_receives_trimmed_paths();
    void gamma_is_read_with_a_point_under_a_comma_locale();
    void drop_fills_the_field_data();
    void drop_fills_the_field();
    void closing_during_a_batch_lets_it_finish();

private:
    template <typename T>
    T* part(const QString& name) const {
        return app->findChild<T*>(name);
    }
    QLineEdit* edit(const QString& name) const { return part<QLineEdit>(name); }
    QPushButton* convert_btn() const { return part<QPushButton>(QStringLiteral("convert_btn")); }
    QLabel* label(const QString& text) const;
    void switch_only(const QStringList& names);
    Worker* worker() const { return part<Worker>(QStringLiteral("worker")); }
    // Presses "Convert" and waits for the box that ends the batch.
    bool run_batch();

    std::unique_ptr<ObservedApp> app;
    std::unique_ptr<QTemporaryDir> dir;
    QString presets;  // three presets
    QString out;
};

void QuenmoorAppTest::init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    presets = write_presets(dir->filePath(QStringLiteral("presets")), 3);
    out = dir->filePath(QStringLiteral("out"));
    app = std::make_unique<ObservedApp>();
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
}

void QuenmoorAppTest::cleanup() {
    app.reset();
    dir.reset();
}

QLabel* QuenmoorAppTest::label(const QString& text) const {
    for (QLabel* candidate : app->findChildren<QLabel*>()) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    return nullptr;
}

void QuenmoorAppTest::switch_only(const QStringList& names) {
    for (const QString& name : kSwitchNames) {
        part<ToggleSwitch>(name)->setChecked(names.contains(name));
    }
}

bool QuenmoorAppTest::run_batch() {
    const qsizetype before = app->boxes.size();
    convert_btn()->click();
    return QTest::qWaitFor([&] { return app->boxes.size() > before; }, kBatchTimeoutMs);
}

void QuenmoorAppTest::builds_the_widget_tree_in_its_initial_state() {
    QCOMPARE(app->windowTitle(), QStringLiteral("Quenmoor Converter"));
    // Once shown, the window widens to the layout's minimum when the fonts need more room.
    QCOMPARE(QuenmoorApp().geometry(), QRect(100, 100, 820, 520));
    QCOMPARE(app->geometry().topLeft(), QPoint(100, 100));
    QCOMPARE(app->styleSheet(), QString::fromUtf8(kBaseQss));

    auto* layout = qobject_cast<QVBoxLayout*>(app->layout());
    QVERIFY(layout != nullptr);
    QCOMPARE(layout->contentsMargins(), QMargins(18, 12, 18, 18));
    QCOMPARE(layout->spacing(), 12);
    QStringList rows;
    for (int i = 0; i < layout->count(); ++i) {
        rows.append(describe(layout->itemAt(i)));
    }
    const QString group = QStringLiteral("(%1, label:%2, gap 10x10 minimum)");
    QCOMPARE(rows,
             (QStringList{
                 QStringLiteral("label:Source (preset .xmp ou dossier)"),
                 QStringLiteral("(preset_edit*1, button:Parcourir…)"),
                 QStringLiteral("label:Dossier de sortie"),
                 QStringLiteral("(output_edit*1, button:Choisir…)"),
                 QStringLiteral("label:Formats de sortie"),
                 QStringLiteral("(") +
                     QStringList{group.arg("sw_cube33", ".cube (33)"),
                                 group.arg("sw_cube65", ".cube (65)"), group.arg("sw_3dl", ".3dl"),
                                 group.arg("sw_csp", ".csp"), group.arg("sw_costyle", ".costyle"),
                                 group.arg("sw_costylepack", ".costylepack")}
                         .join(", ") +
                     QStringLiteral(", stretch*1)"),
                 QStringLiteral("label:Gamma"),
                 QStringLiteral("(gamma_combo, stretch*1)"),
                 QStringLiteral("progress_bar"),
                 QStringLiteral("convert_btn"),
             }));
    auto* formats_row = qobject_cast<QBoxLayout*>(layout->itemAt(5)->layout());
    QCOMPARE(formats_row->spacing(), 20);
    QCOMPARE(formats_row->itemAt(0)->layout()->spacing(), 8);
    QCOMPARE(layout->itemAt(7)->layout()->itemAt(0)->alignment(), Qt::AlignLeft);
    QCOMPARE(layout->itemAt(9)->alignment(), Qt::AlignHCenter);
    for (const char* title :
         {"Source (preset .xmp ou dossier)", "Dossier de sortie", "Formats de sortie", "Gamma"}) {
        QCOMPARE(label(title)->styleSheet(),
                 QStringLiteral("QLabel { font-size: 13px; color: #d8d8d8; }"));
    }

    QVERIFY(layout->menuBar() != nullptr);
    const QList<QAction*> menus = qobject_cast<QMenuBar*>(layout->menuBar())->actions();
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus[0]->text(), QStringLiteral("Aide"));
    QCOMPARE(menus[0]->menu()->actions().size(), 1);
    QCOMPARE(menus[0]->menu()->actions()[0]->text(), QStringLiteral("À propos"));

    QCOMPARE(edit("preset_edit")->placeholderText(),
             QStringLiteral("Sélectionnez un fichier .xmp ou un dossier…"));
    QCOMPARE(edit("output_edit")->placeholderText(),
             QStringLiteral("Sélectionnez un dossier de sortie…"));
    QVERIFY(edit("preset_edit")->text().isEmpty());
    QVERIFY(edit("output_edit")->text().isEmpty());

    const QStringList labels{".cube (33)", ".cube (65)", ".3dl",
                             ".csp",       ".costyle",   ".costylepack"};
    for (int i = 0; i < kSwitchNames.size(); ++i) {
        auto* toggle = part<ToggleSwitch>(kSwitchNames[i]);
        QVERIFY2(toggle != nullptr, qPrintable(kSwitchNames[i]));
        QCOMPARE(toggle->metaObject()->className(), "ToggleSwitch");
        QCOMPARE(toggle->isChecked(), i == 0);
        QVERIFY(toggle->text().isEmpty());
        QVERIFY(!toggle->isTristate());
        QCOMPARE(toggle->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(toggle->minimumHeight(), 28);
        QCOMPARE(toggle->maximumHeight(), 28);
        QCOMPARE(toggle->styleSheet(), QString::fromUtf8(kSwitchQss));
        QCOMPARE(label(labels[i])->styleSheet(), i == 0 ? kOnLabel : kOffLabel);
    }

    auto* gamma = part<QComboBox>(QStringLiteral("gamma_combo"));
    QCOMPARE(gamma->count(), 3);
    QCOMPARE(gamma->itemText(0), QStringLiteral("2.2"));
    QCOMPARE(gamma->itemText(1), QStringLiteral("2.4"));
    QCOMPARE(gamma->itemText(2), QStringLiteral("2.6"));
    QCOMPARE(gamma->currentIndex(), 0);

    auto* bar = part<QProgressBar>(QStringLiteral("progress_bar"));
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 0);

    QCOMPARE(convert_btn()->text(), QStringLiteral("Convert"));
    QVERIFY(convert_btn()->isEnabled());
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(convert_btn()->graphicsEffect());
    QVERIFY(shadow != nullptr);
    QCOMPARE(shadow->blurRadius(), 20.0);
    QCOMPARE(shadow->offset(), QPointF(0, 6));
    QCOMPARE(shadow->color(), QColor(0, 0, 0, 140));
    QVERIFY(worker() == nullptr);
}

void QuenmoorAppTest::label_colour_follows_its_switch() {
    auto* csp = part<ToggleSwitch>(QStringLiteral("sw_csp"));
    QLabel* csp_label = label(QStringLiteral(".csp"));
    QTest::mouseClick(csp, Qt::LeftButton);
    QVERIFY(csp->isChecked());
    QCOMPARE(csp_label->styleSheet(), kOnLabel);
    csp->click();
    QVERIFY(!csp->isChecked());
    QCOMPARE(csp_label->styleSheet(), kOffLabel);

    // The label is only a caption.
    QTest::mouseClick(csp_label, Qt::LeftButton);
    QVERIFY(!csp->isChecked());
    QCOMPARE(csp_label->styleSheet(), kOffLabel);
}

void QuenmoorAppTest::about_box_names_the_program() {
    auto* bar = qobject_cast<QMenuBar*>(app->layout()->menuBar());
    bar->actions()[0]->menu()->actions()[0]->trigger();
    QCOMPARE(app->boxes.size(), 1);
    QCOMPARE(app->boxes[0].kind, QuenmoorApp::BoxKind::About);
    QCOMPARE(app->boxes[0].title, QStringLiteral("À propos"));
    QCOMPARE(app->boxes[0].text, QStringLiteral("Convertisseur Quenmoor / Capture One\n"
                                                "Version 3.3\n"
                                                "Développé par Pelloran\n"
                                                "https://quenmoor.example/"));
}

void QuenmoorAppTest::browse_fills_the_fields_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("output");

    const QString file_dialog = QStringLiteral("Sélectionner un preset | Preset XMP (*.xmp)");
    const QString folder_dialog = QStringLiteral("Ou un dossier de presets");
    QTest::newRow("preset chosen")
        << "Parcourir…" << QStringList{"/p/a.xmp"} << QStringList{file_dialog} << "/p/a.xmp"
        << "old output";
    QTest::newRow("file cancelled, folder chosen")
        << "Parcourir…" << QStringList{"", "/p"} << QStringList{file_dialog, folder_dialog} << "/p"
        << "old output";
    QTest::newRow("both cancelled") << "Parcourir…" << QStringList{"", ""}
                                    << QStringList{file_dialog, folder_dialog} << "old source"
                                    << "old output";
    QTest::newRow("output chosen")
        << "Choisir…" << QStringList{"/o"} << QStringList{"Dossier de sortie"} << "old source"
        << "/o";
    QTest::newRow("output cancelled")
        << "Choisir…" << QStringList{""} << QStringList{"Dossier de sortie"} << "old source"
        << "old output";
}

void QuenmoorAppTest::browse_fills_the_fields() {
    QFETCH(QString, button);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, dialogs);
    QFETCH(QString, source);
    QFETCH(QString, output);

    edit("preset_edit")->setText(QStringLiteral("old source"));
    edit("output_edit")->setText(QStringLiteral("old output"));
    app->answers = answers;
    for (QPushButton* candidate : app->findChildren<QPushButton*>()) {
        if (candidate->text() == button) {
            candidate->click();
        }
    }
    QCOMPARE(app->dialogs, dialogs);
    QVERIFY(app->answers.isEmpty());
    QCOMPARE(edit("preset_edit")->text(), source);
    QCOMPARE(edit("output_edit")->text(), output);
}

void QuenmoorAppTest::failed_check_shows_its_box_and_starts_nothing_data() {
    QTest::addColumn<QString>("source");  // "presets" stands for the folder of presets
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("any_switch");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty source") << ""
                                  << "out" << true << kBadSource;
    QTest::newRow("blank source") << "  \t "
                                  << "out" << true << kBadSource;
    QTest::newRow("missing source") << "absent.xmp"
                                    << "out" << true << kBadSource;
    QTest::newRow("nothing chosen") << ""
                                    << "" << false << kBadSource;
    QTest::newRow("empty output") << "presets"
                                  << "" << true << kNoOutput;
    QTest::newRow("blank output, no switch") << "presets"
                                             << "   " << false << kNoOutput;
    QTest::newRow("no switch") << "presets"
                               << "out" << false << kNoFormat;
}

void QuenmoorAppTest::failed_check_shows_its_box_and_starts_nothing() {
    QFETCH(QString, source);
    QFETCH(QString, output);
    QFETCH(bool, any_switch);
    QFETCH(QString, message);

    const auto in_dir = [&](const QString& text) {
        return text.trimmed().isEmpty() ? text : dir->filePath(text);
    };
    edit("preset_edit")->setText(in_dir(source));
    edit("output_edit")->setText(in_dir(output));
    if (!any_switch) {
        switch_only({});
    }
    convert_btn()->click();
    QCOMPARE(app->boxes.size(), 1);
    QCOMPARE(app->boxes[0].kind, QuenmoorApp::BoxKind::Critical);
    QCOMPARE(app->boxes[0].title, QStringLiteral("Erreur"));
    QCOMPARE(app->boxes[0].text, message);
    QVERIFY(convert_btn()->isEnabled());
    QVERIFY(worker() == nullptr);
    QVERIFY(!QFileInfo::exists(out));
}

void QuenmoorAppTest::batch_reports_progress_and_success() {
    auto* bar = part<QProgressBar>(QStringLiteral("progress_bar"));
    QList<int> values;
    QList<bool> enabled;
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        values.append(value);
        enabled.append(convert_btn()->isEnabled());
    });
    edit("preset_edit")->setText(presets);
    edit("output_edit")->setText(out);

    convert_btn()->click();
    QVERIFY(!convert_btn()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(app->boxes.size(), 1, kBatchTimeoutMs);
    // A second batch replaces the worker and starts from where the first left the bar.
    QVERIFY(run_batch());

    QCOMPARE(values, (QList<int>{33, 66, 100, 33, 66, 100}));
    QCOMPARE(enabled, QList<bool>(6, false));
    for (const ShownBox& box : app->boxes) {
        QCOMPARE(box.kind, QuenmoorApp::BoxKind::Information);
        QCOMPARE(box.title, QStringLiteral("Succès"));
        QCOMPARE(box.text, QStringLiteral("Conversion terminée avec succès."));
        QVERIFY(box.button_enabled);
    }
    QVERIFY(convert_btn()->isEnabled());
    QCOMPARE(QDir(out).entryList(QDir::Files),
             (QStringList{"preset 00.cube", "preset 01.cube", "preset 02.cube"}));
}

void QuenmoorAppTest::batch_failure_shows_its_message_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("message");
    QTest::newRow("folder without presets")
        << "empty" << QStringLiteral("Aucun fichier .xmp trouvé.");
    QTest::newRow("neither folder nor preset")
        << "notes.txt"
        << QStringLiteral("Chemin source invalide : doit être un fichier ou dossier .xmp");
}

void QuenmoorAppTest::batch_failure_shows_its_message() {
    QFETCH(QString, source);
    QFETCH(QString, message);
    QDir(dir->path()).mkdir(QStringLiteral("empty"));
    QFile notes(dir->filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();

    edit("preset_edit")->setText(dir->filePath(source));
    edit("output_edit")->setText(out);
    QVERIFY(run_batch());
    QCOMPARE(app->boxes.size(), 1);
    QCOMPARE(app->boxes[0].kind, QuenmoorApp::BoxKind::Critical);
    QCOMPARE(app->boxes[0].title, QStringLiteral("Erreur"));
    QCOMPARE(app->boxes[0].text, message);
    QVERIFY(app->boxes[0].button_enabled);
}

void QuenmoorAppTest::worker_receives_the_switched_formats_in_fixed_order_data() {
    QTest::addColumn<QStringList>("switched_on");  // in the order the user switches them on
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QStringList>("suffixes");  // of the files the batch writes, each written

    QTest::newRow("only the style pack")
        << QStringList{"sw_costylepack"} << QStringList{"costylepack"}
        << QStringList{".costylepack"};
    QTest::newRow("3dl and csp") << QStringList{"sw_csp", "sw_3dl"} << QStringList{"3dl", "csp"}
                                 << QStringList{".3dl", ".csp"};
    QTest::newRow("all, last first")
        << QStringList{"sw_costylepack", "sw_costyle", "sw_csp", "sw_3dl", "sw_cube65", "sw_cube33"}
        << QStringList{"cube33", "cube65", "3dl", "csp", "costyle", "costylepack"}
        << QStringList{".cube", ".3dl", ".csp", ".costyle", ".costylepack"};
}

void QuenmoorAppTest::worker_receives_the_switched_formats_in_fixed_order() {
    QFETCH(QStringList, switched_on);
    QFETCH(QStringList, formats);
    QFETCH(QStringList, suffixes);

    switch_only({});
    for (const QString& name : switched_on) {
        part<ToggleSwitch>(name)->click();
    }
    edit("preset_edit")->setText(presets);
    edit("output_edit")->setText(out);
    QVERIFY(run_batch());

    std::vector<sorvane::FormatId> expected;
    for (const QString& id : formats) {
        expected.push_back(id.toStdString());
    }
    QCOMPARE(app->boxes[0].title, QStringLiteral("Succès"));
    QVERIFY(worker()->formats == expected);
    QSet<QString> written;
    for (const QString& name : QDir(out).entryList(QDir::Files)) {
        const auto suffix =
            std::find_if(suffixes.begin(), suffixes.end(),
                         [&](const QString& ending) { return name.endsWith(ending); });
        QVERIFY2(suffix != suffixes.end(), qPrintable(name + QStringLiteral(" was not requested")));
        written.insert(*suffix);
    }
    // Every requested kind was written: an empty folder would pass the loop above.
    QStringList kinds = written.values();
    kinds.sort();
    QStringList requested = suffixes;
    requested.sort();
    QCOMPARE(kinds, requested);
}

void QuenmoorAppTest::worker_receives_trimmed_paths() {
    const QString preset = presets + QStringLiteral("/preset 01.xmp");
    edit("preset_edit")->setText(QStringLiteral("  ") + preset + QStringLiteral("\t \n"));
    edit("output_edit")->setText(QStringLiteral(" \t") + out + QStringLiteral("  "));
    QVERIFY(run_batch());

    QCOMPARE(app->boxes[0].title, QStringLiteral("Succès"));
    QCOMPARE(QString::fromStdString(worker()->src), preset);
    QCOMPARE(QString::fromStdString(worker()->out), out);
    QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{"preset 01.cube"});
}

void QuenmoorAppTest::gamma_is_read_with_a_point_under_a_comma_locale() {
    const QLocale previous_default;
    const std::string previous_c = std::setlocale(LC_ALL, nullptr);
    const auto restore = qScopeGuard([&] {
        QLocale::setDefault(previous_default);
        std::setlocale(LC_ALL, previous_c.c_str());
    });
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    if (std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr) {
        qInfo("fr_FR.UTF-8 is not installed: only Qt's default locale uses a decimal comma");
    }

    part<QComboBox>(QStringLiteral("gamma_combo"))->setCurrentIndex(2);
    edit("preset_edit")->setText(presets);
    edit("output_edit")->setText(out);
    QVERIFY(run_batch());
    QCOMPARE(app->boxes[0].title, QStringLiteral("Succès"));
    QCOMPARE(worker()->gamma, 2.6);
}

void QuenmoorAppTest::drop_fills_the_field_data() {
    QTest::addColumn<QString>("target");       // object name, or empty for the window itself
    QTest::addColumn<QStringList>("dropped");  // relative to the test folder
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("output");

    const QString preset = QStringLiteral("presets/preset 00.xmp");
    QTest::newRow("preset on the window")
        << "" << QStringList{preset} << true << preset << "old output";
    QTest::newRow("folder on the window") << "" << QStringList{"presets"} << true << "presets"
                                          << "old output";
    QTest::newRow("preset on the source field")
        << "preset_edit" << QStringList{preset} << true << preset << "old output";
    QTest::newRow("folder on the output field")
        << "output_edit" << QStringList{"presets"} << true << "old source"
        << "presets";
    QTest::newRow("preset on the output field goes to the source")
        << "output_edit" << QStringList{preset} << true << preset << "old output";
    QTest::newRow("other file") << "" << QStringList{"notes.txt"} << false << "old source"
                                << "old output";
    QTest::newRow("other file on the source field")
        << "preset_edit" << QStringList{"notes.txt"} << false << "old source"
        << "old output";
    QTest::newRow("two presets") << "" << QStringList{preset, "presets/preset 01.xmp"} << false
                                 << "old source"
                                 << "old output";
}

void QuenmoorAppTest::drop_fills_the_field() {
    QFETCH(QString, target);
    QFETCH(QStringList, dropped);
    QFETCH(bool, accepted);
    QFETCH(QString, source);
    QFETCH(QString, output);

    QFile notes(dir->filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    edit("preset_edit")->setText(QStringLiteral("old source"));
    edit("output_edit")->setText(QStringLiteral("old output"));
    const auto in_dir = [&](const QString& text) {
        return text.startsWith(QStringLiteral("old ")) ? text : dir->filePath(text);
    };

    QList<QUrl> urls;
    for (const QString& path : dropped) {
        urls.append(QUrl::fromLocalFile(dir->filePath(path)));
    }
    QMimeData mime;
    mime.setUrls(urls);
    // File managers also offer the addresses as text, which a line edit would insert.
    mime.setText(urls.front().toString());
    QWidget* widget = target.isEmpty() ? app.get() : part<QWidget>(target);
    QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    QDropEvent drop(QPointF(4, 4), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);

    QCOMPARE(edit("preset_edit")->text(), in_dir(source));
    QCOMPARE(edit("output_edit")->text(), in_dir(output));
}

void QuenmoorAppTest::closing_during_a_batch_lets_it_finish() {
    const QString many = write_presets(dir->filePath(QStringLiteral("many")), 30);
    const QString reference = dir->filePath(QStringLiteral("reference"));
    sorvane::convert_presets_batch(many.toStdString(), reference.toStdString(), 2.2,
                                   std::vector<sorvane::FormatId>{"cube33", "3dl", "csp"});
    // A temporary location of its own, so that a style folder left behind is seen.
    QTemporaryDir tmp;
    const QByteArray previous_tmp = qgetenv("TMPDIR");
    const auto restore = qScopeGuard([&] { qputenv("TMPDIR", previous_tmp); });
    qputenv("TMPDIR", tmp.path().toLocal8Bit());

    switch_only({"sw_cube33", "sw_3dl", "sw_csp", "sw_costylepack"});
    edit("preset_edit")->setText(many);
    edit("output_edit")->setText(out);
    convert_btn()->click();
    QTRY_VERIFY_WITH_TIMEOUT(part<QProgressBar>(QStringLiteral("progress_bar"))->value() > 0,
                             kBatchTimeoutMs);
    QVERIFY(app->close());
    QVERIFY(!app->isVisible());
    QVERIFY(worker()->isRunning());
    app.reset();

    const QStringList written = QDir(reference).entryList(QDir::Files);
    QCOMPARE(written.size(), 90);
    for (const QString& name : written) {
        QVERIFY2(read_all(out + '/' + name) == read_all(reference + '/' + name), qPrintable(name));
    }
    for (const QString& name : QDir(out).entryList(QDir::Files)) {
        QVERIFY2(written.contains(name) || name == QStringLiteral("many.costylepack"),
                 qPrintable(name));
    }
    QVERIFY(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

QTEST_MAIN(QuenmoorAppTest)
#include "quenmoor_app_test.moc"
