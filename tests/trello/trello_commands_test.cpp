// The Trello commands against the fake Trello, with the key and token in a real credential
// store (a keyring on a private bus): each command's exact requests and its answers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <mutex>

#include "commands/all_commands.h"
#include "secrets/keychain.h"
#include "store/prefs.h"
#include "support/command_harness.h"
#include "support/eventually.h"
#include "support/fake_trello.h"
#include "support/private_session_bus.h"
#include "support/temp_store.h"
#include "trello/automation.h"
#include "trello/trello_client.h"
#include "trello/trello_setup.h"
#include "worktree/worktree_records.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::FakeAnswer;
using testing::FakeRequest;

// The exact header that the key and token stored in SetUp must produce.
const std::string kAuth = R"(OAuth oauth_consumer_key="key1", oauth_token="tok1")";
const std::string kWritePermission = "write_permission_required: o token do Trello não tem permissão de escrita";

// Runs the commands against the fake Trello with credentials in a keyring. The tests do real work
// only in a process whose private bus has the kind trello-keyring, which the last test of the file
// asks for; elsewhere they skip before touching any keychain.
class TrelloOnBus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::private_bus_kind() != "trello-keyring") GTEST_SKIP() << "runs on a private bus only";
    for (const char* proxy : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) temp_.env().set(proxy, std::nullopt);
    state_ = std::make_shared<TrelloState>(temp_.env().runtime_dir(),
                                           std::make_shared<CurlTransport>(CurlTransportOptions{std::chrono::seconds(10), fake_.ca_file()}),
                                           nullptr, fake_.endpoints());
    harness_.add_state(state_);
    harness_.add_state(temp_.shared());
    // Stored anew for every test, because some tests end with the token or the key deleted.
    ASSERT_TRUE(keychain_set("trello-api-key", "key1").ok());
    ASSERT_TRUE(keychain_set("trello-token", "tok1").ok());
    fake_.api().require_authorization(kAuth);
  }

  // The API requests so far as "METHOD path?query" (and the form body after a space).
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    for (const auto& r : fake_.api().requests())
      out.push_back(r.method + " " + r.path + (r.query.empty() ? "" : "?" + r.query) + (r.body.empty() ? "" : " " + r.body));
    // Reading empties the log, so each call covers just the requests since the one before; some
    // tests call sent() merely to drop what came earlier. A card move, for example, reads as PUT
    // /1/cards/c1?idList=l2.
    fake_.api().clear_requests();
    return out;
  }
  // Queues one answer for a method and path; several for the same path are used in order. A string
  // body goes out as it is, so "" means an empty body and not a JSON string, while anything else
  // is serialized.
  void answer(const std::string& method, const std::string& path, const json& body, int status = 200) {
    fake_.api().next(method, path, FakeAnswer{status, body.is_string() ? body.get<std::string>() : body.dump()});
  }

  // The members below depend on those above. Destruction runs backwards: the harness goes first,
  // then the state and the fake, and the temporary store and environment last.
  testing::TempStore temp_;
  testing::FakeTrello fake_;
  std::shared_ptr<TrelloState> state_;
  testing::CommandHarness harness_{trello_commands()};
};

TEST_F(TrelloOnBus, BoardsAndBoardView) {
  answer("GET", "/1/members/me/boards", json::parse(R"([{"id":"b1","name":"Board","url":"u"},{"id":"b2","name":"Two"}])"));
  EXPECT_EQ(harness_.call("trello_boards").data, R"([{"id":"b1","name":"Board","url":"u"},{"id":"b2","name":"Two","url":""}])");
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET /1/members/me/boards?filter=open"}));

  answer("GET", "/1/boards/b1/lists", json::parse(R"([{"id":"l1","name":"A","pos":1}])"));
  answer("GET", "/1/boards/b1/cards", json::parse(R"([{"id":"c1","name":"x","idList":"l1","pos":1,"idMembers":["m1"]}])"));
  answer("GET", "/1/boards/b1/members", json::parse(R"([{"id":"m1","fullName":"Ana Souza"}])"));
  auto view = harness_.call("trello_board", {{"boardId", "b1"}});
  ASSERT_TRUE(view.ok()) << view.data;
  EXPECT_EQ(view.json()["cards"][0]["members"][0]["initials"], "AS");
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET /1/boards/b1/lists?filter=open", "GET /1/boards/b1/cards",
                                              "GET /1/boards/b1/members?fields=fullName,initials,username"}));

  answer("GET", "/1/boards/b1/lists", json::parse(R"([{"id":"l1","name":"A","pos":1}])"));
  // This card lacks pos and idMembers, and one such card makes the whole board a bad response. The
  // command stops there: only two requests are sent and the members are not asked for.
  answer("GET", "/1/boards/b1/cards", json::parse(R"([{"id":"c1","name":"x","idList":"l1"}])"));
  EXPECT_EQ(harness_.call("trello_board", {{"boardId", "b1"}}).error(), kBadResponse);
  EXPECT_EQ(sent().size(), 2u);

  // Both ids break the id rule, one by its dash and one by being 65 characters long, and are
  // refused before any request.
  for (const std::string& id : std::vector<std::string>{"a-b", std::string(65, 'a')}) EXPECT_EQ(harness_.call("trello_board", {{"boardId", id}}).error(), kInvalidId);
  EXPECT_TRUE(sent().empty());

  // A read answered 401 deletes the token; the next read is not connected.
  answer("GET", "/1/members/me/boards", "", 401);
  EXPECT_EQ(harness_.call("trello_boards").error(), kInvalidToken);
  EXPECT_EQ(harness_.call("trello_boards").error(), kNotConnected);
  // The token is already gone at this point, so kNoApiKey shows that the key is looked up before
  // the token.
  ASSERT_TRUE(keychain_delete("trello-api-key").ok());
  EXPECT_EQ(harness_.call("trello_boards").error(), kNoApiKey);
}

