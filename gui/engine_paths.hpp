// Paths cross between Qt and the engine in the platform's own file-name encoding.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

inline std::string to_engine_path(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

inline QString from_engine_path(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}
