#pragma once
// The failures of the attachments commands: a stable code the interface maps, and the message
// the user reads, joined as "code: message".

#include <string>

#include "util/result.h"

namespace korvane {

struct AttachmentsError {
  enum class Code { InvalidId, InvalidImage, TooLarge, NotFound, NotAFile, NotAnImage, IoError };
  Code code;
  std::string detail;  // for IoError only: the system's text or the failed check

  static AttachmentsError io(std::string detail) { return {Code::IoError, std::move(detail)}; }
  // The code alone ("io_error").
  const char* code_text() const;
  // "code: message", the command's error text.
  std::string text() const;
  // The failure whose text is `text()`.
  Failure failure() const { return Failure{text()}; }
};

inline Failure attachments_failure(AttachmentsError::Code code) { return AttachmentsError{code, {}}.failure(); }
inline Failure attachments_io_failure(std::string detail) { return AttachmentsError::io(std::move(detail)).failure(); }

}  // namespace korvane
