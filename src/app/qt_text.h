// Conversions at the widget edge. The models speak UTF-8 std::string and std::filesystem::path;
// widgets speak QString.
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>

namespace kelvara::app {

inline QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }
inline QString qs(const char* utf8) { return QString::fromUtf8(utf8); }
inline std::string utf8(const QString& text) { return text.toStdString(); }
// Each of `texts` (UTF-8) as a widget's text: a grid's headings, for one.
template <typename Texts>
QStringList qs_list(const Texts& texts) {
    QStringList out;
    for (const auto& t : texts) out << qs(t);
    return out;
}

inline QString qpath(const std::filesystem::path& p) {
#ifdef _WIN32
    return QString::fromStdWString(p.wstring());
#else
    // Paths on this side are the bytes the file system holds, UTF-8 for every name we make.
    return QString::fromStdString(p.string());
#endif
}

inline std::filesystem::path to_path(const QString& p) {
#ifdef _WIN32
    return std::filesystem::path(p.toStdWString());
#else
    return std::filesystem::path(p.toStdString());
#endif
}

}  // namespace kelvara::app
