#include "quenmoor_app.hpp"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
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

#include "engine_paths.hpp"
#include "preview_pane.hpp"
#include "theme.hpp"
#include "toggle_switch.hpp"
#include "worker.hpp"

namespace {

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

// "50 presets sur 52 convertis", "1 preset sur 3 converti", "aucun preset sur 2 converti".
QString converted_count(std::size_t converted, std::size_t total) {
    if (converted == 0) {
        return QStringLiteral("aucun preset sur %1 converti").arg(total);
    }
    return (converted == 1 ? QStringLiteral("%1 preset sur %2 converti")
                           : QStringLiteral("%1 presets sur %2 convertis"))
        .arg(converted)
        .arg(total);
}

// The box that ends a batch: success only when every preset converted.
QuenmoorApp::Message end_message(const BatchEnd& end, const QString& out) {
    using Kind = QuenmoorApp::BoxKind;
    if (end.failure) {
        return {Kind::Critical, QStringLiteral("Erreur"), *end.failure, {}, {}};
    }
    const sorvane::BatchReport& report = end.report;
    const std::size_t converted = report.done - report.failed;
    const QString details = end.details.join(QLatin1Char('\n'));
    const QString folder = converted > 0 ? out : QString();
    const QString count = converted_count(converted, report.total);
    if (report.cancelled) {
        return {Kind::Information, QStringLiteral("Conversion annulée"),
                QStringLiteral("Conversion annulée : %1.").arg(count), details, folder};
    }
    if (report.failed == 0) {
        return {Kind::Information, QStringLiteral("Succès"),
                QStringLiteral("Conversion terminée avec succès."), details, folder};
    }
    return {converted == 0 ? Kind::Critical : Kind::Warning,
            converted == 0 ? QStringLiteral("Erreur") : QStringLiteral("Avertissement"),
            QStringLiteral("Conversion terminée : %1.").arg(count), details, folder};
}

QMessageBox::Icon icon_of(QuenmoorApp::BoxKind kind) {
    switch (kind) {
        case QuenmoorApp::BoxKind::Warning:
            return QMessageBox::Warning;
        case QuenmoorApp::BoxKind::Critical:
            return QMessageBox::Critical;
        default:
            return QMessageBox::Information;
    }
}

enum class DropKind { Source, Folder };

// One folder, or for the source also one .xmp file.
bool suits(const QString& path, DropKind kind) {
    const QFileInfo info(path);
    const bool preset = info.isFile() && path.endsWith(QStringLiteral(".xmp"), Qt::CaseInsensitive);
    return info.isDir() || (kind == DropKind::Source && preset);
}

// The local path that a drag carries when it suits the field; otherwise an empty text.
QString dropped_path(const QMimeData* mime, DropKind kind) {
    const QList<QUrl> urls = mime->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        return {};
    }
    const QString path = urls.front().toLocalFile();
    return suits(path, kind) ? path : QString();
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
    create_quit_shortcut();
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
    preset_edit = create_path_row(layout, QStringLiteral("&Source (preset .xmp ou dossier)"),
                                  QStringLiteral("preset_edit"),
                                  QStringLiteral("Sélectionnez un fichier .xmp ou un dossier…"),
                                  QStringLiteral("&Parcourir…"), &QuenmoorApp::browse_preset);
    output_edit =
        create_path_row(layout, QStringLiteral("&Dossier de sortie"), QStringLiteral("output_edit"),
                        QStringLiteral("Sélectionnez un dossier de sortie…"),
                        QStringLiteral("C&hoisir…"), &QuenmoorApp::browse_output);
    layout->addWidget(theme::section_title(QStringLiteral("Formats de sortie")));
    create_formats_row(layout);
    create_gamma_row(layout);
    create_preview(layout);
    create_progress_row(layout);
    create_buttons_row(layout);
}

void QuenmoorApp::create_menu_bar(QVBoxLayout* layout) {
    auto* bar = new QMenuBar(this);
    QMenu* help = bar->addMenu(QStringLiteral("&Aide"));
    QAction* about = help->addAction(QStringLiteral("À &propos"));
    connect(about, &QAction::triggered, this, &QuenmoorApp::show_about);
    layout->setMenuBar(bar);
}

void QuenmoorApp::create_quit_shortcut() {
    auto* quit = new QAction(this);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    addAction(quit);
}

