#include "quenmoor_app.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

#include "end_message.hpp"
#include "engine_paths.hpp"
#include "preview_pane.hpp"
#include "theme.hpp"
#include "toggle_switch.hpp"
#include "worker.hpp"

namespace {

const QString kGammaTip = QStringLiteral(
    "Le gamma de sortie des tables : une valeur de la liste ou toute valeur entre 0.1 et 10, "
    "écrite avec un point");
const QString kGammaReplacedTip = QStringLiteral(
    "Sans effet avec un métrage vidéo : son espace fixe l'encodage des tables à l'entrée et "
    "Rec.709 / BT.1886 à la sortie");

// What the window asks for when the screen has room; smaller screens get what they have.
constexpr QSize kPreferredSize(1280, 800);
// Left to the window manager's frame and the desktop's panels.
constexpr QSize kScreenMargin(40, 80);

// The message of the first check that the choices fail, or an empty text.
QString choice_problem(const QString& src, const QString& out,
                       const std::vector<sorvane::FormatId>& formats,
                       const std::optional<double>& gamma) {
    if (src.isEmpty() || !QFileInfo::exists(src)) {
        return QStringLiteral("Veuillez sélectionner un fichier ou dossier .xmp valide.");
    }
    if (out.isEmpty()) {
        return QStringLiteral("Veuillez sélectionner un dossier de sortie.");
    }
    if (formats.empty()) {
        return QStringLiteral("Veuillez activer au moins un format via les switchs.");
    }
    if (!gamma) {
        return QStringLiteral(
            "Veuillez saisir un gamma entre 0.1 et 10, écrit avec un point (par exemple 2.2).");
    }
    return {};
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
    setStyleSheet(theme::base_qss());
    build_ui();
    theme::apply_button_relief(convert_btn);
    create_keys();
    setAcceptDrops(true);
    preset_edit->installEventFilter(this);
    output_edit->installEventFilter(this);
    place_on_screen();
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
    // The choices on the left keep their size; the preview takes the room the window gains.
    auto* columns = new QHBoxLayout;
    columns->setSpacing(24);
    columns->addLayout(create_settings_column());
    columns->addLayout(create_preview_column(), 1);
    layout->addLayout(columns, 1);
    create_progress_row(layout);
}

void QuenmoorApp::place_on_screen() {
    QScreen* target = QGuiApplication::screenAt(QCursor::pos());
    const QRect available = (target != nullptr ? target : screen())->availableGeometry();
    ensurePolished();
    const QSize size =
        kPreferredSize.boundedTo(available.size() - kScreenMargin).expandedTo(minimumSizeHint());
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
}

void QuenmoorApp::create_menu_bar(QVBoxLayout* layout) {
    auto* bar = new QMenuBar(this);
    QMenu* help = bar->addMenu(QStringLiteral("&Aide"));
    QAction* about = help->addAction(QStringLiteral("À &propos"));
    connect(about, &QAction::triggered, this, &QuenmoorApp::show_about);
    layout->setMenuBar(bar);
}

void QuenmoorApp::create_keys() {
    auto* quit = new QAction(this);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    addAction(quit);
    // A disabled "Annuler" ignores the click: Escape does nothing between batches.
    auto* cancel = new QAction(this);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancel, &QAction::triggered, cancel_btn, &QPushButton::click);
    addAction(cancel);
}

QVBoxLayout* QuenmoorApp::create_settings_column() {
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    preset_edit = create_path_row(
        column, QStringLiteral("&Source (preset .xmp ou dossier)"), QStringLiteral("preset_edit"),
        QStringLiteral("Sélectionnez un fichier .xmp ou un dossier…"),
        QStringLiteral("Le preset à convertir, ou le dossier dont chaque preset .xmp est converti"),
        QStringLiteral("&Parcourir…"), &QuenmoorApp::browse_preset);
    QHBoxLayout* recursive_group = nullptr;
    std::tie(sw_recursive, recursive_group) = create_switch_group(
        QStringLiteral("sw_recursive"), QStringLiteral("&Inclure les sous-dossiers"),
        QStringLiteral("Convertit aussi les presets des sous-dossiers de la source ; leurs "
                       "fichiers vont dans les mêmes sous-dossiers du dossier de sortie"));
    recursive_group->addStretch(1);
    column->addLayout(recursive_group);
    output_edit = create_path_row(
        column, QStringLiteral("&Dossier de sortie"), QStringLiteral("output_edit"),
        QStringLiteral("Sélectionnez un dossier de sortie…"),
        QStringLiteral("Le dossier où sont écrits les fichiers ; il est créé s'il n'existe pas"),
        QStringLiteral("C&hoisir…"), &QuenmoorApp::browse_output);
    create_formats_grid(column);
    create_gamma_row(column);
    create_footage_row(column);
    column->addStretch(1);
    return column;
}

