// Paths cross between Qt and the engine as UTF-8 text, which the engine reads the same
// way on every platform.
#pragma once

#include <QString>
#include <string>

inline std::string to_engine_path(const QString& path) {
    return path.toStdString();
}

inline QString from_engine_path(const std::string& path) {
    return QString::fromStdString(path);
}
