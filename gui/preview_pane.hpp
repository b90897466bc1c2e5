// Before and after pictures of one preset of the source, rendered off the interface
// thread so that the window never waits for them.
#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

#include "preview.hpp"
#include "sorvane/engine.hpp"

class QComboBox;
class QLabel;

class PreviewPane : public QWidget {
    Q_OBJECT

public:
    // Side of each picture, in pixels: small enough for the window to stay compact.
    static constexpr int kSide = 220;

    explicit PreviewPane(QWidget* parent = nullptr);

    // A preset, or a folder whose presets the list offers; anything else shows none.
    void set_source(const QString& path);
    void set_look(sorvane::Look look);
    void set_gamma(double gamma);
    // The list of the source's presets, for the section title's mnemonic.
    QComboBox* choice() const { return preview_combo; }

signals:
    // The latest choice reached the screen.
    void shown();

private:
    struct Request {
        QString preset;
        sorvane::Look look;
        double gamma;
    };

    QLabel* create_picture(const QString& name);
    void refresh();
    void start_next();
    void rendering_done();
    void show_text(const QString& text);
    void show_rendering(const preview::Rendering& rendering);

    const QImage photograph;
    QComboBox* preview_combo = nullptr;
    QLabel* before_label = nullptr;
    QLabel* after_label = nullptr;
    QLabel* note_label = nullptr;
    QString source;
    sorvane::Look look = sorvane::Look::classic;
    double gamma = 2.2;
    // One rendering at a time; while it runs, only the latest request waits, so moving
    // quickly through the list queues no work.
    QFutureWatcher<preview::Rendering> watcher;
    bool busy = false;
    std::optional<Request> pending;
    bool latest_running = false;  // no newer request than the running one
};
