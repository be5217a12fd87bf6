// Reading Trello work: the member's open boards, one board as a board view, a card's detail
// and a board's labels. Nothing is written or cached.
#include <algorithm>

#include "trello/api_records.h"
#include "trello/command_bodies.h"
#include "trello/trello_client.h"
#include "util/white_space.h"

namespace korvane {
namespace {

// A reply that does not fit its records is one error text.
template <class F>
CommandAnswer answer_records(F&& build) {
  // The two handlers cover different sources: the reply helpers throw BadReply for a field that
  // does not fit, and nlohmann throws its own exceptions on a wrong access or conversion. Other
  // exceptions pass through. Records must be read inside `build`, since a throw before this call
  // is not caught here.
  try {
    return build();
  } catch (const BadReply&) {
    return CommandAnswer::error(std::string(kBadResponse));
  } catch (const nlohmann::json::exception&) {
    return CommandAnswer::error(std::string(kBadResponse));
  }
}

// Cuts at the first colon, then trims: "invalid_token: expired" gives "invalid_token", and a text
// without a colon is kept whole.
std::string error_code_of(const std::string& text) {
  const auto colon = text.find(':');
  return std::string(trim_white_space(colon == std::string::npos ? text : text.substr(0, colon)));
}

// The newest 20 `CardComment`s, or "bad_response" for a reply that does not fit.
Result<nlohmann::ordered_json> read_comments(const nlohmann::json& actions) {
  // One action that does not fit fails the entire list, but not the card: card_detail turns the
  // failure into an empty list with an error code.
  try {
    std::vector<std::pair<std::string, nlohmann::ordered_json>> read;
    for (const auto& action : reply::array(actions)) {
      reply::object(action);
      const std::string date = reply::text_or(action, "date");
      std::string body;
      if (auto data = action.find("data"); data != action.end()) body = reply::text_or(reply::object(*data), "text");
      std::string author = "?";
      std::string initials;
      // A missing or null creator keeps the author as "?", as does a blank name.
      if (auto creator = action.find("memberCreator"); creator != action.end() && !creator->is_null()) {
        reply::object(*creator);
        const std::string name = reply::text_or(*creator, "fullName");
        if (!is_blank(name)) author = name;
        initials = reply::text_or(*creator, "initials");
      }
      nlohmann::ordered_json made;
      made["authorName"] = author;
      made["authorInitials"] = initials;
      made["text"] = body;
      made["date"] = date;
      read.emplace_back(date, std::move(made));
    }
    // Dates are compared as text, which gives time order for Trello's ISO 8601 stamps in one fixed
    // format. Later dates come first, equal dates keep the reply's order, and a missing date, read
    // as an empty text, goes last. Sorting must precede the cut to 20, or newer comments could be
    // lost.
    std::stable_sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (read.size() > 20) read.resize(20);
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (auto& [date, comment] : read) out.push_back(std::move(comment));
    return out;
  } catch (const BadReply&) {
    return Failure{std::string(kBadResponse)};
  } catch (const nlohmann::json::exception&) {
    return Failure{std::string(kBadResponse)};
  }
}

nlohmann::ordered_json card_detail(const nlohmann::json& card, const Result<nlohmann::ordered_json>& comments) {
  using namespace reply;
  object(card);
  nlohmann::ordered_json out;
  out["id"] = text(card, "id");
  out["name"] = text(card, "name");
  out["desc"] = text_or(card, "desc");
  out["url"] = text_or(card, "url");
  out["labels"] = nlohmann::ordered_json::array();
  for (const auto& label : array_or_empty(card, "labels")) out["labels"].push_back(card_label(label));
  // Each pair is the output key and the Trello field it is copied from. A missing field gives an
  // empty array; one id that is not a text rejects the whole card.
  for (const auto& [key, field] : {std::pair{"labelIds", "idLabels"}, std::pair{"memberIds", "idMembers"}}) {
    out[key] = nlohmann::ordered_json::array();
    for (const auto& id : array_or_empty(card, field)) {
      if (!id.is_string()) throw BadReply{};
      out[key].push_back(id.get<std::string>());
    }
  }
  // Keeps Trello's `pos` beside the finished value so that it can order the output without
  // appearing in it. Of positions 32768 and 16384, the second comes out first; equal positions
  // keep the reply's order.
  struct Positioned {
    double pos;
    nlohmann::ordered_json value;
  };
  auto by_pos = [](const Positioned& a, const Positioned& b) { return a.pos < b.pos; };
  std::vector<Positioned> checklists;
  for (const auto& checklist : array_or_empty(card, "checklists")) {
    object(checklist);
    std::vector<Positioned> items;
    for (const auto& item : array_or_empty(checklist, "checkItems")) {
      object(item);
      nlohmann::ordered_json made;
      made["name"] = text(item, "name");
      // Only the exact text "complete" counts; another state or a missing one gives false.
      made["complete"] = text_or(item, "state") == "complete";
      items.push_back({number(item, "pos"), std::move(made)});
    }
    std::stable_sort(items.begin(), items.end(), by_pos);
    nlohmann::ordered_json made;
    made["name"] = text(checklist, "name");
    made["items"] = nlohmann::ordered_json::array();
    for (auto& item : items) made["items"].push_back(std::move(item.value));
    checklists.push_back({number(checklist, "pos"), std::move(made)});
  }
  std::stable_sort(checklists.begin(), checklists.end(), by_pos);
  out["checklists"] = nlohmann::ordered_json::array();
  for (auto& checklist : checklists) out["checklists"].push_back(std::move(checklist.value));
  out["attachments"] = nlohmann::ordered_json::array();
  for (const auto& attachment : array_or_empty(card, "attachments")) {
    object(attachment);
    // These two reads are checks: the values are dropped, but an attachment without a text id and
    // url rejects the card.
    text(attachment, "id");
    text(attachment, "url");
    // nlohmann stores a parsed whole number without a minus sign as unsigned, so 2048 passes while
    // -1 and 2.5 are refused. Missing and null are accepted.
    if (auto bytes = attachment.find("bytes"); bytes != attachment.end() && !bytes->is_null() && !bytes->is_number_unsigned())
      throw BadReply{};
    const std::string name = text_or(attachment, "name");
    const nlohmann::json file_name = nullable_text(attachment, "fileName");
    const nlohmann::json mime = nullable_text(attachment, "mimeType");
    nlohmann::ordered_json made;
    // With a blank name and the file name "plan.pdf" the result is "plan.pdf"; with neither it is
    // an empty text.
    made["name"] = !is_blank(name) ? name : file_name.is_string() ? file_name.get<std::string>() : std::string();
    made["kind"] = boolean_or_false(attachment, "isUpload") ? "upload" : "link";
    made["mimeType"] = mime.is_string() && !is_blank(mime.get<std::string>()) ? mime : nlohmann::json();
    out["attachments"].push_back(std::move(made));
  }
  if (comments) {
    out["comments"] = *comments;
    out["commentsError"] = nullptr;
  } else {
    out["comments"] = nlohmann::ordered_json::array();
    out["commentsError"] = error_code_of(comments.error());
  }
  return out;
}

}  // namespace

CommandAnswer trello_boards(CommandContext& c) {
  auto state = c.state<TrelloState>();
  auto auth = trello_auth_header();
  // Without an authorization header the command ends here and no request is sent.
  if (!auth) return CommandAnswer::error(auth.error());
  auto boards = trello_get_json(*state, "/members/me/boards?filter=open", *auth);
  if (!boards) return CommandAnswer::error(boards.error());
  return answer_records([&] {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& board : reply::array(*boards)) {
      reply::object(board);
      nlohmann::ordered_json made;
      made["id"] = reply::text(board, "id");
      made["name"] = reply::text(board, "name");
      made["url"] = reply::text_or(board, "url");
      out.push_back(std::move(made));
    }
    return CommandAnswer::json(out);
  });
}