QLineEdit* QuenmoorApp::create_path_row(QVBoxLayout* layout, const QString& title,
                                        const QString& name, const QString& placeholder,
                                        const QString& button_text, void (QuenmoorApp::*browse)()) {
    QLabel* caption = theme::section_title(title);
    layout->addWidget(caption);
    auto* row = new QHBoxLayout;
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    caption->setBuddy(edit);
    connect(edit, &QLineEdit::returnPressed, this, &QuenmoorApp::start_conversion);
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
    sw_cube33 = create_switch_group(row, QStringLiteral("sw_cube33"), QStringLiteral(".cube (33)"));
    // Only after its link, so that its label starts in the "on" colour.
    sw_cube33->setChecked(true);
    sw_cube65 = create_switch_group(row, QStringLiteral("sw_cube65"), QStringLiteral(".cube (65)"));
    sw_3dl = create_switch_group(row, QStringLiteral("sw_3dl"), QStringLiteral(".3dl"));
    sw_csp = create_switch_group(row, QStringLiteral("sw_csp"), QStringLiteral(".csp"));
    sw_costyle = create_switch_group(row, QStringLiteral("sw_costyle"), QStringLiteral(".costyle"));
    sw_costylepack =
        create_switch_group(row, QStringLiteral("sw_costylepack"), QStringLiteral(".costylepack"));
    row->addStretch(1);
    layout->addLayout(row);
}

ToggleSwitch* QuenmoorApp::create_switch_group(QHBoxLayout* row, const QString& name,
                                               const QString& label) {
    auto* group = new QHBoxLayout;
    group->setSpacing(8);
    auto* toggle = new ToggleSwitch;
    toggle->setObjectName(name);
    auto* text = new QLabel(label);
    theme::link_switch_and_label(toggle, text);
    toggle->take_label(text);
    group->addWidget(toggle);
    group->addWidget(text);
    group->addSpacerItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Minimum));
    row->addLayout(group);
    return toggle;
}

// The look switch shares the gamma's row: both decide how the tables render.
void QuenmoorApp::create_gamma_row(QVBoxLayout* layout) {
    QLabel* caption = theme::section_title(QStringLiteral("&Gamma"));
    layout->addWidget(caption);
    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    gamma_combo = new QComboBox;
    gamma_combo->setObjectName(QStringLiteral("gamma_combo"));
    gamma_combo->addItems({QStringLiteral("2.2"), QStringLiteral("2.4"), QStringLiteral("2.6")});
    caption->setBuddy(gamma_combo);
    row->addWidget(gamma_combo, 0, Qt::AlignLeft);
    sw_full_look =
        create_switch_group(row, QStringLiteral("sw_full_look"), QStringLiteral("&Rendu complet"));
    row->addStretch(1);
    layout->addLayout(row);
}

void QuenmoorApp::create_preview(QVBoxLayout* layout) {
    QLabel* caption = theme::section_title(QStringLiteral("Ap&erçu"));
    layout->addWidget(caption);
    preview = new PreviewPane;
    preview->setObjectName(QStringLiteral("preview"));
    caption->setBuddy(preview->choice());
    layout->addWidget(preview);
    connect(preset_edit, &QLineEdit::textChanged, preview,
            [this](const QString& text) { preview->set_source(text.trimmed()); });
    connect(gamma_combo, &QComboBox::currentIndexChanged, preview,
            [this] { preview->set_gamma(chosen_gamma()); });
    connect(sw_full_look, &ToggleSwitch::toggled, preview,
            [this] { preview->set_look(chosen_look()); });
}

void QuenmoorApp::create_progress_row(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    progress_bar = new QProgressBar;
    progress_bar->setObjectName(QStringLiteral("progress_bar"));
    progress_bar->setRange(0, 100);
    progress_bar->setValue(0);
    row->addWidget(progress_bar, 1);
    count_label = new QLabel;
    count_label->setObjectName(QStringLiteral("count_label"));
    row->addWidget(count_label);
    current_label = new QLabel;
    current_label->setObjectName(QStringLiteral("current_label"));
    // Wide enough for most names; longer ones are cut so the bar keeps its room.
    current_label->setFixedWidth(220);
    row->addWidget(current_label);
    layout->addLayout(row);
}

