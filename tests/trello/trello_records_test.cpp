// Reading Trello's records without a network: timestamps, move classification, initials and
// the board view's assembly.
#include <gtest/gtest.h>

#include "trello/api_records.h"
#include "trello/board_moves.h"

namespace korvane {
namespace {

using nlohmann::json;

TEST(TrelloRecords, Timestamps) {
  // Results are whole seconds: a fraction is optional and dropped, and second 60 rolls over, so
  // 23:59:60.5 on 31 December 2023 gives 1704067200, midnight of 1 January. February 29 passes for
  // 2000 but not for 1900 or 2023. Hour 24, minute 60, second 61, a missing Z and one-digit fields
  // give no value.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> rows = {
      {"1970-01-01T00:00:00.000Z", 0},
      {"2024-02-29T12:30:15Z", 1709209815},
      {"2023-12-31T23:59:60.5Z", 1704067200},
      {"2000-02-29T00:00:00.123456Z", 951782400},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"1900-02-29T00:00:00Z", std::nullopt},
      {"2024-02-30T00:00:00Z", std::nullopt},
      {"2024-01-01T24:00:00Z", std::nullopt},
      {"2024-01-01T00:60:00Z", std::nullopt},
      {"2024-01-01T00:00:61Z", std::nullopt},
      {"2024-01-01T00:00:00", std::nullopt},
      {"2024-1-01T00:00:00Z", std::nullopt},
      {"2024-01-01T0:00:00Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, seconds] : rows) EXPECT_EQ(trello_timestamp(text), seconds) << text;
}

// An updateCard is a move when it has a listAfter; the types that bring a card in take their
// target from list and have no origin.
TEST(TrelloRecords, MoveClassification) {
  const std::string date = "2024-01-01T00:00:00Z";
  // A null creator leaves memberCreator out altogether, so the default covers actions without that
  // member.
  auto action = [&](const std::string& type, json data, json creator = nullptr) {
    json a = {{"id", "a1"}, {"type", type}, {"date", date}, {"data", data}};
    if (!creator.is_null()) a["memberCreator"] = creator;
    return a;
  };
  const json card = {{"id", "c1"}, {"name", "Card"}};
  auto update = classify_move(action("updateCard", {{"card", card}, {"listBefore", {{"id", "l1"}}}, {"listAfter", {{"id", "l2"}}}},
                                     {{"fullName", "Ana"}}));
  ASSERT_TRUE(update);
  // Comparing the dumped text fixes the order of the keys as well as their values.
  EXPECT_EQ(update->dump(), R"({"cardId":"c1","cardName":"Card","fromListId":"l1","toListId":"l2","date":1704067200,"memberName":"Ana"})");
  // A missing listBefore does not stop it being a move; the origin is null. A blank full name also
  // becomes null, not an empty string.
  auto no_before = classify_move(action("updateCard", {{"card", card}, {"listAfter", {{"id", "l2"}}}}, {{"fullName", "  "}}));
  ASSERT_TRUE(no_before);
  EXPECT_EQ((*no_before)["fromListId"], nullptr);
  EXPECT_EQ((*no_before)["memberName"], nullptr);
  for (const char* entry : {"createCard", "copyCard", "moveCardToBoard", "convertToCardFromCheckItem"}) {
    auto made = classify_move(action(entry, {{"card", card}, {"list", {{"id", "l3"}}}}));
    ASSERT_TRUE(made) << entry;
    EXPECT_EQ((*made)["toListId"], "l3");
    EXPECT_EQ((*made)["fromListId"], nullptr);
  }
  // No target list, then no card, then a type that is not a move although it carries both.
  EXPECT_FALSE(classify_move(action("createCard", {{"card", card}})));
  EXPECT_FALSE(classify_move(action("updateCard", {{"listAfter", {{"id", "l2"}}}})));
  EXPECT_FALSE(classify_move(action("commentCard", {{"card", card}, {"list", {{"id", "l3"}}}})));
}

// Actions that never passed the reply check: missing ids and members of the wrong type give
// null or no move, never a read past the record.
TEST(TrelloRecords, MoveClassificationOfUncheckedActions) {
  // An empty move means that the action must not be classified as one.
  struct Row {
    const char* action;
    std::optional<std::string> move;
  };
  // The list or card object has to be there, but its id need not be: a listAfter without an id is
  // still a move with a null toListId. Ids pass through unchanged, so 7 stays a number, while a
  // name of the wrong type becomes "" and such a fullName becomes null. A type or date that is not
  // a string, or a record that is not an object, gives no move.
  const Row rows[] = {
      {R"({"type":"updateCard","date":"2024-01-01T00:00:00Z","data":{"card":{"name":"C"},"listAfter":{"name":"L"},"listBefore":{}}})",
       R"({"cardId":null,"cardName":"C","fromListId":null,"toListId":null,"date":1704067200,"memberName":null})"},
      {R"({"type":"createCard","date":"2024-01-01T00:00:00Z","data":{"card":{"id":7,"name":8},"list":{"id":"l"}},"memberCreator":{"fullName":9}})",
       R"({"cardId":7,"cardName":"","fromListId":null,"toListId":"l","date":1704067200,"memberName":null})"},
      {R"({"type":1,"date":"2024-01-01T00:00:00Z","data":{"card":{"id":"c"},"list":{"id":"l"}}})", std::nullopt},
      {R"({"type":"createCard","date":5,"data":{"card":{"id":"c"},"list":{"id":"l"}}})", std::nullopt},
      {"[1, 2]", std::nullopt},
      {R"("text")", std::nullopt},
  };
  for (const auto& row : rows) {
    const auto move = classify_move(json::parse(row.action));
    EXPECT_EQ(move ? std::optional<std::string>(move->dump()) : std::nullopt, row.move) << row.action;
  }
}

TEST(TrelloRecords, InitialsAndMemberOrder) {
  struct Row {
    json member;
    std::string initials;
  };
  // Given initials win once trimmed; blank or null ones fall back to the name. That takes the
  // first letters of the first and last words, so "Ana Maria Souza" gives "AS", and a blank name
  // gives "?". Upper-casing is Unicode-aware and may lengthen the text: ß becomes SS, hence three
  // letters for "ßeta émile".
  const std::vector<Row> rows = {
      {{{"id", "m"}, {"fullName", "Ana Maria Souza"}}, "AS"},
      {{{"id", "m"}, {"fullName", "joão"}}, "J"},
      {{{"id", "m"}, {"fullName", "x"}, {"initials", " ab "}}, "ab"},
      {{{"id", "m"}, {"fullName", "  "}}, "?"},
      {{{"id", "m"}, {"fullName", "ana"}, {"initials", " "}}, "A"},
      {{{"id", "m"}, {"fullName", "ßeta émile"}, {"initials", nullptr}}, "SSÉ"},
  };
  for (const auto& row : rows) EXPECT_EQ(trello_initials(row.member)["initials"], row.initials) << row.member.dump();

  // Out of order on purpose, with l2 and l3 tied at pos 2 and lx closed, which keeps it out of the
  // view despite its lowest pos.
  const json lists = json::parse(R"([{"id":"l2","name":"B","pos":2},{"id":"l1","name":"A","pos":1},
    {"id":"lx","name":"X","pos":0,"closed":true},{"id":"l3","name":"C","pos":2}])");
  // c3 is open but sits on the closed list lx, and c4 is closed itself; both must vanish. c1 names
  // a member, "ghost", who is not among the members.
  const json cards = json::parse(R"([
    {"id":"c1","name":"one","idList":"l2","pos":5,"idMembers":["m2","ghost"],"badges":{"attachments":3}},
    {"id":"c2","name":"two","idList":"l1","pos":1,"labels":[{"name":"bug","color":null}],"due":"2024-01-01T00:00:00.000Z"},
    {"id":"c3","name":"three","idList":"lx","pos":0},
    {"id":"c4","name":"four","idList":"l1","pos":5,"closed":true},
    {"id":"c5","name":"five","idList":"l3","pos":1}])");
  const json members = json::parse(R"([{"id":"m1","fullName":"bruno"},{"id":"m2","fullName":"Ana","initials":"AN"}])");
  const auto view = board_assemble(lists, cards, members);
  // Positions come out as floating-point numbers although the input holds integers.
  EXPECT_EQ(view["lists"].dump(), R"([{"id":"l1","name":"A","pos":1.0},{"id":"l2","name":"B","pos":2.0},{"id":"l3","name":"C","pos":2.0}])");
  std::vector<std::string> order;
  for (const auto& card : view["cards"]) order.push_back(card["id"]);
  // Cards are sorted by their own pos across the whole board, not grouped by list: c2 and c5 at 1,
  // then c1 at 5. Grouping would have put c1, on l2, before c5, on l3.
  EXPECT_EQ(order, (std::vector<std::string>{"c2", "c5", "c1"}));
  // The unknown id "ghost" is left out without failing the card.
  EXPECT_EQ(view["cards"][2]["members"].dump(), R"([{"id":"m2","fullName":"Ana","initials":"AN"}])");
  EXPECT_EQ(view["cards"][2]["attachmentCount"], 3);
  EXPECT_EQ(view["cards"][2]["due"], nullptr);
  EXPECT_EQ(view["cards"][0]["labels"].dump(), R"([{"name":"bug","color":null}])");
  // Members are sorted by name, so Ana comes before bruno although the input has them the other
  // way round.
  EXPECT_EQ(view["members"][0]["fullName"], "Ana");
  EXPECT_EQ(view["members"][1]["initials"], "B");

  // One unusable record rejects the whole board instead of being dropped: a list with a null pos,
  // a card without one, and attachment counts that are negative, fractional or 4294967296, which
  // is 2^32 and one too many for 32 unsigned bits. The card rows reuse the valid lists, so the
  // card alone causes the throw.
  const std::vector<std::pair<json, json>> unusable = {
      {json::parse(R"([{"id":"l1","name":"A","pos":null}])"), json::array()},
      {lists, json::parse(R"([{"id":"c1","name":"x","idList":"l1"}])")},
      {lists, json::parse(R"([{"id":"c1","name":"x","idList":"l1","pos":1,"badges":{"attachments":-1}}])")},
      {lists, json::parse(R"([{"id":"c1","name":"x","idList":"l1","pos":1,"badges":{"attachments":1.5}}])")},
      {lists, json::parse(R"([{"id":"c1","name":"x","idList":"l1","pos":1,"badges":{"attachments":4294967296}}])")},
  };
  for (const auto& [l, c] : unusable) EXPECT_THROW(board_assemble(l, c, json::array()), BadReply) << c.dump();
}

}  // namespace
}  // namespace korvane
