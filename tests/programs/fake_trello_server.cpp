// korvane-fake-trello: a Trello stand-in on 127.0.0.1 over HTTPS for browser tests. One origin
// serves the API under /1 (boards, lists, cards, labels, members, checklists, comments and the
// board's move actions, kept in a model that writes change) and the web side (attachment files).
//
// Usage: korvane-fake-trello --cert FILE --key FILE [--port N]
// When it serves it prints one line: KORVANE_FAKE_TRELLO_READY https://127.0.0.1:<port>
// The product takes <origin>/1 as its API root and <origin> as the web origin.
//
// Credentials: a request passes with `Authorization: OAuth oauth_consumer_key="KEY",
// oauth_token="TOKEN"` where KEY and TOKEN are the accepted ones (defaults below); a read-only
// token passes reads and answers 401 to writes, as Trello does for a token without write access.
// Anything else answers 401 "invalid token".
//
// Controls (no credentials):
//   GET  /__control/requests   every API request so far: [{method, path, query, form, authorized}]
//   GET  /__control/model      the model: {member, boards, lists, cards, labels, members,
//                              checklists, comments, attachments, actions}
//   POST /__control/next       {"method", "path", "status", "body"?, "headers"?, "delayMs"?}: the
//                              next API request of that method and path (no query) gets this answer
//                              instead of the model's; queued in order
//   POST /__control/credentials {"key"?, "token"?, "readOnlyToken"?}
//   POST /__control/comment    {"cardId", "text", "fullName"?}: a comment on a card
//   POST /__control/action     {"boardId", "cardId", "type", "listId"?, "listBeforeId"?, "date"}: a
//                              past move (createCard or updateCard) for the board's history
//   POST /__control/reset      the seeded model, default credentials, no requests or scripts

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// These three hold until POST /__control/credentials replaces them; a reset brings them back.
constexpr const char* kDefaultKey = "0123456789abcdef0123456789abcdef";
constexpr const char* kDefaultToken = "fake-trello-token-0123456789abcdef";
constexpr const char* kDefaultReadOnlyToken = "fake-trello-read-only-token";

// UTC time with milliseconds, year first and each field padded with zeros, so that comparing two
// texts compares the times. board_actions sorts on this.
std::string now_text() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
  return text;
}

// The value 0 to 15 of a hex digit in either case, or -1 for any other character, which url_decode
// uses as its test.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes '+' and %XX, so "a%20b+c" becomes "a b c". An escape that is cut short or not hex is
// kept as written: "5%" stays "5%".
std::string url_decode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// "a=1&b=2" as ordered pairs (a form body or a query).
std::vector<std::pair<std::string, std::string>> form_pairs(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  // A missing '&' is clamped to the text's end, which also ends the loop: "a=1&b=2" has 7
  // characters, gives items at 0 and 4, and then start is 8. Empty text yields no pairs.
  while (start <= text.size() && !text.empty()) {
    const std::size_t end = std::min(text.find('&', start), text.size());
    const std::string item = text.substr(start, end - start);
    if (!item.empty()) {
      // The first '=' splits, so "a=b=c" has the value "b=c"; an item without '=' is a name with
      // an empty value.
      const std::size_t eq = item.find('=');
      pairs.emplace_back(url_decode(item.substr(0, eq)), eq == std::string::npos ? "" : url_decode(item.substr(eq + 1)));
    }
    start = end + 1;
  }
  return pairs;
}

// "a,,b" gives a and b, and empty text gives an empty list, which is how a request clears a card's
// labels or members.
std::vector<std::string> split_ids(const std::string& text) {
  std::vector<std::string> ids;
  std::stringstream in(text);
  for (std::string id; std::getline(in, id, ',');)
    if (!id.empty()) ids.push_back(id);
  return ids;
}

// One prepared answer, used up by the first request that matches it. Server::next holds these in
// queues.
struct Scripted {
  int status = 500;
  std::string body;
  json headers = json::object();
  int delay_ms = 0;
};

// The board model. Records are the JSON Trello sends, so answers are slices of them.
class Model {
 public:
  explicit Model(std::string origin) : origin_(std::move(origin)) { seed(); }

