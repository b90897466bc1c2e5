// Runs one batch on its own thread and reports it through queued signals.
#pragma once

#include <QString>
#include <QThread>
#include <string>
#include <vector>

#include "sorvane/engine.hpp"

class Worker : public QThread {
    Q_OBJECT

public:
    // The batch reads only these copies, never the window's widgets.
    Worker(std::string src, std::string out, double gamma, std::vector<sorvane::FormatId> formats,
           QObject* parent = nullptr);

    const std::string src;
    const std::string out;
    const double gamma;
    const std::vector<sorvane::FormatId> formats;

signals:
    void progress(double pct);
    // Hides QThread::finished(); the window listens to this one, which carries the outcome.
    void finished(bool success, const QString& message);

protected:
    void run() override;
};
