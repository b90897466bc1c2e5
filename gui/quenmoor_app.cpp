#include "quenmoor_app.hpp"

#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QUrl>
#include <QVBoxLayout>
#include <array>
#include <utility>

#include "theme.hpp"
#include "toggle_switch.hpp"
#include "worker.hpp"

namespace {

// The engine takes paths in the platform's own file-name encoding.
std::string to_path(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

// The message of the first check that the choices fail, or an empty text.
QString choice_problem(const QString& src, const QString& out,
                       const std::vector<sorvane::FormatId>& formats) {
    if (src.isEmpty() || !QFileInfo::exists(src)) {
        return QStringLiteral("Veuillez sélectionner un fichier ou dossier .xmp valide.");
    }
    if (out.isEmpty()) {
        return QStringLiteral("Veuillez sélectionner un dossier de sortie.");
    }
    if (formats.empty()) {
        return QStringLiteral("Veuillez activer au moins un format via les switchs.");
    }
    return {};
}

enum class DropKind { Source, Folder };

// The local path that a drag carries when it suits the field: one folder, or for the
// source also one .xmp file; otherwise an empty text.
QString dropped_path(const QMimeData* mime, DropKind kind) {
    const QList<QUrl> urls = mime->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        return {};
    }
    const QString path = urls.front().toLocalFile();
    const QFileInfo info(path);
    const bool preset = info.isFile() && path.endsWith(QStringLiteral(".xmp"), Qt::CaseInsensitive);
    return info.isDir() || (kind == DropKind::Source && preset) ? path : QString();
}

// Takes a drag event for the field; false for any other event. A refused drag goes on to
// the parent widgets, so a preset dropped on the output field still reaches the window.
bool take_drop(QEvent* event, QLineEdit* field, DropKind kind) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (dropped_path(drag->mimeData(), kind).isEmpty()) {
                drag->ignore();
            } else {
                drag->acceptProposedAction();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString path = dropped_path(drop->mimeData(), kind);
            if (path.isEmpty()) {
                drop->ignore();
            } else {
                field->setText(path);
                drop->acceptProposedAction();
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

QuenmoorApp::QuenmoorApp(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Quenmoor Converter"));
    setGeometry(100, 100, 820, 520);
    setStyleSheet(theme::base_qss());
    build_ui();
    theme::apply_button_relief(convert_btn);
    setAcceptDrops(true);
    preset_edit->installEventFilter(this);
    output_edit->installEventFilter(this);
}

QuenmoorApp::~QuenmoorApp() {
    if (worker != nullptr) {
        worker->wait();
    }
}

void QuenmoorApp::build_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 12, 18, 18);
    layout->setSpacing(12);
    create_menu_bar(layout);
    layout->addWidget(theme::section_title(QStringLiteral("Source (preset .xmp ou dossier)")));
    preset_edit = create_path_row(layout, QStringLiteral("preset_edit"),
                                  QStringLiteral("Sélectionnez un fichier .xmp ou un dossier…"),
                                  QStringLiteral("Parcourir…"), &QuenmoorApp::browse_preset);
    layout->addWidget(theme::section_title(QStringLiteral("Dossier de sortie")));
    output_edit = create_path_row(layout, QStringLiteral("output_edit"),
                                  QStringLiteral("Sélectionnez un dossier de sortie…"),
                                  QStringLiteral("Choisir…"), &QuenmoorApp::browse_output);
    layout->addWidget(theme::section_title(QStringLiteral("Formats de sortie")));
    create_formats_row(layout);
    layout->addWidget(theme::section_title(QStringLiteral("Gamma")));
    create_gamma_row(layout);
    create_progress_and_button(layout);
}

void QuenmoorApp::create_menu_bar(QVBoxLayout* layout) {
    auto* bar = new QMenuBar(this);
    QMenu* help = bar->addMenu(QStringLiteral("Aide"));
    QAction* about = help->addAction(QStringLiteral("À propos"));
    connect(about, &QAction::triggered, this, &QuenmoorApp::show_about);
    layout->setMenuBar(bar);
}

QLineEdit* QuenmoorApp::create_path_row(QVBoxLayout* layout, const QString& name,
                                        const QString& placeholder, const QString& button_text,
                                        void (QuenmoorApp::*browse)()) {
    auto* row = new QHBoxLayout;
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    row->addWidget(edit, 1);
    auto* button = new QPushButton(button_text);
    connect(button, &QPushButton::clicked, this, browse);
    row->addWidget(button);
    layout->addLayout(row);
    return edit;
}

void QuenmoorApp::create_formats_row(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    sw_cube33 = create_format_group(row, QStringLiteral("cube33"), QStringLiteral(".cube (33)"));
    // Only after its link, so that its label starts in the "on" colour.
    sw_cube33->setChecked(true);
    sw_cube65 = create_format_group(row, QStringLiteral("cube65"), QStringLiteral(".cube (65)"));
    sw_3dl = create_format_group(row, QStringLiteral("3dl"), QStringLiteral(".3dl"));
    sw_csp = create_format_group(row, QStringLiteral("csp"), QStringLiteral(".csp"));
    sw_costyle = create_format_group(row, QStringLiteral("costyle"), QStringLiteral(".costyle"));
    sw_costylepack =
        create_format_group(row, QStringLiteral("costylepack"), QStringLiteral(".costylepack"));
    row->addStretch(1);
    layout->addLayout(row);
}

// The label is a separate widget, so clicking it leaves the switch alone.
ToggleSwitch* QuenmoorApp::create_format_group(QHBoxLayout* row, const QString& id,
                                               const QString& label) {
    auto* group = new QHBoxLayout;
    group->setSpacing(8);
    auto* toggle = new ToggleSwitch;
    toggle->setObjectName(QStringLiteral("sw_") + id);
    auto* text = new QLabel(label);
    theme::link_switch_and_label(toggle, text);
    group->addWidget(toggle);
    group->addWidget(text);
    group->addSpacerItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Minimum));
    row->addLayout(group);
    return toggle;
}