  // Drops the records and builds the same set again. Numbering restarts at 1, so ids repeat after
  // each reset as long as the order of calls here stays the same: the member is 1, Bruno 2, the
  // first board 3, its first list 4. Dates come from the clock and do differ.
  void seed() {
    next_id_ = 1;
    boards_ = lists_ = cards_ = labels_ = members_ = checklists_ = comments_ = attachments_ = actions_ = json::array();
    member_ = {{"id", id()}, {"username", "ana.souza"}, {"fullName", "Ana Souza"}, {"initials", "AS"}};
    members_.push_back(member_);
    json bruno = {{"id", id()}, {"username", "bruno"}, {"fullName", "Bruno Lima"}, {"initials", nullptr}};
    members_.push_back(bruno);

    const std::string product = add_board("Produto");
    // Lists stand 65536 apart, which leaves room to place others between them.
    const std::string todo = add_list(product, "A fazer", 65536);
    const std::string doing = add_list(product, "Fazendo", 131072);
    add_list(product, "Revisão", 196608);
    add_list(product, "Concluído", 262144);
    const std::string feature = add_label(product, "feature", "green");
    const std::string bug = add_label(product, "bug", "red");
    add_label(product, "", "blue");

    const std::string login = add_card(product, todo, "Login com e-mail e senha",
                                       "Permitir entrar com e-mail e senha.\n\n- validar o e-mail\n- bloquear após 5 tentativas",
                                       {feature}, {member_["id"]});
    add_attachment(login, "wireframe.txt", "text/plain", "tela de login: e-mail, senha, botão Entrar\n");
    add_checklist(login, "Checklist", {"Formulário", "Validação"});
    add_comment(login, "Vamos começar por aqui.", "Bruno Lima");
    add_card(product, todo, "Recuperar senha", "", {feature}, {});
    add_card(product, doing, "Erro ao salvar perfil", "O perfil não salva quando o nome tem acento.", {bug},
             {bruno["id"]});

    const std::string personal = add_board("Pessoal");
    const std::string ideas = add_list(personal, "Ideias", 65536);
    add_card(personal, ideas, "Ler sobre testes de propriedade", "", {}, {});
  }

  // A full copy, attachment contents included. The handler calls it under the server's mutex so
  // that the parts agree with each other.
  json snapshot() const {
    return {{"member", member_},     {"boards", boards_},         {"lists", lists_},
            {"cards", cards_},       {"labels", labels_},         {"members", members_},
            {"checklists", checklists_}, {"comments", comments_}, {"attachments", attachments_},
            {"actions", actions_}};
  }

  // The API: an answer for a method, a path under /1 and the request's parameters.
  std::pair<int, json> answer(const std::string& method, const std::string& path,
                              const std::vector<std::pair<std::string, std::string>>& params) {
    // Reading p[...] for an absent name adds it with an empty value, so code that must tell
    // "absent" from "empty" asks p.count first.
    std::map<std::string, std::string> p(params.begin(), params.end());
    const auto parts = segments(path);
    // Matches the path segment by segment, with "*" for any one segment: /cards/X/actions fits
    // {"cards", "*", "actions"}. A match fixes the number of segments, which is what makes
    // parts[1] valid afterwards.
    const auto is = [&](std::initializer_list<const char*> shape) {
      if (parts.size() != shape.size()) return false;
      std::size_t i = 0;
      for (const char* want : shape) {
        if (std::strcmp(want, "*") != 0 && parts[i] != want) return false;
        ++i;
      }
      return true;
    };
    if (method == "GET") {
      if (is({"members", "me"})) return {200, member_};
      if (is({"members", "me", "boards"})) return {200, filtered(boards_, "closed", false)};
      // An unknown board answers 404, a known one without lists an empty array. Closed records are
      // left out here and under "cards", but not under "cards/all".
      if (is({"boards", "*", "lists"})) return found_board(parts[1]) ? ok(open_of(lists_, "idBoard", parts[1])) : missing();
      if (is({"boards", "*", "cards"})) return found_board(parts[1]) ? ok(open_of(cards_, "idBoard", parts[1])) : missing();
      if (is({"boards", "*", "cards", "all"})) return found_board(parts[1]) ? ok(all_of(cards_, "idBoard", parts[1])) : missing();
      // The model keeps no membership per board, so each known board answers with the same
      // members.
      if (is({"boards", "*", "members"})) return found_board(parts[1]) ? ok(members_) : missing();
      if (is({"boards", "*", "labels"})) return found_board(parts[1]) ? ok(all_of(labels_, "idBoard", parts[1])) : missing();
      if (is({"boards", "*", "actions"})) return found_board(parts[1]) ? ok(board_actions(parts[1], p)) : missing();
      if (is({"lists", "*"})) {
        auto list = find(lists_, parts[1]);
        return list ? ok(*list) : missing();
      }
      if (is({"cards", "*"})) {
        auto card = find(cards_, parts[1]);
        if (!card) return missing();
        // The extras go into a copy, so the stored card never gains these fields.
        json out = *card;
        if (p["attachments"] == "true") out["attachments"] = all_of(attachments_, "idCard", parts[1]);
        if (p["checklists"] == "all") out["checklists"] = all_of(checklists_, "idCard", parts[1]);
        return ok(out);
      }
      // A card's actions are its comments here; its moves are found in the board's actions.
      if (is({"cards", "*", "actions"})) return find(cards_, parts[1]) ? ok(all_of(comments_, "cardId", parts[1])) : missing();
    }
    if (method == "POST" && is({"cards"})) return create_card(p);
    if (method == "PUT" && is({"cards", "*"})) return update_card(parts[1], p);
    if (method == "POST" && is({"cards", "*", "checklists"})) {
      if (!find(cards_, parts[1])) return missing();
      return ok(add_checklist(parts[1], p.count("name") ? p["name"] : "Checklist", {}));
    }
    if (method == "POST" && is({"checklists", "*", "checkItems"})) {
      // Walks by reference because find returns a copy, and an item added to a copy would be lost.
      for (auto& checklist : checklists_) {
        if (checklist["id"] != parts[1]) continue;
        // Positions go up in steps of 16384 by the number of items already there, so the third
        // item gets 49152.
        json item = {{"id", id()}, {"name", p["name"]}, {"state", "incomplete"},
                     {"pos", 16384.0 * static_cast<double>(checklist["checkItems"].size() + 1)}};
        checklist["checkItems"].push_back(item);
        return ok(item);
      }
      return missing();
    }
    // Reached by an unknown path and by a method with no case above, DELETE included. Being a
    // string, the text is sent as plain text by send_json.
    return {404, "The requested resource was not found."};
  }