TEST_F(TrelloOnBus, CardDetailAndLabels) {
  // Built to show order and fallbacks: checklists and their items arrive out of pos order, one
  // state is spelled Complete with a capital, and the first attachment has a blank name and a
  // blank type.
  const json card = json::parse(R"({"id":"c1","name":"Card","desc":"d","url":"u","labels":[{"name":"bug","color":"red"}],
    "idLabels":["lb1"],"idMembers":["m1"],
    "checklists":[{"name":"Second","pos":2,"checkItems":[]},{"name":"First","pos":1,"checkItems":[
      {"name":"c","pos":3,"state":"complete"},{"name":"a","pos":1,"state":"incomplete"},{"name":"b","pos":2,"state":"Complete"}]}],
    "attachments":[{"id":"a1","url":"https://x/y","name":" ","fileName":"f.pdf","isUpload":true,"mimeType":" "},
                   {"id":"a2","url":"https://x/z","name":"Link","mimeType":"text/html","bytes":null}]})");
  answer("GET", "/1/cards/c1", card);
  answer("GET", "/1/cards/c1/actions", json::parse(R"([
    {"date":"2024-01-01T00:00:00.000Z","data":{"text":"old"},"memberCreator":{"fullName":"Ana","initials":"A"}},
    {"date":"2024-03-01T00:00:00.000Z","data":{"text":"new"},"memberCreator":{"fullName":" ","initials":"X"}},
    {"date":"2024-02-01T00:00:00.000Z","data":{"text":"mid"}}])"));
  auto detail = harness_.call("trello_card_detail", {{"cardId", "c1"}});
  ASSERT_TRUE(detail.ok()) << detail.data;
  const json d = detail.json();
  // Both levels are sorted by pos. Only the exact state complete counts as done, so item b with
  // its capital letter stays false.
  EXPECT_EQ(d["checklists"].dump(), R"([{"items":[{"complete":false,"name":"a"},{"complete":false,"name":"b"},{"complete":true,"name":"c"}],"name":"First"},{"items":[],"name":"Second"}])");
  // A blank name falls back to the fileName, f.pdf, and a blank type becomes null. isUpload
  // decides between upload and link.
  EXPECT_EQ(d["attachments"].dump(), R"([{"kind":"upload","mimeType":null,"name":"f.pdf"},{"kind":"link","mimeType":"text/html","name":"Link"}])");
  // Newest comes first. A blank or missing author name becomes ?, while initials are kept as sent
  // (X) or left empty when there is no author at all.
  EXPECT_EQ(d["comments"].dump(), R"([{"authorInitials":"X","authorName":"?","date":"2024-03-01T00:00:00.000Z","text":"new"},{"authorInitials":"","authorName":"?","date":"2024-02-01T00:00:00.000Z","text":"mid"},{"authorInitials":"A","authorName":"Ana","date":"2024-01-01T00:00:00.000Z","text":"old"}])");
  EXPECT_EQ(d["commentsError"], nullptr);
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET /1/cards/c1?attachments=true&checklists=all",
                                              "GET /1/cards/c1/actions?filter=commentCard&limit=20"}));

  // The comments failing alone leave the card; an invalid token ends the command.
  const std::vector<std::pair<FakeAnswer, std::string>> comment_failures = {
      {FakeAnswer{429, ""}, "rate_limited"}, {FakeAnswer{500, ""}, "http_500"}, {FakeAnswer{200, "{"}, "bad_response"}};
  for (const auto& [failure, code] : comment_failures) {
    answer("GET", "/1/cards/c1", card);
    fake_.api().next("GET", "/1/cards/c1/actions", failure);
    auto partial = harness_.call("trello_card_detail", {{"cardId", "c1"}});
    ASSERT_TRUE(partial.ok()) << partial.data;
    EXPECT_EQ(partial.json()["commentsError"], code);
    EXPECT_EQ(partial.json()["comments"], json::array());
  }
  answer("GET", "/1/cards/c1", card);
  answer("GET", "/1/cards/c1/actions", "", 401);
  EXPECT_EQ(harness_.call("trello_card_detail", {{"cardId", "c1"}}).error(), kInvalidToken);
  // The 401 just above deleted the token, and the labels below need one.
  ASSERT_TRUE(keychain_set("trello-token", "tok1").ok());

  answer("GET", "/1/boards/b1/labels", json::parse(R"([{"id":"l1","name":null,"color":"red"},{"id":"l2","name":"x"}])"));
  EXPECT_EQ(harness_.call("trello_board_labels", {{"boardId", "b1"}}).data,
            R"([{"id":"l1","name":"","color":"red"},{"id":"l2","name":"x","color":null}])");
}