void QuenmoorApp::create_gamma_row(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    gamma_combo = new QComboBox;
    gamma_combo->setObjectName(QStringLiteral("gamma_combo"));
    gamma_combo->addItems({QStringLiteral("2.2"), QStringLiteral("2.4"), QStringLiteral("2.6")});
    row->addWidget(gamma_combo, 0, Qt::AlignLeft);
    row->addStretch(1);
    layout->addLayout(row);
}

void QuenmoorApp::create_progress_and_button(QVBoxLayout* layout) {
    progress_bar = new QProgressBar;
    progress_bar->setObjectName(QStringLiteral("progress_bar"));
    progress_bar->setRange(0, 100);
    progress_bar->setValue(0);
    layout->addWidget(progress_bar);
    convert_btn = new QPushButton(QStringLiteral("Convert"));
    convert_btn->setObjectName(QStringLiteral("convert_btn"));
    connect(convert_btn, &QPushButton::clicked, this, &QuenmoorApp::start_conversion);
    layout->addWidget(convert_btn, 0, Qt::AlignHCenter);
}

void QuenmoorApp::browse_preset() {
    QString path =
        choose_file(QStringLiteral("Sélectionner un preset"), QStringLiteral("Preset XMP (*.xmp)"));
    if (path.isEmpty()) {
        path = choose_folder(QStringLiteral("Ou un dossier de presets"));
    }
    if (!path.isEmpty()) {
        preset_edit->setText(path);
    }
}

void QuenmoorApp::browse_output() {
    const QString folder = choose_folder(QStringLiteral("Dossier de sortie"));
    if (!folder.isEmpty()) {
        output_edit->setText(folder);
    }
}

