#pragma once
// The Qt boundary: QString holds UTF-16, the system's strings the system code page.
#include <QString>
#include <string>
#include <string_view>

QString ToQString(std::string_view systemText);
std::string FromQString(const QString& text);