  // An attachment's bytes, by its path under /attachments.
  std::optional<std::pair<std::string, std::string>> attachment_file(const std::string& path) const {
    // The whole path has to match, so a known id with another file name finds nothing.
    for (const auto& a : attachments_)
      if (path == "/attachments/" + a["id"].get<std::string>() + "/" + a["fileName"].get<std::string>())
        return std::make_pair(a["content"].get<std::string>(), a["mimeType"].get<std::string>());
    return std::nullopt;
  }

  // Gives the new comment's id, or nothing for an unknown card. The comment is kept apart from the
  // board's actions and does not show in its history.
  std::optional<std::string> add_comment(const std::string& card_id, const std::string& text, const std::string& author) {
    auto card = find(cards_, card_id);
    if (!card) return std::nullopt;
    json comment = {{"id", id()},
                    {"type", "commentCard"},
                    {"date", now_text()},
                    {"cardId", card_id},
                    {"data", {{"text", text}, {"card", {{"id", card_id}, {"name", (*card)["name"]}}}}},
                    {"memberCreator", {{"fullName", author}, {"initials", ""}}}};
    // Inserted at the front, and all_of keeps the order, so a card's comments are answered newest
    // first.
    comments_.insert(comments_.begin(), comment);
    return comment["id"].get<std::string>();
  }

  // Adds a move to the history without moving the card. Board, card, list and date must be there
  // and the first three known, otherwise nothing is written and the answer is false. An absent or
  // unknown listBeforeId merely leaves the earlier list out.
  bool add_past_action(const json& given) {
    const std::string board = given.value("boardId", "");
    const std::string card_id = given.value("cardId", "");
    auto card = find(cards_, card_id);
    auto list = find(lists_, given.value("listId", ""));
    if (!found_board(board) || !card || !list || !given.contains("date")) return false;
    auto before = find(lists_, given.value("listBeforeId", ""));
    record_action(board, given.value("type", "updateCard"), *card, *list, before ? &*before : nullptr, given["date"]);
    return true;
  }

 private:
  static std::pair<int, json> ok(json value) { return {200, std::move(value)}; }
  static std::pair<int, json> missing() { return {404, "The requested resource was not found."}; }