TEST_F(TrelloOnBus, CreateUpdateAndMoveSendTheirForms) {
  sent();
  const json input = {{"boardId", "b1"}, {"listId", "l1"}, {"name", "  Title  "}, {"desc", " d "},
                      {"labelIds", {"x1", "x2"}}, {"checklist", {"", "   ", " one ", "two", "three"}}};
  // The empty name in the reply makes the command fall back to the trimmed title from the input.
  answer("POST", "/1/cards", json{{"id", "c9"}, {"name", ""}});
  answer("POST", "/1/cards/c9/checklists", json{{"id", "k1"}});
  answer("POST", "/1/checklists/k1/checkItems", json::object());
  answer("POST", "/1/checklists/k1/checkItems", "", 429);
  auto created = harness_.call("trello_create_card", {{"input", input}});
  ASSERT_TRUE(created.ok()) << created.data;
  // The card exists by now, so a failing checklist doesn't fail the command; the answer carries
  // the card and the reason side by side.
  EXPECT_EQ(created.data, R"({"card":{"cardId":"c9","name":"Title","boardId":"b1","url":"","listId":"l1"},"checklist":"failed","checklistError":"rate_limited"})");
  // Blank entries are skipped and the rest keep their spaces, so " one " is sent as +one+. After
  // the 429 for two, three is not tried.
  EXPECT_EQ(sent(), (std::vector<std::string>{"POST /1/cards idList=l1&name=Title&desc=+d+&idLabels=x1%2Cx2",
                                              "POST /1/cards/c9/checklists name=Checklist",
                                              "POST /1/checklists/k1/checkItems name=+one+",
                                              "POST /1/checklists/k1/checkItems name=two"}));

  json blank = input;
  blank["name"] = "   ";
  EXPECT_EQ(harness_.call("trello_create_card", {{"input", blank}}).error(), "invalid_card: o título do card está em branco");
  // An id from Trello has to keep the id rule as well; the dash makes this reply a bad response
  // although the request succeeded.
  answer("POST", "/1/cards", json{{"id", "c-9"}});
  EXPECT_EQ(harness_.call("trello_create_card", {{"input", input}}).error(), kBadResponse);
  sent();

  // An empty description and an empty label list are still sent, as desc= and idLabels=, rather
  // than dropped from the form. The title is trimmed here too.
  const json update = {{"cardId", "c9"}, {"name", " New "}, {"desc", ""}, {"labelIds", json::array()}, {"memberIds", {"m1"}}};
  answer("PUT", "/1/cards/c9", json::object());
  EXPECT_EQ(harness_.call("trello_update_card", {{"input", update}}).json(), nullptr);
  EXPECT_EQ(sent(), (std::vector<std::string>{"PUT /1/cards/c9 name=New&desc=&idLabels=&idMembers=m1"}));

  struct Row {
    json pos;
    std::string query;
  };
  // A whole number goes out without a decimal point and a tiny one without an exponent, so 1e-7 is
  // written 0.0000001. The list and position travel in the query, with no form body.
  for (const Row& row : {Row{65536, "65536"}, Row{32768.5, "32768.5"}, Row{1e-7, "0.0000001"}, Row{"top", "top"}}) {
    answer("PUT", "/1/cards/c9", json::object());
    EXPECT_TRUE(harness_.call("trello_move_card", {{"cardId", "c9"}, {"listId", "l2"}, {"pos", row.pos}}).ok());
    EXPECT_EQ(sent(), (std::vector<std::string>{"PUT /1/cards/c9?idList=l2&pos=" + row.query}));
  }
  // Zero, negative zero and negatives are well-formed numbers but not allowed positions. The
  // values in the next loop don't even decode as a position: top is case sensitive, and null or
  // true has the wrong type.
  for (const json& pos : {json(0), json(-0.0), json(-5)})
    EXPECT_EQ(harness_.call("trello_move_card", {{"cardId", "c9"}, {"listId", "l2"}, {"pos", pos}}).error(),
              "invalid_pos: posição do card inválida");
  for (const json& pos : {json("TOP"), json(nullptr), json(true)})
    EXPECT_NE(harness_.call("trello_move_card", {{"cardId", "c9"}, {"listId", "l2"}, {"pos", pos}}).error().find("CardPos"),
              std::string::npos);
  EXPECT_TRUE(sent().empty());

  // A write answered 401 keeps the token and stops every later write until a new connect.
  answer("PUT", "/1/cards/c9", "", 401);
  EXPECT_EQ(harness_.call("trello_update_card", {{"input", update}}).error(), kWritePermission);
  EXPECT_EQ(keychain_get("trello-token").value(), "tok1");
  // The bad card id isn't reported: the missing write permission is checked ahead of the ids.
  EXPECT_EQ(harness_.call("trello_move_card", {{"cardId", "bad-id"}, {"listId", "l2"}, {"pos", 1}}).error(), kWritePermission);
  EXPECT_EQ(harness_.call("trello_create_card", {{"input", input}}).error(), kWritePermission);
  EXPECT_EQ(sent().size(), 1u);
}

