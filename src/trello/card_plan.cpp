// A card's plan: its Markdown description for the planning conversation, and its uploaded
// attachments downloaded into a private folder of the card where the assistants can read them.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "attachments/attachment_folders.h"
#include "attachments/file_names.h"
#include "platform/private_dir.h"
#include "trello/api_records.h"
#include "trello/command_bodies.h"
#include "trello/trello_client.h"
#include "trello/trello_url.h"
#include "util/white_space.h"

namespace korvane {
namespace {

// 20971520 bytes. A file of exactly this size passes, one byte more does not. The text for
// too_large in description() says 20 MB, so change the two together.
constexpr std::uint64_t kAttachmentCap = 20ull * 1024 * 1024;
const std::string kFolderError = "io_error: não foi possível preparar o diretório do card no tmp";

// One attachment as it will be reported. `kind` is "downloaded", "link", "too_large" or "failed",
// and `path` is set only for "downloaded"; description() dereferences it on that basis.
struct Planned {
  std::string name;
  std::string kind;
  std::optional<std::string> path;
  std::string url;
};

// Empties the card's folder (links removed, never followed) and creates it, each level a real
// folder of this user with mode 0700.
Result<std::filesystem::path> prepare_folder(const std::filesystem::path& base, const std::string& card) {
  const std::filesystem::path root = base / "korvane" / "trello";
  // The levels are checked from the outside in before anything is created. A link or plain file at
  // one of them stops the plan, so neither the creation nor the removal below works through it.
  for (const auto& level : {base, base / "korvane", root}) {
    auto presence = presence_of(level);
    if (!presence || (*presence != Presence::Absent && *presence != Presence::RealDirectory)) return Failure{kFolderError};
  }
  if (create_private_dirs(root)) return Failure{kFolderError};
  const std::filesystem::path folder = root / card;
  auto presence = presence_of(folder);
  if (!presence) return Failure{kFolderError};
  // An existing folder is removed whole, so files of attachments that have since left the card do
  // not linger beside the new ones.
  if (*presence != Presence::Absent && !remove_within_attachments(root, folder)) return Failure{kFolderError};
  if (create_private_dirs(folder) || check_private_dir(folder)) return Failure{kFolderError};
  return folder;
}

// Downloads one attachment to `target` through "<name>.part"; its kind, or the error that ends
// the whole plan.
Result<std::string> download(TrelloState& state, const std::string& auth, const std::string& url, const std::filesystem::path& target) {
  const std::filesystem::path part = target.parent_path() / (target.filename().string() + ".part");
  int fd = -1;
  std::uint64_t total = 0;
  bool too_large = false, write_failed = false;
  auto sink = [&](std::string_view chunk) {
    // The file is opened at the first chunk. O_EXCL and O_NOFOLLOW make the open fail if the name
    // exists, even as a link, instead of writing into it.
    if (fd < 0) {
      fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd < 0) {
        write_failed = true;
        return false;
      }
    }
    // Counts the bytes that really arrive, since the size announced by Trello may be absent. The
    // total is tested before writing, so the part file does not grow beyond the cap.
    total += chunk.size();
    if (total > kAttachmentCap) {
      too_large = true;
      return false;
    }
    // write may take fewer bytes than offered; the loop goes on with the rest of the chunk.
    while (!chunk.empty()) {
      const ssize_t written = ::write(fd, chunk.data(), chunk.size());
      if (written <= 0) {
        write_failed = true;
        return false;
      }
      chunk.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
  };
  auto discard = [&](const char* kind) -> std::string {
    // The part file is unlinked only if this call opened it. When O_EXCL refused the open, the
    // file found there stays untouched.
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
      ::unlink(part.c_str());
    }
    return kind;
  };
  auto followed = trello_send_following_redirects(state, url, auth, sink);
  if (std::holds_alternative<TrelloError>(followed)) return discard("failed");
  const auto& [response, final_url] = std::get<FollowedResponse>(followed);
  if (response.status < 200 || response.status > 299) {
    (void)discard("failed");
    // Only an answer from a Trello host says something about the token or the rate limit, so only
    // there do 401 and 429 end the whole plan. The same status from a host reached by redirect
    // fails just this attachment.
    if (is_trello_host_url(state.endpoints, final_url) && response.status == 401)
      return Failure{trello_error_text({TrelloError::Kind::InvalidToken})};
    if (is_trello_host_url(state.endpoints, final_url) && response.status == 429)
      return Failure{trello_error_text({TrelloError::Kind::RateLimited})};
    return std::string("failed");
  }
  // Tested before body_problem, so that a download stopped by the sink at the cap is reported as
  // too_large even if the cut body counts as a problem too.
  if (too_large) return discard("too_large");
  if (write_failed || response.body_problem != BodyProblem::None) return discard("failed");
  if (fd < 0) {  // an empty body
    fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::string("failed");
  }
  // Flush, close and rename in this order, so the final name appears only once the full content is
  // written. A failure in any of them drops the part file.
  if (::fsync(fd) != 0) return discard("failed");
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0 || ::rename(part.c_str(), target.c_str()) != 0) {
    ::unlink(part.c_str());
    return std::string("failed");
  }
  return std::string("downloaded");
}

