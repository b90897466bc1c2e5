#include "worker.hpp"

#include <exception>
#include <utility>

Worker::Worker(std::string src, std::string out, double gamma,
               std::vector<sorvane::FormatId> formats, QObject* parent)
    : QThread(parent),
      src(std::move(src)),
      out(std::move(out)),
      gamma(gamma),
      formats(std::move(formats)) {}

void Worker::run() {
    try {
        sorvane::convert_presets_batch(src, out, gamma, formats,
                                       [this](double pct) { emit progress(pct); });
        emit finished(true, QStringLiteral("Conversion terminée avec succès."));
    } catch (const std::exception& e) {
        emit finished(false, QString::fromStdString(e.what()));
    }
}
