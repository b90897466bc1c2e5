// Runs one batch on its own thread and reports it through queued signals.
#pragma once

#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "sorvane/engine.hpp"

// How a batch ended, carried to the window by value.
struct BatchEnd {
    std::optional<QString> failure;  // the batch-level failure's message
    sorvane::BatchReport report;
    // "Erreur sur <path>: <text>" for each failed preset and "Avertissement sur <path>:
    // <what>" for each full-look warning, in the order of the preset list.
    QStringList details;
};

class Worker : public QThread {
    Q_OBJECT

public:
    // The batch reads only these copies, never the window's widgets.
    Worker(std::string src, std::string out, double gamma, std::vector<sorvane::FormatId> formats,
           sorvane::Look look, QObject* parent = nullptr);

    // Any thread: the batch stops once the preset in progress is done.
    void cancel();

    const std::string src;
    const std::string out;
    const double gamma;
    const std::vector<sorvane::FormatId> formats;
    const sorvane::Look look;

signals:
    void progress(double pct);
    // index counts from 0.
    void preset_started(const QString& path, int index, int total);
    // Hides QThread::finished(); the window listens to this one, which carries the outcome.
    void finished(const BatchEnd& end);

protected:
    void run() override;

private:
    std::atomic<bool> cancel_requested{false};
};