void QuenmoorApp::create_buttons_row(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    convert_btn = new QPushButton(QStringLiteral("&Convert"));
    convert_btn->setObjectName(QStringLiteral("convert_btn"));
    connect(convert_btn, &QPushButton::clicked, this, &QuenmoorApp::start_conversion);
    row->addWidget(convert_btn);
    cancel_btn = new QPushButton(QStringLiteral("A&nnuler"));
    cancel_btn->setObjectName(QStringLiteral("cancel_btn"));
    cancel_btn->setEnabled(false);
    connect(cancel_btn, &QPushButton::clicked, this, &QuenmoorApp::cancel_conversion);
    row->addWidget(cancel_btn);
    row->addStretch(1);
    layout->addLayout(row);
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
    show_box({BoxKind::About,
              QStringLiteral("À propos"),
              QStringLiteral("Convertisseur Quenmoor / Capture One\n"
                             "Version " QUENMOOR_VERSION "\n"
                             "Développé par Pelloran\n"
                             "https://quenmoor.example/"),
              {},
              {}});
}

void QuenmoorApp::start_conversion() {
    // Return in a path field comes here too, also while a batch runs.
    if (!convert_btn->isEnabled()) {
        return;
    }
    const QString src = preset_edit->text().trimmed();
    const QString out = output_edit->text().trimmed();
    std::vector<sorvane::FormatId> formats = chosen_formats();
    const QString problem = choice_problem(src, out, formats);
    if (!problem.isEmpty()) {
        show_box({BoxKind::Critical, QStringLiteral("Erreur"), problem, {}, {}});
        return;
    }
    convert_btn->setEnabled(false);
    cancel_btn->setEnabled(true);
    start_worker(src, out, chosen_gamma(), std::move(formats));
}

void QuenmoorApp::cancel_conversion() {
    cancel_btn->setEnabled(false);
    if (worker != nullptr) {
        worker->cancel();
    }
}

double QuenmoorApp::chosen_gamma() const {
    // The items are written with a point whatever the user's locale.
    return QLocale::c().toDouble(gamma_combo->currentText());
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

sorvane::Look QuenmoorApp::chosen_look() const {
    return sw_full_look->isChecked() ? sorvane::Look::full : sorvane::Look::classic;
}

void QuenmoorApp::start_worker(const QString& src, const QString& out, double gamma,
                               std::vector<sorvane::FormatId> formats) {
    if (worker != nullptr) {
        // It has reported its end already; only the last steps of its thread may remain.
        worker->wait();
        delete worker;
    }
    worker = new Worker(to_engine_path(src), to_engine_path(out), gamma, std::move(formats),
                        chosen_look(), this);
    worker->setObjectName(QStringLiteral("worker"));
    connect(worker, &Worker::progress, this, &QuenmoorApp::update_progress, Qt::QueuedConnection);
    connect(worker, &Worker::preset_started, this, &QuenmoorApp::preset_started,
            Qt::QueuedConnection);
    connect(worker, qOverload<const BatchEnd&>(&Worker::finished), this,
            &QuenmoorApp::conversion_done, Qt::QueuedConnection);
    worker->start();
}

void QuenmoorApp::update_progress(double pct) {
    progress_bar->setValue(static_cast<int>(pct));
}

void QuenmoorApp::preset_started(const QString& path, int index, int total) {
    count_label->setText(QStringLiteral("%1 / %2").arg(index + 1).arg(total));
    const QString name = QFileInfo(path).completeBaseName();
    current_label->setText(
        current_label->fontMetrics().elidedText(name, Qt::ElideMiddle, current_label->width()));
    current_label->setToolTip(path);
}

void QuenmoorApp::conversion_done(const BatchEnd& end) {
    convert_btn->setEnabled(true);
    cancel_btn->setEnabled(false);
    if (!end.failure) {
        count_label->setText(QStringLiteral("%1 / %2").arg(end.report.done).arg(end.report.total));
    }
    current_label->clear();
    current_label->setToolTip(QString());
    show_box(end_message(end, from_engine_path(worker->out)));
}

void QuenmoorApp::open_arguments(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        // Desktop entries may hand over file addresses instead of paths.
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        if (suits(path, DropKind::Source)) {
            preset_edit->setText(QFileInfo(path).absoluteFilePath());
            return;
        }
    }
}

void QuenmoorApp::show_box(const Message& message) {
    if (message.kind == BoxKind::About) {
        QMessageBox::about(this, message.title, message.text);
        return;
    }
    QMessageBox box(icon_of(message.kind), message.title, message.text, QMessageBox::Ok, this);
    box.setDetailedText(message.details);
    QPushButton* open = nullptr;
    if (!message.folder.isEmpty()) {
        open = box.addButton(QStringLiteral("&Ouvrir le dossier"), QMessageBox::ActionRole);
    }
    box.exec();
    if (open != nullptr && box.clickedButton() == open) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(message.folder));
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