QLineEdit* QuenmoorApp::create_path_row(QVBoxLayout* layout, const QString& title,
                                        const QString& name, const QString& placeholder,
                                        const QString& tip, const QString& button_text,
                                        void (QuenmoorApp::*browse)()) {
    QLabel* caption = theme::section_title(title);
    layout->addWidget(caption);
    auto* row = new QHBoxLayout;
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setToolTip(tip);
    caption->setBuddy(edit);
    connect(edit, &QLineEdit::returnPressed, this, &QuenmoorApp::start_conversion);
    row->addWidget(edit, 1);
    row->addWidget(create_button(button_text, QString(), tip, browse));
    layout->addLayout(row);
    return edit;
}

// Two columns, filled down: the LUT text formats, then the Hald image and the styles.
void QuenmoorApp::create_formats_grid(QVBoxLayout* layout) {
    layout->addWidget(theme::section_title(QStringLiteral("Formats de sortie")));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(6);
    const std::span<const sorvane::OutputFormat> formats = sorvane::output_formats();
    const int rows = static_cast<int>(formats.size() + 1) / 2;
    for (const sorvane::OutputFormat& format : formats) {
        const int index = static_cast<int>(format_switches.size());
        const auto [toggle, group] = create_switch_group(
            QStringLiteral("sw_") + QString::fromUtf8(format.id.data(), format.id.size()),
            QString::fromUtf8(format.label.data(), format.label.size()),
            QString::fromUtf8(format.description.data(), format.description.size()));
        grid->addLayout(group, index % rows, index / rows, Qt::AlignLeft);
        format_switches.push_back(toggle);
    }
    // Only after its link, so that its label starts in the "on" colour.
    format_switches.front()->setChecked(true);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
}

std::pair<ToggleSwitch*, QHBoxLayout*> QuenmoorApp::create_switch_group(const QString& name,
                                                                        const QString& label,
                                                                        const QString& tip) {
    auto* group = new QHBoxLayout;
    group->setSpacing(8);
    auto* toggle = new ToggleSwitch;
    toggle->setObjectName(name);
    toggle->setToolTip(tip);
    auto* text = new QLabel(label);
    text->setToolTip(tip);
    theme::link_switch_and_label(toggle, text);
    toggle->take_label(text);
    group->addWidget(toggle);
    group->addWidget(text);
    group->addSpacerItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Minimum));
    return {toggle, group};
}

// The look switch shares the gamma's row: both decide how the tables render.
void QuenmoorApp::create_gamma_row(QVBoxLayout* layout) {
    QLabel* caption = theme::section_title(QStringLiteral("&Gamma"));
    layout->addWidget(caption);
    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    gamma_combo = new QComboBox;
    gamma_combo->setObjectName(QStringLiteral("gamma_combo"));
    gamma_combo->setEditable(true);
    // Typing a value and pressing Return must not grow the list.
    gamma_combo->setInsertPolicy(QComboBox::NoInsert);
    // Written with a point whatever the user's locale, like every number of the program.
    gamma_combo->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,2}(\\.[0-9]{0,3})?")), gamma_combo));
    gamma_combo->addItems({QStringLiteral("1.8"), QStringLiteral("2.0"), QStringLiteral("2.2"),
                           QStringLiteral("2.4"), QStringLiteral("2.6")});
    gamma_combo->setCurrentText(QStringLiteral("2.2"));
    gamma_combo->setMinimumContentsLength(5);
    gamma_combo->setToolTip(kGammaTip);
    caption->setBuddy(gamma_combo);
    row->addWidget(gamma_combo, 0, Qt::AlignLeft);
    QHBoxLayout* look_group = nullptr;
    std::tie(sw_full_look, look_group) = create_switch_group(
        QStringLiteral("sw_full_look"), QStringLiteral("&Rendu complet"),
        QStringLiteral("Rend tous les réglages globaux qu'une table peut porter (voir "
                       "docs/looks.md) ; sinon le rendu classique : exposition, courbes, "
                       "contraste puis le gamma"));
    row->addLayout(look_group);
    row->addStretch(1);
    layout->addLayout(row);
}