  // Empty parts are dropped, so leading, trailing and doubled slashes make no difference:
  // "/cards/X/" gives cards and X.
  static std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> out;
    std::stringstream in(path);
    for (std::string part; std::getline(in, part, '/');)
      if (!part.empty()) out.push_back(part);
    return out;
  }

  // 4 fixed characters and 20 hex digits, which with the terminator fill the 25. The fixed width
  // makes text order equal creation order, and the `before` filter in board_actions depends on
  // that.
  std::string id() {
    char text[25];
    std::snprintf(text, sizeof text, "6a1b%020llx", static_cast<unsigned long long>(next_id_++));
    return text;
  }

  // Returns a copy, fit for reading and answering; to change a stored card, use card_ref.
  static std::optional<json> find(const json& records, const std::string& id) {
    for (const auto& r : records)
      if (r["id"] == id) return r;
    return std::nullopt;
  }

  bool found_board(const std::string& board) const { return find(boards_, board).has_value(); }

  // A record without the key counts as false, so one with no "closed" field is treated as open.
  static json filtered(const json& records, const char* key, bool value) {
    json out = json::array();
    for (const auto& r : records)
      if (r.value(key, false) == value) out.push_back(r);
    return out;
  }
  static json all_of(const json& records, const char* key, const std::string& value) {
    json out = json::array();
    for (const auto& r : records)
      if (r.value(key, "") == value) out.push_back(r);
    return out;
  }
  static json open_of(const json& records, const char* key, const std::string& value) {
    return filtered(all_of(records, key, value), "closed", false);
  }

  // Points into cards_, or is null for an unknown id. Adding a card may move the array, so fetch
  // the pointer after add_card and do not keep it.
  json* card_ref(const std::string& card_id) {
    for (auto& c : cards_)
      if (c["id"] == card_id) return &c;
    return nullptr;
  }

  std::string add_board(const std::string& name) {
    const std::string made = id();
    // The link carries the last 8 of the id's 24 characters; the third id made gives "00000003".
    boards_.push_back({{"id", made}, {"name", name}, {"closed", false}, {"url", origin_ + "/b/" + made.substr(16) + "/board"}});
    return made;
  }
  std::string add_list(const std::string& board, const std::string& name, double pos) {
    const std::string made = id();
    lists_.push_back({{"id", made}, {"name", name}, {"closed", false}, {"pos", pos}, {"idBoard", board}});
    return made;
  }
  std::string add_label(const std::string& board, const std::string& name, const std::string& color) {
    const std::string made = id();
    labels_.push_back({{"id", made}, {"name", name}, {"color", color}, {"idBoard", board}});
    return made;
  }

  // Unknown ids are skipped here, while the card's idLabels keeps the ids as given, so the two may
  // differ in length.
  json labels_of(const std::vector<std::string>& ids) const {
    json out = json::array();
    for (const auto& label_id : ids)
      if (auto label = find(labels_, label_id)) out.push_back(*label);
    return out;
  }

  // One step of 65536 below the last open card: 65536 in an empty list, 131072 after one card
  // there. Closed cards do not count.
  double bottom_of(const std::string& list) const {
    double pos = 0;
    for (const auto& c : cards_)
      if (c["idList"] == list && !c["closed"].get<bool>()) pos = std::max(pos, c["pos"].get<double>());
    return pos + 65536;
  }
  // Half the first open card's position, so 65536 leads to 32768. Halving keeps the result above
  // zero without renumbering the other cards.
  double top_of(const std::string& list) const {
    std::optional<double> first;
    for (const auto& c : cards_)
      if (c["idList"] == list && !c["closed"].get<bool>()) first = std::min(first.value_or(c["pos"].get<double>()), c["pos"].get<double>());
    return first ? *first / 2 : 65536;
  }

  // Puts the card at the bottom of its list with an attachment count of 0, which add_attachment
  // raises later, and records its creation in the board's history. Returns the new id.
  std::string add_card(const std::string& board, const std::string& list, const std::string& name, const std::string& desc,
                       const std::vector<std::string>& label_ids, const std::vector<std::string>& member_ids) {
    const std::string made = id();
    json card = {{"id", made},
                 {"name", name},
                 {"desc", desc},
                 {"idBoard", board},
                 {"idList", list},
                 {"pos", bottom_of(list)},
                 {"closed", false},
                 {"due", nullptr},
                 {"url", origin_ + "/c/" + made.substr(16)},
                 {"idLabels", label_ids},
                 {"labels", labels_of(label_ids)},
                 {"idMembers", member_ids},
                 {"badges", {{"attachments", 0}}},
                 {"dateLastActivity", now_text()}};
    cards_.push_back(card);
    // Uses the local `card`, which the push above copied. A list that is not found gets no history
    // entry.
    if (auto l = find(lists_, list)) record_action(board, "createCard", card, *l, nullptr, now_text());
    return made;
  }

  // The url must keep the form that attachment_file compares against. "bytes" is the content's
  // length in bytes, so an accented letter counts more than once.
  void add_attachment(const std::string& card_id, const std::string& file_name, const std::string& mime, const std::string& content) {
    const std::string made = id();
    attachments_.push_back({{"id", made},
                            {"idCard", card_id},
                            {"name", file_name},
                            {"fileName", file_name},
                            {"isUpload", true},
                            {"mimeType", mime},
                            {"bytes", content.size()},
                            {"url", origin_ + "/attachments/" + made + "/" + file_name},
                            {"content", content}});
    // The badge is a stored number and not computed on reading, so it has to be raised together
    // with the new record.
    if (json* card = card_ref(card_id)) (*card)["badges"]["attachments"] = (*card)["badges"]["attachments"].get<int>() + 1;
  }

  // The position counts the checklists of the whole model, not of this card: the first gets 16384,
  // the next 32768 whichever card it is on. The caller receives a copy.
  json add_checklist(const std::string& card_id, const std::string& name, const std::vector<std::string>& items) {
    json checklist = {{"id", id()}, {"idCard", card_id}, {"name", name}, {"pos", 16384.0 * static_cast<double>(checklists_.size() + 1)},
                      {"checkItems", json::array()}};
    double pos = 0;
    for (const auto& item : items)
      checklist["checkItems"].push_back({{"id", id()}, {"name", item}, {"state", "incomplete"}, {"pos", pos += 16384}});
    checklists_.push_back(checklist);
    return checklist;
  }

  // An updateCard is written as a move, with the list after and, if known, the one before; any
  // other type gets a single "list". Entries are appended as they come, even with a past date, and
  // put in order by board_actions.
  void record_action(const std::string& board, const std::string& type, const json& card, const json& list, const json* before,
                     const json& date) {
    json data = {{"card", {{"id", card["id"]}, {"name", card["name"]}}}, {"board", {{"id", board}}}};
    if (type == "updateCard") {
      data["listAfter"] = {{"id", list["id"]}, {"name", list["name"]}};
      if (before) data["listBefore"] = {{"id", (*before)["id"]}, {"name", (*before)["name"]}};
      // With no earlier list the field is still present, but null.
      data["old"] = {{"idList", before ? (*before)["id"] : json(nullptr)}};
    } else {
      data["list"] = {{"id", list["id"]}, {"name", list["name"]}};
    }
    actions_.push_back({{"id", id()}, {"type", type}, {"date", date}, {"idBoard", board}, {"data", data},
                        {"memberCreator", {{"fullName", member_["fullName"]}}}});
  }

  // Newest first, by the filter's types, `before` an action id, at most `limit`.
  json board_actions(const std::string& board, std::map<std::string, std::string>& p) const {
    std::vector<std::string> types;
    // Cuts off what follows a colon: "updateCard:idList,createCard" asks for updateCard and
    // createCard. update_card records only changes of list, so the cut lets nothing else in from
    // there.
    for (const auto& entry : split_ids(p["filter"])) types.push_back(entry.substr(0, entry.find(':')));
    // 50 when no limit is given; a given one must be a number.
    const std::size_t limit = p.count("limit") ? std::stoul(p["limit"]) : 50;
    std::vector<json> picked;
    for (const auto& a : actions_) {
      if (a["idBoard"] != board) continue;
      if (!types.empty() && std::find(types.begin(), types.end(), a["type"].get<std::string>()) == types.end()) continue;
      // Compares ids as text, so this keeps actions created earlier than the named one, whatever
      // dates they carry.
      if (p.count("before") && a["id"].get<std::string>() >= p["before"]) continue;
      picked.push_back(a);
    }
    // Dates are compared as text, so a given date needs the form now_text writes. Equal dates stay
    // in the order they were recorded.
    std::stable_sort(picked.begin(), picked.end(), [](const json& a, const json& b) { return a["date"] > b["date"]; });
    json out = json::array();
    for (std::size_t i = 0; i < picked.size() && i < limit; ++i) out.push_back(picked[i]);
    return out;
  }

  // Takes "top", "bottom" or a number above zero. "12abc" is refused because only 2 of its 5
  // characters were used, and text that is no number, or one out of range, throws and also ends as
  // no value.
  std::optional<double> position(const std::string& list, const std::string& given) const {
    if (given == "top") return top_of(list);
    if (given == "bottom") return bottom_of(list);
    try {
      std::size_t used = 0;
      const double value = std::stod(given, &used);
      if (used == given.size() && value > 0) return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
  }

  std::pair<int, json> create_card(std::map<std::string, std::string>& p) {
    // An absent idList reads as empty text, which no list has as its id, so it is refused like an
    // unknown one.
    auto list = find(lists_, p["idList"]);
    if (!list) return {400, "invalid value for idList"};
    if (p["name"].empty()) return {400, "invalid value for name"};
    // The board is taken from the list, not from the request, so card and list cannot disagree.
    const std::string made = add_card((*list)["idBoard"], p["idList"], p["name"], p["desc"], split_ids(p["idLabels"]),
                                      split_ids(p["idMembers"]));
    json* card = card_ref(made);
    if (p.count("pos")) {
      // The card is already in its list at this point, so "bottom" counts it too: the first card
      // of an empty list goes from 65536 to 131072.
      auto pos = position(p["idList"], p["pos"]);
      if (!pos) return {400, "invalid value for pos"};
      (*card)["pos"] = *pos;
    }
    return ok(*card);
  }

  // The list and the position are checked before the first write, so a refused request leaves the
  // card as it was.
  std::pair<int, json> update_card(const std::string& card_id, std::map<std::string, std::string>& p) {
    json* card = card_ref(card_id);
    if (!card) return missing();
    const std::string from = (*card)["idList"];
    std::string to = from;
    if (p.count("idList")) {
      auto list = find(lists_, p["idList"]);
      // A card moves only between lists of its own board.
      if (!list || (*list)["idBoard"] != (*card)["idBoard"]) return {400, "invalid value for idList"};
      to = p["idList"];
    }
    std::optional<double> pos;
    if (p.count("pos")) {
      // Worked out for the list the card is going to, before the card is there.
      pos = position(to, p["pos"]);
      if (!pos) return {400, "invalid value for pos"};
    } else if (to != from) {
      // A move without a position goes to the bottom of the new list; without a move the old
      // position stays.
      pos = bottom_of(to);
    }
    if (p.count("name")) (*card)["name"] = p["name"];
    // Presence decides, not content: an empty "desc" clears the description, a missing one leaves
    // it alone.
    if (p.count("desc")) (*card)["desc"] = p["desc"];
    if (p.count("idLabels")) {
      (*card)["idLabels"] = split_ids(p["idLabels"]);
      (*card)["labels"] = labels_of(split_ids(p["idLabels"]));
    }
    if (p.count("idMembers")) (*card)["idMembers"] = split_ids(p["idMembers"]);
    (*card)["idList"] = to;
    if (pos) (*card)["pos"] = *pos;
    (*card)["dateLastActivity"] = now_text();
    // Changes within the same list leave no history. Here `to` is known to exist, since it differs
    // from `from` only after the check above found it.
    if (to != from) {
      auto before = find(lists_, from);
      record_action((*card)["idBoard"], "updateCard", *card, *find(lists_, to), before ? &*before : nullptr, now_text());
    }
    return ok(*card);
  }

  std::string origin_;
  // One counter serves boards, cards, labels, actions and the rest, so no two records share an id,
  // whatever their kind.
  unsigned long long next_id_ = 1;
  json member_, boards_, lists_, cards_, labels_, members_, checklists_, comments_, attachments_, actions_;
};

