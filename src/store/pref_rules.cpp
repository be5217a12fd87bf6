/*
 * Decides which preference keys have rules and whether a value keeps them. checks_for maps a key
 * to a list of checks and the public functions build on it: no list means the key is not
 * validated, otherwise the first failing check supplies the message. A missing member reads as
 * null, which the value checks reject, so a partial object fails.
 */
#include "store/pref_rules.h"

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace korvane {
namespace {

using nlohmann::json;

constexpr std::string_view kInProgressListPrefix = "trello.inProgressList:";

constexpr std::array<std::string_view, 3> kDefaultModelKeys = {
    "engines.claude.default_model", "engines.codex.default_model", "engines.agent.default_model"};

// A finite JSON number as a double; none for anything else.
std::optional<double> finite_number(const json& value) {
  if (!value.is_number()) return std::nullopt;
  const double n = value.get<double>();
  if (!std::isfinite(n)) return std::nullopt;
  return n;
}

// The member `name` of `value`, or null when `value` is not an object or lacks it.
const json& member(const json& value, const char* name) {
  // Static because a reference to it is returned; a default-built json is null.
  static const json missing;
  if (!value.is_object()) return missing;
  auto found = value.find(name);
  return found == value.end() ? missing : *found;
}

bool positive(const json& value) {
  auto n = finite_number(value);
  return n && *n > 0;
}

bool whole_at_least_one(const json& value) {
  // Unsigned is tested first since is_number_integer holds for it too, and a value above the int64
  // range would turn negative. Floats reach the last test: 3.0 passes, 2.5 and 0.5 fail.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() >= 1;
  if (value.is_number_integer()) return value.get<std::int64_t>() >= 1;
  auto n = finite_number(value);
  return n && std::trunc(*n) == *n && *n >= 1;
}

bool money(const json& value) {
  if (!value.is_object()) return false;
  // The is_string test must precede the comparisons, as get<std::string> throws on other types.
  // Codes match exactly: "usd" fails.
  const json& currency = member(value, "currency");
  return positive(member(value, "amount")) && currency.is_string() &&
         (currency.get<std::string>() == "USD" || currency.get<std::string>() == "BRL");
}

// 1 to 64 ASCII letters or digits.
bool trello_id(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  for (char c : text) {
    // Plain ranges keep the test independent of the locale and reject every byte of a non-ASCII
    // letter.
    const bool ascii_alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!ascii_alnum) return false;
  }
  return true;
}

struct Check {
  std::function<bool(std::string_view key, const json& value)> passes;
  const char* message;
};

// The lists are static, so the returned pointer stays valid. Order within a list decides the
// message: {"leadTimeDays":0} under "painel.slos" reports the lead time, though the other three
// targets are missing too.
const std::vector<Check>* checks_for(std::string_view key) {
  static const std::vector<Check> slos = {
      {[](auto, const json& v) { return positive(member(v, "leadTimeDays")); },
       "meta de lead time precisa ser um número de dias maior que zero"},
      {[](auto, const json& v) {
         // 100 passes, 0 and 100.5 fail. The positive test runs first because get<double> throws
         // on text or null.
         auto pct = member(v, "firstTrySuccessPct");
         return positive(pct) && pct.get<double>() <= 100;
       },
       "meta de sucesso na 1ª tentativa precisa estar entre 0 (exclusive) e 100%"},
      {[](auto, const json& v) { return v.is_object() && money(member(v, "costPerDelivery")); },
       "meta de custo por entrega precisa de valor maior que zero e moeda USD ou BRL"},
      {[](auto, const json& v) { return whole_at_least_one(member(v, "deliveriesPerPeriod")); },
       "meta de entregas por período precisa ser um número inteiro maior ou igual a 1"},
  };
  static const std::vector<Check> budget = {
      {[](auto, const json& v) { return money(v); }, "orçamento precisa de valor maior que zero e moeda USD ou BRL"},
  };
  static const std::vector<Check> fx_rate = {
      {[](auto, const json& v) { return positive(member(v, "usdToBrl")); },
       "câmbio USD→BRL precisa ser um número maior que zero"},
  };
  static const std::vector<Check> publish_failure_days = {
      {[](auto, const json& v) { return whole_at_least_one(member(v, "days")); },
       "janela da falha após publicar precisa ser um número inteiro de dias maior ou igual a 1"},
  };
  // The substr stays in range because this list is chosen only for keys that start with the
  // prefix; the bare prefix leaves an empty id, which fails.
  static const std::vector<Check> in_progress_list = {
      {[](std::string_view k, const json&) { return trello_id(k.substr(kInProgressListPrefix.size())); },
       "quadro do Trello com id inválido"},
      {[](auto, const json& v) {
         const json& list = member(v, "listId");
         return list.is_string() && trello_id(list.get<std::string>());
       },
       "lista \"Em andamento\" com id do Trello inválido"},
  };
  if (key == "painel.slos") return &slos;
  if (key == "painel.budget") return &budget;
  if (key == "painel.fxRate") return &fx_rate;
  if (key == "painel.publishFailureDays") return &publish_failure_days;
  if (key.starts_with(kInProgressListPrefix)) return &in_progress_list;
  return nullptr;
}

}  // namespace

bool is_validated_pref(std::string_view key) { return checks_for(key) != nullptr; }

// The default model keys are deleted by null yet have no checks, so pref_rule_violation accepts
// whatever value they are given.
bool is_deleted_by_null(std::string_view key) {
  if (is_validated_pref(key)) return true;
  for (auto k : kDefaultModelKeys)
    if (key == k) return true;
  return false;
}

// A null value fails under every validated key, so deletion by null has to be settled before this
// is asked.
std::optional<std::string> pref_rule_violation(std::string_view key, const json& value) {
  const auto* checks = checks_for(key);
  if (checks == nullptr) return std::nullopt;
  for (const Check& check : *checks)
    if (!check.passes(key, value)) return std::string(check.message);
  return std::nullopt;
}

}  // namespace korvane