// Its caption shares its row, so that a window of 560 pixels still holds the column.
void QuenmoorApp::create_footage_row(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    QLabel* caption = theme::section_title(QStringLiteral("&Métrage"));
    row->addWidget(caption);
    footage_combo = new QComboBox;
    footage_combo->setObjectName(QStringLiteral("footage_combo"));
    footage_combo->addItem(QStringLiteral("Photos (gamma)"));
    for (const sorvane::InputSpace& space : sorvane::input_spaces()) {
        footage_combo->addItem(QString::fromUtf8(space.label.data(), space.label.size()),
                               QString::fromUtf8(space.id.data(), space.id.size()));
    }
    // The longest camera names must not widen the window.
    footage_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    footage_combo->setMinimumContentsLength(22);
    footage_combo->setToolTip(
        QStringLiteral("Ce que les tables recevront (rendu complet) : des photos encodées par "
                       "le gamma, ou un métrage vidéo Rec.709 ou log de caméra, rendu en "
                       "Rec.709 / BT.1886"));
    footage_combo->setEnabled(false);
    caption->setBuddy(footage_combo);
    row->addWidget(footage_combo);
    row->addStretch(1);
    layout->addLayout(row);
}

void QuenmoorApp::follow_footage() {
    footage_combo->setEnabled(sw_full_look->isChecked());
    const std::string space = chosen_input_space();
    gamma_combo->setEnabled(space.empty());
    gamma_combo->setToolTip(space.empty() ? kGammaTip : kGammaReplacedTip);
    preview->set_input_space(space);
}

QVBoxLayout* QuenmoorApp::create_preview_column() {
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    QLabel* caption = theme::section_title(QStringLiteral("Ap&erçu"));
    column->addWidget(caption);
    preview = new PreviewPane;
    preview->setObjectName(QStringLiteral("preview"));
    caption->setBuddy(preview->choice());
    column->addWidget(preview, 1);
    connect(preset_edit, &QLineEdit::textChanged, preview,
            [this](const QString& text) { preview->set_source(text.trimmed()); });
    connect(gamma_combo, &QComboBox::currentTextChanged, preview, [this] {
        if (const std::optional<double> gamma = chosen_gamma()) {
            preview->set_gamma(*gamma);
        }
    });
    connect(sw_full_look, &ToggleSwitch::toggled, preview, [this] {
        preview->set_look(chosen_look());
        follow_footage();
    });
    connect(footage_combo, &QComboBox::currentIndexChanged, this, &QuenmoorApp::follow_footage);
    connect(sw_recursive, &ToggleSwitch::toggled, preview, &PreviewPane::set_recursive);
    return column;
}

// The buttons share the bar's row, which keeps them in view in a short window.
void QuenmoorApp::create_progress_row(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    progress_bar = new QProgressBar;
    progress_bar->setObjectName(QStringLiteral("progress_bar"));
    progress_bar->setRange(0, 100);
    progress_bar->setValue(0);
    progress_bar->setToolTip(QStringLiteral("La part des presets traités"));
    row->addWidget(progress_bar, 1);
    count_label = new QLabel;
    count_label->setObjectName(QStringLiteral("count_label"));
    count_label->setToolTip(QStringLiteral(
        "Pendant la conversion, le preset en cours ; à la fin, les presets convertis"));
    row->addWidget(count_label);
    current_label = new QLabel;
    current_label->setObjectName(QStringLiteral("current_label"));
    // Wide enough for most names; longer ones are cut so the bar keeps its room.
    current_label->setFixedWidth(180);
    row->addWidget(current_label);
    convert_btn = create_button(QStringLiteral("&Convert"), QStringLiteral("convert_btn"),
                                QStringLiteral("Convertit la source dans les formats choisis"),
                                &QuenmoorApp::start_conversion);
    row->addWidget(convert_btn);
    cancel_btn = create_button(
        QStringLiteral("A&nnuler"), QStringLiteral("cancel_btn"),
        QStringLiteral("Arrête la conversion après le preset en cours (Échap) ; les fichiers "
                       "déjà écrits restent entiers"),
        &QuenmoorApp::cancel_conversion);
    cancel_btn->setEnabled(false);
    row->addWidget(cancel_btn);
    layout->addLayout(row);
}