TEST_F(TrelloOnBus, ActiveCardMovesWithinItsBoard) {
  // Links the folder /wt/main-1 to the project /p/main, so the calls below can name either path
  // and reach the same active card.
  WorktreeRow worktree{.id = "w1", .project_path = "/p/main", .path = "/wt/main-1", .branch = "korvane/w1",
                       .base_branch = "main", .base_commit = "abc", .kind = "run", .status = "ativa"};
  ASSERT_TRUE(worktree_insert(temp_.store(), worktree));
  auto feed = std::make_shared<AutomationFeed>();
  std::vector<json> notices;
  std::mutex notices_mutex;
  // The outcome is parsed again into plain json, which keeps its keys sorted; that is why the
  // expected notice below is in alphabetical order. The lock covers the list in case the callback
  // runs on another thread.
  feed->set_services({temp_.shared(), state_, [&](const nlohmann::ordered_json& outcome) {
                        std::lock_guard lock(notices_mutex);
                        notices.push_back(json::parse(outcome.dump()));
                      }, [](std::string_view) {}});
  harness_.add_state(feed);

  EXPECT_EQ(harness_.call("trello_active_card_get", {{"project", "/p/main"}}).json(), nullptr);
  // With no active card the command ends before it looks at the list id, so the bad id goes
  // unmentioned.
  EXPECT_EQ(harness_.call("trello_move_active_card", {{"project", "/p/main"}, {"listId", "bad-id"}}).error(),
            "no_active_card: o projeto não tem card ativo do Trello");
  const json card = {{"cardId", "c1"}, {"name", " Card "}, {"boardId", "b1"}, {"url", ""}};
  EXPECT_EQ(harness_.call("trello_active_card_set", {{"project", "/wt/main-1"}, {"card", card}}).data,
            R"({"cardId":"c1","name":" Card ","boardId":"b1","url":""})");
  // Set through the worktree path, yet stored under the project's own path. The stored object has
  // sorted keys, unlike the command's answer above, and the name keeps its spaces.
  EXPECT_EQ(read_pref(temp_.store(), "trello.activeCard:/p/main").value().dump(), R"({"boardId":"b1","cardId":"c1","name":" Card ","url":""})");
  EXPECT_EQ(harness_.call("trello_active_card_get", {{"project", "/p/main"}}).json(), card);
  json blank = card;
  blank["name"] = "  ";
  EXPECT_EQ(harness_.call("trello_active_card_set", {{"project", "/p/main"}, {"card", blank}}).error(),
            "invalid_id: card ativo com id do Trello inválido");

  const std::string list_path = "/1/lists/l2";
  auto list = [](const char* board, bool closed) { return json{{"name", "Doing"}, {"closed", closed}, {"idBoard", board}}; };
  // Another board, an archived list, a missing list: unavailable, no write.
  answer("GET", list_path, list("b2", false));
  answer("GET", list_path, list("b1", true));
  answer("GET", list_path, "", 404);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(harness_.call("trello_move_active_card", {{"project", "/p/main"}, {"listId", "l2"}}).error(),
              "http_404: lista de destino indisponível");
  answer("GET", list_path, list("b1", false));
  answer("GET", "/1/cards/c1", json{{"idList", "l2"}});
  EXPECT_EQ(harness_.call("trello_move_active_card", {{"project", "/wt/main-1"}, {"listId", "l2"}}).data, R"({"moved":false})");
  sent();
  answer("GET", list_path, list("b1", false));
  answer("GET", "/1/cards/c1", json{{"idList", "l1"}});
  answer("PUT", "/1/cards/c1", json::object());
  EXPECT_EQ(harness_.call("trello_move_active_card", {{"project", "/p/main"}, {"listId", "l2"}}).data, R"({"moved":true})");
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET /1/lists/l2?fields=name,closed,idBoard", "GET /1/cards/c1?fields=idList,idBoard",
                                              "PUT /1/cards/c1?idList=l2"}));
  // Only the real move is announced; the refused tries and the one that found the card in place
  // left no notice.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].dump(), R"({"kind":"moved","listId":"l2","listName":"Doing","project":"/p/main"})");
  EXPECT_EQ(harness_.call("trello_active_card_clear", {{"project", "/p/main"}}).json(), nullptr);
  EXPECT_EQ(harness_.call("trello_active_card_clear", {{"project", "/p/main"}}).json(), nullptr);
  EXPECT_EQ(harness_.call("trello_active_card_get", {{"project", "/p/main"}}).json(), nullptr);
}