CommandAnswer trello_board(CommandContext& c) {
  const std::string& board = c.text("boardId");
  // The id goes into the request paths as it is, so it must pass the check before they are built.
  if (auto checked = trello_id_check(board); !checked) return CommandAnswer::error(checked.error());
  auto state = c.state<TrelloState>();
  auto auth = trello_auth_header();
  if (!auth) return CommandAnswer::error(auth.error());
  // Both arrays run in the order lists, cards, members, which is the argument order of
  // board_assemble; the index checks below depend on it.
  nlohmann::json replies[3];
  const std::string paths[3] = {"/boards/" + board + "/lists?filter=open", "/boards/" + board + "/cards",
                                "/boards/" + board + "/members?fields=fullName,initials,username"};
  for (int i = 0; i < 3; ++i) {
    auto read = trello_get_json(*state, paths[i], *auth);
    if (!read) return CommandAnswer::error(read.error());
    replies[i] = std::move(*read);
    // Each reply must fit its records before the next request is sent.
    try {
      // A trial run whose result is dropped. Replies not read yet are passed as empty arrays: at i
      // = 0 only the lists are real, so a bad lists reply ends the command before cards and
      // members are requested.
      board_assemble(replies[0], i >= 1 ? replies[1] : nlohmann::json::array(), i >= 2 ? replies[2] : nlohmann::json::array());
    } catch (const BadReply&) {
      return CommandAnswer::error(std::string(kBadResponse));
    } catch (const nlohmann::json::exception&) {
      return CommandAnswer::error(std::string(kBadResponse));
    }
  }
  return answer_records([&] { return CommandAnswer::json(board_assemble(replies[0], replies[1], replies[2])); });
}