QPushButton* QuenmoorApp::create_button(const QString& text, const QString& name,
                                        const QString& tip, void (QuenmoorApp::*press)()) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setToolTip(tip);
    connect(button, &QPushButton::clicked, this, press);
    // Return presses it too, which a button outside a dialog does not do by itself.
    button->installEventFilter(this);
    return button;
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
    sorvane::BatchOptions options;
    options.formats = chosen_formats();
    // An input space replaces the gamma, whatever its field holds.
    const std::optional<double> gamma =
        gamma_combo->isEnabled() ? chosen_gamma() : std::optional(options.gamma);
    const QString problem = choice_problem(src, out, options.formats, gamma);
    if (!problem.isEmpty()) {
        show_box({BoxKind::Critical, QStringLiteral("Erreur"), problem, {}, {}});
        return;
    }
    options.gamma = *gamma;
    options.look = chosen_look();
    if (const std::string space = chosen_input_space(); !space.empty()) {
        options.input_spaces = {space};
    }
    options.recursive = sw_recursive->isChecked();
    convert_btn->setEnabled(false);
    cancel_btn->setEnabled(true);
    start_worker(src, out, std::move(options));
}

void QuenmoorApp::cancel_conversion() {
    cancel_btn->setEnabled(false);
    if (worker != nullptr) {
        worker->cancel();
    }
}

bool QuenmoorApp::running() const {
    return !convert_btn->isEnabled();
}

std::optional<double> QuenmoorApp::chosen_gamma() const {
    // The engine's own reading: a point whatever the user's locale.
    const std::optional<double> gamma =
        sorvane::parse_number(gamma_combo->currentText().toStdString());
    return gamma && *gamma >= sorvane::kMinGamma && *gamma <= sorvane::kMaxGamma ? gamma
                                                                                 : std::nullopt;
}

std::vector<sorvane::FormatId> QuenmoorApp::chosen_formats() const {
    // In the order of the format table, whatever the order they were switched on.
    std::vector<sorvane::FormatId> formats;
    const std::span<const sorvane::OutputFormat> table = sorvane::output_formats();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (format_switches[i]->isChecked()) {
            formats.emplace_back(table[i].id);
        }
    }
    return formats;
}

sorvane::Look QuenmoorApp::chosen_look() const {
    return sw_full_look->isChecked() ? sorvane::Look::full : sorvane::Look::classic;
}

std::string QuenmoorApp::chosen_input_space() const {
    return chosen_look() == sorvane::Look::full
               ? footage_combo->currentData().toString().toStdString()
               : std::string();
}

void QuenmoorApp::start_worker(const QString& src, const QString& out,
                               sorvane::BatchOptions options) {
    if (worker != nullptr) {
        // It has reported its end already; only the last steps of its thread may remain.
        worker->wait();
        delete worker;
    }
    worker = new Worker(to_engine_path(src), to_engine_path(out), std::move(options), this);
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
    count_label->setText(end_counter(end));
    current_label->clear();
    current_label->setToolTip(QString());
    if (quit_after_batch) {
        // The user has left: no box, the window closes and the program exits.
        close();
        return;
    }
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
    if (!message.details.isEmpty()) {
        QPushButton* copy =
            box.addButton(QStringLiteral("Co&pier le rapport"), QMessageBox::ActionRole);
        copy->setToolTip(QStringLiteral("Copie le détail dans le presse-papiers"));
        // Copying must leave the box open: the box's own handler would close it.
        disconnect(copy, &QPushButton::clicked, nullptr, nullptr);
        connect(copy, &QPushButton::clicked, &box,
                [text = message.details] { QGuiApplication::clipboard()->setText(text); });
    }
    QPushButton* open = nullptr;
    if (!message.folder.isEmpty()) {
        open = box.addButton(QStringLiteral("&Ouvrir le dossier"), QMessageBox::ActionRole);
    }
    box.exec();
    if (open != nullptr && box.clickedButton() == open) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(message.folder));
    }
}

bool QuenmoorApp::confirm(const QString& title, const QString& text) {
    return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

QString QuenmoorApp::choose_file(const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(this, caption, QString(), filter);
}

QString QuenmoorApp::choose_folder(const QString& caption) {
    return QFileDialog::getExistingDirectory(this, caption);
}

void QuenmoorApp::closeEvent(QCloseEvent* event) {
    if (running() && !quit_after_batch &&
        confirm(QStringLiteral("Quitter"),
                QStringLiteral("Une conversion est en cours. L'annuler et quitter ?\n"
                               "Les fichiers déjà écrits restent entiers.")) &&
        running()) {
        quit_after_batch = true;
        cancel_conversion();
    }
    // The window closes once the batch has stopped; conversion_done closes it then.
    event->setAccepted(!running());
}

bool QuenmoorApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button != nullptr && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            button->animateClick();
            return true;
        }
    }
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
