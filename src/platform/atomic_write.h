#pragma once
// Replacing a file's content so that it is never seen half written: the new bytes go to a
// temporary file in the same folder, are synced, and the temporary file is renamed over the
// target. A crash or a full disk leaves the old content in place.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Called with the temporary file's path once the new content is written, before the file gets
// the target's mode and replaces it; tests look at the temporary file there.
using BeforeRename = std::function<void(const std::string& temporary)>;

// Writes `bytes` as the whole content of `path`. A symbolic link is resolved first, so the link
// stays a link and its target gets the content; an existing file keeps its mode, its group,
// its access ACL, its `user.` extended attributes and, where permitted, its owner, and its new
// content is readable by nobody else before it is in place (the temporary file is 0600 until the
// rename); a new file gets the mode 0666 less the umask. Refuses an existing file this process
// may not write, like an in-place write would; one whose group, ACL or user attributes this
// process cannot give ("não é possível salvar {path} mantendo o grupo do arquivo", "… mantendo a
// lista de controle de acesso (ACL) do arquivo", "… mantendo os atributos estendidos do
// arquivo"); and a save whose folder forbids creating the temporary file or putting it in the
// file's place ("não é possível salvar {path}: a pasta {folder} não permite criar o arquivo
// temporário do salvamento"). Answers nothing on success, else that text or the operating
// system's message; on failure the target is untouched and the temporary file is removed.
std::optional<std::string> atomic_write_file(const std::string& path, std::string_view bytes,
                                             const BeforeRename& before_rename = {});

}  // namespace korvane