CommandAnswer trello_card_detail(CommandContext& c) {
  const std::string& card = c.text("cardId");
  if (auto checked = trello_id_check(card); !checked) return CommandAnswer::error(checked.error());
  auto state = c.state<TrelloState>();
  auto auth = trello_auth_header();
  if (!auth) return CommandAnswer::error(auth.error());
  auto detail = trello_card_fetch(*state, *auth, "/cards/" + card + "?attachments=true&checklists=all");
  if (!detail) return CommandAnswer::error(detail.error());
  auto actions = trello_get_json(*state, "/cards/" + card + "/actions?filter=commentCard&limit=20", *auth);
  // An invalid token fails the whole command. Other errors of this request travel on in
  // `comments`, and the card is still answered, with `commentsError` set.
  if (!actions && error_code_of(actions.error()) == "invalid_token") return CommandAnswer::error(actions.error());
  Result<nlohmann::ordered_json> comments = actions ? read_comments(*actions) : Result<nlohmann::ordered_json>(actions.failure());
  return answer_records([&] { return CommandAnswer::json(card_detail(*detail, comments)); });
}

CommandAnswer trello_board_labels(CommandContext& c) {
  const std::string& board = c.text("boardId");
  if (auto checked = trello_id_check(board); !checked) return CommandAnswer::error(checked.error());
  auto state = c.state<TrelloState>();
  auto auth = trello_auth_header();
  if (!auth) return CommandAnswer::error(auth.error());
  auto labels = trello_get_json(*state, "/boards/" + board + "/labels", *auth);
  if (!labels) return CommandAnswer::error(labels.error());
  return answer_records([&] {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& label : reply::array(*labels)) {
      reply::object(label);
      nlohmann::ordered_json made;
      made["id"] = reply::text(label, "id");
      // A null or missing name becomes an empty text, while a null or missing color stays null in
      // the answer.
      const nlohmann::json name = reply::nullable_text(label, "name");
      made["name"] = name.is_string() ? name.get<std::string>() : std::string();
      made["color"] = reply::nullable_text(label, "color");
      out.push_back(std::move(made));
    }
    return CommandAnswer::json(out);
  });
}

}  // namespace korvane
