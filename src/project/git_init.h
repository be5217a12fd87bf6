#pragma once
// Turning a project folder into a git repository.

#include <string>

#include "util/result.h"
#include "windows/project_info.h"

namespace korvane {

// Runs `git init` (found on the search path, the environment passed on unchanged) in the
// canonical folder and answers the project with git. Errors: the folder's validation text,
// "não foi possível executar `git init` em `<path>`: <reason>", or "`git init` falhou em
// `<path>` (<exit status>): <stderr, then stdout>" also when no `.git` appeared.
Result<ProjectInfo> init_git_repository(const std::string& path_text);

}  // namespace korvane