TEST_F(TrelloOnBus, BoardMovesPageUntilThePeriodIsCovered) {
  const std::int64_t since = 1704067200;  // 2024-01-01
  auto action = [](int n, const std::string& type, const std::string& date, const std::string& card) {
    json data = {{"card", {{"id", card}, {"name", "Card " + card}}}};
    if (type == "updateCard") data["listAfter"] = {{"id", "l2"}, {"name", "Doing"}}, data["listBefore"] = {{"id", "l1"}, {"name", "Todo"}};
    else data["list"] = {{"id", "l1"}, {"name", "Todo"}};
    return json{{"id", "a" + std::to_string(n)}, {"type", type}, {"date", date}, {"data", data}};
  };
  // Page one: 1000 moves of c1 within the period; page two reaches before `since` without c1's
  // entry; page three holds it.
  json first = json::array(), second = json::array();
  for (int i = 0; i < 1000; ++i) first.push_back(action(i, "updateCard", "2024-02-01T00:00:00.000Z", "c1"));
  // All of these are older than since, with ids a1000 to a1999, so the period is covered here and
  // only the search for c1's entry calls for another page.
  for (int i = 1000; i < 2000; ++i) second.push_back(action(i, "updateCard", "2023-06-01T00:00:00.000Z", "c2"));
  json third = json::array({action(2000, "createCard", "2023-01-01T00:00:00.000Z", "c1")});
  for (int i = 2001; i < 3000; ++i) third.push_back(action(i, "commentCard", "2023-01-01T00:00:00.000Z", "c3"));
  answer("GET", "/1/boards/b1/actions", first);
  answer("GET", "/1/boards/b1/actions", second);
  answer("GET", "/1/boards/b1/actions", third);
  answer("GET", "/1/boards/b1/cards/all", json::parse(R"([{"id":"c1","name":"Renamed","labels":[{"id":"x","color":"red"}]}])"));
  auto moves = harness_.call("trello_board_moves", {{"boardId", "b1"}, {"since", since}});
  ASSERT_TRUE(moves.ok()) << moves.data.substr(0, 200);
  const json m = moves.json();
  // 1000 + 1000 + 1: both full pages count, along with c1's creation, while the 999 comments of
  // page three are dropped. Moves older than since are therefore part of the answer.
  EXPECT_EQ(m["moves"].size(), 2001u);
  // Current data wins: c1 takes the name Renamed and its label from the cards reply. c2 is missing
  // there, so it keeps the name from its actions and gets no labels.
  EXPECT_EQ(m["cards"].dump(), R"([{"cardId":"c1","labels":[{"color":"red","id":"x","name":""}],"name":"Renamed"},{"cardId":"c2","labels":[],"name":"Card c2"}])");
  EXPECT_EQ(m["lists"].dump(), R"([{"id":"l2","name":"Doing"},{"id":"l1","name":"Todo"}])");
  const std::string base = "GET /1/boards/b1/actions?filter=updateCard:idList,createCard,copyCard,moveCardToBoard,"
                           "convertToCardFromCheckItem&limit=1000&memberCreator_fields=fullName";
  // Each further page asks for what lies before the last id of the page just read, a999 and then
  // a1999. There is no fourth page, as the third one held c1's entry.
  EXPECT_EQ(sent(), (std::vector<std::string>{base, base + "&before=a999", base + "&before=a1999", "GET /1/boards/b1/cards/all?fields=name,labels"}));

  // February has no 30th day, and one impossible date turns the whole answer into a bad response.
  answer("GET", "/1/boards/b1/actions", json::array({action(1, "createCard", "2024-02-30T00:00:00.000Z", "c1")}));
  EXPECT_EQ(harness_.call("trello_board_moves", {{"boardId", "b1"}, {"since", since}}).error(), kBadResponse);
}