void QuenmoorApp::show_about() {
    show_box(BoxKind::About, QStringLiteral("À propos"),
             QStringLiteral("Convertisseur Quenmoor / Capture One\n"
                            "Version " QUENMOOR_VERSION "\n"
                            "Développé par Pelloran\n"
                            "https://quenmoor.example/"));
}

void QuenmoorApp::start_conversion() {
    const QString src = preset_edit->text().trimmed();
    const QString out = output_edit->text().trimmed();
    // The items are written with a point whatever the user's locale.
    const double gamma = QLocale::c().toDouble(gamma_combo->currentText());
    std::vector<sorvane::FormatId> formats = chosen_formats();
    const QString problem = choice_problem(src, out, formats);
    if (!problem.isEmpty()) {
        show_box(BoxKind::Critical, QStringLiteral("Erreur"), problem);
        return;
    }
    convert_btn->setEnabled(false);
    start_worker(src, out, gamma, std::move(formats));
}

std::vector<sorvane::FormatId> QuenmoorApp::chosen_formats() const {
    // In the fixed order of the identifiers.
    const std::array<std::pair<const ToggleSwitch*, std::string_view>, 6> switches{{
        {sw_cube33, "cube33"},
        {sw_cube65, "cube65"},
        {sw_3dl, "3dl"},
        {sw_csp, "csp"},
        {sw_costyle, "costyle"},
        {sw_costylepack, "costylepack"},
    }};
    std::vector<sorvane::FormatId> formats;
    for (const auto& [toggle, id] : switches) {
        if (toggle->isChecked()) {
            formats.emplace_back(id);
        }
    }
    return formats;
}

void QuenmoorApp::start_worker(const QString& src, const QString& out, double gamma,
                               std::vector<sorvane::FormatId> formats) {
    if (worker != nullptr) {
        // It has reported its end already; only the last steps of its thread may remain.
        worker->wait();
        delete worker;
    }
    worker = new Worker(to_path(src), to_path(out), gamma, std::move(formats), this);
    worker->setObjectName(QStringLiteral("worker"));
    connect(worker, &Worker::progress, this, &QuenmoorApp::update_progress, Qt::QueuedConnection);
    connect(worker, qOverload<bool, const QString&>(&Worker::finished), this,
            &QuenmoorApp::conversion_done, Qt::QueuedConnection);
    worker->start();
}

void QuenmoorApp::update_progress(double pct) {
    progress_bar->setValue(static_cast<int>(pct));
}

void QuenmoorApp::conversion_done(bool success, const QString& message) {
    convert_btn->setEnabled(true);
    if (success) {
        show_box(BoxKind::Information, QStringLiteral("Succès"), message);
    } else {
        show_box(BoxKind::Critical, QStringLiteral("Erreur"), message);
    }
}

void QuenmoorApp::show_box(BoxKind kind, const QString& title, const QString& text) {
    switch (kind) {
        case BoxKind::About:
            QMessageBox::about(this, title, text);
            break;
        case BoxKind::Information:
            QMessageBox::information(this, title, text);
            break;
        case BoxKind::Critical:
            QMessageBox::critical(this, title, text);
            break;
    }
}

QString QuenmoorApp::choose_file(const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(this, caption, QString(), filter);
}

QString QuenmoorApp::choose_folder(const QString& caption) {
    return QFileDialog::getExistingDirectory(this, caption);
}

bool QuenmoorApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == preset_edit) {
        return take_drop(event, preset_edit, DropKind::Source);
    }
    if (watched == output_edit) {
        return take_drop(event, output_edit, DropKind::Folder);
    }
    return QWidget::eventFilter(watched, event);
}

void QuenmoorApp::dragEnterEvent(QDragEnterEvent* event) {
    take_drop(event, preset_edit, DropKind::Source);
}

void QuenmoorApp::dragMoveEvent(QDragMoveEvent* event) {
    take_drop(event, preset_edit, DropKind::Source);
}

void QuenmoorApp::dropEvent(QDropEvent* event) {
    take_drop(event, preset_edit, DropKind::Source);
}