// Cuts white space at the end only, since indentation at the start carries meaning in Markdown.
// The view must point into `text` for the offset to hold: in "  a b \n" the trimmed "a b" starts
// at 2 with length 3, so the first 5 characters remain.
std::string trimmed_end(const std::string& text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return "";
  return text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
}

// Collects the sections in `parts` and joins them with blank lines. Sections with nothing to show
// are left out, while the title and the origin are present in each plan.
std::string description(const nlohmann::json& card, const std::string& board, const std::string& list, const std::vector<Planned>& planned) {
  std::vector<std::string> parts;
  parts.push_back("# " + card.value("name", ""));
  const std::string desc = card.value("desc", "");
  if (!is_blank(desc)) parts.push_back(trimmed_end(desc));
  parts.push_back("## Origem\nCard Trello: " + card.value("url", "") + " (quadro " + board + ", lista " + list + ")");
  std::string labels;
  // A label shows its name, or its colour when the name is blank; with neither it gets no line.
  for (const auto& label : card.value("labels", nlohmann::json::array())) {
    const std::string name = label.value("name", "");
    const auto color = label.find("color");
    std::string line;
    if (!is_blank(name)) line = name;
    else if (color != label.end() && color->is_string() && !color->get<std::string>().empty()) line = color->get<std::string>();
    else continue;
    labels += (labels.empty() ? "" : "\n") + std::string("- ") + line;
  }
  if (!labels.empty()) parts.push_back("## Etiquetas\n" + labels);
  // Needs a numeric `pos` on both sides, which check_plan_card has made sure of for checklists and
  // their items.
  auto by_pos = [](const nlohmann::json& a, const nlohmann::json& b) { return a["pos"].get<double>() < b["pos"].get<double>(); };
  auto checklists = card.value("checklists", nlohmann::json::array());
  if (!checklists.empty()) {
    std::vector<nlohmann::json> sorted(checklists.begin(), checklists.end());
    // Stable, so entries with equal positions keep the order of the reply.
    std::stable_sort(sorted.begin(), sorted.end(), by_pos);
    std::string blocks;
    for (const auto& checklist : sorted) {
      auto items_json = checklist.value("checkItems", nlohmann::json::array());
      std::vector<nlohmann::json> items(items_json.begin(), items_json.end());
      std::stable_sort(items.begin(), items.end(), by_pos);
      std::string block = "### " + checklist.value("name", "");
      for (const auto& item : items)
        block += std::string("\n- [") + (item.value("state", "") == "complete" ? "x" : " ") + "] " + item.value("name", "");
      blocks += (blocks.empty() ? "" : "\n\n") + block;
    }
    parts.push_back("## Checklist\n" + blocks);
  }
  if (!planned.empty()) {
    std::string lines;
    for (const auto& a : planned) {
      std::string line = "- " + a.name + " — ";
      if (a.kind == "downloaded") line += *a.path;
      else if (a.kind == "link") line += a.url;
      else if (a.kind == "too_large") line += a.url + " (não baixado: maior que 20 MB)";
      else line += a.url + " (não baixado: falha no download)";
      lines += (lines.empty() ? "" : "\n") + line;
    }
    parts.push_back("## Anexos\n" + lines);
  }
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : "\n\n") + part;
  return out;
}