TEST_F(TrelloOnBus, CardPlanDownloadsIntoAPrivateFolder) {
  const fs::path folder = temp_.env().runtime_dir() / "korvane" / "trello" / "c1";
  fs::create_directories(folder);
  // Stands for a leftover of an earlier plan: the folder already holds a file and must be emptied
  // before the new downloads.
  std::ofstream(folder / "old.txt") << "old";
  // A link planted in the folder is removed, not followed.
  const fs::path outside = temp_.env().root() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "keep";
  fs::create_directory_symlink(outside, folder / "planted");

  const std::string files = fake_.foreign().origin();
  fake_.foreign().fixed("GET", "/spec.pdf", FakeAnswer{200, "PDF"});
  // The limit is 20 * 1024 * 1024 = 20971520 bytes: /exact has just that many and is kept, /big
  // has one more and is refused.
  fake_.foreign().fixed("GET", "/big", FakeAnswer{200, std::string(20971521, 'x')});
  fake_.foreign().fixed("GET", "/exact", FakeAnswer{200, std::string(20971520, 'x')});
  fake_.foreign().fixed("GET", "/refused", FakeAnswer{401, ""});
  // Two attachments share a file name, and two names contain path characters. a3 gives no size, so
  // its excess shows only while downloading; a5 declares 20971521 bytes and needs no request. a8
  // isn't an upload and stays a link.
  const json attachments = json::array({
      {{"id", "a1"}, {"url", files + "/spec.pdf"}, {"name", "Spec"}, {"fileName", "spec.pdf"}, {"isUpload", true}},
      {{"id", "a2"}, {"url", files + "/spec.pdf"}, {"name", "Spec again"}, {"fileName", "spec.pdf"}, {"isUpload", true}},
      {{"id", "a3"}, {"url", files + "/big"}, {"name", "../x"}, {"isUpload", true}},
      {{"id", "a4"}, {"url", files + "/exact"}, {"name", "a/b"}, {"isUpload", true}, {"bytes", 20971520}},
      {{"id", "a5"}, {"url", files + "/never"}, {"name", "huge"}, {"isUpload", true}, {"bytes", 20971521}},
      {{"id", "a6"}, {"url", files + "/refused"}, {"name", "gone"}, {"isUpload", true}},
      {{"id", "a7"}, {"url", "file:///etc/passwd"}, {"name", "local"}, {"isUpload", true}},
      {{"id", "a8"}, {"url", "https://example.invalid/page"}, {"name", "site"}},
  });
  answer("GET", "/1/cards/c1", json{{"id", "c1"}, {"name", "Card"}, {"desc", "  Body  \n"}, {"url", "https://t/c/1"},
                                      {"labels", {{{"name", " "}, {"color", "green"}}, {{"name", ""}}}},
                                      {"attachments", attachments}});
  auto plan = harness_.call("trello_card_plan", {{"cardId", "c1"}, {"boardName", "B"}, {"listName", "L"}});
  ASSERT_TRUE(plan.ok()) << plan.data;
  const json p = plan.json();
  std::vector<std::string> kinds;
  for (const auto& a : p["attachments"]) kinds.push_back(a["kind"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"downloaded", "downloaded", "too_large", "downloaded", "too_large", "failed", "failed", "link"}));
  const fs::path canonical = fs::canonical(folder);
  EXPECT_EQ(p["attachments"][0]["path"], (canonical / "spec.pdf").string());
  EXPECT_EQ(p["attachments"][1]["path"], (canonical / "spec (2).pdf").string());
  EXPECT_EQ(p["attachments"][0]["url"], nullptr);
  EXPECT_EQ(testing::read_file_text(canonical / "spec (2).pdf"), "PDF");
  EXPECT_EQ(fs::file_size(fs::path(p["attachments"][3]["path"].get<std::string>())), 20971520u);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  // Three downloads and nothing else: old.txt and the planted link are gone, and no partly written
  // .part file is left.
  EXPECT_EQ(names.size(), 3u);
  for (const auto& name : names) EXPECT_FALSE(name.ends_with(".part")) << name;
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  struct stat info {};
  // lstat looks at the folder itself and not through a link. create_directories above left the
  // mode to the umask, so the plan itself has to bring it to 0700.
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  for (const auto& r : fake_.foreign().requests()) {
    EXPECT_EQ(r.authorization, std::nullopt);
    EXPECT_NE(r.path, "/never");
  }
  const std::string description = p["description"];
  // The body loses its trailing white space but keeps the two leading spaces. The first label has
  // a blank name and is shown by its color, green; the second has neither and is left out.
  EXPECT_TRUE(description.starts_with("# Card\n\n  Body\n\n## Origem\nCard Trello: https://t/c/1 (quadro B, lista L)\n\n## Etiquetas\n- green\n\n## Anexos\n- Spec — "))
      << description;
  EXPECT_NE(description.find("- huge — " + files + "/never (não baixado: maior que 20 MB)"), std::string::npos);
  EXPECT_NE(description.find("- gone — " + files + "/refused (não baixado: falha no download)"), std::string::npos);

  // The same refusal from the API host ends the plan and deletes the token.
  const json api_attachment = json::array({{{"id", "a1"}, {"url", fake_.endpoints().api_root + "/file"}, {"name", "f"}, {"isUpload", true}}});
  answer("GET", "/1/cards/c1", json{{"id", "c1"}, {"name", "Card"}, {"attachments", api_attachment}});
  answer("GET", "/1/file", "", 401);
  EXPECT_EQ(harness_.call("trello_card_plan", {{"cardId", "c1"}, {"boardName", "B"}, {"listName", "L"}}).error(), kInvalidToken);
  EXPECT_EQ(keychain_get("trello-token").value(), std::nullopt);
}

