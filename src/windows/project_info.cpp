/*
 * Copies a project into JSON, using the type that keeps members as inserted.
 */
#include "windows/project_info.h"

namespace korvane {

nlohmann::ordered_json project_info_json(const ProjectInfo& project) {
  nlohmann::ordered_json json;
  json["path"] = project.path;
  json["hasGit"] = project.has_git;
  return json;
}

}  // namespace korvane