// Checks the card fields the plan reads beyond `trello_card_fetch`'s own checks.
void check_plan_card(const nlohmann::json& card) {
  // The checks here and below run before description() and the attachment loop read the same
  // fields. A member of the wrong type would otherwise make the JSON library throw outside the
  // command's try block.
  reply::text_or(card, "desc");
  reply::text_or(card, "url");
  for (const auto& label : reply::array_or_empty(card, "labels")) card_label(label);
  for (const auto& checklist : reply::array_or_empty(card, "checklists")) {
    reply::object(checklist);
    reply::text(checklist, "name");
    reply::number(checklist, "pos");
    for (const auto& item : reply::array_or_empty(checklist, "checkItems")) {
      reply::object(item);
      reply::text(item, "name");
      reply::number(item, "pos");
      reply::text_or(item, "state");
    }
  }
  for (const auto& attachment : reply::array_or_empty(card, "attachments")) {
    reply::object(attachment);
    reply::text(attachment, "id");
    reply::text(attachment, "url");
    reply::text_or(attachment, "name");
    reply::boolean_or_false(attachment, "isUpload");
    reply::nullable_text(attachment, "fileName");
    // The size may be missing or null, but a negative or fractional one rejects the card.
    if (auto bytes = attachment.find("bytes"); bytes != attachment.end() && !bytes->is_null() && !bytes->is_number_unsigned())
      throw BadReply{};
  }
}

}  // namespace

// Fetches and checks the card, prepares its folder, downloads the uploads one after another, then
// writes the description from the outcomes. A failed attachment is reported in its entry and the
// plan goes on; an error returned by download() ends it.
CommandAnswer trello_card_plan(CommandContext& c) {
  const std::string& card_id = c.text("cardId");
  if (auto checked = trello_id_check(card_id); !checked) return CommandAnswer::error(checked.error());
  auto state = c.state<TrelloState>();
  auto auth = trello_auth_header();
  if (!auth) return CommandAnswer::error(auth.error());
  auto card = trello_card_fetch(*state, *auth, "/cards/" + card_id + "?attachments=true&checklists=all");
  if (!card) return CommandAnswer::error(card.error());
  try {
    check_plan_card(*card);
  } catch (const BadReply&) {
    return CommandAnswer::error(std::string(kBadResponse));
  }
  // Comes after the fetch and the checks because it empties the folder: a failed request or
  // malformed card leaves the files of an earlier plan in place.
  auto folder = prepare_folder(state->temp_dir, card_id);
  if (!folder) return CommandAnswer::error(folder.error());
  // Shared by the whole loop, so that sanitize_file_name can take account of the names used before
  // when two attachments propose the same one.
  std::set<std::string> taken;
  std::vector<Planned> planned;
  for (const auto& attachment : card->value("attachments", nlohmann::json::array())) {
    const std::string name = attachment.value("name", "");
    const auto file_name = attachment.find("fileName");
    const bool has_file_name = file_name != attachment.end() && file_name->is_string();
    Planned item;
    // The shown name prefers `name`, the name on disk below prefers `fileName`. With name "Spec"
    // and fileName "spec.pdf", the plan lists "Spec" while the file name is derived from
    // "spec.pdf".
    item.name = !is_blank(name) ? name : has_file_name ? file_name->get<std::string>() : std::string();
    item.url = attachment["url"];
    if (!attachment.value("isUpload", false)) {
      item.kind = "link";
      planned.push_back(std::move(item));
      continue;
    }
    const std::string proposed = has_file_name && !is_blank(file_name->get<std::string>()) ? file_name->get<std::string>() : item.name;
    const std::string safe = sanitize_file_name(proposed, attachment["id"].get<std::string>(), taken);
    const auto bytes = attachment.find("bytes");
    std::optional<std::filesystem::path> target;
    // The cases that need no request come first: an unreadable URL, an announced size over the
    // cap, and a name that path_within does not place in the folder.
    if (!parse_url(item.url)) item.kind = "failed";
    else if (bytes != attachment.end() && bytes->is_number_unsigned() && bytes->get<std::uint64_t>() > kAttachmentCap) item.kind = "too_large";
    else if (!(target = path_within(*folder, safe))) item.kind = "failed";
    else {
      auto kind = download(*state, *auth, item.url, *target);
      if (!kind) return CommandAnswer::error(kind.error());
      item.kind = *kind;
      if (item.kind == "downloaded") item.path = target->string();
    }
    planned.push_back(std::move(item));
  }
  nlohmann::ordered_json answer;
  answer["description"] = description(*card, c.text("boardName"), c.text("listName"), planned);
  answer["attachments"] = nlohmann::ordered_json::array();
  for (const auto& item : planned) {
    nlohmann::ordered_json made;
    made["name"] = item.name;
    made["kind"] = item.kind;
    made["path"] = item.path ? nlohmann::ordered_json(*item.path) : nlohmann::ordered_json();
    // Exactly one of `path` and `url` is non-null: the local path for a downloaded file, the
    // address for the other kinds.
    made["url"] = item.kind == "downloaded" ? nlohmann::ordered_json() : nlohmann::ordered_json(item.url);
    answer["attachments"].push_back(std::move(made));
  }
  return CommandAnswer::json(answer);
}

}  // namespace korvane
