#include "QtText.h"

#include "CodePage.h"

#include <memory>
#include <string>

QString ToQString(std::string_view systemText) {
  // UTF-8 as the system's own code page needs no copy on the way (texts are measured often).
  if (SystemCodePageKind() == TCodePageKind::Utf8)
    return QString::fromUtf8(systemText.data(), static_cast<qsizetype>(systemText.size()));
  // Another code page: one converter a thread, kept open while the code page stays (opening
  // one costs more than converting a measured text).
  struct TKept {
    std::string Name;
    std::unique_ptr<TTextConverter> Converter;
  };
  thread_local TKept kept;
  const std::string& name = SystemCodePage().Name;
  if (!kept.Converter || kept.Name != name) {
    kept.Converter = std::make_unique<TTextConverter>("UTF-8", name);
    kept.Name = name;
  }
  thread_local std::string utf8;
  kept.Converter->Convert(systemText, utf8);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQString(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  return Utf8ToSystem(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}
