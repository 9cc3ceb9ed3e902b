/*
 * Renders the process's counters as exposition text and holds the few updates that are not inline
 * in the header. Counters are atomics bumped from wherever a fact is learnt; text() loads them one
 * by one without a lock, so a page is no single snapshot and related values may be slightly apart.
 * Enum values double as array indexes, which ties each label table here to its enum in the header.
 */
#include "metrics.h"

#include <cctype>
#include <cstdio>
#include <iterator>

namespace tarn::host::metrics {
namespace {

// Each table is indexed by the enum's value, so its strings must stand in the order of the
// enumerators: Outcome::TimedOut is 2 and prints as "timed_out".
constexpr const char *kOutcomes[] = {"completed", "abended", "timed_out", "cut", "start_up_failed", "refused"};
constexpr const char *kStatements[] = {"select", "extract", "replace", "options", "unrecognized"};
constexpr const char *kRefusals[] = {"program_not_found",      "user_not_allowed", "system_not_served",
                                     "too_many_conversations", "statement",        "upload_data",
                                     "upload_not_stored"};
constexpr const char *kLimits[] = {"per_address",   "logins",       "login_timeout",   "descriptors", "slow_reader",
                                   "conversations", "idle_timeout", "message_timeout", "upload_bytes"};
constexpr const char *kDirections[] = {"to_pc", "from_pc"};

// A label missing or left over stops the build here. Only the count is compared, so order has to
// be kept by hand.
static_assert(std::size(kOutcomes) == static_cast<size_t>(Outcome::kCount));
static_assert(std::size(kStatements) == static_cast<size_t>(Statement::kCount));
static_assert(std::size(kRefusals) == static_cast<size_t>(Refusal::kCount));
static_assert(std::size(kLimits) == static_cast<size_t>(Limit::kCount));
static_assert(std::size(kDirections) == static_cast<size_t>(Direction::kCount));

void header(std::string *out, const char *name, const char *type, const char *help) {
  *out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

void sample(std::string *out, const char *name, const std::string &labels, const std::string &value) {
  *out += name;
  if (!labels.empty()) *out += "{" + labels + "}";
  *out += " " + value + "\n";
}

// N is deduced from the label table, and the asserts above tie it to the enum's kCount, so the
// cast stays within the family's array. Labels still at zero are printed too, which lets a series
// exist before its first event.
template <typename Label, size_t N>
void family(std::string *out, const char *name, const char *help, const char *label, const Family<Label> &f,
            const char *const (&names)[N]) {
  header(out, name, "counter", help);
  for (size_t i = 0; i < N; ++i)
    sample(out, name, std::string(label) + "=\"" + names[i] + "\"", std::to_string(f.get(static_cast<Label>(i))));
}

}  // namespace

void Registry::count_message(const std::string &text) {
  // The size test comes first so that the loop may read text[3] to text[6] unchecked.
  if (text.size() < 7 || text.compare(0, 3, "IWS") != 0) return;
  unsigned id = 0;
  for (size_t i = 3; i < 7; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return;
    // "IWS0042" runs through 0, 0, 4 and 42. Four digits give 9999 at most, which is the last slot
    // of messages_.
    id = id * 10 + static_cast<unsigned>(text[i] - '0');
  }
  // A fifth digit means the id is not a four-digit one: "IWS00421" is dropped rather than counted
  // as 42.
  if (text.size() > 7 && std::isdigit(static_cast<unsigned char>(text[7]))) return;
  messages_[id].fetch_add(1, std::memory_order_relaxed);
}

std::string Registry::text(const DatabaseFacts &database) const {
  std::string out;
  header(&out, "tarnhost_conversations_open", "gauge", "Conversations being served.");
  sample(&out, "tarnhost_conversations_open", "", std::to_string(open_conversations.load()));
  family(&out, "tarnhost_conversations_total", "Conversations ended, by how they ended.", "outcome", conversations,
         kOutcomes);
  family(&out, "tarnhost_statements_total", "Statements run, by kind.", "kind", statements, kStatements);
  family(&out, "tarnhost_records_total",
         "Records sent in complete SELECT replies (to_pc) and stored by uploads (from_pc).", "direction", records,
         kDirections);
  family(&out, "tarnhost_bytes_total", "Bytes of host messages, each way.", "direction", bytes, kDirections);
  family(&out, "tarnhost_refusals_total", "Refusals, by what was refused.", "reason", refusals, kRefusals);
  header(&out, "tarnhost_refusal_messages_total", "counter", "Error reports made for the PC, by their IWS message id.");
  for (unsigned id = 0; id < kMessageIds; ++id) {
    const uint64_t n = messages_[id].load(std::memory_order_relaxed);
    // Unlike the families, ids never seen are left out; otherwise every page would carry ten
    // thousand lines.
    if (!n) continue;
    char label[32];
    // %04u puts back the leading zeros lost in the number, so 42 is shown as IWS0042. The label is
    // always 17 characters, well inside the buffer.
    std::snprintf(label, sizeof label, "message=\"IWS%04u\"", id);
    sample(&out, "tarnhost_refusal_messages_total", label, std::to_string(n));
  }
  family(&out, "tarnhost_limits_total", "Times a limit of the server bit, by limit.", "limit", limits, kLimits);
  header(&out, "tarnhost_upload_staging_bytes", "gauge", "Data bytes of the uploads under way, staged until stored.");
  sample(&out, "tarnhost_upload_staging_bytes", "", std::to_string(staging_bytes.load()));
  header(&out, "tarnhost_database_info", "gauge", "The database backend.");
  sample(&out, "tarnhost_database_info", "backend=\"" + database.backend + "\"", "1");
  header(&out, "tarnhost_database_up", "gauge", "1 while the database answers, else 0.");
  sample(&out, "tarnhost_database_up", "", database.answers ? "1" : "0");
  header(&out, "tarnhost_database_size_bytes", "gauge", "Size of the database on disk.");
  sample(&out, "tarnhost_database_size_bytes", "", std::to_string(database.size_bytes));
  return out;
}

// Built on the first call, which C++ makes safe when several threads arrive at once; all later
// calls share the same object.
Registry &registry() {
  static Registry the_registry;
  return the_registry;
}

// Moves the conversation from the open gauge to the total of its outcome, the last one given to
// ended(). These are two separate updates, so a page rendered in between shows it in neither.
OpenConversation::~OpenConversation() {
  registry().open_conversations.fetch_sub(1);
  registry().conversations.add(outcome_);
}

}  // namespace tarn::host::metrics
