#include "preview_pane.hpp"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

#include "engine_paths.hpp"
#include "theme.hpp"

namespace {

// The presets a batch of this source would convert, by name; a single preset alone.
QFileInfoList presets_of(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) {
        return QDir(path).entryInfoList({QStringLiteral("*.xmp")},
                                        QDir::Files | QDir::Hidden | QDir::Readable,
                                        QDir::Name | QDir::IgnoreCase);
    }
    if (info.isFile() && path.endsWith(QStringLiteral(".xmp"), Qt::CaseInsensitive)) {
        return {info};
    }
    return {};
}

}  // namespace

PreviewPane::PreviewPane(QWidget* parent)
    : QWidget(parent), photograph(preview::reference_photograph(kSide)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    before_label = create_picture(QStringLiteral("preview_before"));
    before_label->setPixmap(QPixmap::fromImage(photograph));
    after_label = create_picture(QStringLiteral("preview_after"));
    for (auto [caption, picture] : {std::pair{QStringLiteral("Avant"), before_label},
                                    std::pair{QStringLiteral("Après"), after_label}}) {
        auto* column = new QVBoxLayout;
        column->setSpacing(6);
        column->addWidget(new QLabel(caption));
        column->addWidget(picture);
        row->addLayout(column);
    }

    auto* side = new QVBoxLayout;
    preview_combo = new QComboBox;
    preview_combo->setObjectName(QStringLiteral("preview_combo"));
    // Long preset names must not widen the window.
    preview_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    preview_combo->setMinimumContentsLength(18);
    preview_combo->setMaximumWidth(360);
    note_label = new QLabel;
    note_label->setObjectName(QStringLiteral("preview_note"));
    note_label->setWordWrap(true);
    theme::style_note(note_label);
    side->addSpacing(24);
    side->addWidget(preview_combo);
    side->addWidget(note_label);
    side->addStretch(1);
    row->addLayout(side, 1);

    connect(preview_combo, &QComboBox::currentIndexChanged, this, &PreviewPane::refresh);
    connect(&watcher, &QFutureWatcher<preview::Rendering>::finished, this,
            &PreviewPane::rendering_done);
    set_source(QString());
}

QLabel* PreviewPane::create_picture(const QString& name) {
    auto* picture = new QLabel;
    picture->setObjectName(name);
    // Room for the frame around the picture.
    picture->setFixedSize(kSide + 2, kSide + 2);
    picture->setAlignment(Qt::AlignCenter);
    picture->setWordWrap(true);
    theme::style_picture(picture);
    return picture;
}

void PreviewPane::set_source(const QString& path) {
    if (path == source && !path.isEmpty()) {
        return;
    }
    source = path;
    const QSignalBlocker quiet(preview_combo);
    preview_combo->clear();
    for (const QFileInfo& preset : presets_of(path)) {
        preview_combo->addItem(preset.completeBaseName(), preset.filePath());
    }
    preview_combo->setEnabled(preview_combo->count() > 1);
    refresh();
}

void PreviewPane::set_look(sorvane::Look chosen) {
    look = chosen;
    refresh();
}

void PreviewPane::set_gamma(double chosen) {
    gamma = chosen;
    refresh();
}

void PreviewPane::refresh() {
    const QString preset = preview_combo->currentData().toString();
    latest_running = false;
    if (preset.isEmpty()) {
        pending.reset();
        show_text(QStringLiteral("Choisissez un preset pour voir son rendu."));
        note_label->clear();
        return;
    }
    pending = Request{preset, look, gamma};
    if (!busy) {
        start_next();
    }
}

void PreviewPane::start_next() {
    const Request request = *std::exchange(pending, std::nullopt);
    busy = true;
    latest_running = true;
    watcher.setFuture(QtConcurrent::run(
        &preview::render, photograph, to_engine_path(request.preset), request.look, request.gamma));
}

void PreviewPane::rendering_done() {
    busy = false;
    if (pending) {
        start_next();
    } else if (latest_running) {
        show_rendering(watcher.result());
    }
}

void PreviewPane::show_text(const QString& text) {
    // Keeps wrapped lines off the frame; a picture fills it.
    after_label->setMargin(12);
    after_label->setText(text);
}

void PreviewPane::show_rendering(const preview::Rendering& rendering) {
    if (rendering.image.isNull()) {
        show_text(rendering.failure);
    } else {
        after_label->setMargin(0);
        after_label->setPixmap(QPixmap::fromImage(rendering.image));
    }
    note_label->setText(rendering.warning.isEmpty()
                            ? QString()
                            : QStringLiteral("Avertissement : ") + rendering.warning);
    emit shown();
}
