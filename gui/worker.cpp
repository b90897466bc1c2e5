#include "worker.hpp"

#include <exception>
#include <utility>

#include "engine_paths.hpp"

namespace {

void add_details(QStringList& details, const sorvane::PresetOutcome& outcome) {
    const QString path = from_engine_path(outcome.path);
    if (outcome.failure) {
        details.append(QStringLiteral("Erreur sur %1: %2")
                           .arg(path, QString::fromStdString(*outcome.failure)));
    }
    if (outcome.warning) {
        details.append(QStringLiteral("Avertissement sur %1: %2")
                           .arg(path, QString::fromStdString(*outcome.warning)));
    }
}

}  // namespace

Worker::Worker(std::string src, std::string out, double gamma,
               std::vector<sorvane::FormatId> formats, sorvane::Look look, QObject* parent)
    : QThread(parent),
      src(std::move(src)),
      out(std::move(out)),
      gamma(gamma),
      formats(std::move(formats)),
      look(look) {}

void Worker::cancel() {
    cancel_requested = true;
}

void Worker::run() {
    sorvane::BatchOptions options;
    options.gamma = gamma;
    options.formats = formats;
    options.look = look;
    options.cancel_requested = [this] { return cancel_requested.load(); };
    options.preset_starting = [this](const std::string& path, std::size_t index,
                                     std::size_t total) {
        emit preset_started(from_engine_path(path), static_cast<int>(index),
                            static_cast<int>(total));
    };
    // Standard output and the pacing stay those of the window's long-standing entry.
    const sorvane::PresetObserver report =
        sorvane::reporting_observer([this](double pct) { emit progress(pct); });
    BatchEnd end;
    try {
        end.report = sorvane::convert_presets(
            src, out, options,
            [&](const sorvane::PresetOutcome& outcome, std::size_t index, std::size_t total) {
                add_details(end.details, outcome);
                report(outcome, index, total);
            });
    } catch (const std::exception& e) {
        end.failure = QString::fromStdString(e.what());
    }
    emit finished(end);
}
