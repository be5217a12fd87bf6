#pragma once
// The kind of change of a path, as the interface names it.

#include <string>

namespace korvane {

enum class FileChangeKind { Novo, Removido, Renomeado, Modificado };

// From git's status letter: A novo, D removido, R or C renomeado, anything else modificado.
FileChangeKind change_kind_from_letter(char letter);

// The JSON slug: "novo", "removido", "renomeado" or "modificado".
std::string change_kind_slug(FileChangeKind kind);

}  // namespace korvane