// What the request handlers share. They may run at the same time and Model has no lock of its own,
// so each of them holds `mutex` while it uses these fields.
struct Server {
  std::mutex mutex;
  std::unique_ptr<Model> model;
  std::string key = kDefaultKey, token = kDefaultToken, read_only_token = kDefaultReadOnlyToken;
  // Keyed by method and full path, as in "GET /1/members/me", with the "/1" and without the query.
  // Each queue is used up from the front.
  std::map<std::string, std::deque<Scripted>> next;
  // Grows with each API or attachment request until a reset.
  json requests = json::array();
};

enum class Access { None, Read, Write };

// Compares the header as exact text: key before token, one space after the comma, nothing after
// the last quote. Call it with the mutex held, since the credentials can be replaced at run time.
Access access_of(const Server& s, const std::string& authorization) {
  const std::string prefix = "OAuth oauth_consumer_key=\"" + s.key + "\", oauth_token=\"";
  if (authorization.rfind(prefix, 0) != 0) return Access::None;
  const std::string rest = authorization.substr(prefix.size());
  if (rest == s.token + "\"") return Access::Write;
  if (rest == s.read_only_token + "\"") return Access::Read;
  return Access::None;
}

void send_json(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // A JSON string goes out as bare text without quotes, which suits the error messages; other
  // values, null included, are written as JSON.
  if (body.is_string()) res.set_content(body.get<std::string>(), "text/plain; charset=utf-8");
  else res.set_content(body.dump(), "application/json; charset=utf-8");
}

