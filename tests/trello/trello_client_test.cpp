// The Trello request layer: the host rule, form encoding and Location resolution as tables,
// then reads and writes over real libcurl against the fake Trello.
#include <gtest/gtest.h>

#include "support/fake_trello.h"
#include "support/temp_env.h"
#include "trello/trello_client.h"
#include "trello/trello_setup.h"
#include "trello/trello_url.h"

namespace korvane {
namespace {

using testing::FakeAnswer;
using testing::FakeTrello;

// The whole host has to match, in any letter case, over https and on port 443, written out or
// implied. A subdomain of the API host, a name that merely ends or starts with trello.com, and
// port 8443 are all refused.
TEST(TrelloUrl, AuthorizationGoesOnlyToTrelloHostsOverHttps) {
  const TrelloEndpoints production;
  const std::vector<std::pair<std::string, bool>> rows = {
      {"https://api.trello.com/1/members/me", true},
      {"https://trello.com/c/abc", true},
      {"https://api.trello.com:443/1/boards", true},
      {"https://API.trello.com/1/boards", true},
      {"https://api.trello.com:8443/1/boards", false},
      {"http://api.trello.com/1/boards", false},
      {"https://x.api.trello.com/1/boards", false},
      {"https://eviltrello.com/", false},
      {"https://trello.com.evil.example/", false},
      {"ftp://trello.com/", false},
      {"not a url", false},
  };
  for (const auto& [url, trusted] : rows) EXPECT_EQ(is_trello_host_url(production, url), trusted) << url;
}

// Space becomes +, letters, digits and *-._ stay, and every other byte turns into an uppercase
// percent escape: the ç is two UTF-8 bytes, hence %C3%A7. The tilde is escaped too, which plain
// URL encoding would leave alone.
TEST(TrelloUrl, FormEncodingFollowsTheUrlencodedSerializer) {
  EXPECT_EQ(form_encode({}), "");
  EXPECT_EQ(form_encode({{"name", "a b"}, {"scope", "read,write"}}), "name=a+b&scope=read%2Cwrite");
  EXPECT_EQ(form_encode({{"x*-._", "~!/?&=+ç"}}), "x*-._=%7E%21%2F%3F%26%3D%2B%C3%A7");
}

// A bare name replaces the last path segment and drops the query, so other takes the place of
// abc?x=1. A location starting with // keeps only the scheme of the base. A file URL or an empty
// location resolves to nothing.
TEST(TrelloUrl, LocationsResolveAgainstTheCurrentUrl) {
  const std::string base = "https://api.trello.com/1/boards/abc?x=1";
  const std::vector<std::pair<std::string, std::optional<std::string>>> rows = {
      {"/1/cards", "https://api.trello.com/1/cards"},
      {"other", "https://api.trello.com/1/boards/other"},
      {"https://cdn.example/f", "https://cdn.example/f"},
      {"//cdn.example/f", "https://cdn.example/f"},
      {"file:///etc/passwd", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [location, resolved] : rows) EXPECT_EQ(resolve_location(base, location), resolved) << location;
}

// The digit strings sit on the length limit: 64 characters pass and 65 do not. Apart from length,
// an empty id, a dash, a path and a non-ASCII letter are refused.
TEST(TrelloUrl, IdRule) {
  for (const char* id : {"a", "5f1A9", "0123456789012345678901234567890123456789012345678901234567890123"})
    EXPECT_TRUE(trello_id_valid(id)) << id;
  for (const char* id : {"", "a-b", "../x", "ç", "01234567890123456789012345678901234567890123456789012345678901234"})
    EXPECT_FALSE(trello_id_valid(id)) << id;
}

class TrelloRequests : public ::testing::Test {
 protected:
  TrelloRequests() {
    // libcurl reads these variables, and a proxy set on the machine would take the requests away
    // from the fake.
    env_.set("https_proxy", std::nullopt);
    env_.set("HTTPS_PROXY", std::nullopt);
    env_.set("all_proxy", std::nullopt);
    env_.set("ALL_PROXY", std::nullopt);
  }
  std::shared_ptr<TrelloState> state(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return make_trello_state(fake_.endpoints(), limit, fake_.ca_file());
  }
  std::string api(const std::string& path) { return fake_.endpoints().api_root + path; }

  // Declared first and so destroyed last: the fake is gone before the variables come back and the
  // temporary folder is deleted.
  testing::TempEnv env_;
  FakeTrello fake_;
  const std::string auth_ = trello_auth_value("key1", "token1");
};

// Flattens an outcome to a short text so that tests compare one string. Any response counts as ok,
// whatever its body holds, and an offline error carries its reason.
std::string read_error(Outcome<TrelloError> outcome) {
  auto* error = std::get_if<TrelloError>(&outcome);
  if (!error) return "ok";
  if (error->kind == TrelloError::Kind::InvalidToken) return "invalid_token";
  if (error->kind == TrelloError::Kind::RateLimited) return "rate_limited";
  if (error->kind == TrelloError::Kind::Http) return "http_" + std::to_string(error->status);
  if (error->kind == TrelloError::Kind::Offline) return "offline: " + error->failure;
  return "other";
}

// Each hop decides anew about the header: it is sent to the API, left out for the foreign host and
// sent again when the second redirect leads back to the API.
TEST_F(TrelloRequests, RedirectsCarryAuthorizationOnlyToTrelloHosts) {
  auto s = state();
  fake_.api().next("GET", "/1/a", FakeAnswer{302, "", {{"Location", fake_.foreign().origin() + "/b"}}});
  fake_.foreign().next("GET", "/b", FakeAnswer{307, "", {{"Location", api("/c")}}});
  fake_.api().fixed("GET", "/1/c", FakeAnswer{200, "{\"ok\":true}"});
  auto outcome = trello_request(*s, api("/a"), auth_);
  ASSERT_EQ(read_error(outcome), "ok");
  EXPECT_EQ(std::get<TransportResponse>(outcome).body, "{\"ok\":true}");
  auto api_requests = fake_.api().requests();
  ASSERT_EQ(api_requests.size(), 2u);
  EXPECT_EQ(api_requests[0].authorization, auth_);
  EXPECT_EQ(api_requests[1].authorization, auth_);
  ASSERT_EQ(fake_.foreign().requests().size(), 1u);
  EXPECT_EQ(fake_.foreign().requests()[0].authorization, std::nullopt);
}

TEST_F(TrelloRequests, RedirectAnswersThatAreNotFollowed) {
  auto s = state();
  // Six answers are used up by the first request and five followed redirects; the sixth 302 is
  // then returned as the error instead of being followed.
  for (int i = 0; i < 6; ++i) fake_.api().next("GET", "/1/loop", FakeAnswer{302, "", {{"Location", api("/loop")}}});
  EXPECT_EQ(read_error(trello_request(*s, api("/loop"), auth_)), "http_302");
  EXPECT_EQ(fake_.api().requests().size(), 6u);

  struct Row {
    const char* name;
    FakeAnswer answer;
    std::string error;
  };
  // Every row has to end after one request. The 304 has a usable Location, yet it isn't a redirect
  // to follow, and 401 and 429 get error kinds of their own.
  const std::vector<Row> rows = {
      {"no location", FakeAnswer{302, ""}, "http_302"},
      {"non-ASCII location", FakeAnswer{302, "", {{"Location", "/1/caf\xc3\xa9"}}}, "http_302"},
      {"file location", FakeAnswer{301, "", {{"Location", "file:///etc/passwd"}}}, "http_301"},
      {"not modified", FakeAnswer{304, "", {{"Location", api("/x")}}}, "http_304"},
      {"refused token", FakeAnswer{401, "nope"}, "invalid_token"},
      {"rate limited", FakeAnswer{429, "", {{"Retry-After", "1"}}}, "rate_limited"},
      {"server error", FakeAnswer{500, "{}"}, "http_500"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fake_.api().clear_requests();
    fake_.api().next("GET", "/1/one", row.answer);
    EXPECT_EQ(read_error(trello_request(*s, api("/one"), auth_)), row.error);
    EXPECT_EQ(fake_.api().requests().size(), 1u);
  }
}

TEST_F(TrelloRequests, TransportFailuresAreToldApart) {
  auto s = state(std::chrono::milliseconds(400));
  fake_.api().next("GET", "/1/slow", FakeAnswer{200, "{}", {}, std::chrono::seconds(5)});
  EXPECT_EQ(read_error(trello_request(*s, api("/slow"), auth_)), "offline: tempo esgotado");

  // The status and headers arrive here but the body doesn't finish. The request itself therefore
  // counts as ok, and the failure shows only when the body is read as JSON.
  for (auto how : {FakeAnswer::Body::Stall, FakeAnswer::Body::Cut}) {
    fake_.api().next("GET", "/1/body", FakeAnswer{200, "{\"name\":\"a long enough body\"}", {}, {}, how});
    auto outcome = trello_request(*s, api("/body"), auth_);
    ASSERT_EQ(read_error(outcome), "ok");
    EXPECT_EQ(trello_reply_json(std::get<TransportResponse>(outcome)).error(), "offline: sem rede (corpo incompleto)");
  }

  // Leaving the scope destroys the fake, so its address has no listener and the connection fails.
  std::string closed_port;
  {
    FakeTrello gone;
    closed_port = gone.endpoints().api_root;
  }
  EXPECT_EQ(read_error(trello_request(*s, closed_port + "/x", auth_)), "offline: falha de conexão");

  // A server whose certificate another CA signed is not trusted.
  FakeTrello other;
  other.api().fixed("GET", "/1/x", FakeAnswer{200, "{}"});
  EXPECT_EQ(read_error(trello_request(*s, other.endpoints().api_root + "/x", auth_)), "offline: falha de transporte");
  // The handshake fails before any HTTP request is sent, so the other server has nothing on
  // record.
  EXPECT_TRUE(other.api().requests().empty());
}

TEST_F(TrelloRequests, ReplyBodiesMustBeOneJsonValue) {
  auto s = state();
  // Trailing white space is allowed, but text after the value is not. A repeated key is refused,
  // also in an object nested inside an array.
  const std::vector<std::pair<std::string, bool>> rows = {
      {"{\"id\":\"a\"}  \n", true},
      {"{\"id\":\"a\"} x", false},
      {"{\"id\":\"a\",\"id\":\"b\"}", false},
      {"[{\"x\":{\"k\":1,\"k\":2}}]", false},
      {"{\"id\":", false},
      {"", false},
  };
  for (const auto& [body, accepted] : rows) {
    fake_.api().next("GET", "/1/json", FakeAnswer{200, body});
    auto json = trello_get_json(*s, "/json", auth_);
    if (accepted) EXPECT_TRUE(json.ok()) << body;
    else EXPECT_EQ(json.ok() ? "ok" : json.error(), kBadResponse) << body;
  }
  fake_.api().next("GET", "/1/json", FakeAnswer{200, std::string(kReplyBodyCap + 1, ' ')});
  auto oversize = trello_get_json(*s, "/json", auth_);
  EXPECT_EQ(oversize.ok() ? "ok" : oversize.error(), kBadResponse);
}

TEST_F(TrelloRequests, WritesNeverFollowAndSendTheirForm) {
  auto s = state();
  // A write reports the redirect itself as the error. The count of three requests further down
  // shows that /elsewhere was not asked.
  fake_.api().next("PUT", "/1/cards/c1", FakeAnswer{302, "", {{"Location", api("/elsewhere")}}});
  auto moved = trello_write(*s, "PUT", api("/cards/c1"), auth_, FormPairs{});
  ASSERT_TRUE(std::holds_alternative<TrelloWriteError>(moved));
  EXPECT_EQ(trello_write_error_code(std::get<TrelloWriteError>(moved)), "http_302");

  fake_.api().next("POST", "/1/cards", FakeAnswer{401, ""});
  auto refused = trello_write(*s, "POST", api("/cards"), auth_, FormPairs{{"name", "a b"}});
  ASSERT_TRUE(std::holds_alternative<TrelloWriteError>(refused));
  EXPECT_EQ(trello_write_failure(*s, std::get<TrelloWriteError>(refused)),
            "write_permission_required: o token do Trello não tem permissão de escrita");
  // The refused write leaves this flag behind. trello_write itself doesn't heed it, as the next
  // PUT goes through.
  EXPECT_TRUE(s->write_permission_missing.load());

  fake_.api().next("PUT", "/1/cards/c2", FakeAnswer{200, "{}"});
  ASSERT_TRUE(std::holds_alternative<TransportResponse>(trello_write(*s, "PUT", api("/cards/c2"), auth_, FormPairs{})));
  auto requests = fake_.api().requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].body, "name=a+b");
  EXPECT_EQ(requests[1].content_type, "application/x-www-form-urlencoded");
  // An empty form still goes out with its content type and an empty body.
  EXPECT_EQ(requests[2].body, "");
  EXPECT_EQ(requests[2].content_type, "application/x-www-form-urlencoded");
  for (const auto& request : requests) EXPECT_EQ(request.authorization, auth_);
}

TEST_F(TrelloRequests, AFailingClientIsTriedOnce) {
  auto transport = std::make_shared<CurlTransport>(CurlTransportOptions{std::chrono::seconds(5), fake_.ca_file()});
  // Set before the first request, so no client can be made; both calls give the same error and
  // nothing reaches the fake.
  transport->fail_client_creation();
  TrelloState s(env_.runtime_dir(), transport, nullptr, fake_.endpoints());
  fake_.api().fixed("GET", "/1/x", FakeAnswer{200, "{}"});
  for (int i = 0; i < 2; ++i) EXPECT_EQ(read_error(trello_request(s, api("/x"), auth_)), "offline: cliente HTTP indisponível");
  EXPECT_TRUE(fake_.api().requests().empty());
}

}  // namespace
}  // namespace korvane
