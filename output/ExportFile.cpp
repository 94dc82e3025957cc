/*
 * Narrows a failed file creation to a message with the file name; exceptions other than
 * EFCreateError pass through unchanged.
 */
#include "output/ExportFile.h"

#include <exception>

#include "output/ExportTexts.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

std::unique_ptr<TAtomicFileStream> CreateExportFile(const std::string& fileName) {
  try {
    return std::make_unique<TAtomicFileStream>(fileName);
  } catch (const EFCreateError&) {
    std::throw_with_nested(EFCreateError(Format(export_texts::CannotCreateFile, fileName)));
  }
}