// Reads the request without the lock, then under it checks the credentials, logs the request and
// settles the answer, and sends that after letting go.
void handle_api(Server& s, const httplib::Request& req, httplib::Response& res) {
  const std::string path = req.path.substr(2);  // without "/1"
  std::string query;
  for (const auto& [key, value] : req.params) query += (query.empty() ? "" : "&") + key + "=" + value;
  // Only the start is compared, because the header may go on with a charset.
  const bool form = req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0;
  std::vector<std::pair<std::string, std::string>> params(req.params.begin(), req.params.end());
  json form_json = json::object();
  if (form)
    for (const auto& [key, value] : form_pairs(req.body)) {
      params.emplace_back(key, value);
      // A repeated name keeps its last value in the log, while `params` receives each pair.
      form_json[key] = value;
    }
  std::optional<Scripted> scripted;
  std::pair<int, json> answer;
  {
    std::lock_guard lock(s.mutex);
    const Access access = access_of(s, req.get_header_value("Authorization"));
    // Logged before an answer is chosen, so refused and scripted requests are in the list too.
    // Only whether the credentials passed is kept, not the credentials.
    s.requests.push_back({{"method", req.method}, {"path", req.path}, {"query", query}, {"form", form_json},
                          {"authorized", access != Access::None}});
    auto queued = s.next.find(req.method + " " + req.path);
    // Prepared answers come before the credential check, so they reach requests with a bad token
    // as well. A used-up queue stays in the map, hence the test for empty.
    if (queued != s.next.end() && !queued->second.empty()) {
      scripted = queued->second.front();
      queued->second.pop_front();
    } else if (access == Access::None) {
      answer = {401, "invalid token"};
    } else if (access == Access::Read && req.method != "GET") {
      // A read-only token fails on anything but GET, before the model is asked, so nothing
      // changes.
      answer = {401, "unauthorized permission requested"};
    } else {
      answer = s.model->answer(req.method, path, params);
    }
  }
  if (scripted) {
    // Sleeps after the lock is released, so a delayed answer does not hold up other requests.
    if (scripted->delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(scripted->delay_ms));
    res.status = scripted->status;
    for (const auto& [name, value] : scripted->headers.items()) res.set_header(name, value.get<std::string>());
    res.set_content(scripted->body, "application/json; charset=utf-8");
    return;
  }
  send_json(res, answer.first, answer.second);
}

