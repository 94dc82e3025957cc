#include "QtText.h"

#include "CodePage.h"

QString ToQString(std::string_view systemText) {
  std::string utf8 = SystemToUtf8(systemText);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQString(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  return Utf8ToSystem(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}
