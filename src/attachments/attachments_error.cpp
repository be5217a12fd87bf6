/*
 * Turns an attachments failure code into the text a command answers: code_text gives the fixed
 * identifier and text puts it before a Portuguese message.
 */
#include "attachments/attachments_error.h"

namespace korvane {

const char* AttachmentsError::code_text() const {
  switch (code) {
    case Code::InvalidId: return "invalid_id";
    case Code::InvalidImage: return "invalid_image";
    case Code::TooLarge: return "too_large";
    case Code::NotFound: return "not_found";
    case Code::NotAFile: return "not_a_file";
    case Code::NotAnImage: return "not_an_image";
    case Code::IoError: break;
  }
  // IoError breaks out of the switch to reach this line, and so would a code without a case, so a
  // new code needs one in both switches.
  return "io_error";
}

std::string AttachmentsError::text() const {
  std::string message;
  switch (code) {
    case Code::InvalidId: message = "identificador de anexos inválido"; break;
    case Code::InvalidImage: message = "conteúdo não é uma imagem válida"; break;
    case Code::TooLarge: message = "anexo maior que 20 MB"; break;
    case Code::NotFound: message = "arquivo não encontrado"; break;
    case Code::NotAFile: message = "o caminho é uma pasta, não um arquivo"; break;
    case Code::NotAnImage: message = "o arquivo não é uma imagem"; break;
    // Only this message takes in detail: "disk full" gives "io_error: falha de disco: disk full".
    case Code::IoError: message = "falha de disco: " + detail; break;
  }
  return std::string(code_text()) + ": " + message;
}

}  // namespace korvane