TEST_F(TrelloOnBus, AutomationMovesTheActiveCardByTheFirstMatchingRule) {
  WorktreeRow worktree{.id = "w1", .project_path = "/p/a", .path = "/wt/a-1", .branch = "korvane/w1",
                       .base_branch = "main", .base_commit = "abc", .kind = "run", .status = "ativa"};
  ASSERT_TRUE(worktree_insert(temp_.store(), worktree));
  Store& store = temp_.store();
  // json over raw text makes a JSON string, not an object, so this preference holds its value as
  // text; /p/slow below stores an object. The automation is thus given both shapes.
  ASSERT_TRUE(write_pref(store, "trello.board:/p/a", json(R"({"boardId":"b1"})")).ok());
  ASSERT_TRUE(write_pref(store, "trello.activeCard:/p/a", {{"boardId", "b1"}, {"cardId", "c1"}, {"name", "Card"}, {"url", ""}}).ok());
  ASSERT_TRUE(write_pref(store, "trello.flow:b1", {{"rules", {{{"command", "run"}, {"moment", "started"}, {"listId", "l2"}},
                                                             {{"command", "run"}, {"moment", "started"}, {"listId", "l3"}},
                                                             {{"command", "run"}, {"moment", "failed"}, {"listId", "l4"}}}}}).ok());
  // A second project whose Trello answers stall must not hold the first one up.
  ASSERT_TRUE(write_pref(store, "trello.board:/p/slow", {{"boardId", "b9"}}).ok());
  ASSERT_TRUE(write_pref(store, "trello.activeCard:/p/slow", {{"boardId", "b9"}, {"cardId", "c2"}, {"name", "Slow"}, {"url", ""}}).ok());
  ASSERT_TRUE(write_pref(store, "trello.flow:b9", {{"rules", {{{"command", "run"}, {"moment", "started"}, {"listId", "l9"}}}}}).ok());
  // Held back for 30 seconds, longer than any single wait below, so the event for /p/slow is not
  // settled by a quick answer while the events of /p/a are handled.
  fake_.api().next("GET", "/1/lists/l9", FakeAnswer{200, "{}", {}, std::chrono::seconds(30)});

  auto feed = std::make_shared<AutomationFeed>();
  std::mutex mutex;
  std::vector<json> notices;
  std::vector<std::string> log;
  AutomationServices services{temp_.shared(), state_,
                              [&](const nlohmann::ordered_json& o) {
                                std::lock_guard lock(mutex);
                                notices.push_back(json::parse(o.dump()));
                              },
                              [&](std::string_view line) {
                                std::lock_guard lock(mutex);
                                log.emplace_back(line);
                              }};
  feed->set_services(services);
  auto dispatcher = std::make_unique<AutomationDispatcher>(feed, services);
  // Adds notices and log lines under the lock that the callbacks take. A move adds 1 (a notice), a
  // failed write adds 2 (a notice and a line) and an unavailable list adds 1 (a line), which gives
  // the totals 1, 3 and 4 awaited below.
  auto count = [&] {
    std::lock_guard lock(mutex);
    return notices.size() + log.size();
  };
  feed->send({"/p/slow", kCommandRun, kMomentStarted});

  answer("GET", "/1/lists/l2", json{{"name", "Doing"}, {"idBoard", "b1"}});
  answer("GET", "/1/cards/c1", json{{"idList", "l1"}});
  answer("PUT", "/1/cards/c1", json::object());
  feed->send({"/wt/a-1", kCommandRun, kMomentStarted});
  ASSERT_TRUE(testing::eventually([&] { return count() == 1; }, std::chrono::seconds(20)));
  EXPECT_EQ(notices.at(0).dump(), R"({"kind":"moved","listId":"l2","listName":"Doing","project":"/p/a"})");

  answer("GET", "/1/lists/l4", json{{"name", "Failed"}, {"idBoard", "b1"}});
  answer("GET", "/1/cards/c1", json{{"idList", "l2"}});
  answer("PUT", "/1/cards/c1", "", 500);
  feed->send({"/p/a", kCommandRun, kMomentFailed});
  ASSERT_TRUE(testing::eventually([&] { return count() == 3; }, std::chrono::seconds(20)));
  EXPECT_EQ(notices.at(1).dump(), R"({"error":"http_500","kind":"move_failed","listId":"l4","listName":"Failed","project":"/p/a"})");
  EXPECT_EQ(log.at(0), "[trello] automação: projeto=/p/a lista=l4 erro=http_500");

  // l4 now belongs to board b2, not to the card's b1. That is logged as list_unavailable but not
  // announced: the notices stay at 2.
  answer("GET", "/1/lists/l4", json{{"name", "Failed"}, {"idBoard", "b2"}});
  feed->send({"/p/a", kCommandRun, kMomentFailed});
  ASSERT_TRUE(testing::eventually([&] { return count() == 4; }, std::chrono::seconds(20)));
  EXPECT_EQ(log.at(1), "[trello] automação: projeto=/p/a lista=l4 erro=list_unavailable");
  EXPECT_EQ(notices.size(), 2u);

  // One invalid rule disables every rule of the board.
  ASSERT_TRUE(write_pref(store, "trello.flow:b1", {{"rules", {{{"command", "run"}, {"moment", "started"}, {"listId", "l2"}},
                                                             {{"command", "deploy"}, {"moment", "started"}, {"listId", "l3"}}}}}).ok());
  sent();
  // This event must leave no trace. If it is handled only after the rules are replaced below, the
  // new ones don't match started either, so the count is not affected.
  feed->send({"/p/a", kCommandRun, kMomentStarted});
  ASSERT_TRUE(keychain_delete("trello-token").ok());
  ASSERT_TRUE(write_pref(store, "trello.flow:b1", {{"rules", {{{"command", "run"}, {"moment", "succeeded"}, {"listId", "l2"}}}}}).ok());
  feed->send({"/p/a", kCommandRun, kMomentSucceeded});
  // The fifth entry comes from the succeeded event alone: with the token deleted it is logged as
  // not_connected, without a notice.
  ASSERT_TRUE(testing::eventually([&] { return count() == 5; }, std::chrono::seconds(20)));
  EXPECT_EQ(log.at(2), "[trello] automação: projeto=/p/a lista=l2 erro=not_connected");
  EXPECT_EQ(notices.size(), 2u);
  for (const auto& request : sent()) EXPECT_TRUE(request.starts_with("GET /1/lists/l9")) << request;
  // Destroyed while the mutex, the notices and the log are still alive, as the callbacks refer to
  // them.
  dispatcher.reset();
}

// The kind given here is the one SetUp compares, and the filter picks the whole TrelloOnBus
// fixture; in an ordinary run those tests are skipped and this one is what exercises them.
TEST(TrelloCommands, WorkOnAKeyringBus) {
  testing::run_on_private_bus(testing::BusServices::Keyring, "trello-keyring", "TrelloOnBus.*");
}

}  // namespace
}  // namespace korvane