// Parses without exceptions; text that is not JSON, or not an object, sets status 400 with a
// message. Callers must test res.status and return before using the result.
json parsed_body(const httplib::Request& req, httplib::Response& res) {
  json given = json::parse(req.body, nullptr, false);
  if (given.is_discarded() || !given.is_object()) {
    res.status = 400;
    res.set_content("expected a JSON object", "text/plain");
  }
  return given;
}

}  // namespace

// Binds the port before building the model, because the records carry links with the port in them.
// Then it registers the handlers, prints the ready line and serves. Exit code 2 means missing
// arguments, 1 a bad certificate or key or a port that could not be bound.
int main(int argc, char** argv) {
  std::string cert, key;
  int port = 0;
  // Reads flags in pairs with their values: a last flag without one is ignored, and so is an
  // unknown pair.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--cert") cert = argv[i + 1];
    else if (flag == "--key") key = argv[i + 1];
    else if (flag == "--port") port = std::atoi(argv[i + 1]);
  }
  if (cert.empty() || key.empty()) {
    std::fprintf(stderr, "uso: korvane-fake-trello --cert ARQUIVO --key ARQUIVO [--port N]\n");
    return 2;
  }
  httplib::SSLServer server(cert.c_str(), key.c_str());
  if (!server.is_valid()) {
    std::fprintf(stderr, "korvane-fake-trello: certificado ou chave inválidos\n");
    return 1;
  }
  // bind_to_port tells only success or failure, so it is turned into the port or -1, to be checked
  // like bind_to_any_port. Port 0, also the result of a --port that is no number, lets the system
  // choose.
  const int bound = port > 0 ? (server.bind_to_port("127.0.0.1", port) ? port : -1) : server.bind_to_any_port("127.0.0.1");
  if (bound <= 0) {
    std::fprintf(stderr, "korvane-fake-trello: não foi possível escutar\n");
    return 1;
  }
  const std::string origin = "https://127.0.0.1:" + std::to_string(bound);
  // The handlers hold this by reference. It stays alive while they run because listen_after_bind
  // returns only when serving ends.
  Server s;
  s.model = std::make_unique<Model>(origin);

  auto api = [&s](const httplib::Request& req, httplib::Response& res) { handle_api(s, req, res); };
  server.Get(R"(/1/.*)", api);
  server.Post(R"(/1/.*)", api);
  server.Put(R"(/1/.*)", api);
  // The model has no DELETE, so these requests are logged and, with writing credentials, answered
  // 404.
  server.Delete(R"(/1/.*)", api);
  server.Get(R"(/attachments/.*)", [&s](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(s.mutex);
    // Attachment requests join the same log. It notes whether the credentials passed, but the
    // answer does not depend on it.
    s.requests.push_back({{"method", req.method}, {"path", req.path}, {"query", ""}, {"form", json::object()},
                          {"authorized", access_of(s, req.get_header_value("Authorization")) != Access::None}});
    auto file = s.model->attachment_file(req.path);
    if (!file) {
      res.status = 404;
      return;
    }
    res.set_content(file->first, file->second);
  });
  server.Get("/__control/requests", [&s](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(s.mutex);
    send_json(res, 200, s.requests);
  });
  server.Get("/__control/model", [&s](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(s.mutex);
    send_json(res, 200, s.model->snapshot());
  });
  server.Post("/__control/next", [&s](const httplib::Request& req, httplib::Response& res) {
    json given = parsed_body(req, res);
    if (res.status == 400) return;
    Scripted scripted;
    scripted.status = given.value("status", 500);
    // The body is a string sent as it stands, so a JSON answer has to be given as text.
    scripted.body = given.value("body", "");
    scripted.headers = given.value("headers", json::object());
    scripted.delay_ms = given.value("delayMs", 0);
    std::lock_guard lock(s.mutex);
    // The path must include "/1", since handle_api looks it up by the full request path. Repeated
    // calls queue their answers in order.
    s.next[given.value("method", "GET") + " " + given.value("path", "/")].push_back(scripted);
    send_json(res, 200, nullptr);
  });
  server.Post("/__control/credentials", [&s](const httplib::Request& req, httplib::Response& res) {
    json given = parsed_body(req, res);
    if (res.status == 400) return;
    std::lock_guard lock(s.mutex);
    // A field left out keeps its present value, so one credential can be changed alone.
    s.key = given.value("key", s.key);
    s.token = given.value("token", s.token);
    s.read_only_token = given.value("readOnlyToken", s.read_only_token);
    send_json(res, 200, nullptr);
  });
  server.Post("/__control/comment", [&s](const httplib::Request& req, httplib::Response& res) {
    json given = parsed_body(req, res);
    if (res.status == 400) return;
    std::lock_guard lock(s.mutex);
    auto made = s.model->add_comment(given.value("cardId", ""), given.value("text", ""), given.value("fullName", "Bruno Lima"));
    // The new comment's id is sent as plain text, not as JSON.
    if (made) send_json(res, 200, *made);
    else send_json(res, 404, "no such card");
  });
  server.Post("/__control/action", [&s](const httplib::Request& req, httplib::Response& res) {
    json given = parsed_body(req, res);
    if (res.status == 400) return;
    std::lock_guard lock(s.mutex);
    if (s.model->add_past_action(given)) send_json(res, 200, nullptr);
    else send_json(res, 400, "unknown board, card or list, or no date");
  });
  server.Post("/__control/reset", [&s](const httplib::Request&, httplib::Response& res) {
    // One lock around the whole reset, so no request meets new records with old credentials or
    // leftover scripts.
    std::lock_guard lock(s.mutex);
    s.model->seed();
    s.key = kDefaultKey;
    s.token = kDefaultToken;
    s.read_only_token = kDefaultReadOnlyToken;
    s.next.clear();
    s.requests = json::array();
    send_json(res, 200, nullptr);
  });

  std::printf("KORVANE_FAKE_TRELLO_READY %s\n", origin.c_str());
  // Output to a pipe is buffered and the next call blocks, so without the flush a waiting test
  // would not see the line.
  std::fflush(stdout);
  server.listen_after_bind();
  return 0;
}
