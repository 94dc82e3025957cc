/*
 * Builds the I/O exception from an errno value and its system text.
 */
#include "Exceptions.h"

#include <cstring>

#include "Format.h"

EInOutError EInOutError::FromErrno(int err) {
  return EInOutError(err, Format("I/O error %d: %s", err, std::strerror(err)));
}
