/*
 * Maps git's status letters to change kinds, and kinds to the slugs the interface reads.
 */
#include "git/change_kind.h"

namespace korvane {

FileChangeKind change_kind_from_letter(char letter) {
  switch (letter) {
    case 'A': return FileChangeKind::Novo;
    case 'D': return FileChangeKind::Removido;
    case 'R':
    case 'C': return FileChangeKind::Renomeado;
    default: return FileChangeKind::Modificado;
  }
}

std::string change_kind_slug(FileChangeKind kind) {
  switch (kind) {
    case FileChangeKind::Novo: return "novo";
    case FileChangeKind::Removido: return "removido";
    case FileChangeKind::Renomeado: return "renomeado";
    case FileChangeKind::Modificado: return "modificado";
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // when a new kind lacks its slug.
  return "modificado";
}

}  // namespace korvane
